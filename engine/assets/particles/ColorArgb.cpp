/*
 * Converts between a colour held as four double channels and packed 32-bit integers, one byte per
 * channel, with alpha in the top byte and blue in the lowest. Packing clamps and truncates each
 * channel through channelByte, and unpacking divides each byte by 255.
 */
#include "engine/assets/particles/ColorArgb.h"

#include <cmath>

namespace engine::extensions {

namespace {

// One channel as a byte: below 0 is 0, above 1 is 255, else truncated
// (0.5 gives 127); not-a-number gives 0.
uint32_t channelByte(double value) {
    if (value < 0) return 0;
    if (value > 1) return 255;
    if (std::isnan(value)) return 0;
    return static_cast<uint32_t>(value * 255);
}

}  // namespace

uint32_t ColorArgb::toRgb() const {
    return channelByte(red) << 16 | channelByte(green) << 8 | channelByte(blue);
}

uint32_t ColorArgb::toArgb() const {
    return channelByte(alpha) << 24 | toRgb();
}

// Alpha keeps whatever value it had.
void ColorArgb::fromRgb(uint32_t color) {
    red = ((color >> 16) & 0xFF) / 255.0;
    green = ((color >> 8) & 0xFF) / 255.0;
    blue = (color & 0xFF) / 255.0;
}

void ColorArgb::fromArgb(uint32_t color) {
    fromRgb(color);
    alpha = ((color >> 24) & 0xFF) / 255.0;
}

void ColorArgb::copyFrom(const ColorArgb& argb) {
    red = argb.red;
    green = argb.green;
    blue = argb.blue;
    alpha = argb.alpha;
}

ColorArgb ColorArgb::makeFromRgb(uint32_t color) {
    ColorArgb result;
    result.fromRgb(color);
    return result;
}

ColorArgb ColorArgb::makeFromArgb(uint32_t color) {
    ColorArgb result;
    result.fromArgb(color);
    return result;
}

}  // namespace engine::extensions
