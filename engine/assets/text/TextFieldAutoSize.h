#pragma once

namespace engine::text {

// The names of a text field's auto-size modes. Constants only: constructing
// it throws AbstractClassError.
class TextFieldAutoSize {
public:
    TextFieldAutoSize();
    static constexpr const char* NONE = "none";
    static constexpr const char* HORIZONTAL = "horizontal";
    static constexpr const char* VERTICAL = "vertical";
    static constexpr const char* BOTH_DIRECTIONS = "bothDirections";
};

}  // namespace engine::text
