#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/BitmapData.h"
#include "platform/text/BitmapFilter.h"
#include "platform/text/HtmlText.h"
#include "platform/text/TextFormat.h"

namespace platform::text {

// The measurements of one laid-out line, in pixels: the font's ascent and
// descent at the text's size, the line's extra leading, and where the line's
// text starts and how wide it is.
struct TextLineMetrics {
    double x = 0;
    double width = 0;
    double height = 0;
    double ascent = 0;
    double descent = 0;
    double leading = 0;
};

// A character's box in the field, gutter included.
struct CharBoundaries {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Our text engine: a box of text set through FreeType, with its own line
// breaking, alignment and measurement. Like the runtime's text field it
// keeps a 2-pixel gutter on every side, and its text takes the default
// format that holds when the text is assigned; HTML text gives parts of it
// formats of their own (see HtmlText), and a line is as tall as the
// largest font on it.
//
// Without embedded fonts, font names map to the installed DejaVu families:
// names with "mono", "courier" or "console" to DejaVu Sans Mono, with
// "serif", "times" or "georgia" (and no "sans") to DejaVu Serif, all others
// to DejaVu Sans; bold and italic pick the family's styled faces. With
// embedded fonts, only the fonts the application registered (Font) are
// used: text in a font not registered in its style measures and draws
// nothing. When no font file can be read the field logs the problem once
// and measures and draws nothing. Text above 4096 pixels is measured but
// its glyphs are not drawn (they would outgrow any bitmap).
//
// Positions (line offsets, character boundaries) count the code points of
// the text, line breaks included.
//
// Values that are not a number (NaN): a field drawn at such a place shows
// nothing, as at an infinite one; such a width or height counts as 0 (so the
// field shows nothing either), such a font size as 12 and leading as 0.
// Infinite values are taken as they are.
class NativeTextField {
public:
    static constexpr double GUTTER = 2;
    static std::filesystem::path fontDirectory();

    const TextFormat& defaultTextFormat() const { return mDefaultFormat; }
    void defaultTextFormat(const TextFormat& value) { mDefaultFormat = value; }

    double width() const { return mWidth; }
    void width(double value);
    double height() const { return mHeight; }
    void height(double value) { mHeight = value; }

    const std::string& antiAliasType() const { return mAntiAliasType; }
    void antiAliasType(const std::string& value) { mAntiAliasType = value; }
    bool selectable() const { return mSelectable; }
    void selectable(bool value) { mSelectable = value; }
    bool multiline() const { return mMultiline; }
    void multiline(bool value);
    bool wordWrap() const { return mWordWrap; }
    void wordWrap(bool value);
    bool embedFonts() const { return mEmbedFonts; }
    void embedFonts(bool value);

    // UTF-8 text. Line feeds and carriage returns (alone or as a pair) break
    // lines of a multi-line field. Either setter applies the current default
    // format to the text; reading gives the text without its markup.
    const std::string& text() const { return mText; }
    void text(const std::string& value);
    void htmlText(const std::string& value);

    // Filters drawn with the text (see TextLayer).
    const std::vector<BitmapFilter>& filters() const { return mFilters; }
    void filters(const std::vector<BitmapFilter>& value) { mFilters = value; }

    // The extent of the laid-out text in pixels, without the gutters.
    double textWidth();
    double textHeight();
    int32_t numLines();
    // The metrics of a line of the laid-out text (line 0 also for an empty
    // text); an index past the lines throws RangeError.
    TextLineMetrics getLineMetrics(int32_t lineIndex);
    // The index of a line's first character; RangeError past the lines.
    int32_t getLineOffset(int32_t lineIndex);
    // The box of a character; none for an index past the text or a
    // character not shown (a line break).
    std::optional<CharBoundaries> getCharBoundaries(int32_t charIndex);

    // Draws the field's visible area into the bitmap, moved by (tx, ty):
    // text over what is there, clipped to the field and to the bitmap; the
    // effects of the filters may reach beyond the field.
    void drawTo(BitmapData& target, double tx, double ty);
    // How many glyphs the last drawTo rendered: the work it did, which tests
    // and benchmarks weigh.
    std::size_t renderedGlyphs() const { return mRenderedGlyphs; }

private:
    struct Line {
        std::size_t begin = 0;  // first character
        std::size_t end = 0;    // past the last, its line break included
        double x = 0;           // where the text starts in the field
        double y = 0;           // the line's top in the field
        double width = 0;       // without trailing spaces
        double ascent = 0;
        double descent = 0;
        double leading = 0;
    };
    void layout();
    void invalidate() { mLayoutValid = false; }

    TextFormat mDefaultFormat;
    double mWidth = 100;
    double mHeight = 100;
    std::string mAntiAliasType = "normal";
    bool mSelectable = true;
    bool mMultiline = false;
    bool mWordWrap = false;
    bool mEmbedFonts = false;
    std::string mText;
    StyledText mContent;
    std::vector<BitmapFilter> mFilters;

    bool mLayoutValid = false;
    std::vector<Line> mLines;
    std::vector<double> mCharX;        // each character's left, from its line's start
    std::vector<double> mCharAdvance;  // kerning with the next included
    double mTextWidth = 0;
    double mTextHeight = 0;
    std::size_t mRenderedGlyphs = 0;
};

}  // namespace platform::text
