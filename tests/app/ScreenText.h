#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/Png.h"
#include "platform/media/ImageFile.h"

namespace e2e {

// Reads back, from a screenshot, text that the game drew with one of its
// generated pixel fonts at a whole number of pixels per font pixel: each
// glyph of the font is matched pixel for pixel against the bright pixels of
// the picture. Blanks between words are not read ("$ TOTAL: 1" reads
// "$TOTAL:1"); a lit shape that is no glyph reads "?".
class ScreenText {
public:
    // `fnt` is the font's XML; its page picture lies beside it.
    static std::optional<ScreenText> load(const std::filesystem::path& fnt, int scale = 1) {
        std::ifstream in(fnt, std::ios::binary);
        const std::string xml((std::istreambuf_iterator<char>(in)), {});
        std::smatch page;
        if (!std::regex_search(xml, page, std::regex("<page id=\"0\" file=\"([^\"]+)\"")))
            return std::nullopt;
        const auto picture = platform::readImageFile(fnt.parent_path() / page[1].str());
        if (!picture) return std::nullopt;
        ScreenText text;
        const std::regex charTag(
            "<char id=\"(\\d+)\" x=\"(\\d+)\" y=\"(\\d+)\" width=\"(\\d+)\" height=\"(\\d+)\"");
        for (std::sregex_iterator it(xml.begin(), xml.end(), charTag), end; it != end; ++it) {
            const auto number = [&](int i) { return std::stoi((*it)[i].str()); };
            Glyph glyph;
            glyph.character = static_cast<char>(number(1));
            const int gx = number(2), gy = number(3), w = number(4), h = number(5);
            if (w == 0 || h == 0) continue;
            glyph.width = w * scale;
            glyph.height = h * scale;
            glyph.lit.resize(static_cast<std::size_t>(glyph.width * glyph.height));
            for (int y = 0; y < glyph.height; ++y)
                for (int x = 0; x < glyph.width; ++x)
                    glyph.lit[static_cast<std::size_t>(y * glyph.width + x)] =
                        alpha(*picture, gx + x / scale, gy + y / scale) >= 128;
            // A glyph's box may have blank rows and columns; matching starts
            // at its first lit column.
            glyph.firstColumn = glyph.width;
            for (int y = 0; y < glyph.height; ++y)
                for (int x = 0; x < glyph.width; ++x)
                    if (glyph.at(x, y)) glyph.firstColumn = std::min(glyph.firstColumn, x);
            glyph.litCount = static_cast<int>(std::count(glyph.lit.begin(), glyph.lit.end(), true));
            if (glyph.litCount > 0) text.mGlyphs.push_back(std::move(glyph));
        }
        return text;
    }

    // The text drawn inside the box (x, y, width, height) of the picture,
    // left to right, in pixels whose brightest channel reaches `bright`.
    std::string read(const platform::RgbaImage& shot, int left, int top, int width, int height,
                     int bright = 160) const {
        const auto lit = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) return false;
            const uint8_t* p = &shot.pixels[static_cast<std::size_t>((y * shot.width + x) * 4)];
            return std::max({p[0], p[1], p[2]}) >= bright;
        };
        const auto columnLit = [&](int x) {
            for (int y = top; y < top + height; ++y)
                if (lit(x, y)) return true;
            return false;
        };
        std::string out;
        for (int x = left; x < left + width;) {
            if (!columnLit(x)) {
                ++x;
                continue;
            }
            // Of the glyphs that match here, the one with the most lit
            // pixels: a colon, not the full stop that is its lower half.
            const Glyph* found = nullptr;
            int foundAt = 0;
            for (const auto& glyph : mGlyphs) {
                if (found && glyph.litCount <= found->litCount) continue;
                const int gx = x - glyph.firstColumn;
                for (int gy = top; gy + glyph.height <= top + height; ++gy) {
                    bool same = true;
                    for (int y = 0; y < glyph.height && same; ++y)
                        for (int cx = 0; cx < glyph.width && same; ++cx)
                            same = glyph.at(cx, y) == lit(gx + cx, gy + y);
                    if (same) {
                        found = &glyph, foundAt = gx;
                        break;
                    }
                }
            }
            if (found) {
                out += found->character;
                x = foundAt + found->width;
            } else {
                out += '?';
                while (x < left + width && columnLit(x)) ++x;
            }
        }
        return out;
    }

private:
    struct Glyph {
        char character = 0;
        int width = 0, height = 0, firstColumn = 0, litCount = 0;
        std::vector<bool> lit;
        bool at(int x, int y) const { return lit[static_cast<std::size_t>(y * width + x)]; }
    };
    static uint8_t alpha(const platform::RgbaImage& image, int x, int y) {
        return image.pixels[static_cast<std::size_t>((y * image.width + x) * 4 + 3)];
    }
    std::vector<Glyph> mGlyphs;
};

}  // namespace e2e
