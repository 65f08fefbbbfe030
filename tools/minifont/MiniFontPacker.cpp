/*
 * Turns a text grid of glyphs into the engine's packed pixel font. parse reads glyph and mark
 * grids plus compositions that stack marks on a base, and compose builds those composed glyphs.
 * packMiniFont measures each glyph's inked rows, packs the glyphs on shelves into a 128 by 64 ARGB
 * image and writes the bitmap-font XML. compressWhole deflates the image into a stream that splits
 * into whole 32-bit words, and engineSource prints the words and the XML as C++ constants. Grid
 * rows count from the capitals' top, and CAP_TOP turns that into the font's yoffset.
 */
#include "tools/minifont/MiniFontPacker.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace minifont {

namespace {

// Rows of the capitals start at line row 2: the line is 8 pixels with the
// baseline under row 6 (base 7).
constexpr int CAP_TOP = 2;
// Advance of code 32, which has no ink to measure.
constexpr int SPACE_ADVANCE = 3;
constexpr int GAP = 1;  // between packed glyphs

// A glyph or mark as rows of '.' and '#'; rows may differ in length, the widest setting the width.
struct Grid {
    int top = 0;  // grid row of rows[0], relative to the capitals' top
    std::vector<std::string> rows;
    bool below = false;  // a mark drawn under its base

    int width() const {
        std::size_t w = 0;
        for (const std::string& r : rows) w = std::max(w, r.size());
        return static_cast<int>(w);
    }
    // Takes a row in the grid's own frame, top included; rows outside the grid or columns past a
    // short row count as blank.
    bool ink(int row, int column) const {
        const int r = row - top;
        if (r < 0 || r >= static_cast<int>(rows.size())) return false;
        const std::string& line = rows[static_cast<std::size_t>(r)];
        return column >= 0 && column < static_cast<int>(line.size()) &&
               line[static_cast<std::size_t>(column)] == '#';
    }
    // First and last rows holding ink; (0, -1) when there is none.
    std::pair<int, int> inkRows() const {
        int first = 0, last = -1;
        bool any = false;
        for (int r = top; r < top + static_cast<int>(rows.size()); ++r)
            for (int c = 0; c < width(); ++c)
                if (ink(r, c)) {
                    if (!any) first = r;
                    any = true;
                    last = r;
                }
        return {first, last};
    }
};

// Accepts "U+" with hex digits, or one UTF-8 character of one to three bytes: "U+00E9" and the two
// bytes of é both give 233. Anything else throws, which parse turns into a message with the line.
uint32_t decodeCode(const std::string& token) {
    if (token.size() > 2 && token.rfind("U+", 0) == 0)
        return static_cast<uint32_t>(std::stoul(token.substr(2), nullptr, 16));
    const auto* b = reinterpret_cast<const unsigned char*>(token.data());
    const std::size_t n = token.size();
    if (n == 1 && b[0] < 0x80) return b[0];
    if (n == 2 && (b[0] & 0xE0) == 0xC0) return ((b[0] & 0x1Fu) << 6) | (b[1] & 0x3Fu);
    if (n == 3 && (b[0] & 0xF0) == 0xE0)
        return ((b[0] & 0x0Fu) << 12) | ((b[1] & 0x3Fu) << 6) | (b[2] & 0x3Fu);
    throw std::invalid_argument("not one character: " + token);
}

// Places the marks over (or under) the base, each centred on the widest part.
Grid compose(const Grid& base, const std::vector<const Grid*>& marks) {
    // Base and marks are centred on the widest of them, rounding left: width 5 with a 3-wide mark
    // puts the mark at column 1.
    int width = base.width();
    for (const Grid* m : marks) width = std::max(width, m->width());
    // first and last hold the current ink extent and grow outward as each mark is placed, so
    // several marks on one side pile up in list order.
    auto [first, last] = base.inkRows();
    struct Part {
        const Grid* grid;
        int top;
        int left;
    };
    std::vector<Part> parts{{&base, base.top, (width - base.width()) / 2}};
    for (const Grid* m : marks) {
        const int height = static_cast<int>(m->rows.size());
        // A mark above ends one GAP row over the ink: base ink from row 0 and a 2-row mark give
        // top -3, rows -3 and -2, with row -1 blank. A mark below starts right under the last ink
        // row. Height counts all of a mark's rows, inked or not.
        const int top = m->below ? last + 1 : first - GAP - height;
        parts.push_back({m, top, (width - m->width()) / 2});
        if (m->below)
            last = top + height - 1;
        else
            first = top;
    }
    Grid result;
    // The result spans the marks and the whole base grid, blank rows included; its top may be
    // negative, which later becomes a yoffset above the capitals.
    result.top = std::min(first, base.top);
    const int bottom = std::max(last, base.top + static_cast<int>(base.rows.size()) - 1);
    for (int r = result.top; r <= bottom; ++r) {
        std::string line(static_cast<std::size_t>(width), '.');
        for (const Part& p : parts)
            for (int c = 0; c < p.grid->width(); ++c)
                if (p.grid->ink(r - p.top + p.grid->top, c))
                    line[static_cast<std::size_t>(c + p.left)] = '#';
        result.rows.push_back(line);
    }
    return result;
}

struct Parsed {
    std::map<uint32_t, Grid> glyphs;
};

// Compositions are only recorded while reading and built after the whole file, so a base or mark
// may be defined further down; they are built in file order, so one may use a glyph composed on an
// earlier line. Errors name the file and line, the composition's own line for those built late.
Parsed parse(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::map<uint32_t, Grid> glyphs;
    std::map<std::string, Grid> marks;
    std::vector<std::pair<int, std::vector<std::string>>> compositions;
    Grid* current = nullptr;
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        throw std::runtime_error(file.string() + ":" + std::to_string(lineNo) + ": " + why);
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // Dropping a Windows line end lets a row of '.' and '#' still match.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.rfind(";;", 0) == 0) continue;
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string t; words >> t;) tokens.push_back(t);
        // ": X" starts glyph X; its rows follow until the next header or composition.
        if (tokens[0] == ":" && tokens.size() == 2) {
            uint32_t code = 0;
            try {
                code = decodeCode(tokens[1]);
            } catch (const std::exception& e) {
                fail(e.what());
            }
            if (glyphs.count(code)) fail("glyph defined twice");
            current = &glyphs[code];
        } else if (tokens[0] == "mark" && (tokens.size() == 2 || tokens.size() == 3)) {
            if (marks.count(tokens[1])) fail("mark defined twice");
            current = &marks[tokens[1]];
            current->below = tokens.size() == 3 && tokens[2] == "below";
            if (tokens.size() == 3 && !current->below) fail("expected 'below'");
        } else if (tokens[0] == "=" && tokens.size() >= 4) {
            compositions.emplace_back(lineNo,
                                      std::vector<std::string>(tokens.begin() + 1, tokens.end()));
            current = nullptr;
        } else if (tokens.size() == 1 && line.find_first_not_of(".#") == std::string::npos) {
            if (!current) fail("rows outside a glyph or mark");
            current->rows.push_back(line);
        } else {
            fail("cannot read this line");
        }
    }
    for (const auto& [number, parts] : compositions) {
        lineNo = number;
        const Grid* base = nullptr;
        // A mark name is tried before a character code; a base that does not decode is just not
        // found and fails below.
        if (marks.count(parts[1])) {
            base = &marks.at(parts[1]);
        } else {
            try {
                const uint32_t baseCode = decodeCode(parts[1]);
                if (glyphs.count(baseCode)) base = &glyphs.at(baseCode);
            } catch (const std::exception&) {
            }
        }
        if (!base) fail("unknown base " + parts[1]);
        std::vector<const Grid*> used;
        for (std::size_t i = 2; i < parts.size(); ++i) {
            if (!marks.count(parts[i])) fail("unknown mark " + parts[i]);
            used.push_back(&marks.at(parts[i]));
        }
        uint32_t code = 0;
        try {
            code = decodeCode(parts[0]);
        } catch (const std::exception& e) {
            fail(e.what());
        }
        // A composed code may not repeat a drawn glyph or one composed earlier.
        if (glyphs.count(code)) fail("glyph defined twice");
        glyphs[code] = compose(*base, used);
    }
    return {std::move(glyphs)};
}

// One zlib stream at the best compression whose length is a multiple of four
// bytes, so that it packs into whole words with nothing after the stream.
std::vector<uint8_t> compressWhole(const std::vector<uint8_t>& data) {
    // Tries split points in order: split 0 is a plain stream, and each larger split puts a full
    // flush after that many bytes. The first stream whose length divides by four is returned; an
    // empty input, or one with no such split, ends in the throw.
    for (std::size_t split = 0; split < data.size(); ++split) {
        z_stream zs{};
        // Window bits 15 gives the zlib header and checksum; memory level 9 is the largest.
        if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("zlib: cannot start compression");
        // Leaves room beyond compressBound for the bytes the flush adds.
        std::vector<uint8_t> out(compressBound(data.size()) + 64);
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        auto feed = [&](std::size_t from, std::size_t to, int flush) {
            zs.next_in = const_cast<Bytef*>(data.data() + from);
            zs.avail_in = static_cast<uInt>(to - from);
            return deflate(&zs, flush);
        };
        // A full flush part-way changes the stream's length but not its content.
        if (split > 0) feed(0, split, Z_FULL_FLUSH);
        const int status = feed(split, data.size(), Z_FINISH);
        const std::size_t length = zs.total_out;
        deflateEnd(&zs);
        if (status != Z_STREAM_END) throw std::runtime_error("zlib: compression failed");
        // Whole words let packMiniFont read four bytes at a time without running past the end.
        if (length % 4 == 0) {
            out.resize(length);
            return out;
        }
    }
    throw std::runtime_error("zlib: no stream of whole words");
}

}  // namespace

PackedFont packMiniFont(const std::filesystem::path& gridFile) {
    const Parsed parsed = parse(gridFile);
    PackedFont font;
    // Every pixel starts transparent black; only ink becomes 0xFF in all four bytes.
    font.pixels.assign(static_cast<std::size_t>(BITMAP_WIDTH * BITMAP_HEIGHT * 4), 0);

    struct Placed {
        uint32_t code;
        int x = 0, y = 0, width = 0, height = 0, yoffset = 0, advance = 0;
        const Grid* grid = nullptr;
        int firstRow = 0;
    };
    std::vector<Placed> placed;
    // std::map yields the glyphs in code order, which is also the order of the XML chars.
    for (const auto& [code, grid] : parsed.glyphs) {
        Placed p{code};
        p.grid = &grid;
        p.width = grid.width();
        const auto [first, last] = grid.inkRows();
        // An inkless glyph has rows (0, -1), so height 0 and then width 0: it gets no place in the
        // image but keeps an entry with its advance.
        p.height = last - first + 1;
        p.firstRow = first;
        // yoffset counts from the line's top: ink starting at the capitals' top gives 2, a mark
        // reaching row -3 gives -1.
        p.yoffset = p.height > 0 ? CAP_TOP + first : 0;
        // Advance uses the grid width from before the inkless zeroing, plus one column of spacing.
        p.advance = code == 32 ? SPACE_ADVANCE : p.width + 1;
        if (p.height == 0) p.width = 0;
        placed.push_back(p);
    }

    // Shelves from the tallest glyphs down.
    std::vector<Placed*> order;
    for (Placed& p : placed) order.push_back(&p);
    // stable_sort keeps code order among glyphs of equal height.
    std::stable_sort(order.begin(), order.end(),
                     [](const Placed* a, const Placed* b) { return a->height > b->height; });
    int x = 0, y = 0, shelf = 0;
    for (Placed* p : order) {
        if (p->height == 0) continue;
        // A glyph that does not fit the shelf opens a new one below the tallest glyph placed on
        // it, plus GAP.
        if (x + p->width > BITMAP_WIDTH) {
            x = 0;
            y += shelf + GAP;
            shelf = 0;
        }
        // Checked after any wrap, so the last shelf too must end within 64 rows.
        if (y + p->height > BITMAP_HEIGHT)
            throw std::runtime_error(gridFile.string() + ": the glyphs do not fit 128 x 64");
        p->x = x;
        p->y = y;
        x += p->width + GAP;
        shelf = std::max(shelf, p->height);
        for (int r = 0; r < p->height; ++r)
            for (int c = 0; c < p->width; ++c)
                if (p->grid->ink(p->firstRow + r, c)) {
                    // Four bytes per pixel and 128 pixels per row: pixel (3, 2) starts at byte (2
                    // * 128 + 3) * 4 = 1036.
                    const std::size_t at = (static_cast<std::size_t>(p->y + r) * BITMAP_WIDTH +
                                            static_cast<std::size_t>(p->x + c)) *
                                           4;
                    std::fill_n(font.pixels.begin() + static_cast<std::ptrdiff_t>(at), 4, 0xFF);
                }
    }

    const std::vector<uint8_t> packed = compressWhole(font.pixels);
    // Bytes go most significant first: 01 02 03 04 gives 0x01020304.
    for (std::size_t i = 0; i < packed.size(); i += 4)
        font.words.push_back(static_cast<uint32_t>(packed[i]) << 24 | packed[i + 1] << 16 |
                             packed[i + 2] << 8 | packed[i + 3]);

    std::ostringstream xml;
    // lineHeight 8 and base 7 match the 8-row line with its baseline under row 6; the count
    // includes inkless glyphs.
    xml << "<font>\n"
        << "  <info face=\"mini\" size=\"8\" bold=\"0\" italic=\"0\" smooth=\"0\"/>\n"
        << "  <common lineHeight=\"8\" base=\"7\" scaleW=\"128\" scaleH=\"64\" pages=\"1\" "
           "packed=\"0\"/>\n"
        << "  <chars count=\"" << placed.size() << "\">\n";
    for (const Placed& p : placed)
        xml << "    <char id=\"" << p.code << "\" x=\"" << p.x << "\" y=\"" << p.y << "\" width=\""
            << p.width << "\" height=\"" << p.height << "\" xoffset=\"0\" yoffset=\"" << p.yoffset
            << "\" xadvance=\"" << p.advance << "\"/>\n";
    xml << "  </chars>\n</font>\n";
    font.xml = xml.str();
    font.glyphCount = static_cast<int>(placed.size());
    return font;
}

std::string engineSource(const PackedFont& font) {
    std::ostringstream out;
    out << "// Made by tools/minifont from tools/minifont/mini.txt; edit the grid and run\n"
           "// the packer (build target minifont_update) rather than this file.\n\n"
           "// clang-format off\n"
           "const std::vector<uint32_t> MiniBitmapFont::BITMAP_DATA = {\n";
    char word[16];
    // Eight words per line, the first indented four spaces; a short last line still gets its
    // newline below.
    for (std::size_t i = 0; i < font.words.size(); ++i) {
        std::snprintf(word, sizeof word, "0x%08x,", font.words[i]);
        out << (i % 8 == 0 ? "    " : " ") << word << (i % 8 == 7 ? "\n" : "");
    }
    if (font.words.size() % 8 != 0) out << "\n";
    // A raw string with delimiter xml lets the XML keep its quotes unescaped.
    out << "};\n\nconst char* const MiniBitmapFont::XML_TEXT = R\"xml(" << font.xml
        << ")xml\";\n// clang-format on\n";
    return out.str();
}

}  // namespace minifont
