/*
 * Renders scenes on a GL-backed engine fixture and compares pixels to show that flattening a
 * sprite into stored quad batches draws the same picture as the live tree. It covers flattening
 * with and without reordering, flattened content staying unchanged until flattened again,
 * QuadBatch::compile and optimize called directly, objects that cannot be flattened, and filtered
 * children compiled as their filter output. renderFrame returns the drawn image, and
 * mEngine->support().drawCount() is read after a frame to compare draw calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/assets/textures/Texture.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/Quad.h"
#include "engine/render/display/QuadBatch.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/display/Sprite3D.h"
#include "platform/Errors.h"
#include "platform/Trace.h"
#include "platform/display/BitmapData.h"
#include "tests/engine/render/RenderFixtures.h"
#include "tests/engine/render/TestFilters.h"

using engine::display::DisplayObject;
using engine::display::Image;
using engine::display::Quad;
using engine::display::QuadBatch;
using engine::display::Sprite;
using engine::display::Sprite3D;
using engine::textures::Texture;
using namespace rendertest;

namespace {

// The colour expected at pixels nothing is drawn on.
const Rgba kBackground{0x10, 0x20, 0x30, 255};

// A 2 × 1 texture: yellow, cyan.
std::shared_ptr<Texture> twoColours() {
    auto data = std::make_shared<platform::BitmapData>(2, 1, true, 0);
    data->setPixel32(0, 0, 0xFFFFFF00);
    data->setPixel32(1, 0, 0xFF00FFFF);
    return Texture::fromBitmapData(data, false);
}

// Compares every pixel through near with a tolerance of 2, reporting only the first differing
// pixel as a non-fatal failure.
bool sameImage(const platform::RgbaImage& a, const platform::RgbaImage& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!near(pixel(a, x, y), pixel(b, x, y), 2)) {
                ADD_FAILURE() << "first difference at " << x << ", " << y;
                return false;
            }
    return true;
}

class FlattenTest : public GlEngineTest {
protected:
    // A row of images of one texture with coloured quads between them, in a
    // nested, partly transparent, partly additive tree that nothing overlaps in.
    std::shared_ptr<Sprite> buildScene() {
        auto texture = twoColours();
        auto scene = std::make_shared<Sprite>();
        scene->x(2);
        scene->y(3);
        for (int i = 0; i < 4; ++i) {
            auto image = std::make_shared<Image>(texture);
            image->smoothing("none");
            // Scale 6 makes each 2 x 1 texture a 12 x 6 image; images start every 14 points, so 2
            // points separate them and the 6 x 6 quads sit below at y 10.
            image->scale(6);
            image->x(i * 14);
            scene->addChild(image);
            auto quad = std::make_shared<Quad>(6, 6, 0xFF00FF);
            quad->x(i * 14 + 2);
            quad->y(10);
            scene->addChild(quad);
        }
        auto inner = std::make_shared<Sprite>();
        inner->y(24);
        inner->alpha(0.5);
        auto faded = std::make_shared<Quad>(20, 8, 0x00FF00);
        faded->alpha(0.8);
        inner->addChild(faded);
        auto added = std::make_shared<Quad>(10, 10, 0x404040);
        added->x(30);
        added->blendMode("add");
        inner->addChild(added);
        // An invisible quad larger than the scene, which the flattened picture must also leave out
        // to match the live one.
        auto hidden = std::make_shared<Quad>(60, 60, 0xFFFFFF);
        hidden->visible(false);
        inner->addChild(hidden);
        scene->addChild(inner);
        stage().addChild(scene);
        return scene;
    }
};

TEST_F(FlattenTest, AFlattenedSpriteDrawsLikeItsLiveSelfWithFewerDrawCalls) {
    auto scene = buildScene();
    const auto live = renderFrame();
    const int liveDrawCalls = mEngine->support().drawCount();
    // Pixel (17, 4) is the scene offset (2, 3) plus one point into the second image at x 14,
    // inside its left texel, which spans 6 points after scaling.
    EXPECT_TRUE(near(pixel(live, 2 + 14 + 1, 3 + 1), {255, 255, 0, 255}));

    scene->flatten();
    EXPECT_TRUE(scene->isFlattened());
    EXPECT_TRUE(sameImage(renderFrame(), live));
    EXPECT_EQ(mEngine->support().drawCount(), liveDrawCalls);  // same states, same order

    // Nothing overlaps, so the order may go: the images merge, and so do the
    // coloured quads; the additive one stays apart.
    scene->flatten(true);
    EXPECT_TRUE(sameImage(renderFrame(), live));
    EXPECT_LT(mEngine->support().drawCount(), liveDrawCalls);
    EXPECT_EQ(mEngine->support().drawCount(), 3);

    scene->unflatten();
    EXPECT_FALSE(scene->isFlattened());
    // Unflattening drops every stored batch, and the live draw count returns.
    EXPECT_EQ(scene->numFlattenedBatches(), 0u);
    EXPECT_TRUE(sameImage(renderFrame(), live));
    EXPECT_EQ(mEngine->support().drawCount(), liveDrawCalls);
}

// Once flattened, the stored batches are drawn, so added children and colour changes are ignored
// until flatten runs again, while the sprite's own x still moves the drawing.
TEST_F(FlattenTest, ChangesShowOnlyAfterFlatteningAgainButTheSpriteItselfStaysLive) {
    auto scene = std::make_shared<Sprite>();
    auto first = std::make_shared<Quad>(10, 10, 0xFF0000);
    scene->addChild(first);
    stage().addChild(scene);
    int flattenEvents = 0;
    // Each child of the flattened sprite gets a flatten event, counted once here.
    first->addEventListener("flatten", platform::Function([&] { ++flattenEvents; }));
    scene->flatten();
    EXPECT_EQ(flattenEvents, 1);
    renderFrame();

    auto second = std::make_shared<Quad>(10, 10, 0x00FF00);
    second->x(20);
    scene->addChild(second);
    first->color(0x0000FF);
    scene->x(30);  // the sprite's own placement and alpha still apply
    auto image = renderFrame();
    // x 35 is the scene's 30 plus 5 inside the first quad, still old red; x 55 is 30 + 20 + 5,
    // inside the new quad, which is not drawn yet.
    EXPECT_TRUE(near(pixel(image, 35, 5), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(image, 55, 5), kBackground));

    scene->flatten();
    image = renderFrame();
    EXPECT_TRUE(near(pixel(image, 35, 5), {0, 0, 255, 255}));
    EXPECT_TRUE(near(pixel(image, 55, 5), {0, 255, 0, 255}));
}

// compile makes one batch per run of equal state in child order: image, quad, image give three;
// without the quad the images share one batch, and optimize merges the two images across the quad.
TEST_F(FlattenTest, CompileSplitsByStateAndOptimizeMergesRegardlessOfOrder) {
    auto texture = twoColours();
    auto holder = std::make_shared<Sprite>();
    holder->addChild(std::make_shared<Image>(texture));
    holder->addChild(std::make_shared<Quad>(4, 4, 0xFF0000));
    auto second = std::make_shared<Image>(texture);
    second->x(10);
    holder->addChild(second);

    std::vector<std::shared_ptr<QuadBatch>> batches;
    QuadBatch::compile(*holder, batches);
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0]->texture(), texture);
    EXPECT_EQ(batches[1]->texture(), nullptr);

    // Compiling again reuses the batches; fewer states dispose the surplus.
    const auto firstBatch = batches[0];
    holder->removeChildAt(1);
    QuadBatch::compile(*holder, batches);
    ASSERT_EQ(batches.size(), 1u);
    // The first batch object is reused, not replaced.
    EXPECT_EQ(batches[0], firstBatch);
    EXPECT_EQ(batches[0]->numQuads(), 2);

    holder->addChildAt(std::make_shared<Quad>(4, 4, 0xFF0000), 1);
    QuadBatch::compile(*holder, batches);
    QuadBatch::optimize(batches);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0]->numQuads(), 2);
    EXPECT_EQ(batches[1]->numQuads(), 1);
    // Batches made directly by compile belong to the test and are disposed here.
    for (auto& batch : batches) batch->dispose();
}

// A Sprite3D in a flattened tree throws when rendered, with no clip rectangle left on the stack; a
// bare DisplayObject subclass is refused by compile; a clip rectangle inside is ignored with a
// trace note.
TEST_F(FlattenTest, WhatCannotBeFlattened) {
    auto scene = std::make_shared<Sprite>();
    auto inner = std::make_shared<Sprite3D>();
    inner->addChild(std::make_shared<Quad>(4, 4));
    scene->addChild(inner);
    stage().addChild(scene);
    scene->flatten();
    try {
        renderFrame();
        ADD_FAILURE() << "no error";
    } catch (const platform::IllegalOperationError& e) {
        EXPECT_EQ(e.message(), "Sprite3D objects cannot be flattened");
    }
    EXPECT_EQ(mEngine->support().clipRectStackSize(), 0);

    // Neither a container, a quad nor a batch.
    class Marker : public DisplayObject {};
    auto marker = std::make_shared<Marker>();
    std::vector<std::shared_ptr<QuadBatch>> refused;
    try {
        QuadBatch::compile(*marker, refused);
        ADD_FAILURE() << "no error";
    } catch (const platform::Error& e) {
        // rfind at position 0 checks that the message starts with the prefix, whatever type name
        // follows it.
        EXPECT_EQ(e.message().rfind("Unsupported display object: ", 0), 0u) << e.message();
    }
    for (auto& batch : refused) batch->dispose();

    // Masks and clip rectangles inside are ignored, with a note.
    inner->removeFromParent();
    auto clipped = std::make_shared<Sprite>();
    engine::geom::Rectangle clip(0, 0, 2, 2);
    clipped->clipRect(&clip);
    clipped->addChild(std::make_shared<Quad>(8, 8, 0xFF0000));
    scene->addChild(clipped);
    platform::TraceCapture capture;
    std::vector<std::shared_ptr<QuadBatch>> batches;
    QuadBatch::compile(*scene, batches);
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{"[Engine] ClipRects are ignored on children of a flattened "
                                       "sprite."});
    // Red at (6, 6), outside the 2 x 2 clip, shows the clip rectangle did not limit the drawn
    // quad.
    EXPECT_TRUE(near(pixel(renderFrame(), 6, 6), {255, 0, 0, 255}));
    for (auto& batch : batches) batch->dispose();
}

// A filtered child is compiled as its filter output: the flattened picture matches the live one,
// later frames run no more passes, and a single batch is stored.
TEST_F(FlattenTest, FilteredChildrenAreCompiledAsTheirOutput) {
    auto scene = std::make_shared<Sprite>();
    auto red = std::make_shared<Quad>(20, 20, 0xFF0000);
    red->x(10);
    red->y(10);
    auto filter = std::make_shared<SwapFilter>();
    red->filter(filter);
    scene->addChild(red);
    stage().addChild(scene);

    const auto live = renderFrame();
    EXPECT_TRUE(near(pixel(live, 20, 20), {0, 0, 255, 255}));
    scene->flatten();
    EXPECT_TRUE(sameImage(renderFrame(), live));
    const int passes = filter->activations;
    renderFrame();
    EXPECT_EQ(filter->activations, passes);  // the output was compiled once
    ASSERT_EQ(scene->numFlattenedBatches(), 1u);
}

}  // namespace
