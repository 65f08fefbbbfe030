/*
 * Handles grid fonts from text files. load parses a file into glyph rows and metrics, and scaled
 * copies a font with new metrics. textWidth and drawText measure and paint text as filled cells,
 * both stepping by advance. write packs every glyph onto one page, painting them with drawText. It
 * then describes the page in an XML .fnt file whose widths, positions and advances are multiplied
 * by mScale.
 */
#include "tools/assetgen/PixelFont.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/assetgen/Draw.h"

namespace assetgen {

PixelFont PixelFont::load(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    PixelFont font;
    font.mName = file.stem().string();
    std::string line;
    Glyph* current = nullptr;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        throw std::runtime_error(file.string() + ":" + std::to_string(lineNo) + ": " + why);
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // A trailing carriage return is dropped, so files with CRLF line ends parse the same.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.rfind(";;", 0) == 0) continue;
        // A glyph header is exactly ": " plus one character. Every row line that follows belongs
        // to that glyph until the next header.
        if (line.size() == 3 && line[0] == ':' && line[1] == ' ') {
            if (font.mGlyphs.count(line[2])) fail("glyph defined twice");
            current = &font.mGlyphs[line[2]];
            continue;
        }
        // Empty lines were skipped above, so only non-empty lines made of '.' and '#' count as
        // glyph rows.
        if (line.find_first_not_of(".#") == std::string::npos) {
            if (!current) fail("rows before the first glyph");
            // Checked against the rows value read so far, so the rows line has to come before the
            // glyph rows.
            if (static_cast<int>(current->rows.size()) >= font.mRows)
                fail("glyph taller than the font");
            current->rows.push_back(line);
            current->width = std::max(current->width, static_cast<int>(line.size()));
            continue;
        }
        std::istringstream kv(line);
        std::string key;
        int value = 0;
        // Both the key and an integer must parse; anything after the integer is ignored.
        if (!(kv >> key >> value)) fail("expected 'key value'");
        if (key == "size")
            font.mSize = value;
        else if (key == "rows")
            font.mRows = value;
        else if (key == "base")
            font.mBase = value;
        else if (key == "lineHeight")
            font.mLineHeight = value;
        else if (key == "space")
            font.mSpace = value;
        else if (key == "spacing")
            font.mSpacing = value;
        else if (key == "scale")
            font.mScale = value;
        else
            fail("unknown key " + key);
    }
    if (font.mSize <= 0 || font.mRows <= 0 || font.mLineHeight <= 0)
        throw std::runtime_error(file.string() + ": missing size, rows or lineHeight");
    for (auto& [c, g] : font.mGlyphs)
        for (std::string& row : g.rows) row.resize(g.width, '.');
    return font;
}

PixelFont PixelFont::scaled(const std::string& name, int size, int scale, int lineHeight) const {
    PixelFont copy = *this;
    copy.mName = name;
    copy.mSize = size;
    copy.mScale = scale;
    copy.mLineHeight = lineHeight;
    return copy;
}

int PixelFont::advance(char c) const {
    if (c == ' ') return mSpace;
    auto it = mGlyphs.find(c);
    // A character with no glyph advances by 0 and draws nothing.
    return it == mGlyphs.end() ? 0 : it->second.width + mSpacing;
}

int PixelFont::textWidth(const std::string& text) const {
    int w = 0;
    for (char c : text) w += advance(c);
    // The spacing after the last character is removed once. Glyphs of width 3 and 4 with spacing 1
    // give 4 + 5 − 1 = 8.
    return w > 0 ? w - mSpacing : 0;
}

void PixelFont::drawText(cairo_t* cr, const std::string& text, double x, double y,
                         double cell) const {
    // All cells are added to one path and filled once at the end with the caller's source.
    for (char c : text) {
        auto it = mGlyphs.find(c);
        if (it != mGlyphs.end())
            for (size_t gy = 0; gy < it->second.rows.size(); ++gy)
                for (int gx = 0; gx < it->second.width; ++gx)
                    if (it->second.rows[gy][gx] == '#')
                        cairo_rectangle(cr, x + gx * cell, y + gy * cell, cell, cell);
        x += advance(c) * cell;
    }
    cairo_fill(cr);
}

void PixelFont::write(const std::filesystem::path& dir) const {
    // Glyphs in rows with a one-pixel transparent gutter, so bilinear sampling at
    // fractional content scales never picks up a neighbour.
    const int pageWidth = 256 * mScale > 512 ? 512 : 256 * mScale;
    const int cellHeight = mRows * mScale;
    struct Placed {
        char c;
        int x, y, w, h;
    };
    std::vector<Placed> placed;
    // Starting at 1, 1 leaves the gutter on the top and left sides of the page too.
    int x = 1, y = 1;
    for (const auto& [c, g] : mGlyphs) {
        int w = g.width * mScale;
        // A glyph that would leave no gutter before the right edge starts a new row one cell
        // height plus one gutter lower.
        if (x + w + 1 > pageWidth) x = 1, y += cellHeight + 1;
        placed.push_back({c, x, y, w, cellHeight});
        x += w + 1;
    }
    int pageHeight = 8;
    while (pageHeight < y + cellHeight + 1) pageHeight *= 2;

    cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pageWidth, pageHeight);
    cairo_t* cr = cairo_create(page);
    // Without antialiasing each cell fills whole pixels.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<font>\n";
    xml << "  <info face=\"" << mName << "\" size=\"" << mSize
        << "\" bold=\"0\" italic=\"0\" smooth=\"0\"/>\n";
    // base is multiplied by mScale, but lineHeight is written as stored.
    xml << "  <common lineHeight=\"" << mLineHeight << "\" base=\"" << mBase * mScale
        << "\" scaleW=\"" << pageWidth << "\" scaleH=\"" << pageHeight
        << "\" pages=\"1\" packed=\"0\"/>\n";
    xml << "  <pages>\n    <page id=\"0\" file=\"" << mName << ".png\"/>\n  </pages>\n";
    // The count includes the space entry written next.
    xml << "  <chars count=\"" << placed.size() + 1 << "\">\n";
    // Space gets an entry with no pixels, advancing by mSpace × mScale.
    xml << "    <char id=\"32\" x=\"0\" y=\"0\" width=\"0\" height=\"0\" xoffset=\"0\" "
           "yoffset=\"0\" xadvance=\""
        << mSpace * mScale << "\" page=\"0\" chnl=\"15\"/>\n";
    for (const Placed& p : placed) {
        std::string one(1, p.c);
        // Drawing with a cell size of mScale paints the glyph at its packed slot at output scale.
        drawText(cr, one, p.x, p.y, mScale);
        // The id goes through unsigned char so bytes above 127 are written as positive numbers.
        xml << "    <char id=\"" << static_cast<int>(static_cast<unsigned char>(p.c)) << "\" x=\""
            << p.x << "\" y=\"" << p.y << "\" width=\"" << p.w << "\" height=\"" << p.h
            << "\" xoffset=\"0\" yoffset=\"0\" xadvance=\"" << advance(p.c) * mScale
            << "\" page=\"0\" chnl=\"15\"/>\n";
    }
    xml << "  </chars>\n</font>\n";
    cairo_destroy(cr);
    writePng(page, (dir / (mName + ".png")).string());
    cairo_surface_destroy(page);
    std::ofstream out(dir / (mName + ".fnt"), std::ios::binary);
    out << xml.str();
    if (!out) throw std::runtime_error("cannot write " + mName + ".fnt");
}

}  // namespace assetgen
