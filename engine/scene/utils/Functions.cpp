/*
 * Formatting and number-to-text conversion go through the platform text routines, and calls go
 * through platform::Function.
 */
#include "engine/scene/utils/Functions.h"

#include "platform/Text.h"

namespace engine::utils {

std::string formatStringArgs(const std::string& format, std::span<const std::string> args) {
    return platform::replacePlaceholders(format, args);
}

void executeArgs(const platform::Function& func, std::span<const std::any> args) {
    // A Function that tests false is skipped, and apply is never reached.
    if (!func) return;
    func.apply(args);  // Function pads and truncates to its declared length
}

std::string cleanMasterString(const std::string& str) {
    // Builds the copy into fresh reserved storage from the characters, rather than by copying the
    // string object.
    std::string copy;
    copy.reserve(str.size());
    copy.append(str.begin(), str.end());
    return copy;
}

std::string toText(const std::string& value) {
    return value;
}
std::string toText(const char* value) {
    // A null pointer gives "null" instead of being read.
    return value ? value : "null";
}
std::string toText(std::nullptr_t) {
    return "null";
}
std::string toText(bool value) {
    return value ? "true" : "false";
}
std::string toText(int value) {
    return std::to_string(value);
}
std::string toText(unsigned value) {
    return std::to_string(value);
}
std::string toText(long value) {
    return std::to_string(value);
}

// Doubles go through platform::numberToText, while the integer overloads use std::to_string.
std::string toText(double value) {
    return platform::numberToText(value);
}

}  // namespace engine::utils
