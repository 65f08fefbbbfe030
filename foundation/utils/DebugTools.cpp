/*
 * Static diagnostic helpers: the build's version string, a one-line device description built from
 * the platform's capability texts, and a log writer that stamps each line with a date in the
 * runtime's default format.
 */
#include "foundation/utils/DebugTools.h"

#include <cstdio>

#include "engine/scene/errors/AbstractClassError.h"
#include "foundation/utils/FileIO.h"
#include "platform/Capabilities.h"

#ifndef DELV_APP_VERSION
// Used only when the build does not define the version itself.
#define DELV_APP_VERSION "1.0.0"
#endif

namespace kel::utils {

DebugTools::DebugTools() {
    throw engine::errors::AbstractClassError();
}

std::string DebugTools::getAppVersion() {
    return DELV_APP_VERSION;
}

std::string DebugTools::systemID() {
    const std::string os = platform::Capabilities::os();
    const std::string arch = platform::Capabilities::cpuArchitecture();
    // On Apple systems the os text already names the device, so it is returned as is with the
    // architecture.
    for (const char* apple : {"iPad", "iPod", "iPhone", "Mac"})
        if (os.find(apple) != std::string::npos) return os + " " + arch;
    // Android's os text names only its kernel ("Linux 3.4"); a desktop's
    // names the system itself.
    const bool android = platform::Capabilities::version().rfind("AND ", 0) == 0;
    return (android ? "Android " : "") + os + " " + arch;
}

std::string DebugTools::dateText(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // tm_gmtoff is seconds east of UTC; in minutes, an offset of 330 prints as GMT+0530 and one of
    // -300 as GMT-0500.
    const long offset = local.tm_gmtoff / 60;
    const long absolute = offset < 0 ? -offset : offset;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s %s %d %02d:%02d:%02d GMT%c%02ld%02ld %d",
                  days[local.tm_wday], months[local.tm_mon], local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', absolute / 60, absolute % 60,
                  local.tm_year + 1900);
    return buffer;
}

void DebugTools::log(const std::string& message) {
    // The append's result is discarded, so a failed log write goes unnoticed here.
    FileIO::appendStringToFile(dateText(std::time(nullptr)) + " - " + message + "\n",
                               "logfile.txt");
}

}  // namespace kel::utils
