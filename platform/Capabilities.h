#pragma once

#include <string>

namespace platform {

// Facts about the device and the runtime. On Linux the game runs as a
// desktop application: platform code "LNX", a mouse cursor, and a "screen"
// that is the window. Tests may override the answers to act out other devices.
class Capabilities {
public:
    // "LNX 1,0,0,0": the platform code, a space and the runtime version.
    static std::string version();
    // The operating system and its version, e.g. "Linux 6.1" (the kernel's
    // major.minor); another platform code stands for itself.
    static std::string os();
    // The processor architecture as the system names it: "x86_64", "aarch64".
    static std::string cpuArchitecture();
    static std::string manufacturer();
    static std::string playerType();  // "Desktop"
    // Abstract-class checks and other debugging aids are on in debug builds.
    static bool isDebugger();
    static double screenDPI();
    static int screenResolutionX();
    static int screenResolutionY();
    static bool supportsCursor();
    static double totalMemory();  // bytes in use by the process

    static void setScreenResolution(int width, int height);
    static void setPlatformCode(const std::string& code);  // tests: act out "IOS", "AND"
    static void setDebugger(bool debugger);
    static void setSupportsCursor(bool cursor);  // tests: act out a touch-only device
};

}  // namespace platform
