/*
 * Holds the multitouch mode in a function-local static that starts as "none"; the setter throws on
 * any other name before storing, so the old mode stays.
 */
#include "platform/Multitouch.h"

#include "platform/Errors.h"

namespace platform {

namespace {

std::string& currentMode() {
    static std::string mode = "none";
    return mode;
}

}  // namespace

const std::string& Multitouch::inputMode() {
    return currentMode();
}

void Multitouch::inputMode(std::string_view mode) {
    if (mode != "none" && mode != "touchPoint")
        throw ArgumentError("Parameter inputMode must be one of the accepted values.");
    currentMode().assign(mode);
}

}  // namespace platform
