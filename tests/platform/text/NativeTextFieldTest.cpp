#include <gtest/gtest.h>

#include <utility>

#include "platform/display/BitmapData.h"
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
    f.defaultTextFormat(format);
    f.text(text);
    return f;
}

// Leftmost and rightmost inked columns, -1 when nothing is drawn.
std::pair<int, int> inkColumns(const BitmapData& bitmap) {
    int first = -1, last = -1;
    for (int x = 0; x < bitmap.width(); ++x)
        for (int y = 0; y < bitmap.height(); ++y)
            if (bitmap.getPixel32(x, y) >> 24 > 128) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

TEST(NativeTextFieldTest, MeasuresLinesAndWrapsAtSpaces) {
    auto one = field(400, "Hello world");
    EXPECT_GT(one.textWidth(), 40);
    EXPECT_LT(one.textWidth(), 100);
    const double lineHeight = one.textHeight();
    EXPECT_NEAR(lineHeight, 14, 1.5);  // ascent + descent at 12 pixels

    auto wrapped = field(one.textWidth() - 10, "Hello world");
    EXPECT_NEAR(wrapped.textHeight(), 2 * lineHeight, 1e-9);
    EXPECT_LE(wrapped.textWidth(), one.textWidth() - 14);

    auto forced = field(400, "a\nb\r\nc\rd");
    EXPECT_NEAR(forced.textHeight(), 4 * lineHeight, 1e-9);
    TextFormat spaced{"Verdana", 12};
    spaced.leading = 3;
    EXPECT_NEAR(field(400, "a\nb", spaced).textHeight(), 2 * lineHeight + 3, 1e-9);

    // A word longer than the line breaks between characters.
    auto word = field(30, "WWWWWWWWWW");
    EXPECT_GT(word.textHeight(), 2 * lineHeight);
    EXPECT_LE(word.textWidth(), 26);

    auto empty = field(100, "");
    EXPECT_EQ(empty.textWidth(), 0);
    EXPECT_EQ(empty.textHeight(), 0);

    auto bold = field(400, "Hello world", {"Verdana", 12, 0, true});
    EXPECT_GT(bold.textWidth(), one.textWidth());
    auto big = field(400, "Hello world", {"Verdana", 24});
    EXPECT_NEAR(big.textWidth() / one.textWidth(), 2, 0.1);  // hinted advances round
}

TEST(NativeTextFieldTest, DrawsInItsColourAlignedAndClipped) {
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
            EXPECT_LE(first, 4) << align;
        } else {
            EXPECT_GE(last, 94) << align;
        }
        bool red = false;
        for (int x = 0; x < 100 && !red; ++x)
            for (int y = 0; y < 30 && !red; ++y) red = bitmap.getPixel32(x, y) == 0xFFFF0000;
        EXPECT_TRUE(red) << align;
    }

    // Moved right by 50 and cut at the field's width: nothing before x = 50.
    auto moved = field(30, "MMMMMMMM", {"Verdana", 16});
    moved.wordWrap(false);
    BitmapData bitmap(120, 40, true, 0);
    moved.drawTo(bitmap, 50, 0);
    const auto [first, last] = inkColumns(bitmap);
    EXPECT_GE(first, 50);
    EXPECT_LT(last, 80);
}

TEST(NativeTextFieldTest, MarkupIsDroppedAndAnyFontNameRenders) {
    auto f = field(300, "");
    f.htmlText("<b>a &lt; b</b> &amp; c");
    EXPECT_EQ(f.text(), "a < b & c");
    EXPECT_NEAR(f.textWidth(), field(300, "a < b & c").textWidth(), 1e-9);
    EXPECT_GT(field(300, "x", {"No Such Font", 12}).textWidth(), 0);
    EXPECT_GT(field(300, "x", {"Courier New", 12, 0, false, true}).textWidth(), 0);
}

}  // namespace
