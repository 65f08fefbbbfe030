/*
 * Tests MiniBitmapFont, the built-in font. The checks cover its XML description: the face, size
 * and metrics, exactly which character codes it has, and that every glyph lies inside the 128×64
 * bitmap. They also check that its packed bitmap data inflates to opaque white ink on a
 * transparent background. Other tests cover its use by a BitmapFont built with no texture or XML,
 * including layout, sprite building and the trace for a missing character, and show that its
 * texture is refilled after the fake device is lost.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/assets/text/BitmapFont.h"
#include "engine/assets/text/MiniBitmapFont.h"
#include "engine/render/display/Image.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/errors/AbstractClassError.h"
#include "platform/Trace.h"
#include "tests/engine/assets/TextureFixtures.h"

using namespace engine::text;
using assetstest::FakeTextureTest;

namespace {

TEST(MiniBitmapFontTest, DescribesTheCodeSetAndMetrics) {
    const pugi::xml_node font = MiniBitmapFont::xml().child("font");
    // xml() returns the same document on every call.
    EXPECT_EQ(&MiniBitmapFont::xml(), &MiniBitmapFont::xml());
    EXPECT_STREQ(font.child("info").attribute("face").value(), "mini");
    EXPECT_EQ(font.child("info").attribute("size").as_int(), 8);
    EXPECT_STREQ(font.child("info").attribute("smooth").value(), "0");
    EXPECT_EQ(font.child("common").attribute("lineHeight").as_int(), 8);
    EXPECT_EQ(font.child("common").attribute("base").as_int(), 7);
    EXPECT_FALSE(font.child("kernings"));

    // The code set is printable ASCII 32–126, 161–255 and the single code 8364.
    std::set<int> codes, expected{8364};
    for (int c = 32; c <= 126; ++c) expected.insert(c);
    for (int c = 161; c <= 255; ++c) expected.insert(c);
    for (const pugi::xml_node& c : font.child("chars").children("char")) {
        codes.insert(c.attribute("id").as_int());
        const int x = c.attribute("x").as_int(), y = c.attribute("y").as_int();
        // Each glyph rectangle must fit inside the bitmap.
        EXPECT_LE(x + c.attribute("width").as_int(), MiniBitmapFont::BITMAP_WIDTH);
        EXPECT_LE(y + c.attribute("height").as_int(), MiniBitmapFont::BITMAP_HEIGHT);
    }
    EXPECT_EQ(codes, expected);

    const pugi::xml_node a = font.child("chars").find_child_by_attribute("char", "id", "65");
    EXPECT_EQ(a.attribute("width").as_int(), 5);
    EXPECT_EQ(a.attribute("height").as_int(), 5);
    EXPECT_EQ(a.attribute("yoffset").as_int(), 2);
    EXPECT_EQ(a.attribute("xadvance").as_int(), 6);
    const pugi::xml_node space = font.child("chars").find_child_by_attribute("char", "id", "32");
    EXPECT_EQ(space.attribute("width").as_int(), 0);
    EXPECT_EQ(space.attribute("xadvance").as_int(), 3);

    // The class cannot be constructed; it is used only through its static members.
    EXPECT_THROW(MiniBitmapFont(), engine::errors::AbstractClassError);
}

// Ink is opaque white, everything else transparent; "A"'s corners as drawn.
TEST(MiniBitmapFontTest, InflatesToOpaqueWhiteGlyphs) {
    // Pins the top 16 bits of the first packed word before inflation is checked.
    EXPECT_EQ(MiniBitmapFont::BITMAP_DATA.front() >> 16, 0x78DAu);
    auto bitmap = MiniBitmapFont::getBitmapData();
    ASSERT_EQ(bitmap->width(), 128);
    ASSERT_EQ(bitmap->height(), 64);
    int ink = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            const uint32_t p = bitmap->getPixel32(x, y);
            // Every pixel must be either fully transparent or opaque white; no partial values are
            // allowed.
            ASSERT_TRUE(p == 0 || p == 0xFFFFFFFF) << x << "," << y;
            ink += p != 0;
        }
    // A lower bound that catches an inflation that comes out mostly blank.
    EXPECT_GT(ink, 1500);
    const pugi::xml_node a =
        MiniBitmapFont::xml().child("font").child("chars").find_child_by_attribute("char", "id",
                                                                                   "65");
    const int ax = a.attribute("x").as_int(), ay = a.attribute("y").as_int();
    EXPECT_EQ(bitmap->getPixel32(ax, ay), 0u);               // ".##."
    EXPECT_EQ(bitmap->getPixel32(ax + 1, ay), 0xFFFFFFFFu);  // rounded top
    EXPECT_EQ(bitmap->getPixel32(ax, ay + 4), 0xFFFFFFFFu);  // left leg
}

TEST_F(FakeTextureTest, FontsWithoutTextureAndXmlUseTheMiniFont) {
    BitmapFont first, second;
    EXPECT_EQ(first.name(), "mini");
    EXPECT_EQ(first.smoothing(), "none");
    // Each default font gets its own texture, so disposing one leaves the other usable.
    EXPECT_NE(first.texture(), second.texture());
    first.dispose();
    EXPECT_TRUE(first.texture()->base()->disposed());
    EXPECT_FALSE(second.texture()->base()->disposed());

    // "A B": 6 + 3 + 6 units, the space is never drawn.
    CharLocation::List* placed = second.arrangeChars(100, 20, "A B", -1, "left", "top", false);
    ASSERT_EQ(placed->size(), 2u);
    // B starts at 9, which is A's advance 6 plus the space's 3, and its own advance of 6 ends at
    // 15.
    EXPECT_EQ((*placed)[1]->x, 9);
    EXPECT_EQ((*placed)[1]->x + (*placed)[1]->bitmapChar->xAdvance(), 15);
    CharLocation::rechargePool();

    // With size -2 the glyphs are drawn at scale 2, so B's offset doubles from 9 to 18; the tint
    // is applied to each Image.
    auto sprite = second.createSprite(100, 20, "A B", -2, 0x00FF00, "left", "top", false);
    ASSERT_EQ(sprite->numChildren(), 2);
    auto* b = dynamic_cast<engine::display::Image*>(sprite->getChildAt(1).get());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->x(), 18);
    EXPECT_EQ(b->scaleX(), 2);
    EXPECT_EQ(b->color(), 0x00FF00u);

    platform::TraceCapture capture;
    // The tab, code 9, is not in the font, so one trace line names it.
    second.arrangeChars(100, 20, "A\tB", -1, "left", "top", false);
    CharLocation::rechargePool();
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], "[Engine] Missing character: 9");
}

TEST_F(FakeTextureTest, MiniFontTextureRefillsAfterDeviceLoss) {
    auto texture = MiniBitmapFont::texture();
    mContext->loseDevice();
    auto fresh = newContext("baseline");
    // Restoring the engine with a new context must refill the existing texture instead of
    // disposing it.
    mEngine.restore(fresh);
    EXPECT_FALSE(texture->base()->disposed());
    int uploads = 0;
    for (const auto& line : fresh->calls()) uploads += line.rfind("uploadTexture", 0) == 0;
    // The bitmap is uploaded to the fresh context exactly once.
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(texture->width(), 128);
}

}  // namespace
