/*
 * Each constructor throws at once, and each isValid compares the given text with its own class's
 * accepted names.
 */
#include "engine/scene/utils/Align.h"

#include "engine/scene/errors/AbstractClassError.h"

namespace engine::utils {

ScaleMode::ScaleMode() {
    throw errors::AbstractClassError();
}
HAlign::HAlign() {
    throw errors::AbstractClassError();
}
VAlign::VAlign() {
    throw errors::AbstractClassError();
}

// A string_view compared with a const char* compares characters, not pointers, and case matters,
// so "showall" is rejected.
bool ScaleMode::isValid(std::string_view mode) {
    return mode == SHOW_ALL || mode == NO_BORDER || mode == NONE;
}
bool HAlign::isValid(std::string_view align) {
    return align == LEFT || align == CENTER || align == RIGHT;
}
bool VAlign::isValid(std::string_view align) {
    return align == TOP || align == CENTER || align == BOTTOM;
}

}  // namespace engine::utils
