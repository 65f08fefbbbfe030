/*
 * Checks the pixels of atlas regions and bitmap-font text drawn on a real GL engine. One test
 * builds a 4 × 2 bitmap and cuts it into a plain region and a rotated region through atlas XML; it
 * then reads each texel back at 16 pixels per texel. The other test fills a quad batch with "AB"
 * from the built-in font, reads glyph cells at 4 pixels per unit and checks the draw count.
 */
#include <gtest/gtest.h>

#include "engine/assets/text/BitmapFont.h"
#include "engine/assets/textures/Texture.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/QuadBatch.h"
#include "platform/XmlFile.h"
#include "platform/display/BitmapData.h"
#include "tests/engine/render/RenderFixtures.h"

using engine::display::Image;
using engine::display::QuadBatch;
using engine::text::BitmapFont;
using engine::textures::Texture;
using engine::textures::TextureAtlas;
using namespace rendertest;

namespace {

class TextPixelTest : public GlEngineTest {};

const Rgba kBackground{0x10, 0x20, 0x30, 255};

// A 4 × 2 atlas: "plain" is red, green / blue, white; "turned" is stored
// lying down (yellow, magenta) and stands up when drawn: magenta on top.
TEST_F(TextPixelTest, AtlasRegionsDrawPlainAndRotated) {
    // A transparent 4 × 2 bitmap, with colours given as alpha, red, green, blue.
    auto bitmap = std::make_shared<platform::BitmapData>(4, 2, true, 0);
    bitmap->setPixel32(0, 0, 0xFFFF0000);
    bitmap->setPixel32(1, 0, 0xFF00FF00);
    bitmap->setPixel32(0, 1, 0xFF0000FF);
    bitmap->setPixel32(1, 1, 0xFFFFFFFF);
    bitmap->setPixel32(2, 0, 0xFFFFFF00);
    bitmap->setPixel32(3, 0, 0xFFFF00FF);
    TextureAtlas atlas(Texture::fromBitmapData(bitmap, false),
                       *platform::parseXml("<TextureAtlas>"
                                           "<SubTexture name=\"plain\" x=\"0\" y=\"0\" "
                                           "width=\"2\" height=\"2\"/>"
                                           "<SubTexture name=\"turned\" x=\"2\" y=\"0\" "
                                           "width=\"2\" height=\"1\" rotated=\"true\"/>"
                                           "</TextureAtlas>",
                                           "test.xml"));
    // At scale 16, each texel covers 16 pixels, so (8, 8), (24, 8), (8, 24) and (24, 24) are the
    // centres of the four plain texels.
    auto plain = std::make_shared<Image>(atlas.getTexture("plain"));
    plain->smoothing("none");
    plain->scale(16);
    stage().addChild(plain);
    auto turned = std::make_shared<Image>(atlas.getTexture("turned"));
    // The 2 × 1 region stored rotated is drawn 1 wide and 2 tall.
    EXPECT_EQ(turned->width(), 1);
    EXPECT_EQ(turned->height(), 2);
    turned->smoothing("none");
    turned->scale(16);
    turned->x(40);
    stage().addChild(turned);

    const auto frame = renderFrame();
    EXPECT_TRUE(near(pixel(frame, 8, 8), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(frame, 24, 8), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(frame, 8, 24), {0, 0, 255, 255}));
    EXPECT_TRUE(near(pixel(frame, 24, 24), {255, 255, 255, 255}));
    // The turned image starts at x 40, so (48, 8) and (48, 24) are the centres of its top and
    // bottom texels, and (60, 40) lies below both images.
    EXPECT_TRUE(near(pixel(frame, 48, 8), {255, 0, 255, 255}));
    EXPECT_TRUE(near(pixel(frame, 48, 24), {255, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(frame, 60, 40), kBackground));
}

// "AB" in the built-in font, red, four pixels per font unit: one draw call,
// glyph ink where the grids have it and the background elsewhere.
TEST_F(TextPixelTest, BitmapFontTextDrawsThroughOneQuadBatch) {
    BitmapFont font;
    auto batch = std::make_shared<QuadBatch>();
    font.fillQuadBatch(*batch, 60, 20, "AB", -1, 0xFF0000, "left", "top", false);
    // Each glyph becomes one quad, and the batch draws without smoothing.
    EXPECT_EQ(batch->numQuads(), 2);
    EXPECT_EQ(batch->smoothing(), "none");
    batch->scaleX(4);
    batch->scaleY(4);
    stage().addChild(batch);

    const auto frame = renderFrame();
    const Rgba red{255, 0, 0, 255};
    // "A": ".###." / "#...#" / "#####" from line row 2 on.
    EXPECT_TRUE(near(pixel(frame, 2, 10), kBackground));
    // At 4 pixels per unit, (2, 10) is cell (0.5, 2.5), the empty first column of ".###.", and (6,
    // 10) is its filled second column.
    EXPECT_TRUE(near(pixel(frame, 6, 10), red));
    // (2, 14) and (10, 14) fall in columns 0 and 2 of "#...#", and (10, 18) falls in column 2 of
    // "#####".
    EXPECT_TRUE(near(pixel(frame, 2, 14), red));
    EXPECT_TRUE(near(pixel(frame, 10, 14), kBackground));
    EXPECT_TRUE(near(pixel(frame, 10, 18), red));
    // "B" from x = 6 units: "####." with an open right corner.
    EXPECT_TRUE(near(pixel(frame, 26, 10), red));
    // (26, 10) is unit 6.5, the first column of "B", and (42, 10) is unit 10.5, its fifth column
    // and open corner.
    EXPECT_TRUE(near(pixel(frame, 42, 10), kBackground));
    EXPECT_TRUE(near(pixel(frame, 30, 40), kBackground));  // below the line
    // Both glyphs go out in a single draw call.
    EXPECT_EQ(mEngine->support().drawCount(), 1);
}

}  // namespace
