#pragma once

#include <string>
#include <string_view>

namespace platform {

// The runtime's multitouch input mode. "touchPoint": a touch screen's fingers
// arrive as touch events, and the primary finger also as the mouse. "none"
// (the start): only the primary finger arrives, as the mouse.
class Multitouch {
public:
    static const std::string& inputMode();
    // "none" or "touchPoint"; another name throws an ArgumentError.
    static void inputMode(std::string_view mode);
};

}  // namespace platform
