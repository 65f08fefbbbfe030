#pragma once

#include <cairo.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace assetgen {

// A pixel font kept as text: one grid of '#' (ink) and '.' (blank) per character.
// The file starts with "key value" lines (size, rows, base, lineHeight, space,
// spacing, scale) and then holds glyphs, each a ": C" line followed by its rows.
class PixelFont {
public:
    struct Glyph {
        int width = 0;
        std::vector<std::string> rows;  // rows[y][x] == '#' is ink
    };

    static PixelFont load(const std::filesystem::path& file);

    const std::string& name() const { return mName; }
    int size() const { return mSize; }
    int rows() const { return mRows; }
    int lineHeight() const { return mLineHeight; }
    int scale() const { return mScale; }
    const std::map<char, Glyph>& glyphs() const { return mGlyphs; }
    int advance(char c) const;  // in unscaled grid cells
    int textWidth(const std::string& text) const;

    // The same grids under another name, drawn `scale` pixels per cell.
    PixelFont scaled(const std::string& name, int size, int scale, int lineHeight) const;

    // Writes <dir>/<name>.png (white ink on transparent) and <dir>/<name>.fnt.
    void write(const std::filesystem::path& dir) const;
    // Fills the ink of `text` at (x, y) (top of the line), `cell` units per grid cell.
    void drawText(cairo_t* cr, const std::string& text, double x, double y, double cell) const;

private:
    std::string mName;
    int mSize = 0, mRows = 0, mBase = 0, mLineHeight = 0, mSpace = 0, mSpacing = 1, mScale = 1;
    std::map<char, Glyph> mGlyphs;
};

}  // namespace assetgen
