#pragma once

#include <ctime>
#include <string>

namespace kel::utils {

// The application's version, a short description of the device, and an
// optional log file ("logfile.txt" in the storage directory).
class DebugTools {
public:
    DebugTools();  // static members only: always throws AbstractClassError

    // The version the application is built as.
    static std::string getAppVersion();
    // The device in a few words: the os text and the processor architecture
    // ("Linux 6.1 x86_64"), with "Android " before an Android device's.
    static std::string systemID();
    // Appends "<local date text> - <message>" to the log file.
    static void log(const std::string& message);
    // The runtime's default date text, e.g. "Fri Dec 11 01:23:45 GMT+0100 2026".
    static std::string dateText(std::time_t time);
};

}  // namespace kel::utils
