#include "platform/text/NativeTextField.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>

#include "platform/Errors.h"
#include "platform/Text.h"
#include "platform/Trace.h"

namespace platform::text {

namespace {

// The process's FreeType library and the faces opened so far, by file.
class Fonts {
public:
    static Fonts& instance() {
        static Fonts fonts;
        return fonts;
    }
    ~Fonts() {
        for (auto& [path, face] : mFaces)
            if (face) FT_Done_Face(face);
        if (mLibrary) FT_Done_FreeType(mLibrary);
    }

    // The face for a format at its size, or null (logged once) when no font
    // file can be opened.
    FT_Face face(const TextFormat& format) {
        if (!mLibrary && !mFailed && FT_Init_FreeType(&mLibrary) != 0) {
            mLibrary = nullptr;
            mFailed = true;
            trace("[Text] FreeType could not be started; text is not drawn");
        }
        if (!mLibrary) return nullptr;
        FT_Face face = open(fileFor(format));
        if (!face) face = open(NativeTextField::fontDirectory() / "DejaVuSans.ttf");
        if (!face) return nullptr;
        const double size = std::clamp(format.size, 1.0, 4096.0);
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72);
        return face;
    }

private:
    static std::filesystem::path fileFor(const TextFormat& format) {
        std::string name = format.font;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
        std::string family = "DejaVuSans", italic = "Oblique";
        if (has("mono") || has("courier") || has("console")) {
            family = "DejaVuSansMono";
        } else if ((has("serif") || has("times") || has("georgia")) && !has("sans")) {
            family = "DejaVuSerif";
            italic = "Italic";
        }
        std::string style;
        if (format.bold) style += "Bold";
        if (format.italic) style += italic;
        return NativeTextField::fontDirectory() /
               (family + (style.empty() ? "" : "-" + style) + ".ttf");
    }

    FT_Face open(const std::filesystem::path& path) {
        const std::string key = path.string();
        const auto it = mFaces.find(key);
        if (it != mFaces.end()) return it->second;
        FT_Face face = nullptr;
        if (FT_New_Face(mLibrary, key.c_str(), 0, &face) != 0) {
            face = nullptr;
            trace("[Text] Cannot read the font file " + key);
        }
        mFaces[key] = face;
        return face;
    }

    FT_Library mLibrary = nullptr;
    bool mFailed = false;
    std::map<std::string, FT_Face> mFaces;
};

double advanceOf(FT_Face face, char32_t code) {
    if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0) return 0;
    return static_cast<double>(face->glyph->advance.x) / 64.0;
}

double kerningOf(FT_Face face, bool kerning, char32_t previous, char32_t code) {
    if (!kerning || !previous || !FT_HAS_KERNING(face)) return 0;
    FT_Vector delta{};
    FT_Get_Kerning(face, FT_Get_Char_Index(face, previous), FT_Get_Char_Index(face, code),
                   FT_KERNING_DEFAULT, &delta);
    return static_cast<double>(delta.x) / 64.0;
}

// The width of a run, trailing spaces left out.
double measure(FT_Face face, bool kerning, const std::u32string& run) {
    double pen = 0, width = 0;
    char32_t previous = 0;
    for (const char32_t code : run) {
        pen += kerningOf(face, kerning, previous, code) + advanceOf(face, code);
        if (code != U' ') width = pen;
        previous = code;
    }
    return width;
}

void blend(RgbaImage& image, int x, int y, uint32_t rgb, double coverage) {
    if (coverage <= 0 || x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    const double destAlpha = p[3] / 255.0;
    const double outAlpha = coverage + destAlpha * (1 - coverage);
    const double source[3] = {static_cast<double>((rgb >> 16) & 0xFF),
                              static_cast<double>((rgb >> 8) & 0xFF),
                              static_cast<double>(rgb & 0xFF)};
    for (int c = 0; c < 3; ++c)
        p[c] = static_cast<uint8_t>(
            std::lround((source[c] * coverage + p[c] * destAlpha * (1 - coverage)) / outAlpha));
    p[3] = static_cast<uint8_t>(std::lround(outAlpha * 255));
}

}  // namespace

std::filesystem::path NativeTextField::fontDirectory() {
    return "/usr/share/fonts/truetype/dejavu";
}

void NativeTextField::width(double value) {
    mWidth = value;
    mLayoutValid = false;
}

void NativeTextField::multiline(bool value) {
    mMultiline = value;
    mLayoutValid = false;
}

void NativeTextField::wordWrap(bool value) {
    mWordWrap = value;
    mLayoutValid = false;
}

void NativeTextField::text(const std::string& value) {
    mText = value;
    mFormat = mDefaultFormat;
    mLayoutValid = false;
}

void NativeTextField::htmlText(const std::string& value) {
    static const std::pair<const char*, char> entities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string plain;
    for (std::size_t i = 0; i < value.size();) {
        if (value[i] == '<') {
            const std::size_t end = value.find('>', i);
            if (end == std::string::npos) break;
            i = end + 1;
            continue;
        }
        bool decoded = false;
        if (value[i] == '&')
            for (const auto& [name, c] : entities)
                if (value.compare(i, std::char_traits<char>::length(name), name) == 0) {
                    plain += c;
                    i += std::char_traits<char>::length(name);
                    decoded = true;
                    break;
                }
        if (!decoded) plain += value[i++];
    }
    text(plain);
}

double NativeTextField::textWidth() {
    layout();
    return mTextWidth;
}

double NativeTextField::textHeight() {
    layout();
    return mTextHeight;
}

void NativeTextField::layout() {
    if (mLayoutValid) return;
    mLayoutValid = true;
    mLines.clear();
    mTextWidth = mTextHeight = mAscent = mLineHeight = 0;
    if (mText.empty()) return;
    FT_Face face = Fonts::instance().face(mFormat);
    if (!face) return;
    mAscent = static_cast<double>(face->size->metrics.ascender) / 64.0;
    mLineHeight = mAscent - static_cast<double>(face->size->metrics.descender) / 64.0;
    const bool kerning = mFormat.kerning;
    const double maxWidth = mWidth - 2 * GUTTER;

    std::vector<std::u32string> paragraphs(1);
    const std::u32string all = platform::decodeUtf8(mText);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const char32_t code = all[i];
        if (code == U'\r' || code == U'\n') {
            if (code == U'\r' && i + 1 < all.size() && all[i + 1] == U'\n') ++i;
            if (mMultiline) {
                paragraphs.emplace_back();
                continue;
            }
        }
        if (code != U'\r' && code != U'\n') paragraphs.back().push_back(code);
    }

    for (const std::u32string& paragraph : paragraphs) {
        std::u32string line;
        double pen = 0;
        char32_t previous = 0;
        for (const char32_t code : paragraph) {
            const double step = kerningOf(face, kerning, previous, code) + advanceOf(face, code);
            if (mWordWrap && code != U' ' && !line.empty() && pen + step > maxWidth) {
                // Break after the last space that follows some text, else here.
                const std::size_t space = line.find_last_of(U' ');
                const bool textBefore =
                    space != std::u32string::npos && line.find_first_not_of(U' ') < space;
                std::u32string rest;
                if (textBefore) {
                    rest = line.substr(space + 1);
                    line.resize(space + 1);
                }
                mLines.push_back({line, measure(face, kerning, line)});
                line = rest;
                pen = measure(face, kerning, line);
                previous = line.empty() ? 0 : line.back();
                const double again =
                    kerningOf(face, kerning, previous, code) + advanceOf(face, code);
                line.push_back(code);
                pen += again;
                previous = code;
                continue;
            }
            line.push_back(code);
            pen += step;
            previous = code;
        }
        mLines.push_back({line, measure(face, kerning, line)});
    }
    for (const Line& l : mLines) mTextWidth = std::max(mTextWidth, l.width);
    const auto count = static_cast<double>(mLines.size());
    mTextHeight = count * mLineHeight + (count - 1) * mFormat.leading;
}

void NativeTextField::drawTo(BitmapData& target, double tx, double ty) {
    layout();
    if (mLines.empty()) return;
    FT_Face face = Fonts::instance().face(mFormat);
    if (!face) return;
    RgbaImage& image = target.image();
    const uint32_t rgb = mFormat.color & 0xFFFFFF;
    // The field's visible area in the bitmap.
    const double clipLeft = std::max(0.0, tx), clipTop = std::max(0.0, ty);
    const double clipRight = std::min(static_cast<double>(image.width), tx + mWidth);
    const double clipBottom = std::min(static_cast<double>(image.height), ty + mHeight);
    auto put = [&](int x, int y, double coverage) {
        if (x >= clipLeft && x < clipRight && y >= clipTop && y < clipBottom)
            blend(image, x, y, rgb, coverage);
    };
    const FT_Int32 loadFlags =
        FT_LOAD_RENDER | (mAntiAliasType == "advanced" ? FT_LOAD_TARGET_LIGHT : FT_LOAD_DEFAULT);

    for (std::size_t i = 0; i < mLines.size(); ++i) {
        const Line& line = mLines[i];
        double x = GUTTER;
        if (mFormat.align == "center")
            x = (mWidth - line.width) / 2;
        else if (mFormat.align == "right")
            x = mWidth - GUTTER - line.width;
        const double baseline =
            GUTTER + mAscent + static_cast<double>(i) * (mLineHeight + mFormat.leading);
        const int baselineY = static_cast<int>(std::lround(ty + baseline));
        double pen = tx + x;
        const double lineStart = pen;
        char32_t previous = 0;
        for (const char32_t code : line.text) {
            pen += kerningOf(face, mFormat.kerning, previous, code);
            previous = code;
            if (FT_Load_Char(face, code, loadFlags) != 0) continue;
            const FT_GlyphSlot glyph = face->glyph;
            const FT_Bitmap& bitmap = glyph->bitmap;
            const int left = static_cast<int>(std::lround(pen)) + glyph->bitmap_left;
            const int top = baselineY - glyph->bitmap_top;
            for (unsigned int row = 0; row < bitmap.rows; ++row)
                for (unsigned int column = 0; column < bitmap.width; ++column) {
                    const uint8_t value =
                        bitmap.buffer[static_cast<std::ptrdiff_t>(row) * bitmap.pitch + column];
                    put(left + static_cast<int>(column), top + static_cast<int>(row),
                        value / 255.0);
                }
            pen += static_cast<double>(glyph->advance.x) / 64.0;
        }
        if (mFormat.underline && line.width > 0) {
            const int thickness = std::max(1, static_cast<int>(std::lround(mFormat.size / 14)));
            const int y = baselineY + std::max(1, static_cast<int>(std::lround(mFormat.size / 10)));
            const int from = static_cast<int>(std::lround(lineStart));
            const int to = static_cast<int>(std::lround(lineStart + line.width));
            for (int t = 0; t < thickness; ++t)
                for (int px = from; px < to; ++px) put(px, y + t, 1.0);
        }
    }
}

TextLineMetrics NativeTextField::getLineMetrics(int32_t lineIndex) {
    layout();
    if (lineIndex < 0 || lineIndex >= static_cast<int32_t>(std::max<std::size_t>(mLines.size(), 1)))
        throw RangeError("The supplied index is out of bounds.", 2006);
    TextLineMetrics metrics;
    FT_Face face = Fonts::instance().face(mFormat);
    if (!face) return metrics;
    metrics.ascent = static_cast<double>(face->size->metrics.ascender) / 64.0;
    metrics.descent = -static_cast<double>(face->size->metrics.descender) / 64.0;
    metrics.leading = mFormat.leading;
    metrics.height = metrics.ascent + metrics.descent + metrics.leading;
    if (!mLines.empty()) {
        const Line& line = mLines[static_cast<std::size_t>(lineIndex)];
        metrics.width = line.width;
        metrics.x = GUTTER;
        if (mFormat.align == "center")
            metrics.x = (mWidth - line.width) / 2;
        else if (mFormat.align == "right")
            metrics.x = mWidth - GUTTER - line.width;
    }
    return metrics;
}

}  // namespace platform::text
