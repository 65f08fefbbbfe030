/*
 * Checks NativeTextField's measuring, wrapping, drawing, HTML markup, filters, handling of numbers
 * that are not finite, and embedded fonts. Most tests build a field through `field`, which makes
 * it multiline and word-wrapping, 200 pixels tall, and sets its default format before its text.
 * They then read `textWidth`/`textHeight` or draw into a `BitmapData` and inspect pixels. Expected
 * values come from other fields rather than fixed sizes: the one-line height and width of "Hello
 * world", or an unfiltered drawing. `inkColumns` turns a drawing into its leftmost and rightmost
 * inked columns, and several tests compare those bounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/BitmapData.h"
#include "platform/text/Font.h"
#include "platform/text/NativeTextField.h"

using platform::BitmapData;
using platform::text::NativeTextField;
using platform::text::TextFormat;

namespace {

NativeTextField field(double width, const std::string& text, TextFormat format = {"Verdana", 12}) {
    NativeTextField f;
    f.width(width);
    f.height(200);
    f.multiline(true);
    f.wordWrap(true);
    // The default format is given before the text, so the text set next is laid out in it.
    f.defaultTextFormat(format);
    f.text(text);
    return f;
}

// Leftmost and rightmost inked columns, -1 when nothing is drawn.
std::pair<int, int> inkColumns(const BitmapData& bitmap) {
    // Both stay -1 when no column reaches the alpha threshold, and callers test `first` against -1
    // for an empty drawing.
    int first = -1, last = -1;
    for (int x = 0; x < bitmap.width(); ++x)
        for (int y = 0; y < bitmap.height(); ++y)
            if (bitmap.getPixel32(x, y) >> 24 > 128) {
                if (first < 0) first = x;
                last = x;
                // One inked pixel is enough to mark a column, so the scan moves on to the next
                // column.
                break;
            }
    return {first, last};
}

TEST(NativeTextFieldTest, MeasuresLinesAndWrapsAtSpaces) {
    auto one = field(400, "Hello world");
    EXPECT_GT(one.textWidth(), 40);
    EXPECT_LT(one.textWidth(), 100);
    // This single-line height is the unit for every later height check in this test.
    const double lineHeight = one.textHeight();
    EXPECT_NEAR(lineHeight, 14, 1.5);  // ascent + descent at 12 pixels

    // Ten pixels less than the one-line width pushes "world" onto a second line. The widest line
    // left then lacks at least the other word and its space, hence at least 14 pixels narrower.
    auto wrapped = field(one.textWidth() - 10, "Hello world");
    EXPECT_NEAR(wrapped.textHeight(), 2 * lineHeight, 1e-9);
    EXPECT_LE(wrapped.textWidth(), one.textWidth() - 14);

    // "\n", "\r\n" and "\r" each end one line, so "\r\n" must not count as two breaks: four lines
    // in all.
    auto forced = field(400, "a\nb\r\nc\rd");
    EXPECT_NEAR(forced.textHeight(), 4 * lineHeight, 1e-9);
    TextFormat spaced{"Verdana", 12};
    // Two lines have one gap between them, so leading 3 adds 3 once: 2 × 14 + 3 ≈ 31.
    spaced.leading = 3;
    EXPECT_NEAR(field(400, "a\nb", spaced).textHeight(), 2 * lineHeight + 3, 1e-9);

    // A word longer than the line breaks between characters.
    auto word = field(30, "WWWWWWWWWW");
    // Ten W's in 30 pixels need more than two lines, and no piece may be wider than 26.
    EXPECT_GT(word.textHeight(), 2 * lineHeight);
    EXPECT_LE(word.textWidth(), 26);

    // Empty text measures zero both ways, not the height of one empty line.
    auto empty = field(100, "");
    EXPECT_EQ(empty.textWidth(), 0);
    EXPECT_EQ(empty.textHeight(), 0);

    // The fourth positional field is `true` here, a bold run that must be wider than the regular
    // one.
    auto bold = field(400, "Hello world", {"Verdana", 12, 0, true});
    EXPECT_GT(bold.textWidth(), one.textWidth());
    auto big = field(400, "Hello world", {"Verdana", 24});
    EXPECT_NEAR(big.textWidth() / one.textWidth(), 2, 0.1);  // hinted advances round
}

TEST(NativeTextFieldTest, DrawsInItsColourAlignedAndClipped) {
    // The same red "Il" is drawn once left-aligned and once right-aligned in a 100-pixel field.
    for (const auto& [align, expectLeft] : {std::pair{"left", true}, std::pair{"right", false}}) {
        TextFormat format{"Verdana", 16, 0xFF0000};
        format.align = align;
        auto f = field(100, "Il", format);
        f.height(30);
        BitmapData bitmap(100, 30, true, 0);
        f.drawTo(bitmap, 0, 0);
        const auto [first, last] = inkColumns(bitmap);
        ASSERT_GE(first, 0) << align;
        if (expectLeft) {
            // Left-aligned ink must start within the first few columns, allowing for the gutter
            // and the glyph's side bearing.
            EXPECT_LE(first, 4) << align;
        } else {
            // Right-aligned ink must end in the last six columns of the 100.
            EXPECT_GE(last, 94) << align;
        }
        // Antialiased edges blend with the transparent background, so the search only needs one
        // pixel inside a stroke that is exactly opaque red.
        bool red = false;
        for (int x = 0; x < 100 && !red; ++x)
            for (int y = 0; y < 30 && !red; ++y) red = bitmap.getPixel32(x, y) == 0xFFFF0000;
        EXPECT_TRUE(red) << align;
    }

    // Moved right by 50 and cut at the field's width: nothing before x = 50.
    auto moved = field(30, "MMMMMMMM", {"Verdana", 16});
    // Without wrapping, eight M's run past the 30-pixel width, so only clipping can stop their
    // ink.
    moved.wordWrap(false);
    BitmapData bitmap(120, 40, true, 0);
    moved.drawTo(bitmap, 50, 0);
    const auto [first, last] = inkColumns(bitmap);
    EXPECT_GE(first, 50);
    // The field spans x = 50 to 80, so any ink at 80 or beyond would mean the text was not cut at
    // its width.
    EXPECT_LT(last, 80);
}

TEST(NativeTextFieldTest, AnyFontNameRenders) {
    // A family that cannot be found still falls back to some font and measures a positive width.
    EXPECT_GT(field(300, "x", {"No Such Font", 12}).textWidth(), 0);
    EXPECT_GT(field(300, "x", {"Courier New", 12, 0, false, true}).textWidth(), 0);
}

// --- HTML text ---

TEST(NativeTextFieldTest, MarkupLeavesItsTextWithBreaksAndEntities) {
    std::string deep;
    // 20000 repeats nest 40000 opened tags closed by a single `</b>`. Such depth must still yield
    // just the text.
    for (int i = 0; i < 20000; ++i) deep += "<font size='+1'><b>";
    const std::pair<std::string, std::string> cases[] = {
        {"<b>a &lt; b</b> &amp; c", "a < b & c"},
        {"&quot;&apos;&gt;&#65;&#x42;&#X43;", "\"'>ABC"},
        {"&nosuch; &#0; &#xD800; &#99999999; & x", "&nosuch; &#0; &#xD800; &#99999999; & x"},
        // An entity reaches 13 characters from its '&' to its ';', no further.
        {"&#0000000065;&#00000000065;&&lt; &;", "A&#00000000065;&< &;"},
        {"a<br>b<BR/>c", "a\nb\nc"},
        {"<p>one</p><p align='right'>two</p>three", "one\ntwo\nthree"},
        {"x<p>y</p>", "x\ny"},
        {"<blink>kept</blink><img src='a.png'/><!-- a <b> comment -->", "kept"},
        {"<font face=\"a>b\" size='20'>quoted</font>", "quoted"},
        {"</i></font>stray closers", "stray closers"},
        {"<b><i>crossed</b>after", "crossedafter"},
        {deep + "deep</b>", "deep"},
        {"text <b unterminated", "text "},
        {"<!-- never closed", ""},
        {"\xE2\x82\xAC <u>\xC3\xA9</u>", "\xE2\x82\xAC \xC3\xA9"},
    };
    // Each case uses a fresh field with no size or format set, since only the resulting plain text
    // is compared.
    for (const auto& [markup, plain] : cases) {
        NativeTextField f;
        f.htmlText(markup);
        EXPECT_EQ(f.text(), plain) << markup;
    }
}

TEST(NativeTextFieldTest, MarkupFormatsItsRuns) {
    // Width and height of plain 12-pixel "Hello" are the baselines for the markup checks below.
    const double plain = field(400, "Hello").textWidth();
    const double lineHeight = field(400, "Hello").textHeight();
    auto html = [](const std::string& markup, TextFormat format = {"Verdana", 12}) {
        // The field starts empty so that `htmlText` alone supplies the content and its formats.
        auto f = field(400, "", format);
        f.htmlText(markup);
        return f;
    };
    EXPECT_GT(html("<b>Hello</b>").textWidth(), plain);
    const double large = field(400, "Hello", {"Verdana", 24}).textWidth();
    // An absolute size of 24 and "+12" over the 12-pixel default must give exactly the width of a
    // 24-pixel field.
    EXPECT_EQ(html("<font size='24'>Hello</font>").textWidth(), large);
    EXPECT_EQ(html("<font size='+12'>Hello</font>").textWidth(), large);
    // A line is as tall as its largest run.
    EXPECT_NEAR(html("Hi <font size='24'>Hello</font>").textHeight(), 2 * lineHeight, 2);
    EXPECT_NEAR(html("Hi<br><font size='24'>Hello</font>").textHeight(), 3 * lineHeight, 2);
    // The face: a monospaced run has equal advances.
    EXPECT_NEAR(html("<font face='Courier'>iiii</font>").textWidth(),
                html("<font face='Courier'>MMMM</font>").textWidth(), 1e-9);
    // Paragraph alignment.
    auto aligned = html("<p align='right'>right</p><p align='center'>mid</p>left");
    // Each `<p>` closes a line, so two paragraphs plus the trailing text give three lines.
    ASSERT_EQ(aligned.numLines(), 3);
    const auto right = aligned.getLineMetrics(0), center = aligned.getLineMetrics(1);
    // A right-aligned line ends one gutter short of the 400-pixel width. A centred line is placed
    // with no gutter term, and a left one starts at the gutter.
    EXPECT_NEAR(right.x + right.width, 400 - NativeTextField::GUTTER, 1e-9);
    EXPECT_NEAR(center.x, (400 - center.width) / 2, 1e-9);
    EXPECT_EQ(aligned.getLineMetrics(2).x, NativeTextField::GUTTER);
    // The text is "right\nmid\nleft": five letters plus the break put "mid" at offset 6.
    EXPECT_EQ(aligned.getLineOffset(1), 6);

    // Colours, italic and underline on the pixels: a red run, a green
    // italic run and an underlined blue run side by side.
    auto drawn = html(
        "<font color='#ff0000'>II</font><i><font color='#00FF00'>II</font></i>"
        "<u><font color='#0000ff'>__ __</font></u>",
        {"Verdana", 20});
    BitmapData bitmap(400, 40, true, 0);
    drawn.drawTo(bitmap, 0, 0);
    // Only pixels of exactly the given opaque colour count, so antialiased blends of a run's edge
    // are left out of its span.
    auto columnsOf = [&](uint32_t argb) {
        std::pair<int, int> span{-1, -1};
        for (int x = 0; x < bitmap.width(); ++x)
            for (int y = 0; y < bitmap.height(); ++y)
                if (bitmap.getPixel32(x, y) == argb) {
                    if (span.first < 0) span.first = x;
                    span.second = x;
                }
        return span;
    };
    const auto red = columnsOf(0xFFFF0000), green = columnsOf(0xFF00FF00),
               blue = columnsOf(0xFF0000FF);
    ASSERT_GE(red.first, 0);
    ASSERT_GE(green.first, 0);
    ASSERT_GE(blue.first, 0);
    // The runs must appear left to right in markup order without overlapping.
    EXPECT_LT(red.second, green.first);
    EXPECT_LT(green.second, blue.first);
    // Slanted: the italic strokes' ink moves right from the bottom up.
    auto inkRow = [&](int y) {
        for (int x = green.first; x <= green.second; ++x)
            if (bitmap.getPixel32(x, y) == 0xFF00FF00) return x;
        return -1;
    };
    int top = -1, bottom = -1;
    for (int y = 0; y < 40; ++y)
        if (inkRow(y) >= 0) {
            if (top < 0) top = y;
            bottom = y;
        }
    // Italic leans right, so the top ink row's leftmost pixel lies more than one column right of
    // the bottom row's.
    EXPECT_GT(inkRow(top), inkRow(bottom) + 1);
    // The underline runs under the space between the underscores too.
    EXPECT_GT(blue.second - blue.first, 30);
}

// Random markup: made of pieces of tags, entities and text, cut anywhere.
TEST(NativeTextFieldTest, RandomMarkupNeverFailsNorShowsTags) {
    // The fragments include half tags, open quotes, huge and negative sizes, a lone UTF-8 lead
    // byte and continuation byte, and entity starts, so joins and cuts produce broken markup.
    const char* pieces[] = {"<b>",
                            "</b>",
                            "<i>",
                            "</i",
                            "<u",
                            ">",
                            "</u>",
                            "<br>",
                            "<br/>",
                            "<p align='center'>",
                            "<p align=right",
                            "</p>",
                            "<font size='",
                            "size=\"-40\"",
                            "<font color='#12345678' size='1e308'>",
                            "</font>",
                            "<font face='Courier' size='+3'>",
                            "<!--",
                            "-->",
                            "<x y='",
                            "'",
                            "\"",
                            "&",
                            "&#",
                            "&#x1F600;",
                            "&amp",
                            ";",
                            "&lt;",
                            "text ",
                            "\n",
                            "\r\n",
                            "\xC3",
                            "\xA9",
                            "  ",
                            "W",
                            "<",
                            "=",
                            "/"};
    // A fixed seed makes every run see the same 3000 markups, so a failure can be reproduced.
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The low bits of this power-of-two-modulus generator repeat with short periods, so they
        // are shifted away.
        return state >> 8;
    };
    BitmapData bitmap(80, 40, true, 0);
    for (int round = 0; round < 3000; ++round) {
        std::string markup;
        const int count = static_cast<int>(next() % 24);
        for (int i = 0; i < count; ++i) markup += pieces[next() % std::size(pieces)];
        // One round in three truncates at a random byte, cutting tags, entities or UTF-8 sequences
        // mid-way.
        if (next() % 3 == 0) markup.resize(next() % (markup.size() + 1));
        auto f = field(60 + next() % 40, "");
        // A blurred glow routes each drawing through the filter path as well as plain glyph
        // drawing.
        f.filters({{"glow", {{"blurX", 2}, {"blurY", 2}}}});
        f.htmlText(markup);
        const std::string shown = f.text();
        // Every '<' of the text comes from an entity.
        std::size_t entities = 0;
        // Each "&lt;" in the markup can yield at most one '<', so the shown text may hold no more
        // than that count.
        for (std::size_t at = markup.find("&lt;"); at != std::string::npos;
             at = markup.find("&lt;", at + 1))
            ++entities;
        EXPECT_LE(static_cast<std::size_t>(std::count(shown.begin(), shown.end(), '<')), entities)
            << markup;
        // Beyond the '<' bound, the round checks that measuring, drawing and every line's metrics
        // complete without failing.
        EXPECT_GE(f.textHeight(), 0);
        f.drawTo(bitmap, 0, 0);
        for (int line = 0; line < f.numLines(); ++line) f.getLineMetrics(line);
    }
}

}  // namespace

namespace {

// --- filters ---

// A thick black "I" in a 60 × 60 bitmap, drawn with the given filters.
BitmapData drawnI(const std::vector<platform::text::BitmapFilter>& filters) {
    // A bold 40-pixel "I" drawn at (20, 5) gives a wide opaque stem with transparent space on both
    // sides.
    auto f = field(20, "I", {"Verdana", 40, 0x000000, true});
    f.height(60);
    f.filters(filters);
    BitmapData bitmap(60, 60, true, 0);
    f.drawTo(bitmap, 20, 5);
    return bitmap;
}

uint32_t alphaOf(const BitmapData& b, int x, int y) {
    return b.getPixel32(x, y) >> 24;
}

TEST(NativeTextFieldTest, GlowAndDropShadowAreDrawnAroundTheText) {
    const BitmapData plain = drawnI({});
    // An opaque pixel of the stroke and a transparent one right of it.
    int inkX = -1, inkY = 30;
    // The first fully opaque pixel in row 30 is taken as a point inside the stem.
    for (int x = 0; x < 60 && inkX < 0; ++x)
        if (alphaOf(plain, x, inkY) == 255) inkX = x;
    ASSERT_GE(inkX, 0);
    int edge = inkX;
    while (alphaOf(plain, edge + 1, inkY) > 0) ++edge;
    // The probe lies two pixels past the stem's last partly inked pixel, a spot the plain drawing
    // leaves fully transparent.
    const int outside = edge + 2;
    ASSERT_EQ(alphaOf(plain, outside, inkY), 0u);

    // Per filter: the stroke's pixel, and the colour just right of the
    // stroke (none: left transparent).
    struct Case {
        const char* name;
        platform::text::BitmapFilter filter;
        std::optional<uint32_t> ink;
        std::optional<uint32_t> nearRgb;
    };
    const Case cases[] = {
        {"glow", {"glow", {{"color", 0xFF0000}, {"strength", 2}}}, 0xFF000000, 0xFF0000},
        {"glow, knockout", {"glow", {{"color", 0xFF0000}, {"knockout", 1}}}, 0, 0xFF0000},
        // Unblurred, a glow stays on the text's own pixels.
        {"glow, no blur", {"glow", {{"blurX", 0}, {"blurY", 0}}}, 0xFF000000, std::nullopt},
        // Inside a stroke as wide as the box, the inner glow tints the black.
        {"inner glow",
         {"glow", {{"color", 0x00FF00}, {"inner", 1}, {"blurX", 40}, {"blurY", 40}}},
         std::nullopt,
         std::nullopt},
        {"sharp shadow",
         {"dropShadow",
          {{"color", 0x0000FF}, {"distance", 2}, {"angle", 0}, {"blurX", 0}, {"blurY", 0}}},
         0xFF000000,
         0x0000FF},
    };
    for (const Case& c : cases) {
        const BitmapData drawn = drawnI({c.filter});
        if (c.ink) {
            EXPECT_EQ(drawn.getPixel32(inkX, inkY), *c.ink) << c.name;
        }
        // Only the probe's RGB is compared to the filter colour, since a blurred glow's alpha
        // varies with distance.
        const uint32_t near = drawn.getPixel32(outside, inkY);
        if (c.nearRgb) {
            EXPECT_GT(near >> 24, 0u) << c.name;
            EXPECT_EQ(near & 0xFFFFFF, *c.nearRgb) << c.name;
        } else {
            EXPECT_EQ(near, 0u) << c.name;
        }
    }
    // `cases[3]` is the inner glow: the stem stays fully opaque but gains some green over the
    // black.
    const uint32_t tinted = drawnI({cases[3].filter}).getPixel32(inkX, inkY);
    EXPECT_EQ(tinted >> 24, 255u);
    EXPECT_GT(tinted & 0xFF00, 0u);

    // A sharp shadow is the text moved by its distance along its angle:
    // straight down by 3 here, drawn with the text left out.
    const BitmapData shadow = drawnI({{"dropShadow",
                                       {{"distance", 3},
                                        {"angle", 90},
                                        {"blurX", 0},
                                        {"blurY", 0},
                                        {"alpha", 0.5},
                                        {"hideObject", 1}}}});
    // Half alpha makes each shadow pixel about half the text's alpha three rows higher, e.g. 255 →
    // 127.5, so 127 or 128 passes within 1.
    for (int y = 0; y + 3 < 60; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_NEAR(alphaOf(shadow, x, y + 3), alphaOf(plain, x, y) / 2.0, 1.0)
                << x << "," << y;
    // Filters of unknown kinds draw the text alone.
    const BitmapData other = drawnI({{"bevel", {}}});
    // Comparing raw pixel bytes requires an unknown filter kind to leave the drawing byte-for-byte
    // unchanged.
    EXPECT_EQ(other.image().pixels, plain.image().pixels);
}

// --- numbers that are not finite ---

// Wherever a number that is not finite enters a field's drawing (its place,
// size, format or filters) the field renders no more glyphs than the same
// text with a finite number there: ±1e300 for ±∞, and for NaN the value it
// stands for. A field at a place that is not finite, or with a width or
// height that is not a number, shows nothing.
TEST(NativeTextFieldTest, NumbersThatAreNotFiniteCostNoMoreThanFiniteOnes) {
    using platform::text::BitmapFilter;
    struct Setup {
        // These finite defaults are the baseline each case varies. At width 2000 a 60-W line stays
        // on one line.
        double x = 0, y = 0, width = 2000, height = 400, size = 24, leading = 0;
        std::string align = "left";
        std::vector<BitmapFilter> filters;
    };
    // Four long underlined lines, of which the bitmap shows a few glyphs.
    std::string lines;
    // Four lines of 60 W's give 240 glyphs, while the 50×50 bitmap can show only a few of them.
    for (int line = 0; line < 4; ++line) lines += std::string(60, 'W') + "\n";
    auto draw = [&lines](const Setup& s, BitmapData& bitmap) {
        NativeTextField f;
        f.width(s.width);
        f.height(s.height);
        f.multiline(true);
        TextFormat format{"Verdana", s.size, 0x000000, false, false, true, "", "", s.align};
        format.leading = s.leading;
        f.defaultTextFormat(format);
        f.text(lines);
        f.filters(s.filters);
        f.drawTo(bitmap, s.x, s.y);
        // The count of glyphs actually rendered is the cost the cases compare.
        return f.renderedGlyphs();
    };
    auto blank = [](const BitmapData& bitmap) {
        const auto& pixels = bitmap.image().pixels;
        return std::all_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p == 0; });
    };
    {
        // The baseline must show between 1 and 19 glyphs, so a setting that drew the whole text
        // would exceed its finite twin.
        BitmapData bitmap(50, 50, true, 0);
        const std::size_t shown = draw({}, bitmap);
        ASSERT_GT(shown, 0u);
        ASSERT_LT(shown, 20u);
    }

    // Builds a setter that replaces the filters with one filter of the given kind whose single
    // parameter takes the value.
    auto filter = [](const char* kind, const char* name) {
        return [kind, name](Setup& s, double v) { s.filters = {{kind, {{name, v}}}}; };
    };
    struct Case {
        const char* name;
        std::function<void(Setup&, double)> set;
        double nanStandsFor;
        bool showsNothing;  // with every value that is not finite
    };
    const Case cases[] = {
        {"x", [](Setup& s, double v) { s.x = v; }, 0, true},
        {"y", [](Setup& s, double v) { s.y = v; }, 0, true},
        {"x with a filter",
         [](Setup& s, double v) {
             s.x = v;
             s.filters = {{"glow", {}}};
         },
         0, true},
        {"centred width",
         [](Setup& s, double v) {
             s.width = v;
             s.align = "center";
         },
         0, false},
        {"right-aligned width",
         [](Setup& s, double v) {
             s.width = v;
             s.align = "right";
         },
         0, false},
        {"height", [](Setup& s, double v) { s.height = v; }, 0, false},
        {"size", [](Setup& s, double v) { s.size = v; }, 12, false},
        {"leading", [](Setup& s, double v) { s.leading = v; }, 0, false},
        {"shadow distance", filter("dropShadow", "distance"), 4, false},
        {"shadow angle", filter("dropShadow", "angle"), 45, false},
        {"glow blur", filter("glow", "blurX"), 6, false},
        {"glow strength", filter("glow", "strength"), 2, false},
        {"glow quality", filter("glow", "quality"), 1, false},
    };
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : cases) {
        const std::pair<double, double> values[] = {
            {std::numeric_limits<double>::quiet_NaN(), c.nanStandsFor},
            {inf, 1e300},
            {-inf, -1e300}};
        for (const auto& [value, finite] : values) {
            Setup odd, even;
            c.set(odd, value);
            c.set(even, finite);
            BitmapData oddBitmap(50, 50, true, 0), evenBitmap(50, 50, true, 0);
            // The non-finite field may render fewer glyphs than its finite twin but never more.
            EXPECT_LE(draw(odd, oddBitmap), draw(even, evenBitmap)) << c.name << " " << value;
            if (c.showsNothing) {
                EXPECT_TRUE(blank(oddBitmap)) << c.name << " " << value;
            }
        }
    }
    // A width or height that is not a number is none.
    for (auto set : {+[](Setup& s) { s.width = std::numeric_limits<double>::quiet_NaN(); },
                     +[](Setup& s) { s.height = std::numeric_limits<double>::quiet_NaN(); }}) {
        Setup odd;
        set(odd);
        BitmapData bitmap(50, 50, true, 0);
        // A NaN width or height must render no glyphs and leave every byte of the bitmap zero.
        EXPECT_EQ(draw(odd, bitmap), 0u);
        EXPECT_TRUE(blank(bitmap));
    }
}

// --- embedded fonts ---

TEST(NativeTextFieldTest, EmbeddedFontsAreOnlyTheRegisteredOnes) {
    using platform::text::Font;
    const auto serif = NativeTextField::fontDirectory() / "DejaVuSerif.ttf";
    // Registering fails for a missing file, and for a style name other than those this test
    // registers successfully.
    EXPECT_FALSE(Font::registerFont("Own Face", "regular", "/no/such/font.ttf"));
    EXPECT_FALSE(Font::registerFont("Own Face", "heavy", serif));
    ASSERT_TRUE(Font::registerFont("Own Face", "regular", serif));

    auto embedded = [](const std::string& font, bool bold = false) {
        auto f = field(400, "", {font, 16, 0, bold});
        // `embedFonts` is set before the text so the text is measured with embedded fonts only.
        f.embedFonts(true);
        f.text("Hello world");
        return f;
    };
    const double serifWidth = field(400, "Hello world", {"Serif", 16}).textWidth();
    // Registered: set in that file, whatever the platform maps the name to.
    EXPECT_EQ(embedded("own face").textWidth(), serifWidth);
    // Without `embedFonts`, the same name goes to the platform's font lookup, and the width
    // differs from the registered serif.
    EXPECT_NE(field(400, "Hello world", {"Own Face", 16}).textWidth(), serifWidth);
    // Not registered (or not in that style): nothing measured, nothing drawn.
    for (auto f : {embedded("Verdana"), embedded("Own Face", true)}) {
        EXPECT_EQ(f.textWidth(), 0);
        BitmapData bitmap(100, 30, true, 0);
        f.drawTo(bitmap, 0, 0);
        EXPECT_EQ(inkColumns(bitmap).first, -1);
    }
    ASSERT_TRUE(Font::registerFont("Own Face", "bold",
                                   NativeTextField::fontDirectory() / "DejaVuSerif-Bold.ttf"));
    // Once a bold file is registered, bold text resolves to it and is wider than the regular
    // serif.
    EXPECT_GT(embedded("Own Face", true).textWidth(), serifWidth);
    // Turned off again, the platform's fonts draw.
    auto f = embedded("Verdana");
    // Turning embedding off lets the platform's fonts measure "Verdana" again.
    f.embedFonts(false);
    EXPECT_GT(f.textWidth(), 0);
}

}  // namespace
