/*
 * Renders small scenes with the real GL engine and compares captured pixels with the stage colour
 * 0x102030 and the colours drawn. Blending is checked against a model. factor() turns the engine's
 * blend-factor names into numbers, and the expected premultiplied colour is source × source factor
 * + destination × destination factor. toPixel rounds that colour to bytes. The other tests check
 * placement, clipping, masking and off-screen drawing pixel by pixel, with counters on the
 * engine's render support where a pixel cannot show the rule.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "engine/render/display/BlendMode.h"
#include "engine/render/display/Quad.h"
#include "engine/scene/display/Sprite.h"
#include "tests/engine/render/RenderFixtures.h"

using engine::display::Quad;
using engine::display::Sprite;
using engine::geom::Rectangle;
using namespace rendertest;

namespace {

struct Color4 {
    double r, g, b, a;
};

// What the GPU computes for one blend factor name.
Color4 factor(const std::string& name, const Color4& s, const Color4& d) {
    // All channels are in 0..1; an unknown name fails the test and gives zeros.
    if (name == "one") return {1, 1, 1, 1};
    if (name == "zero") return {0, 0, 0, 0};
    if (name == "sourceAlpha") return {s.a, s.a, s.a, s.a};
    if (name == "oneMinusSourceAlpha") return {1 - s.a, 1 - s.a, 1 - s.a, 1 - s.a};
    if (name == "destinationAlpha") return {d.a, d.a, d.a, d.a};
    if (name == "oneMinusDestinationAlpha") return {1 - d.a, 1 - d.a, 1 - d.a, 1 - d.a};
    if (name == "destinationColor") return d;
    if (name == "oneMinusSourceColor") return {1 - s.r, 1 - s.g, 1 - s.b, 1 - s.a};
    ADD_FAILURE() << "unknown factor " << name;
    return {};
}

Rgba toPixel(const Color4& premultiplied) {
    auto clamp = [](double v) { return std::min(1.0, std::max(0.0, v)); };
    // The presented frame is read back as stored: premultiplied.
    auto channel = [&](double v) { return static_cast<int>(std::lround(clamp(v) * 255)); };
    return {channel(premultiplied.r), channel(premultiplied.g), channel(premultiplied.b),
            channel(premultiplied.a)};
}

class RenderPixelTest : public GlEngineTest {};

TEST_F(RenderPixelTest, StageIsClearedToItsColourAndQuadsDrawInOrder) {
    auto back = std::make_shared<Quad>(40, 40, 0xFF0000);
    auto front = std::make_shared<Quad>(20, 20, 0x00FF00);
    front->x(10);
    front->y(10);
    stage().addChild(back);
    stage().addChild(front);

    const auto image = renderFrame();
    ASSERT_EQ(image.width, 64);
    EXPECT_TRUE(near(pixel(image, 60, 60), {0x10, 0x20, 0x30, 255}));
    EXPECT_TRUE(near(pixel(image, 5, 5), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(image, 15, 15), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(image, 35, 35), {255, 0, 0, 255}));
    // Both quads go out in a single draw call.
    EXPECT_EQ(mEngine->support().drawCount(), 1);
}

// Source 0xCC8040 is about (0.8, 0.5, 0.25) over 0x336699, (0.2, 0.4, 0.6). For normal, the
// factors one and oneMinusSourceAlpha give red 0.4 + 0.2 × 0.5 = 0.5, which is 128. The left half
// (x < 32) shows the blend, and x = 50 must show only the lower quad.
TEST_F(RenderPixelTest, EveryBlendModeCombinesAsItsFactorsSay) {
    const Color4 background{0.2, 0.4, 0.6, 1.0};
    const double alpha = 0.5;
    const Color4 source{0.8 * alpha, 0.5 * alpha, 0.25 * alpha, alpha};  // premultiplied
    for (const char* mode :
         {"none", "normal", "add", "multiply", "screen", "erase", "mask", "below"}) {
        SCOPED_TRACE(mode);
        // Removes the previous mode's quads before the next pair is built.
        stage().removeChildren(0, -1, true);
        auto under = std::make_shared<Quad>(64, 64, 0x336699);
        auto over = std::make_shared<Quad>(32, 64, 0xCC8040);
        over->alpha(alpha);
        over->blendMode(mode);
        stage().addChild(under);
        stage().addChild(over);

        const auto image = renderFrame();
        // The premultiplied table is used, matching the premultiplied source colour.
        const auto& f = engine::display::BlendMode::getBlendFactors(mode, true);
        const Color4 sf = factor(f[0], source, background);
        const Color4 df = factor(f[1], source, background);
        const Color4 expected{
            source.r * sf.r + background.r * df.r, source.g * sf.g + background.g * df.g,
            source.b * sf.b + background.b * df.b, source.a * sf.a + background.a * df.a};
        EXPECT_TRUE(near(pixel(image, 10, 30), toPixel(expected), 4));
        EXPECT_TRUE(near(pixel(image, 50, 30), {0x33, 0x66, 0x99, 255}));
    }
}

TEST_F(RenderPixelTest, AlphaOfAncestorsMultipliesIntoTheQuad) {
    auto parent = std::make_shared<Sprite>();
    parent->alpha(0.5);
    auto quad = std::make_shared<Quad>(64, 64, 0xFFFFFF);
    quad->alpha(0.5);
    parent->addChild(quad);
    stage().addChild(parent);

    // 0.5 × 0.5 = 0.25 of white; red comes to 16 + 239 / 4 = 75 with integer division, within the
    // tolerance.
    const auto image = renderFrame();
    // A quarter of white over the stage colour.
    EXPECT_TRUE(near(pixel(image, 32, 32), {0x10 + (255 - 0x10) / 4, 0x20 + (255 - 0x20) / 4,
                                            0x30 + (255 - 0x30) / 4, 255}));
}

TEST_F(RenderPixelTest, RotationAndPivotPlaceTheQuad) {
    auto quad = std::make_shared<Quad>(20, 10, 0xFFFFFF);
    quad->pivotX(10);
    quad->pivotY(5);
    quad->x(32);
    quad->y(32);
    quad->rotation(std::numbers::pi / 2);
    stage().addChild(quad);

    // With pivot (10, 5) at (32, 32), a quarter turn spans x 27..37 and y 22..42, so (32, 24) and
    // (32, 40) are white while (24, 32) and (39, 32) lie outside.
    const auto image = renderFrame();
    // Turned upright about its centre: 10 wide, 20 high around (32, 32).
    EXPECT_TRUE(near(pixel(image, 32, 24), {255, 255, 255, 255}));
    EXPECT_TRUE(near(pixel(image, 32, 40), {255, 255, 255, 255}));
    EXPECT_TRUE(near(pixel(image, 24, 32), {0x10, 0x20, 0x30, 255}));
    EXPECT_TRUE(near(pixel(image, 39, 32), {0x10, 0x20, 0x30, 255}));
}

// Counts its render calls, to see that clipped-away subtrees are skipped.
class Probe : public Quad {
public:
    Probe() : Quad(64, 64, 0x00FF00) {}
    void render(engine::core::RenderSupport& support, double parentAlpha) override {
        ++renders;
        Quad::render(support, parentAlpha);
    }
    int renders = 0;
};

// The outer clip covers stage 8..40 in both directions. The inner sprite is shifted by 4, so its
// clip covers x 16..56 and y 12..52, and the fill's x of −4 puts it back at 0 so it covers
// everything. The far clip starts at 100, beyond the 64-pixel stage, so its intersection with the
// outer clip is empty and the probe is never rendered. After the frame, every clip pushed has been
// popped.
TEST_F(RenderPixelTest, NestedClipRectanglesIntersectAndAnOutsideClipDrawsNothing) {
    auto outer = std::make_shared<Sprite>();
    const Rectangle outerClip(8, 8, 32, 32);
    outer->clipRect(&outerClip);
    auto inner = std::make_shared<Sprite>();
    inner->x(4);  // clips in its own coordinates
    const Rectangle innerClip(12, 12, 40, 40);
    inner->clipRect(&innerClip);
    auto fill = std::make_shared<Quad>(64, 64, 0xFF0000);
    fill->x(-4);
    inner->addChild(fill);
    outer->addChild(inner);
    stage().addChild(outer);

    auto outside = std::make_shared<Sprite>();
    const Rectangle farAway(100, 100, 10, 10);
    outside->clipRect(&farAway);
    auto probe = std::make_shared<Probe>();
    outside->addChild(probe);
    outer->addChild(outside);

    const auto image = renderFrame();
    const Rgba red{255, 0, 0, 255}, clear{0x10, 0x20, 0x30, 255};
    EXPECT_TRUE(near(pixel(image, 17, 17), red));  // inside both: (16..40) × (12..40)
    EXPECT_TRUE(near(pixel(image, 38, 38), red));
    EXPECT_TRUE(near(pixel(image, 14, 20), clear));  // inside outer only
    EXPECT_TRUE(near(pixel(image, 20, 10), clear));
    EXPECT_TRUE(near(pixel(image, 42, 20), clear));  // inside inner only
    EXPECT_TRUE(near(pixel(image, 1, 1), clear));
    EXPECT_EQ(probe->renders, 0);
    EXPECT_EQ(mEngine->support().clipRectStackSize(), 0);
}

// The mask is placed in the masked quad's coordinates; with the quad at (0, 0) it covers 10..30 ×
// 30..50. The yellow quad drawn afterwards at (56, 0) lies outside the mask, and the stencil
// reference is back at 0 after the frame.
TEST_F(RenderPixelTest, StencilMaskLetsDrawingThroughOnlyInsideIt) {
    auto masked = std::make_shared<Quad>(64, 64, 0x0000FF);
    masked->x(0);
    auto mask = std::make_shared<Quad>(20, 20);
    mask->x(10);
    mask->y(30);
    masked->mask(mask);  // off stage: placed relative to the masked object
    stage().addChild(masked);
    auto after = std::make_shared<Quad>(8, 8, 0xFFFF00);
    after->x(56);
    after->y(0);
    stage().addChild(after);

    const auto image = renderFrame();
    const Rgba blue{0, 0, 255, 255}, clear{0x10, 0x20, 0x30, 255};
    EXPECT_TRUE(near(pixel(image, 20, 40), blue));
    EXPECT_TRUE(near(pixel(image, 5, 40), clear));
    EXPECT_TRUE(near(pixel(image, 20, 20), clear));
    EXPECT_TRUE(near(pixel(image, 40, 45), clear));
    // After the mask is popped, drawing passes everywhere again.
    EXPECT_TRUE(near(pixel(image, 60, 4), {255, 255, 0, 255}));
    EXPECT_EQ(mEngine->support().stencilReferenceValue(), 0u);
}

// Frames without a mask leave the stencil unused; a mask in a later frame
// still limits drawing exactly, and one taken away limits nothing.
TEST_F(RenderPixelTest, MasksComeAndGoBetweenFrames) {
    auto masked = std::make_shared<Quad>(64, 64, 0x0000FF);
    auto mask = std::make_shared<Quad>(20, 20);
    mask->x(10);
    mask->y(30);
    stage().addChild(masked);
    const Rgba blue{0, 0, 255, 255}, clear{0x10, 0x20, 0x30, 255};
    // Consecutive frames go from on to off, off to off, off to on, on to on and on to off.
    for (bool withMask : {true, false, false, true, true, false}) {
        SCOPED_TRACE(withMask);
        masked->mask(withMask ? mask : nullptr);
        const auto image = renderFrame();
        EXPECT_TRUE(near(pixel(image, 20, 40), blue));
        EXPECT_TRUE(near(pixel(image, 5, 40), withMask ? clear : blue));
        EXPECT_TRUE(near(pixel(image, 40, 10), withMask ? clear : blue));
        EXPECT_EQ(mEngine->support().stencilReferenceValue(), 0u);
    }
}

// The outer mask is the left half and the inner mask the top half, so only the top-left quarter
// shows magenta.
TEST_F(RenderPixelTest, NestedMasksPassOnlyInTheirIntersection) {
    auto outer = std::make_shared<Sprite>();
    auto outerMask = std::make_shared<Quad>(32, 64);
    outer->mask(outerMask);
    auto fill = std::make_shared<Quad>(64, 64, 0xFF00FF);
    auto innerMask = std::make_shared<Quad>(64, 32);
    fill->mask(innerMask);
    outer->addChild(fill);
    stage().addChild(outer);

    const auto image = renderFrame();
    EXPECT_TRUE(near(pixel(image, 10, 10), {255, 0, 255, 255}));
    EXPECT_TRUE(near(pixel(image, 40, 10), {0x10, 0x20, 0x30, 255}));
    EXPECT_TRUE(near(pixel(image, 10, 40), {0x10, 0x20, 0x30, 255}));
}

TEST_F(RenderPixelTest, DrawToBitmapDataRendersTheWholeStage) {
    auto quad = std::make_shared<Quad>(16, 16, 0x00FF00);
    quad->x(8);
    quad->y(8);
    stage().addChild(quad);

    // With the second argument false, undrawn areas get the stage colour; with true they stay
    // transparent.
    const auto opaque = stage().drawToBitmapData(std::nullopt, false);
    ASSERT_EQ(opaque.width, 64);
    ASSERT_EQ(opaque.height, 64);
    EXPECT_TRUE(near(pixel(opaque, 12, 12), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(opaque, 40, 40), {0x10, 0x20, 0x30, 255}));

    const auto transparent = stage().drawToBitmapData(std::nullopt, true);
    EXPECT_TRUE(near(pixel(transparent, 12, 12), {0, 255, 0, 255}));
    EXPECT_EQ(pixel(transparent, 40, 40).a, 0);
}

// The backdrop darkens the stage's green to 0.2 × 255 = 51. The box is 48 wide and centred, so it
// spans x 8..56: x 9 and 54 are inside it and 6 is outside. Text is counted as pixels with red and
// green above 160 in rows 20..44 of the box.
TEST_F(RenderPixelTest, AFatalErrorShowsItsMessageInABoxOverADarkenedStage) {
    stage().addChild(std::make_shared<Quad>(64, 64, 0x00FF00));
    mEngine->stopWithFatalError("Stop");
    EXPECT_FALSE(mEngine->isStarted());

    const auto image = renderFrame();
    // The stage shows through the 0.8-alpha black backdrop.
    EXPECT_TRUE(near(pixel(image, 2, 2), {0, 51, 0, 255}));
    // A box three quarters of the stage wide, centred, in dark red, with
    // light text in it.
    EXPECT_TRUE(near(pixel(image, 9, 32), {0x55, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(image, 54, 32), {0x55, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(image, 6, 32), {0, 51, 0, 255}));
    int light = 0;
    for (int y = 20; y < 44; ++y)
        for (int x = 8; x < 56; ++x)
            if (pixel(image, x, y).r > 160 && pixel(image, x, y).g > 160) ++light;
    EXPECT_GT(light, 10);
}

}  // namespace
