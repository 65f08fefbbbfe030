#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/display/BitmapData.h"
#include "platform/text/BitmapFilter.h"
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

// Our text engine: a box of plain text set in the DejaVu fonts through
// FreeType, with its own line breaking, alignment and measurement. Like the
// runtime's text field it keeps a 2-pixel gutter on every side, and its
// text takes the default format that holds when the text is assigned.
//
// Font names map to DejaVu families: names with "mono", "courier" or
// "console" to DejaVu Sans Mono, with "serif", "times" or "georgia" (and no
// "sans") to DejaVu Serif, all others to DejaVu Sans; bold and italic pick
// the family's styled faces. When no font file can be read the field logs
// the problem once and measures and draws nothing.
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
    void embedFonts(bool value) { mEmbedFonts = value; }

    // UTF-8 text. Line feeds and carriage returns (alone or as a pair) break
    // lines. Either setter applies the current default format to the text.
    const std::string& text() const { return mText; }
    void text(const std::string& value);
    // Markup is not interpreted: tags are dropped and the entities &lt; &gt;
    // &amp; &quot; &apos; decoded, leaving the plain text.
    void htmlText(const std::string& value);

    const std::vector<BitmapFilter>& filters() const { return mFilters; }
    void filters(const std::vector<BitmapFilter>& value) { mFilters = value; }

    // The extent of the laid-out text in pixels, without the gutters.
    double textWidth();
    double textHeight();
    // The metrics of a line of the laid-out text (line 0 also for an empty
    // text); an index past the lines throws RangeError.
    TextLineMetrics getLineMetrics(int32_t lineIndex);

    // Draws the field's visible area into the bitmap, moved by (tx, ty):
    // text over what is there, clipped to the field and to the bitmap.
    void drawTo(BitmapData& target, double tx, double ty);

private:
    struct Line {
        std::u32string text;
        double width = 0;  // without trailing spaces
    };
    void layout();

    TextFormat mDefaultFormat;
    TextFormat mFormat;  // the text's own
    double mWidth = 100;
    double mHeight = 100;
    std::string mAntiAliasType = "normal";
    bool mSelectable = true;
    bool mMultiline = false;
    bool mWordWrap = false;
    bool mEmbedFonts = false;
    std::string mText;
    std::vector<BitmapFilter> mFilters;

    bool mLayoutValid = false;
    std::vector<Line> mLines;
    double mTextWidth = 0;
    double mTextHeight = 0;
    double mAscent = 0;
    double mLineHeight = 0;
};

}  // namespace platform::text
