#include "platform/Capabilities.h"

#include <unistd.h>

#include <fstream>

namespace platform {

namespace {

struct Facts {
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

Facts& facts() {
    static Facts f;
    return f;
}

}  // namespace

std::string Capabilities::version() {
    return facts().platformCode + " 1,0,0,0";
}
std::string Capabilities::os() {
    return facts().platformCode == "LNX" ? "Linux" : facts().platformCode;
}
std::string Capabilities::cpuArchitecture() {
#if defined(__aarch64__) || defined(__arm__)
    return "ARM";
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
