/*
 * Accepted text names for scale modes and for horizontal and vertical alignment, kept as static
 * constants and checked by each class's isValid.
 */
#pragma once

#include <string>
#include <string_view>

namespace engine::utils {

// Accepted names of scale modes and alignments. Static members only: the
// constructors always throw AbstractClassError.
class ScaleMode {
public:
    ScaleMode();
    static constexpr const char* NONE = "none";
    static constexpr const char* NO_BORDER = "noBorder";
    static constexpr const char* SHOW_ALL = "showAll";
    static bool isValid(std::string_view scaleMode);
};

class HAlign {
public:
    HAlign();
    static constexpr const char* LEFT = "left";
    static constexpr const char* CENTER = "center";
    static constexpr const char* RIGHT = "right";
    static bool isValid(std::string_view hAlign);
};

class VAlign {
public:
    VAlign();
    static constexpr const char* TOP = "top";
    // Same text as HAlign::CENTER, so this value passes both HAlign::isValid and VAlign::isValid.
    static constexpr const char* CENTER = "center";
    static constexpr const char* BOTTOM = "bottom";
    static bool isValid(std::string_view vAlign);
};

}  // namespace engine::utils
