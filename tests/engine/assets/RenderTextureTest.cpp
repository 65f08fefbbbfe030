/*
 * Checks render textures in two ways. On a real GL engine, a texture is drawn into, shown through
 * an Image at twice its size, and its pixels are read back. Over a recording context, the created
 * sizes and the native calls are counted. The pixel tests cover persistent and non-persistent
 * drawing, clearing, bundled drawing and recovery from a throwing bundle. The recorded tests cover
 * power-of-two rounding, the size probe run once per context, double buffering and drawing after
 * the device is lost.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/assets/textures/ConcreteTexture.h"
#include "engine/assets/textures/RenderTexture.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/Quad.h"
#include "engine/render/utils/SystemUtil.h"
#include "engine/scene/errors/MissingContextError.h"
#include "tests/engine/render/RenderFixtures.h"

using engine::display::Image;
using engine::display::Quad;
using engine::textures::RenderTexture;
using namespace rendertest;

namespace {

// The colour expected wherever nothing was drawn into the texture.
const Rgba kBackground{0x10, 0x20, 0x30, 255};

// An 8 × 8 square at the given x, drawn into textures rather than added to the stage.
std::shared_ptr<Quad> square(double x, uint32_t color) {
    auto quad = std::make_shared<Quad>(8, 8, color);
    quad->x(x);
    return quad;
}

class RenderTexturePixelTest : public GlEngineTest {
protected:
    // Shows the texture at 2 pixels per point and reads the frame back.
    platform::RgbaImage show(const std::shared_ptr<RenderTexture>& texture) {
        auto image = std::make_shared<Image>(texture);
        image->smoothing("none");
        image->scale(2);
        stage().addChild(image);
        auto frame = renderFrame();
        // Removed again so that each frame read back holds only this one texture.
        stage().removeChild(image.get());
        return frame;
    }
};

TEST_F(RenderTexturePixelTest, PersistentTexturesKeepEarlierDrawsOthersStartEmpty) {
    // At scale 2, frame pixel (4, 4) is texture point (2, 2), inside the red square; (36, 4) is
    // (18, 2), inside the green one; (20, 20) is (10, 10), below both 8-point squares.
    for (const bool persistent : {true, false}) {
        auto texture = std::make_shared<RenderTexture>(32, 16, persistent);
        EXPECT_EQ(texture->isDoubleBuffered(), persistent);
        texture->draw(square(0, 0xFF0000).get());
        texture->draw(square(16, 0x00FF00).get());
        // A null object is accepted; the green check below shows it does not clear even a
        // non-persistent texture.
        texture->draw(nullptr);
        const auto frame = show(texture);
        // Only a persistent texture still holds the red square after the green one has been drawn.
        EXPECT_TRUE(near(pixel(frame, 4, 4), persistent ? Rgba{255, 0, 0, 255} : kBackground))
            << persistent;
        EXPECT_TRUE(near(pixel(frame, 36, 4), {0, 255, 0, 255})) << persistent;
        EXPECT_TRUE(near(pixel(frame, 20, 20), kBackground)) << persistent;
        texture->dispose();
    }
}

TEST_F(RenderTexturePixelTest, ClearFillsAndBundlesDrawInOnePass) {
    auto texture = std::make_shared<RenderTexture>(32, 16);
    texture->clear(0xFF0000, 1.0);
    auto blue = square(0, 0x0000FF);
    auto green = square(0, 0x00FF00);
    int calls = 0;
    // The block runs once and straight away, and its draws land together on top of the red fill.
    texture->drawBundled(platform::Function([&] {
        ++calls;
        texture->draw(blue.get());
        engine::geom::Matrix moved;
        moved.translate(16, 8);
        // Translated by (16, 8) at alpha 0.5, so frame pixel (36, 20), which is texture point (18,
        // 10), lies inside it.
        texture->draw(green.get(), &moved, 0.5);
    }));
    EXPECT_EQ(calls, 1);
    const auto frame = show(texture);
    EXPECT_TRUE(near(pixel(frame, 4, 4), {0, 0, 255, 255}));
    EXPECT_TRUE(near(pixel(frame, 20, 4), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(frame, 36, 20), {128, 128, 0, 255}, 4));  // half green over red
    texture->dispose();
}

TEST_F(RenderTexturePixelTest, FailingBlockRestoresTargetAndClip) {
    auto texture = std::make_shared<RenderTexture>(16, 16);
    auto& support = mEngine->support();
    const int32_t clips = support.clipRectStackSize();
    EXPECT_THROW(
        texture->drawBundled(platform::Function([] { throw std::runtime_error("block failed"); })),
        std::runtime_error);
    // A throwing block leaves no render target bound and the clip stack as deep as it was before
    // the call.
    EXPECT_EQ(support.renderTarget(), nullptr);
    EXPECT_EQ(support.clipRectStackSize(), clips);
    // Still drawable afterwards.
    texture->draw(square(0, 0xFFFFFF).get());
    EXPECT_TRUE(near(pixel(show(texture), 4, 4), {255, 255, 255, 255}));
    texture->dispose();
}

class RenderTextureFakeTest : public FakeEngineTest {
protected:
    // A failed ASSERT here returns only from this helper, not from the test that called it.
    void start(const std::string& profile) {
        makeEngine({}, profile);
        ASSERT_TRUE(pumpUntil([&] { return mEngine->contextValid(); }));
    }
};

TEST_F(RenderTextureFakeTest, ConstrainedProfileRoundsToPowersOfTwoWithoutProbing) {
    start("baselineConstrained");
    RenderTexture texture(100, 50, true, 1);
    EXPECT_FALSE(texture.supportsNonPotDimensions());
    EXPECT_EQ(texture.width(), 100);
    EXPECT_EQ(texture.height(), 50);
    // 100 and 50 round up to the next powers of two, 128 and 64, while width and height keep the
    // requested size.
    EXPECT_EQ(texture.root()->nativeWidth(), 128);
    EXPECT_EQ(texture.root()->nativeHeight(), 64);
    // No rectangle texture is created, so under this profile no probe runs.
    EXPECT_EQ(countCalls("createRectangleTexture"), 0);
    texture.dispose();
}

TEST_F(RenderTextureFakeTest, ProbeRunsOncePerContextAndBufferingFollowsTheSwitch) {
    start("baseline");
    RenderTexture first(100, 50);
    RenderTexture second(10, 10, false);
    EXPECT_TRUE(first.supportsNonPotDimensions());
    EXPECT_EQ(first.root()->nativeWidth(), 100);
    // Nothing is drawn yet: the only target switch is the probe's, made once.
    EXPECT_EQ(countCalls("setRenderToTexture"), 1);

    // The flag is static and outlives the test, so it is reset right after the one texture that
    // needs it.
    RenderTexture::optimizePersistentBuffers = true;
    RenderTexture single(10, 10);
    // With the flag on, a persistent texture is double-buffered only where the relaxed clear
    // requirement is not supported.
    EXPECT_EQ(single.isDoubleBuffered(),
              !engine::utils::SystemUtil::supportsRelaxedTargetClearRequirement());
    RenderTexture::optimizePersistentBuffers = false;
    EXPECT_FALSE(second.isDoubleBuffered());
    EXPECT_FALSE(second.isPersistent());
    for (RenderTexture* t : {&first, &second, &single}) t->dispose();
}

TEST_F(RenderTextureFakeTest, LostContextDrawsNothing) {
    start("baseline");
    RenderTexture texture(10, 10);
    fake().loseDevice();
    const auto before = fake().calls().size();
    texture.draw(square(0, 0xFF0000).get());
    texture.clear(0xFF0000, 1);
    // After the device is lost, neither the draw nor the clear records a native call.
    EXPECT_EQ(fake().calls().size(), before);
}

}  // namespace
