/*
 * Named colour constants, plus conversion between packed 32-bit colours and their 8-bit channels
 * by shifting and masking; every member here is static and constexpr.
 */
#pragma once

#include <cstdint>

namespace engine::utils {

// Named colours (0xRRGGBB) and channel packing. A colour with alpha is 0xAARRGGBB.
class Color {
public:
    Color();  // static members only: always throws AbstractClassError

    // The named colours have no alpha byte, so getAlpha gives 0 for each of them.
    static constexpr uint32_t WHITE = 0xFFFFFF;
    static constexpr uint32_t SILVER = 0xC0C0C0;
    static constexpr uint32_t GRAY = 0x808080;
    static constexpr uint32_t BLACK = 0x000000;
    static constexpr uint32_t RED = 0xFF0000;
    static constexpr uint32_t MAROON = 0x800000;
    static constexpr uint32_t YELLOW = 0xFFFF00;
    static constexpr uint32_t OLIVE = 0x808000;
    static constexpr uint32_t LIME = 0x00FF00;
    static constexpr uint32_t GREEN = 0x008000;
    static constexpr uint32_t AQUA = 0x00FFFF;
    static constexpr uint32_t TEAL = 0x008080;
    static constexpr uint32_t BLUE = 0x0000FF;
    static constexpr uint32_t NAVY = 0x000080;
    static constexpr uint32_t FUCHSIA = 0xFF00FF;
    static constexpr uint32_t PURPLE = 0x800080;

    // Each getter shifts its channel down to the low byte and masks it: for 0x80FF4020, getAlpha
    // gives 0x80 = 128 and getGreen gives 0x40 = 64.
    static constexpr int32_t getAlpha(uint32_t color) {
        return static_cast<int32_t>((color >> 24) & 0xFF);
    }
    static constexpr int32_t getRed(uint32_t color) {
        return static_cast<int32_t>((color >> 16) & 0xFF);
    }
    static constexpr int32_t getGreen(uint32_t color) {
        return static_cast<int32_t>((color >> 8) & 0xFF);
    }
    static constexpr int32_t getBlue(uint32_t color) { return static_cast<int32_t>(color & 0xFF); }

    // Channels are neither masked nor clamped: out-of-range values spill over.
    static constexpr uint32_t rgb(int32_t red, int32_t green, int32_t blue) {
        // A channel past 255 carries into the next channel up: rgb(0, 256, 0) gives 0x010000,
        // which reads as red 1. A negative channel sets every bit from its own position upward.
        return (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) |
               static_cast<uint32_t>(blue);
    }
    static constexpr uint32_t argb(int32_t alpha, int32_t red, int32_t green, int32_t blue) {
        // The unsigned shift drops the bits of alpha above 255 off the top, so argb(256, 0, 0, 0)
        // gives 0.
        return (static_cast<uint32_t>(alpha) << 24) | rgb(red, green, blue);
    }
};

}  // namespace engine::utils
