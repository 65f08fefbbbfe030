/*
 * Answers the device and runtime questions of the static Capabilities methods. Some answers come
 * from the running system: uname for the kernel release and machine name, and /proc/self/statm for
 * memory. The rest come from one process-wide Facts record. The setters overwrite fields of that
 * record and nothing restores the defaults, so every later getter sees the last value set.
 */
#include "platform/Capabilities.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>

namespace platform {

namespace {

struct Facts {
    // Starting answers until a setter replaces them; debugger is false only in builds that define
    // NDEBUG.
    std::string platformCode = "LNX";
#ifdef NDEBUG
    bool debugger = false;
#else
    bool debugger = true;
#endif
    int screenWidth = 640;
    int screenHeight = 960;
    bool cursor = true;
};

// A function-local static, so the record is built on the first call and shared by every getter and
// setter.
Facts& facts() {
    static Facts f;
    return f;
}

}  // namespace

std::string Capabilities::version() {
    return facts().platformCode + " 1,0,0,0";
}
std::string Capabilities::os() {
    // Any platform code other than the default is reported as the system name as it stands,
    // without asking the kernel.
    if (facts().platformCode != "LNX") return facts().platformCode;
    utsname names{};
    if (uname(&names) != 0) return "Linux";
    // The kernel's major.minor is what tells systems apart in reports;
    // the rest of the release text is build detail.
    const std::string release = names.release;
    // Keeps major.minor from the release text: for "6.1.0-13" the dot is at 1, the first non-digit
    // after it is at 3, and substr gives "6.1". With no dot, end stays npos and the whole release
    // is kept.
    std::size_t end = release.find('.');
    if (end != std::string::npos) end = release.find_first_not_of("0123456789", end + 1);
    const std::string version = release.substr(0, end);
    return version.empty() ? std::string(names.sysname)
                           : std::string(names.sysname) + " " + version;
}
std::string Capabilities::cpuArchitecture() {
    utsname names{};
    // The running system's machine name wins; the compile-time names apply only when uname fails
    // or leaves it empty, and any unlisted target reports "x86".
    if (uname(&names) == 0 && names.machine[0] != '\0') return names.machine;
#if defined(__aarch64__)
    return "aarch64";
#elif defined(__arm__)
    return "arm";
#elif defined(__x86_64__)
    return "x86_64";
#else
    return "x86";
#endif
}
std::string Capabilities::manufacturer() {
    return "Delvaroon Linux";
}
std::string Capabilities::playerType() {
    return "Desktop";
}
bool Capabilities::isDebugger() {
    return facts().debugger;
}
double Capabilities::screenDPI() {
    return 96.0;
}
int Capabilities::screenResolutionX() {
    return facts().screenWidth;
}
int Capabilities::screenResolutionY() {
    return facts().screenHeight;
}
bool Capabilities::supportsCursor() {
    return facts().cursor;
}

double Capabilities::totalMemory() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    // The second field of statm is the resident page count, so the result is resident bytes; it is
    // 0.0 when the file cannot be read.
    if (statm >> pages >> resident)
        return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
    return 0.0;
}

void Capabilities::setScreenResolution(int width, int height) {
    facts().screenWidth = width;
    facts().screenHeight = height;
}

void Capabilities::setPlatformCode(const std::string& code) {
    facts().platformCode = code;
}
void Capabilities::setDebugger(bool debugger) {
    facts().debugger = debugger;
}
void Capabilities::setSupportsCursor(bool cursor) {
    facts().cursor = cursor;
}

}  // namespace platform
