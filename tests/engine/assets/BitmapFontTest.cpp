#include <gtest/gtest.h>

#include "engine/assets/text/BitmapFont.h"
#include "platform/Errors.h"
#include "platform/Trace.h"
#include "platform/XmlFile.h"
#include "tests/engine/assets/TextureFixtures.h"

using namespace engine::text;
using assetstest::FakeTextureTest;
using engine::textures::Texture;

namespace {

// Glyphs in pixels of a texture at `scale`: "A" and "B" 5 × 5 with advance 6,
// a 0 × 0 space with advance 3, and "B" after "A" pulled 1 closer.
std::string fontXml(int scale, const std::string& size = "8") {
    auto px = [scale](int v) { return std::to_string(v * scale); };
    return "<font><info face=\"test\" size=\"" + (size == "8" ? px(8) : size) +
           "\" smooth=\"0\"/>"
           "<common lineHeight=\"" +
           px(8) + "\" base=\"" + px(7) +
           "\"/>"
           "<pages><page id=\"0\" file=\"test.png\"/></pages><chars count=\"3\">"
           "<char id=\"65\" x=\"0\" y=\"0\" width=\"" +
           px(5) + "\" height=\"" + px(5) + "\" xoffset=\"0\" yoffset=\"" + px(2) +
           "\" xadvance=\"" + px(6) +
           "\"/>"
           "<char id=\"66\" x=\"" +
           px(8) + "\" y=\"0\" width=\"" + px(5) + "\" height=\"" + px(5) +
           "\" xoffset=\"0\" yoffset=\"" + px(2) + "\" xadvance=\"" + px(6) +
           "\"/>"
           "<char id=\"32\" x=\"0\" y=\"0\" width=\"0\" height=\"0\" xoffset=\"0\" yoffset=\"0\""
           " xadvance=\"" +
           px(3) +
           "\"/></chars>"
           "<kernings><kerning first=\"65\" second=\"66\" amount=\"" +
           px(-1) +
           "\"/>"
           "<kerning first=\"65\" second=\"90\" amount=\"" +
           px(-1) + "\"/></kernings></font>";
}

class BitmapFontTest : public FakeTextureTest {
protected:
    std::unique_ptr<BitmapFont> makeFont(int scale = 1, const std::string& size = "8") {
        auto texture = Texture::empty(32, 32, true, false, false, scale);
        return std::make_unique<BitmapFont>(texture,
                                            *platform::parseXml(fontXml(scale, size), "test.fnt"));
    }

    struct Placed {
        int id;
        double x, y, scale;
        bool operator==(const Placed&) const = default;
    };
    std::vector<Placed> layout(BitmapFont& font, double width, double height,
                               const std::string& text, double fontSize = -1,
                               const std::string& hAlign = "left",
                               const std::string& vAlign = "top", bool autoScale = false,
                               bool kerning = true) {
        std::vector<Placed> result;
        for (CharLocation* location :
             *font.arrangeChars(width, height, text, fontSize, hAlign, vAlign, autoScale, kerning))
            result.push_back(
                {location->bitmapChar->charID(), location->x, location->y, location->scale});
        CharLocation::rechargePool();
        return result;
    }
};

TEST_F(BitmapFontTest, ReadsMetricsGlyphsAndKernings) {
    auto font = makeFont();
    EXPECT_EQ(font->name(), "test");
    EXPECT_EQ(font->size(), 8);
    EXPECT_EQ(font->lineHeight(), 8);
    EXPECT_EQ(font->baseline(), 7);
    EXPECT_EQ(font->smoothing(), "none");
    ASSERT_TRUE(font->getChar(66));
    EXPECT_EQ(font->getChar(66)->getKerning(65), -1);
    EXPECT_EQ(font->getChar(66)->getKerning(66), 0);
    EXPECT_EQ(font->getChar(66)->texture()->base(), font->texture()->base());
    EXPECT_TRUE(font->hasChars("AB A\n"));
    EXPECT_FALSE(font->hasChars("ABC"));
    EXPECT_EQ(font->getCharIDs().size(), 3u);
    EXPECT_THROW(font->smoothing("Bilinear"), platform::ArgumentError);

    // A high-resolution twin has the same metrics in points.
    auto twin = makeFont(2);
    EXPECT_EQ(twin->size(), 8);
    EXPECT_EQ(twin->lineHeight(), 8);
    EXPECT_EQ(twin->getChar(65)->width(), 5);
    EXPECT_EQ(layout(*twin, 100, 20, "A B"), layout(*font, 100, 20, "A B"));
}

TEST_F(BitmapFontTest, InvalidSizesAndMissingXml) {
    platform::TraceCapture capture;
    EXPECT_EQ(makeFont(1, "0")->size(), 16);
    EXPECT_EQ(makeFont(1, "-12")->size(), 12);
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_EQ(capture.lines()[0], "[Engine] Warning: invalid font size in 'test' font.");
    try {
        BitmapFont font(Texture::empty(4, 4, true, false));
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "fontXml cannot be null!");
    }
}

TEST_F(BitmapFontTest, LaysOutWithSpacesKerningAndSizes) {
    auto font = makeFont();
    EXPECT_TRUE(layout(*font, 100, 20, "").empty());
    // Spaces advance but make no quad.
    EXPECT_EQ(layout(*font, 100, 20, "A B"), (std::vector<Placed>{{65, 0, 2, 1}, {66, 9, 2, 1}}));
    EXPECT_EQ(layout(*font, 100, 20, "AB")[1].x, 5);
    EXPECT_EQ(layout(*font, 100, 20, "AB", -1, "left", "top", false, false)[1].x, 6);
    // -2: twice the native size.
    EXPECT_EQ(layout(*font, 100, 20, "AB", -2)[1], (Placed{66, 10, 4, 2}));
    // Kerning applies within a line only.
    EXPECT_EQ(layout(*font, 100, 20, "A\nB")[1], (Placed{66, 0, 10, 1}));
    // A trailing line feed makes no empty line: bottom alignment shows it.
    EXPECT_EQ(layout(*font, 100, 16, "A\n", -1, "left", "bottom")[0].y, 10);
}

TEST_F(BitmapFontTest, WrapsAtSpacesAndAlignsToWholeUnits) {
    auto font = makeFont();
    // "A B" needs 14 units; 10 forces a break at the space.
    auto lines = layout(*font, 10, 16, "A B", -1, "center", "top");
    ASSERT_EQ(lines.size(), 2u);
    // Trailing space dropped before centring: right edge 6, offset trunc(2).
    EXPECT_EQ(lines[0], (Placed{65, 2, 2, 1}));
    EXPECT_EQ(lines[1], (Placed{66, 2, 10, 1}));
    // Centre offsets are whole numbers: a line 3 narrower moves by 1.
    EXPECT_EQ(layout(*font, 9, 8, "A", -1, "center")[0].x, 1);
    // Vertical centring: (20 - 8) / 2 = 6.
    EXPECT_EQ(layout(*font, 10, 20, "A", -1, "left", "center")[0].y, 8);
    // Lines beyond the height are dropped without auto-scale.
    EXPECT_EQ(layout(*font, 10, 8, "A B").size(), 1u);
    // A long word without auto-scale breaks before the glyph that overflows.
    auto broken = layout(*font, 12, 16, "ABA");
    ASSERT_EQ(broken.size(), 3u);
    EXPECT_EQ(broken[2], (Placed{65, 0, 10, 1}));
}

TEST_F(BitmapFontTest, AutoScaleShrinksUntilTheTextFits) {
    auto font = makeFont();
    // "AAAA" ends at 23 units; it fits a width of 12 at size 4 (scale 0.5).
    auto placed = layout(*font, 12, 8, "AAAA", 8, "left", "top", true);
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_EQ(placed[0].scale, 0.5);
    EXPECT_EQ(placed[3].x, 9);
    // It stops shrinking at 3: what still does not fit is dropped.
    EXPECT_LE(layout(*font, 2, 8, "AAAA", 8, "left", "top", true).size(), 1u);
}

TEST_F(BitmapFontTest, AutoScaleEndsWhateverTheSize) {
    // A size of 1.1e57 cannot be lowered by one (x - 1 == x): the passes are
    // bounded, and what never fitted is dropped as at the smallest size.
    auto huge = makeFont(1, "1.1e57");
    EXPECT_TRUE(layout(*huge, 12, 8, "AAAA", -1, "left", "top", true).empty());
    EXPECT_EQ(layout(*huge, 100, 8, "AAAA", -1, "left", "top", true).size(), 4u);
    // Sizes whose line is taller than the area are skipped in one step, with
    // the layout the single steps give.
    auto font = makeFont();
    EXPECT_EQ(layout(*font, 12, 8, "AAAA", 1e30, "left", "top", true),
              layout(*font, 12, 8, "AAAA", 8, "left", "top", true));
    EXPECT_EQ(layout(*font, 12, 8, "AAAA", 1000.5, "left", "top", true),
              layout(*font, 12, 8, "AAAA", 8.5, "left", "top", true));
}

TEST_F(BitmapFontTest, MissingCharactersAreLoggedAndSkipped) {
    auto font = makeFont();
    platform::TraceCapture capture;
    auto placed = layout(*font, 100, 20, "A\tB");
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], "[Engine] Missing character: 9");
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1].x, 5);  // kerning still follows "A": the tab took no room
}

}  // namespace

namespace {

// Descriptions that would cut glyphs from outside the texture, or have none
// to cut, are refused whole.
TEST_F(FakeTextureTest, BrokenFontXmlIsRefused) {
    const std::pair<std::string, std::string> cases[] = {
        {"<atlas/>", "expected a 'font' element"},
        {"<font><info face=\"f\" size=\"8\"/></font>", "expected a 'font' element"},
        {"<font><common lineHeight=\"8\"/><chars><char id=\"65\" x=\"0\" y=\"0\" width=\"5\"/>"
         "</chars></font>",
         "char 65 has no number for 'height'"},
        {"<font><common lineHeight=\"8\"/><chars><char id=\"66\" x=\"30\" y=\"0\" width=\"5\" "
         "height=\"5\" xadvance=\"6\"/></chars></font>",
         "char 66 lies outside the font texture"},
        // Numbers beyond what their attribute can hold.
        {"<font><common lineHeight=\"8\"/><chars><char id=\"6666666666\" x=\"0\" y=\"0\" "
         "width=\"5\" height=\"5\" xadvance=\"6\"/></chars></font>",
         "char id '6666666666' is outside the 32-bit range"},
        {"<font><common lineHeight=\"8\"/><kernings><kerning first=\"-1e12\" second=\"65\" "
         "amount=\"1\"/></kernings></font>",
         "kerning first '-1e12' is outside the 32-bit range"},
        {"<font><common lineHeight=\"Infinity\"/></font>", "'lineHeight' 'Infinity'"},
        {"<font><common lineHeight=\"inf\"/></font>", "'lineHeight' 'inf'"},
    };
    for (const auto& [xml, message] : cases) {
        try {
            BitmapFont font(Texture::empty(32, 32, true, false),
                            *platform::parseXml(xml, "broken.fnt"));
            ADD_FAILURE() << xml;
        } catch (const platform::ArgumentError& e) {
            EXPECT_NE(e.message().find(message), std::string::npos) << e.message();
        }
    }
}

}  // namespace
