#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace minifont {

// The engine's built-in pixel font in the form the engine carries it: a
// 128 × 64 image of ARGB pixels (alpha first, rows from the top), stored as
// one zlib stream packed into 32-bit words (most significant byte first),
// and the bitmap-font XML that locates each glyph in that image.
struct PackedFont {
    std::vector<uint8_t> pixels;  // 128 × 64 × 4 bytes, A R G B
    std::vector<uint32_t> words;  // the compressed pixels
    std::string xml;
    int glyphCount = 0;
};

constexpr int BITMAP_WIDTH = 128;
constexpr int BITMAP_HEIGHT = 64;

// Reads the glyph grid file (see tools/minifont/mini.txt) and packs it.
// Throws std::runtime_error naming the file and line on malformed input.
PackedFont packMiniFont(const std::filesystem::path& gridFile);

// The C++ source the engine includes: the words and the XML as constants.
std::string engineSource(const PackedFont& font);

}  // namespace minifont
