/*
 * Checks fragment filter rendering with the SwapFilter test filter on a GL-backed engine, judging
 * results by pixel colours: the pass chain through pass textures, the REPLACE, ABOVE and BELOW
 * modes, output caching, pass-texture sizes, off-stage objects, restored render state after a
 * failing render, and argument checks. A second suite uses the fake device to show a cached filter
 * running its passes again after a device loss. The tests read SwapFilter's activations,
 * programsCreated and passTextures to count passes, programs and textures.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/assets/textures/Texture.h"
#include "engine/render/display/Quad.h"
#include "engine/render/display/QuadBatch.h"
#include "engine/render/filters/FragmentFilterMode.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/errors/AbstractClassError.h"
#include "platform/Errors.h"
#include "tests/engine/render/RenderFixtures.h"
#include "tests/engine/render/TestFilters.h"

using engine::display::Quad;
using engine::display::Sprite;
using engine::filters::FragmentFilterMode;
using namespace rendertest;

namespace {

const Rgba kBackground{0x10, 0x20, 0x30, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kGreen{0, 255, 0, 255};

class FragmentFilterTest : public GlEngineTest {
protected:
    // A red square at (10, 10) with a green one beside it, inside a sprite.
    std::shared_ptr<Quad> addRedSquare() {
        auto holder = std::make_shared<Sprite>();
        auto red = std::make_shared<Quad>(20, 20, 0xFF0000);
        red->x(10);
        red->y(10);
        holder->addChild(red);
        auto green = std::make_shared<Quad>(10, 10, 0x00FF00);
        green->x(40);
        green->y(40);
        holder->addChild(green);
        stage().addChild(holder);
        // Only the red square gets a filter; the green one checks that neighbours are left alone.
        return red;
    }
};

TEST_F(FragmentFilterTest, PassesRunThroughOffscreenTexturesInTurn) {
    auto red = addRedSquare();
    // One pass swaps red into blue; two swap it back; three give blue again
    // through the two alternating pass textures.
    const struct {
        int passes;
        Rgba inside;
        std::size_t passTextures;
    } cases[] = {{1, kBlue, 1}, {2, kRed, 2}, {3, kBlue, 2}};
    auto filter = std::make_shared<SwapFilter>();
    red->filter(filter);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.passes);
        filter->numPasses(c.passes);
        filter->activations = 0;
        const auto image = renderFrame();
        EXPECT_TRUE(near(pixel(image, 20, 20), c.inside));
        EXPECT_TRUE(near(pixel(image, 5, 5), kBackground));
        // x 35 lies right of the square, which spans 10 to 30, so the output must not spread past
        // the object.
        EXPECT_TRUE(near(pixel(image, 35, 20), kBackground));
        EXPECT_TRUE(near(pixel(image, 45, 45), kGreen));  // the neighbour is untouched
        EXPECT_EQ(filter->activations, c.passes);
        EXPECT_EQ(filter->passTextures().size(), c.passTextures);
    }
    // The filter's program is created once across all pass counts.
    EXPECT_EQ(filter->programsCreated, 1);
}

// The output is shifted 4 points right: the object spans 10 to 30 and the output 14 to 34, so (20,
// 20) is overlap, (32, 20) output only and (12, 20) object only.
TEST_F(FragmentFilterTest, ModesDrawTheOutputBelowInsteadOfOrAboveTheObject) {
    auto red = addRedSquare();
    auto filter = std::make_shared<SwapFilter>();
    filter->offsetX(4);  // the output shows beside the object where they do not overlap
    red->filter(filter);
    const struct {
        const char* mode;
        Rgba overlap, outputOnly, objectOnly;
    } cases[] = {
        {FragmentFilterMode::REPLACE, kBlue, kBlue, kBackground},
        {FragmentFilterMode::ABOVE, kBlue, kBlue, kRed},
        {FragmentFilterMode::BELOW, kRed, kBlue, kRed},
        {"sideways", kBlue, kBlue, kBackground},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        filter->mode(c.mode);
        const auto image = renderFrame();
        EXPECT_TRUE(near(pixel(image, 20, 20), c.overlap));
        EXPECT_TRUE(near(pixel(image, 32, 20), c.outputOnly));
        EXPECT_TRUE(near(pixel(image, 12, 20), c.objectOnly));
    }
}

// cache() makes the next frame run all three passes once, keep the output and free the pass
// textures; later frames draw the stored output until clearCache, after which three more passes
// run.
TEST_F(FragmentFilterTest, CacheDrawsTheStoredOutputUntilCleared) {
    auto red = addRedSquare();
    auto filter = std::make_shared<SwapFilter>(2);
    filter->numPasses(3);
    red->filter(filter);
    filter->cache();
    EXPECT_TRUE(filter->isCached());

    auto image = renderFrame();
    EXPECT_TRUE(near(pixel(image, 20, 20), kBlue));
    EXPECT_EQ(filter->activations, 3);
    EXPECT_TRUE(filter->passTextures().empty());  // released once the cache holds the output

    // Later frames draw the cache alone: no passes, and the change of the
    // object does not show.
    red->color(0x0000FF);
    image = renderFrame();
    EXPECT_TRUE(near(pixel(image, 20, 20), kBlue));
    EXPECT_TRUE(near(pixel(image, 5, 5), kBackground));
    EXPECT_EQ(filter->activations, 3);

    filter->clearCache();
    EXPECT_FALSE(filter->isCached());
    image = renderFrame();
    EXPECT_TRUE(near(pixel(image, 20, 20), kRed));  // blue swapped
    EXPECT_EQ(filter->activations, 6);
}

// Each native side is the size in pixels, points times resolution, raised to a power of two and to
// at least the minimum: 100 x 30 at resolution 1 gives 128 x 64.
TEST_F(FragmentFilterTest, PassTexturesArePowersOfTwoOfAtLeastTheMinimum) {
    const struct {
        double width, height, resolution;
        double nativeWidth, nativeHeight;
    } cases[] = {
        {100, 30, 1.0, 128, 64},
        {10, 10, 1.0, 64, 64},
        {10, 10, 4.0, 64, 64},   // 64 pixels covering 16 points
        {100, 30, 0.5, 64, 64},  // 50 × 15 pixels, raised to the minimum
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // Inside a holder: a root object would be measured as the whole stage.
        auto holder = std::make_shared<Sprite>();
        auto quad = std::make_shared<Quad>(c.width, c.height, 0xFF0000);
        holder->addChild(quad);
        stage().addChild(holder);
        auto filter = std::make_shared<SwapFilter>(1, c.resolution);
        auto output = filter->compile(*quad);  // a compiled output is not cut to the stage
        ASSERT_EQ(filter->passTextures().size(), 1u);
        EXPECT_DOUBLE_EQ(filter->passTextures()[0]->nativeWidth(), c.nativeWidth);
        EXPECT_DOUBLE_EQ(filter->passTextures()[0]->nativeHeight(), c.nativeHeight);
        EXPECT_EQ(output->numQuads(), 1);
        EXPECT_TRUE(output->ownsTexture());
        output->dispose();
        filter->dispose();
        holder->removeFromParent(true);
    }
}

// Off the stage, the filter runs no pass and allocates no pass texture, and only the background
// shows.
TEST_F(FragmentFilterTest, ObjectsWithoutVisibleBoundsDrawNothing) {
    auto holder = std::make_shared<Sprite>();
    auto quad = std::make_shared<Quad>(20, 20, 0xFF0000);
    quad->x(200);  // off the stage
    holder->addChild(quad);
    stage().addChild(holder);
    auto filter = std::make_shared<SwapFilter>();
    quad->filter(filter);
    const auto image = renderFrame();
    EXPECT_TRUE(near(pixel(image, 32, 32), kBackground));
    EXPECT_EQ(filter->activations, 0);
    EXPECT_TRUE(filter->passTextures().empty());

    // An offset turns the cut to the stage off: the off-stage object shows.
    quad->x(70);
    filter->offsetX(-60);
    // The quad at x 70 shifted by -60 lands at 10 to 30, so (15, 5) lies inside the blue output.
    EXPECT_TRUE(near(pixel(renderFrame(), 15, 5), kBlue));
}

// The render state captured beforehand must come back both when a pass throws and when the pass
// count is invalid: target, matrix and clip stacks, blend mode, stencil reference and projection.
TEST_F(FragmentFilterTest, AFailingFilterLeavesTheRenderStateAsItWas) {
    auto red = addRedSquare();
    auto filter = std::make_shared<SwapFilter>(2);
    red->filter(filter);
    auto& support = mEngine->support();
    support.nextFrame();
    support.setProjectionMatrix(0, 0, 64, 64);
    support.blendMode("add");
    const auto projection = support.projectionMatrix();
    const int matrices = support.matrixStackSize();
    const int clips = support.clipRectStackSize();

    auto expectStateKept = [&] {
        EXPECT_EQ(support.renderTarget(), nullptr);
        EXPECT_EQ(support.matrixStackSize(), matrices);
        EXPECT_EQ(support.matrixStack3DSize(), 0);
        EXPECT_EQ(support.clipRectStackSize(), clips);
        EXPECT_EQ(support.blendMode(), "add");
        EXPECT_EQ(support.stencilReferenceValue(), 0u);
        EXPECT_EQ(support.projectionMatrix().a, projection.a);
        EXPECT_EQ(support.projectionMatrix().ty, projection.ty);
    };

    filter->failInPass = 1;  // the error leaves from inside the passes
    EXPECT_THROW(filter->render(*red, support, 1.0), std::runtime_error);
    expectStateKept();

    filter->failInPass = -1;
    filter->forcePassCount(0);  // a subclass wrote the field itself
    EXPECT_THROW(filter->render(*red, support, 1.0), platform::ArgumentError);
    expectStateKept();
    // The setter itself refuses 0 passes.
    EXPECT_THROW(filter->numPasses(0), platform::ArgumentError);

    // The next frame draws normally.
    filter->forcePassCount(1);
    // Returns to normal blending so the add mode set above does not tint the next frame's check.
    support.blendMode("normal");
    EXPECT_TRUE(near(pixel(renderFrame(), 20, 20), kBlue));
}

// Constructor and setter arguments are checked, FragmentFilterMode cannot be constructed, a
// rejected resolution keeps the old value 1.0, and disposing the filtered object releases the
// filter's pass textures.
TEST_F(FragmentFilterTest, ArgumentsAreCheckedAndDisposingTheObjectReleasesTheFilter) {
    EXPECT_THROW(SwapFilter(0), platform::ArgumentError);
    EXPECT_THROW(SwapFilter(1, 0.0), platform::ArgumentError);
    EXPECT_THROW(FragmentFilterMode(), engine::errors::AbstractClassError);
    SwapFilter filter;
    try {
        filter.resolution(-1);
        ADD_FAILURE() << "no error";
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Resolution must be > 0");
    }
    EXPECT_EQ(filter.resolution(), 1.0);

    auto red = addRedSquare();
    auto swap = std::make_shared<SwapFilter>();
    red->filter(swap);
    renderFrame();
    ASSERT_EQ(swap->passTextures().size(), 1u);
    red->dispose();
    EXPECT_TRUE(swap->passTextures().empty());
}

}  // namespace

namespace {

// Runs on the fake device so a loss can be triggered.
class FragmentFilterDeviceLossTest : public FakeEngineTest {};

// Before the loss two renders add up to 2 activations; after it the program is created again, the
// next renders bring activations to 4, and a later frame draws the cache alone in one
// drawTriangles.
TEST_F(FragmentFilterDeviceLossTest, ACachedFilterRendersThroughItsPassesOnceMoreAfterALoss) {
    makeEngine();
    ASSERT_TRUE(pumpUntil([&] { return mEngine->contextValid(); }));
    auto holder = std::make_shared<Sprite>();
    auto quad = std::make_shared<Quad>(20, 20, 0xFF0000);
    holder->addChild(quad);
    mEngine->stage().addChild(holder);
    auto filter = std::make_shared<SwapFilter>(2);
    quad->filter(filter);
    filter->cache();
    mEngine->render();
    mEngine->render();
    EXPECT_EQ(filter->activations, 2);
    EXPECT_EQ(filter->programsCreated, 1);

    fake().loseDevice();
    ASSERT_TRUE(pumpUntil([&] { return mEngine->contextValid(); }));
    EXPECT_TRUE(filter->isCached());  // the lost cache became a request
    mEngine->render();
    mEngine->render();
    EXPECT_EQ(filter->activations, 4);
    EXPECT_EQ(filter->programsCreated, 2);
    fake().clearCalls();
    mEngine->render();
    EXPECT_EQ(countCalls("drawTriangles"), 1);  // the cache alone
}

}  // namespace
