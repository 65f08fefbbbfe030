/*
 * Lays out a text field's styled characters into lines with FreeType measurements, then rasterises
 * their glyphs and underlines into a bitmap. Setters store a value and mark the layout stale, and
 * every query and drawTo calls layout(), which reruns only when stale. layout() measures advances
 * and kerning, breaks paragraphs and wraps words into Lines, and records each character's x and
 * advance. drawTo() walks those lines and blends coverage straight into the image, or into a
 * TextLayer when filters are set. One process-wide Fonts object shares faces across sizes, so
 * activate must run before any FreeType call that depends on the size.
 */
#include "platform/text/NativeTextField.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/Errors.h"
#include "platform/Trace.h"
#include "platform/text/Font.h"
#include "platform/text/TextLayer.h"

namespace platform::text {

namespace {

// The largest pixel size glyphs are made at; larger text scales the
// measurements of this size.
constexpr double MAX_PIXEL_SIZE = 4096;

// The numbers of a field and its formats come from code and from outside:
// those that are not numbers stand for these, so that no comparison of the
// layout or of the drawing meets one.
double pixelSize(const TextFormat& format) {
    // NaN becomes 12 and anything else is clamped to [0.01, 1e12], so 0 or a negative size gives
    // 0.01 and infinity gives 1e12.
    return std::isnan(format.size) ? 12 : std::clamp(format.size, 0.01, 1e12);
}
// Only NaN is replaced; negative or infinite leading is kept.
double leadingOf(const TextFormat& format) {
    return std::isnan(format.leading) ? 0 : format.leading;
}
// Only NaN is replaced; infinite widths or heights pass through and are cut later by the clip
// bounds.
double extent(double widthOrHeight) {
    return std::isnan(widthOrHeight) ? 0 : widthOrHeight;
}

// A face set to a format's size: `scale` turns its measurements into the
// format's size where that is beyond what the face is set to.
struct SizedFace {
    FT_Face face = nullptr;
    // FreeType's 26.6 fixed point (1/64 pixel); at least 64, since the pixel size is clamped to 1
    // or more.
    FT_F26Dot6 charSize = 0;
    // The format's size divided by the size the face is set to: 8192 gives 4096 pixels and scale
    // 2, and 0.5 gives 1 pixel and scale 0.5.
    double scale = 1;
    // Already multiplied by scale; descent is positive downwards.
    double ascent = 0;
    double descent = 0;
};

// The process's FreeType library, the faces opened so far by file, and the
// advances measured so far.
class Fonts {
public:
    // A single function-local instance, made on first use; its destructor runs at exit.
    static Fonts& instance() {
        static Fonts fonts;
        return fonts;
    }
    // Faces are released before the library that owns them.
    ~Fonts() {
        for (auto& [path, face] : mFaces)
            if (face) FT_Done_Face(face);
        if (mLibrary) FT_Done_FreeType(mLibrary);
    }

    // The face for a format, set to its size; a null face (logged once)
    // when no font file can be opened, or with embedded fonts when the
    // application registered none for the format's font and style.
    SizedFace select(const TextFormat& format, bool embedded) {
        // Start-up is tried only once; mFailed stops retries, so the trace appears once.
        if (!mLibrary && !mFailed && FT_Init_FreeType(&mLibrary) != 0) {
            mLibrary = nullptr;
            mFailed = true;
            trace("[Text] FreeType could not be started; text is not drawn");
        }
        if (!mLibrary) return {};
        FT_Face face = nullptr;
        // Embedded mode never falls back to device fonts: an unregistered font and style leaves
        // the face null.
        if (embedded) {
            if (const auto file = Font::registeredFile(format.font, format.bold, format.italic))
                face = open(*file);
        } else {
            face = open(deviceFileFor(format));
            // When the styled or family file is missing, the regular sans face is used.
            if (!face) face = open(NativeTextField::fontDirectory() / "DejaVuSans.ttf");
        }
        if (!face) return {};
        const double size = pixelSize(format);
        const double pixels = std::clamp(size, 1.0, MAX_PIXEL_SIZE);
        // For size 20, pixels is 20, charSize 1280 and scale 1; for size 0.01, pixels is 1,
        // charSize 64 and scale 0.01.
        SizedFace sized{face, static_cast<FT_F26Dot6>(std::lround(pixels * 64)), size / pixels};
        // The face's size metrics describe whatever size was set last, possibly by another format
        // sharing the face, so this face's size is set before they are read.
        activate(sized);
        sized.ascent = static_cast<double>(face->size->metrics.ascender) / 64.0 * sized.scale;
        // FreeType's descender is negative below the baseline, hence the negation.
        sized.descent = -static_cast<double>(face->size->metrics.descender) / 64.0 * sized.scale;
        return sized;
    }

    // Sets a face to the size it was selected at: faces are shared by the
    // sizes of a text.
    void activate(const SizedFace& sized) {
        // operator[] gives 0 for a face not seen yet, which differs from any charSize (64 or
        // more), so the first use always sets the size; 72 dpi makes the char size equal to
        // pixels.
        FT_F26Dot6& current = mSizes[sized.face];
        if (current != sized.charSize) {
            FT_Set_Char_Size(sized.face, 0, sized.charSize, 72, 72);
            current = sized.charSize;
        }
    }

    // Cached in unscaled pixels per face, char size and code point; the scale is applied on
    // return, so all sizes above 4096 share the 4096 entries. A glyph that fails to load is cached
    // as 0.
    double advance(const SizedFace& sized, char32_t code) {
        const Key key{sized.face, sized.charSize, code};
        auto it = mAdvances.find(key);
        if (it == mAdvances.end()) {
            activate(sized);
            double value = 0;
            if (FT_Load_Char(sized.face, code, FT_LOAD_DEFAULT) == 0)
                value = static_cast<double>(sized.face->glyph->advance.x) / 64.0;
            // The whole cache is dropped past 100000 entries to bound its memory; entries are
            // simply measured again.
            if (mAdvances.size() > 100000) mAdvances.clear();
            it = mAdvances.emplace(key, value).first;
        }
        return it->second * sized.scale;
    }

    // Not cached; faces without a kerning table give 0. The 26.6 result is converted to pixels and
    // scaled like advances.
    double kerning(const SizedFace& sized, char32_t previous, char32_t code) {
        if (!FT_HAS_KERNING(sized.face)) return 0;
        activate(sized);
        FT_Vector delta{};
        FT_Get_Kerning(sized.face, FT_Get_Char_Index(sized.face, previous),
                       FT_Get_Char_Index(sized.face, code), FT_KERNING_DEFAULT, &delta);
        return static_cast<double>(delta.x) / 64.0 * sized.scale;
    }

private:
    // The char size is part of the key because one face serves several sizes.
    struct Key {
        FT_Face face;
        FT_F26Dot6 size;
        char32_t code;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<const void*>()(k.face) ^ (std::hash<long>()(k.size) * 31) ^
                   (std::hash<char32_t>()(k.code) * 1000003);
        }
    };

    // Names are matched lowercased and mono is tested first. "Times New Roman" bold and italic
    // gives DejaVuSerif-BoldItalic.ttf, "Arial" italic gives DejaVuSans-Oblique.ttf, and "Sans
    // Serif" stays DejaVuSans because it contains "sans".
    static std::filesystem::path deviceFileFor(const TextFormat& format) {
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

    // Failures are cached as null too, so each unreadable file is traced once and not opened
    // again.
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
    // Keyed by path string; null for files that could not be opened.
    std::map<std::string, FT_Face> mFaces;
    // The char size each face was last set to, read by activate.
    std::map<FT_Face, FT_F26Dot6> mSizes;
    std::unordered_map<Key, double, KeyHash> mAdvances;
};

bool isBreak(char32_t code) {
    return code == U'\n' || code == U'\r';
}

// Source-over with straight alpha, where coverage is the source alpha. Coverage 0.5 over a
// transparent pixel gives alpha 128 and the source colour unchanged. The early return for coverage
// at or below 0 keeps outAlpha above 0 in the division.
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

// A pixel range [from, to) cut to [low, high).
struct Span {
    int from;
    int to;
};
// A pixel counts when its centre lies in [a, b): 2.3 to 5.7 gives pixels 2 to 5. A NaN bound makes
// a or b NaN, so the test fails and the span is empty. Cutting to the finite clip bounds keeps the
// int casts in range.
Span cut(double from, double to, double low, double high) {
    const double a = std::max(from, low), b = std::min(to, high);
    if (!(a < b)) return {0, 0};
    return {static_cast<int>(std::ceil(a - 0.5)), static_cast<int>(std::ceil(b - 0.5))};
}

}  // namespace

std::filesystem::path NativeTextField::fontDirectory() {
    return "/usr/share/fonts/truetype/dejavu";
}

// Width, multiline, word wrap and embedding all change line breaking or measurement, so their
// setters mark the layout stale; the height setter does not, because height only clips drawing.
void NativeTextField::width(double value) {
    mWidth = value;
    invalidate();
}

void NativeTextField::multiline(bool value) {
    mMultiline = value;
    invalidate();
}

void NativeTextField::wordWrap(bool value) {
    mWordWrap = value;
    invalidate();
}

void NativeTextField::embedFonts(bool value) {
    mEmbedFonts = value;
    invalidate();
}

void NativeTextField::text(const std::string& value) {
    mText = value;
    // The default format is applied now, so changing it later does not restyle text already set.
    mContent = HtmlText::plain(value, mDefaultFormat);
    invalidate();
}

void NativeTextField::htmlText(const std::string& value) {
    mContent = HtmlText::parse(value, mDefaultFormat);
    // text() then reads back the content without markup.
    mText = mContent.plain();
    invalidate();
}

double NativeTextField::textWidth() {
    layout();
    return mTextWidth;
}

double NativeTextField::textHeight() {
    layout();
    return mTextHeight;
}

int32_t NativeTextField::numLines() {
    layout();
    // An empty text still reports one line.
    return static_cast<int32_t>(std::max<std::size_t>(mLines.size(), 1));
}

void NativeTextField::layout() {
    // The flag is set first, so an early return below still leaves a valid empty layout.
    if (mLayoutValid) return;
    mLayoutValid = true;
    mLines.clear();
    mTextWidth = mTextHeight = 0;
    const auto& chars = mContent.chars;
    const std::size_t count = chars.size();
    mCharX.assign(count, 0);
    mCharAdvance.assign(count, 0);
    if (count == 0) return;

    Fonts& fonts = Fonts::instance();
    // Faces are chosen lazily per format index, once per layout, so unused formats open no files;
    // each character's format must index into formats.
    std::vector<SizedFace> faces(mContent.formats.size());
    std::vector<bool> selected(faces.size(), false);
    auto faceOf = [&](std::size_t i) -> const SizedFace& {
        const uint32_t f = chars[i].format;
        if (!selected[f]) {
            faces[f] = fonts.select(mContent.formats[f], mEmbedFonts);
            selected[f] = true;
        }
        return faces[f];
    };

    // Advances, and the kerning before each character within a run of one
    // format.
    std::vector<double> advance(count, 0), kerning(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const char32_t code = chars[i].code;
        // Line breaks keep zero advance and never select a face.
        if (isBreak(code)) continue;
        const SizedFace& face = faceOf(i);
        if (!face.face) continue;
        advance[i] = fonts.advance(face, code);
        // Kerning applies only between neighbours of one format with neither a break, since
        // different formats may use different faces.
        if (i > 0 && chars[i - 1].format == chars[i].format && !isBreak(chars[i - 1].code) &&
            mContent.formats[chars[i].format].kerning)
            kerning[i] = fonts.kerning(face, chars[i - 1].code, code);
    }

    // The pen after the characters [from, to) of a line.
    auto penAfter = [&](std::size_t from, std::size_t to) {
        double pen = 0;
        // The first character's kerning is left out, since it pairs with a character on another
        // line.
        for (std::size_t k = from; k < to; ++k) pen += (k > from ? kerning[k] : 0) + advance[k];
        return pen;
    };
    const double width = extent(mWidth);
    // The gutters come off both sides: a width of 100 wraps at 96.
    const double maxWidth = width - 2 * GUTTER;
    double y = GUTTER;
    // Each character's x is relative to the line's start. The width ends after the last character
    // that is neither a space nor a break, so trailing spaces never affect alignment.
    auto emit = [&](std::size_t begin, std::size_t end) {
        Line line{begin, end};
        double pen = 0;
        for (std::size_t k = begin; k < end; ++k) {
            if (k > begin) pen += kerning[k];
            mCharX[k] = pen;
            mCharAdvance[k] = advance[k];
            pen += advance[k];
            if (chars[k].code != U' ' && !isBreak(chars[k].code)) line.width = pen;
        }
        // A line is as tall as its largest font; an empty one takes the
        // font of the line break before it.
        const std::size_t from = begin < end ? begin : (begin > 0 ? begin - 1 : 0);
        const std::size_t to = begin < end ? end : from + 1;
        for (std::size_t k = from; k < to; ++k) {
            const SizedFace& face = faceOf(k);
            line.ascent = std::max(line.ascent, face.ascent);
            line.descent = std::max(line.descent, face.descent);
            line.leading = std::max(line.leading, leadingOf(mContent.formats[chars[k].format]));
        }
        const std::string& align = mContent.formats[chars[from].format].align;
        line.x = GUTTER;
        // With width 100 and a 40-pixel line, center puts x at 30 and right at 58; center ignores
        // the gutters.
        if (align == "center")
            line.x = (width - line.width) / 2;
        else if (align == "right")
            line.x = width - GUTTER - line.width;
        line.y = y;
        // The running top includes each line's leading, unlike mTextHeight, which drops the last
        // line's.
        y += line.ascent + line.descent + line.leading;
        mLines.push_back(line);
    };

    // Without multiline, no break stops a paragraph, so all the text is one paragraph and breaks
    // stay inside lines as zero-width characters.
    for (std::size_t i = 0; i < count;) {
        // A paragraph: up to a line break (taken into its last line).
        std::size_t stop = i;
        while (stop < count && !(mMultiline && isBreak(chars[stop].code))) ++stop;
        std::size_t next = stop;
        if (next < count) {
            ++next;
            // A CR followed by LF is consumed as a single break.
            if (chars[stop].code == U'\r' && next < count && chars[next].code == U'\n') ++next;
        }
        std::size_t lineStart = i;
        double pen = 0;
        for (std::size_t j = i; j < stop; ++j) {
            double step = (j > lineStart ? kerning[j] : 0) + advance[j];
            // Only a non-space character can overflow, so spaces may hang past the edge. j >
            // lineStart keeps at least one character per line, so a glyph wider than maxWidth gets
            // a line of its own instead of looping.
            if (mWordWrap && chars[j].code != U' ' && !isBreak(chars[j].code) && j > lineStart &&
                pen + step > maxWidth) {
                // Break after the last space that follows some text, else here.
                std::size_t breakAt = j;
                std::size_t firstText = lineStart;
                while (firstText < j && chars[firstText].code == U' ') ++firstText;
                // Searches back for a space that follows the line's first text; leading spaces are
                // not break points. In "ab cd" overflowing at 'd', the space at 2 gives breakAt 3,
                // so the lines are "ab " and "cd". With no space, the word is cut before j.
                for (std::size_t k = j; k-- > firstText + 1;)
                    if (chars[k].code == U' ') {
                        breakAt = k + 1;
                        break;
                    }
                emit(lineStart, breakAt);
                lineStart = breakAt;
                // Re-measures the characters already moved onto the new line; step is recomputed
                // because j's kerning is dropped when j now starts the line.
                pen = penAfter(lineStart, j);
                step = (j > lineStart ? kerning[j] : 0) + advance[j];
            }
            pen += step;
        }
        // The paragraph's last line includes its break character, if any.
        emit(lineStart, next);
        // Text that ends with a line break has an empty last line.
        if (next == count && next > stop) emit(count, count);
        i = next;
    }

    for (std::size_t l = 0; l < mLines.size(); ++l) {
        const Line& line = mLines[l];
        mTextWidth = std::max(mTextWidth, line.width);
        // Leading is counted between lines but not after the last.
        mTextHeight += line.ascent + line.descent + (l + 1 < mLines.size() ? line.leading : 0);
    }
}

void NativeTextField::drawTo(BitmapData& target, double tx, double ty) {
    // Reset before any early return, so a call that draws nothing reports 0.
    mRenderedGlyphs = 0;
    layout();
    // A field at no finite place is nowhere to be seen.
    if (mLines.empty() || !std::isfinite(tx) || !std::isfinite(ty)) return;
    RgbaImage& image = target.image();
    // Filters can spread ink beyond its pixels, so the clip extends reach pixels past the bitmap's
    // edges to let text just outside still contribute.
    const int reach = mFilters.empty() ? 0 : TextLayer::reach(mFilters);
    const bool filtered = !mFilters.empty();

    // The field's visible area: within the bitmap, or with filters within
    // the reach of their effects around it.
    const double clipLeft = std::max(-static_cast<double>(reach), tx);
    const double clipTop = std::max(-static_cast<double>(reach), ty);
    const double clipRight =
        std::min(static_cast<double>(image.width + reach), tx + extent(mWidth));
    const double clipBottom =
        std::min(static_cast<double>(image.height + reach), ty + extent(mHeight));
    if (!(clipLeft < clipRight) || !(clipTop < clipBottom)) return;

    std::unique_ptr<TextLayer> layer;
    if (filtered) {
        // The layer is the clip grown by reach but not beyond the extended bitmap. With tx 10,
        // width 50, reach 4 and a 100-pixel image, it spans 6 to 64.
        const int left = std::max(-reach, static_cast<int>(std::floor(clipLeft)) - reach);
        const int top = std::max(-reach, static_cast<int>(std::floor(clipTop)) - reach);
        const int right =
            std::min(image.width + reach, static_cast<int>(std::ceil(clipRight)) + reach);
        const int bottom =
            std::min(image.height + reach, static_cast<int>(std::ceil(clipBottom)) + reach);
        layer = std::make_unique<TextLayer>(left, top, right - left, bottom - top);
    }
    auto put = [&](int x, int y, uint32_t rgb, double coverage) {
        if (layer)
            layer->blend(x, y, rgb, coverage);
        else
            blend(image, x, y, rgb, coverage);
    };

    Fonts& fonts = Fonts::instance();
    std::vector<SizedFace> faces(mContent.formats.size());
    std::vector<bool> selected(faces.size(), false);
    const FT_Int32 loadFlags =
        FT_LOAD_RENDER | (mAntiAliasType == "advanced" ? FT_LOAD_TARGET_LIGHT : FT_LOAD_DEFAULT);
    const auto& chars = mContent.chars;
    for (const Line& line : mLines) {
        const double lineTop = ty + line.y;
        // Glyphs reach up to a size beyond their line's box (overhangs).
        // Lines and glyphs are drawn only where they are known to be near
        // the visible area, so that nothing can slip past by not being a
        // number.
        if (!(lineTop - line.ascent <= clipBottom &&
              lineTop + 2 * (line.ascent + line.descent) >= clipTop))
            continue;
        // The baseline is rounded to a whole pixel, so all glyphs of a line share it.
        const int baselineY = static_cast<int>(std::lround(lineTop + line.ascent));
        const double lineLeft = tx + line.x;
        // Underlines stop at inkEnd, so trailing spaces are not underlined, while spaces between
        // words are.
        std::size_t inkEnd = line.begin;  // past the last character that is not a space
        for (std::size_t k = line.begin; k < line.end; ++k)
            if (chars[k].code != U' ' && !isBreak(chars[k].code)) inkEnd = k + 1;
        for (std::size_t k = line.begin; k < line.end; ++k) {
            const char32_t code = chars[k].code;
            if (isBreak(code)) continue;
            const TextFormat& format = mContent.formats[chars[k].format];
            const uint32_t rgb = format.color & 0xFFFFFF;
            const double pen = lineLeft + mCharX[k];
            if (format.underline && k < inkEnd) {
                const double size = std::clamp(pixelSize(format), 1.0, MAX_PIXEL_SIZE);
                // At size 20 the underline is 1 pixel thick and 2 below the baseline; at 28 it is
                // 2 thick and 3 below. Sizes above 4096 use 4096's figures.
                const int thickness = std::max(1, static_cast<int>(std::lround(size / 14)));
                const int top = baselineY + std::max(1, static_cast<int>(std::lround(size / 10)));
                const Span xs = cut(pen, pen + mCharAdvance[k], clipLeft, clipRight);
                const Span ys = cut(top, top + thickness, clipTop, clipBottom);
                for (int py = ys.from; py < ys.to; ++py)
                    for (int px = xs.from; px < xs.to; ++px) put(px, py, rgb, 1.0);
            }
            // Spaces are skipped only after their underline is drawn; the line's height serves as
            // a horizontal overhang margin.
            const double overhang = line.ascent + line.descent;
            if (code == U' ' ||
                !(pen - overhang <= clipRight && pen + mCharAdvance[k] + overhang >= clipLeft))
                continue;
            const uint32_t f = chars[k].format;
            if (!selected[f]) {
                faces[f] = fonts.select(format, mEmbedFonts);
                selected[f] = true;
            }
            const SizedFace& face = faces[f];
            // Glyphs beyond the largest pixel size would outgrow any bitmap.
            if (!face.face || face.scale > 1) continue;
            fonts.activate(face);
            // Counted before loading, so glyphs that fail to load still count as work.
            ++mRenderedGlyphs;
            if (FT_Load_Char(face.face, code, loadFlags) != 0) continue;
            const FT_GlyphSlot glyph = face.face->glyph;
            const FT_Bitmap& bitmap = glyph->bitmap;
            // bitmap_left is measured from the pen and bitmap_top upwards from the baseline.
            const int left = static_cast<int>(std::lround(pen)) + glyph->bitmap_left;
            const int top = baselineY - glyph->bitmap_top;
            const Span xs =
                cut(left, left + static_cast<double>(bitmap.width), clipLeft, clipRight);
            const Span ys = cut(top, top + static_cast<double>(bitmap.rows), clipTop, clipBottom);
            for (int py = ys.from; py < ys.to; ++py) {
                const uint8_t* row =
                    bitmap.buffer + static_cast<std::ptrdiff_t>(py - top) * bitmap.pitch;
                for (int px = xs.from; px < xs.to; ++px) {
                    const int column = px - left;
                    double coverage = 0;
                    // Gray bitmaps hold a coverage byte per pixel, and mono ones one bit per
                    // pixel, most significant bit first. Any other pixel mode gives coverage 0.
                    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                        coverage = row[column] / 255.0;
                    else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                        coverage = (row[column / 8] >> (7 - column % 8)) & 1;
                    put(px, py, rgb, coverage);
                }
            }
        }
    }

    if (layer) {
        // Filters apply in their list order to the layer before it is composited onto the image.
        for (const BitmapFilter& filter : mFilters) layer->apply(filter);
        layer->drawOnto(image);
    }
}

TextLineMetrics NativeTextField::getLineMetrics(int32_t lineIndex) {
    layout();
    // The bound uses at least one line, so index 0 is valid for empty text; the error code is
    // 2006.
    if (lineIndex < 0 || lineIndex >= static_cast<int32_t>(std::max<std::size_t>(mLines.size(), 1)))
        throw RangeError("The supplied index is out of bounds.", 2006);
    TextLineMetrics metrics;
    // With no lines, the metrics come from the first format, or the default one when there are
    // none. Width and x stay 0, and all values stay 0 when no face can be found.
    if (mLines.empty()) {
        const TextFormat& format =
            mContent.formats.empty() ? mDefaultFormat : mContent.formats.front();
        const SizedFace face = Fonts::instance().select(format, mEmbedFonts);
        if (!face.face) return metrics;
        metrics.ascent = face.ascent;
        metrics.descent = face.descent;
        metrics.leading = leadingOf(format);
    } else {
        const Line& line = mLines[static_cast<std::size_t>(lineIndex)];
        metrics.ascent = line.ascent;
        metrics.descent = line.descent;
        metrics.leading = line.leading;
        metrics.width = line.width;
        metrics.x = line.x;
    }
    // Height includes the line's leading, unlike CharBoundaries' height.
    metrics.height = metrics.ascent + metrics.descent + metrics.leading;
    return metrics;
}

int32_t NativeTextField::getLineOffset(int32_t lineIndex) {
    layout();
    if (lineIndex < 0 || lineIndex >= static_cast<int32_t>(std::max<std::size_t>(mLines.size(), 1)))
        throw RangeError("The supplied index is out of bounds.", 2006);
    // An empty text's only line starts at 0.
    if (mLines.empty()) return 0;
    return static_cast<int32_t>(mLines[static_cast<std::size_t>(lineIndex)].begin);
}

std::optional<CharBoundaries> NativeTextField::getCharBoundaries(int32_t charIndex) {
    layout();
    if (charIndex < 0 || static_cast<std::size_t>(charIndex) >= mContent.chars.size())
        return std::nullopt;
    const auto index = static_cast<std::size_t>(charIndex);
    if (isBreak(mContent.chars[index].code)) return std::nullopt;
    // Lines are in ascending begin order, so the line holding the character is the one before the
    // first line that begins after it; without such a line the result is none.
    const auto line = std::upper_bound(mLines.begin(), mLines.end(), index,
                                       [](std::size_t i, const Line& l) { return i < l.begin; });
    if (line == mLines.begin()) return std::nullopt;
    const Line& l = *std::prev(line);
    // x includes line.x, so the gutter or alignment offset is counted; the height leaves out
    // leading.
    return CharBoundaries{l.x + mCharX[index], l.y, mCharAdvance[index], l.ascent + l.descent};
}

}  // namespace platform::text
