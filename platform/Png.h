#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace platform {

// Straight-alpha RGBA pixels, rows top to bottom.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    uint32_t argbAt(int x, int y) const;
};

bool savePng(const std::filesystem::path& path, const RgbaImage& image);

}  // namespace platform
