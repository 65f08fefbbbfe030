#pragma once

#include <cstdint>

namespace engine::extensions {

// A colour as four channels, nominally 0 to 1; animation may overshoot, and
// only packing clamps.
class ColorArgb {
public:
    explicit ColorArgb(double red = 0, double green = 0, double blue = 0, double alpha = 0)
        : red(red), green(green), blue(blue), alpha(alpha) {}

    uint32_t toRgb() const;
    uint32_t toArgb() const;
    void fromRgb(uint32_t color);
    void fromArgb(uint32_t color);
    void copyFrom(const ColorArgb& argb);

    // New records; the one from an RGB colour has alpha 0.
    static ColorArgb makeFromRgb(uint32_t color);
    static ColorArgb makeFromArgb(uint32_t color);

    double red;
    double green;
    double blue;
    double alpha;
};

}  // namespace engine::extensions
