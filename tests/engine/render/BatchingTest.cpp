/*
 * Renders frames through a fake engine and checks where the render support splits quads into draw
 * calls. Blend mode and clip changes split them; transform and untextured tint do not. It also
 * checks the support's batch pool, scissor and projection maths, and the capacity, index layout,
 * tint and bounds rules of QuadBatch, Quad and clipped Sprites. drawCalls cross-checks the
 * support's own count against the drawTriangles lines the fake context recorded for one frame.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/render/display/Quad.h"
#include "engine/render/display/QuadBatch.h"
#include "engine/scene/display/Sprite.h"
#include "tests/engine/render/RenderFixtures.h"

using engine::core::RenderSupport;
using engine::display::Quad;
using engine::display::QuadBatch;
using engine::display::Sprite;
using engine::geom::Rectangle;
using namespace rendertest;

namespace {

class BatchingTest : public FakeEngineTest {
protected:
    void SetUp() override {
        FakeEngineTest::SetUp();
        makeEngine();
        // Rendering needs a valid context, so setup pumps until the engine reports one and fails
        // otherwise.
        ASSERT_TRUE(pumpUntil([&] { return mEngine->contextValid(); }));
    }
    // Renders one frame; answers its draw calls as the support counted them,
    // checked against the calls the context received.
    int drawCalls() {
        // Cleared first so only this frame's calls are counted.
        fake().clearCalls();
        mEngine->render();
        EXPECT_EQ(countCalls("drawTriangles"), mEngine->support().drawCount());
        return mEngine->support().drawCount();
    }
    std::shared_ptr<Quad> addQuad(engine::display::DisplayObjectContainer& parent,
                                  const char* blendMode = "auto") {
        // An untextured 10 × 10 red quad, so only blend mode and clipping can split batches.
        auto quad = std::make_shared<Quad>(10, 10, 0xFF0000);
        quad->blendMode(blendMode);
        parent.addChild(quad);
        return quad;
    }
    RenderSupport& support() { return mEngine->support(); }
};

TEST_F(BatchingTest, QuadsOfOneStateShareOneDrawCall) {
    auto sprite = std::make_shared<Sprite>();
    mEngine->stage().addChild(sprite);
    for (int i = 0; i < 100; ++i) {
        auto quad = addQuad(*sprite);
        quad->x(i);
        quad->rotation(i * 0.1);
        if (i % 3 == 0) quad->alpha(0.5);  // tint does not split untextured quads
    }
    EXPECT_EQ(drawCalls(), 1);
}

TEST_F(BatchingTest, BlendModeAndClipChangesBreakTheBatchWhereTheyHappen) {
    addQuad(mEngine->stage());
    addQuad(mEngine->stage());
    addQuad(mEngine->stage(), "add");
    addQuad(mEngine->stage(), "normal");
    EXPECT_EQ(drawCalls(), 3);  // [normal normal] [add] [normal]

    // Clears the stage, disposing the removed quads, before the clip case.
    mEngine->stage().removeChildren(0, -1, true);
    addQuad(mEngine->stage());
    auto clipped = std::make_shared<Sprite>();
    const Rectangle clip(0, 0, 50, 50);
    // The quads inside the clipped sprite need a scissor, so they form their own batch between the
    // unclipped ones.
    clipped->clipRect(&clip);
    addQuad(*clipped);
    addQuad(*clipped);
    mEngine->stage().addChild(clipped);
    addQuad(mEngine->stage());
    EXPECT_EQ(drawCalls(), 3);  // [quad] [clipped quads] [quad]
    // The scissor is set once for both clipped quads.
    EXPECT_EQ(countCalls("setScissorRectangle 0 0 50 50"), 1);
}

TEST_F(BatchingTest, FinishingAnEmptyBatchDrawsNothing) {
    // Starting a frame and finishing with nothing queued issues no draw and leaves the batch index
    // at 0.
    support().nextFrame();
    support().finishQuadBatch();
    EXPECT_EQ(support().drawCount(), 0);
    EXPECT_EQ(support().currentQuadBatchID(), 0);
}

TEST_F(BatchingTest, ThePoolKeepsLastFramesNeedAndShrinksWhenMostlyIdle) {
    // Twenty quads alternating blend modes: twenty batches.
    for (int i = 0; i < 20; ++i) addQuad(mEngine->stage(), i % 2 ? "add" : "normal");
    EXPECT_EQ(drawCalls(), 20);
    // Twenty batches in use plus one more kept in the pool.
    EXPECT_EQ(support().numPooledQuadBatches(), 21u);
    mEngine->stage().removeChildren(3, -1, true);
    EXPECT_EQ(drawCalls(), 3);
    // The pool is trimmed a frame later: after a frame using 3 batches it still holds 21, and the
    // next frame brings it down to those 3 plus 1.
    EXPECT_EQ(support().numPooledQuadBatches(), 21u);
    drawCalls();
    EXPECT_EQ(support().numPooledQuadBatches(), 4u);
}

TEST_F(BatchingTest, ScissorRectangleFollowsProjectionAndBackBuffer) {
    mEngine->viewPort(Rectangle(0, 0, 320, 480));
    // A 160 × 240 stage on a 320 × 480 viewport makes each stage unit 2 pixels, so 10, 20, 100, 50
    // becomes 20, 40, 200, 100.
    support().setProjectionMatrix(0, 0, 160, 240);
    fake().clearCalls();
    support().pushClipRect(Rectangle(10, 20, 100, 50));
    EXPECT_EQ(countCalls("setScissorRectangle 20 40 200 100"), 1);

    // Disjoint nested rectangles intersect to nothing: the top-left pixel stays open.
    const Rectangle& empty = support().pushClipRect(Rectangle(200, 200, 10, 10));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(countCalls("setScissorRectangle 0 0 1 1"), 1);
    // Passing false skips the intersection, so the rectangle comes back as given.
    const Rectangle& unchanged = support().pushClipRect(Rectangle(200, 200, 10, 10), false);
    EXPECT_EQ(unchanged, Rectangle(200, 200, 10, 10));
    support().popClipRect();
    support().popClipRect();
    support().popClipRect();
    // Popping all three leaves no clip, so scissoring is switched off.
    EXPECT_EQ(fake().calls().back(), "setScissorRectangle none");
    support().popClipRect();  // nothing left: nothing happens
}

TEST_F(BatchingTest, ProjectionMapsTheStageOntoClipSpace) {
    support().setProjectionMatrix(0, 0, 400, 300);
    const auto& p = support().projectionMatrix();
    // The stage origin maps to clip-space (-1, 1) and (400, 300) to (1, -1), so y is flipped.
    EXPECT_DOUBLE_EQ(p.a * 0 + p.c * 0 + p.tx, -1);
    EXPECT_DOUBLE_EQ(p.b * 0 + p.d * 0 + p.ty, 1);
    EXPECT_DOUBLE_EQ(p.a * 400 + p.tx, 1);
    EXPECT_DOUBLE_EQ(p.d * 300 + p.ty, -1);
    // The perspective projection puts 2D points (z = 0) at the same place.
    const auto& m = support().projectionMatrix3D().rawData();
    const double x = 100, y = 75;
    // Transforms (100, 75, 0, 1) with the raw data read column by column, so indices 12 to 15 hold
    // the translation.
    const double cx = m[0] * x + m[4] * y + m[12], cy = m[1] * x + m[5] * y + m[13];
    const double w = m[3] * x + m[7] * y + m[15];
    // After dividing by w, the point lands where the 2D matrix puts it.
    EXPECT_NEAR(cx / w, p.a * x + p.tx, 1e-12);
    EXPECT_NEAR(cy / w, p.d * y + p.ty, 1e-12);
}

TEST_F(BatchingTest, StaticHelpers) {
    // The flags list dimension, wrap mode, compressed kind, filter and mip filter in that order,
    // and bgra adds no format entry.
    EXPECT_EQ(RenderSupport::getTextureLookupFlags("bgra", false), "<2d,clamp,linear,mipnone>");
    EXPECT_EQ(RenderSupport::getTextureLookupFlags("compressed", true, true, "none"),
              "<2d,repeat,dxt1,nearest,mipnearest>");
    EXPECT_EQ(RenderSupport::getTextureLookupFlags("compressedAlpha", true, false, "trilinear"),
              "<2d,clamp,dxt5,linear,miplinear>");
    EXPECT_EQ(QuadBatch::getImageProgramName(true, true, false, "bgra", "bilinear"), "QB_i.3");
    EXPECT_EQ(QuadBatch::getImageProgramName(false, false, true, "compressedAlpha", "trilinear"),
              "QB_i.54");
    EXPECT_EQ(QuadBatch::getImageProgramName(true, true, false, "bgra", "none"), "QB_i.b");

    fake().clearCalls();
    // The static clear does not premultiply: green 0x80 reads as 128/255 = 0.501961 and alpha
    // stays 0.5.
    RenderSupport::clear(0xFF8000, 0.5);
    EXPECT_EQ(countCalls("clear 1 0.501961 0 0.5 1 0"), 1) << fake().calls().back();
    support().blendMode("add");
    // "auto" leaves the current blend mode in place.
    support().blendMode("auto");
    EXPECT_EQ(support().blendMode(), "add");
}

TEST_F(BatchingTest, QuadBatchCapacityGrowsAndIsClamped) {
    QuadBatch batch;
    Quad quad(4, 4);
    EXPECT_EQ(batch.capacity(), 0);
    batch.addQuad(quad);
    // Capacity starts at 0, becomes 16 on the first quad and doubles to 32 on the 17th.
    EXPECT_EQ(batch.capacity(), 16);
    for (int i = 1; i < 17; ++i) batch.addQuad(quad);
    EXPECT_EQ(batch.capacity(), 32);
    batch.capacity(20000);
    // Requests above MAX_NUM_QUADS are clamped to it.
    EXPECT_EQ(batch.capacity(), QuadBatch::MAX_NUM_QUADS);
    while (batch.numQuads() < QuadBatch::MAX_NUM_QUADS) batch.addQuad(quad);
    // A full batch reports a state change even for matching state.
    EXPECT_TRUE(batch.isStateChange(false, 1.0, nullptr, "", "normal", 1));
    try {
        batch.addQuad(quad);
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "Exceeded maximum number of quads!");
    }
    // The failed add leaves the quad count unchanged.
    EXPECT_EQ(batch.numQuads(), QuadBatch::MAX_NUM_QUADS);
    try {
        batch.capacity(0);
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "Capacity must be > 0");
    }
    // Shrinking the capacity below the quad count drops quads down to 3.
    batch.capacity(3);
    EXPECT_EQ(batch.numQuads(), 3);

    QuadBatch fresh;
    fresh.capacity(3);
    // Each quad's four vertices make two triangles, i, i+1, i+2 and i+1, i+3, i+2, with i stepping
    // by 4.
    EXPECT_EQ(fresh.indexData(),
              (std::vector<uint32_t>{0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6, 8, 9, 10, 9, 11, 10}));
    batch.dispose();
    fresh.dispose();
}

TEST_F(BatchingTest, QuadBatchDrawsWithRenderAlpha) {
    auto batch = std::make_shared<QuadBatch>();
    Quad quad(4, 4);
    batch->addQuad(quad);
    batch->alpha(0.5);
    mEngine->stage().addChild(batch);
    fake().clearCalls();
    mEngine->render();
    // Drawn on its own: the untinted batch switches to the tinted program at
    // alpha 0.5, and the premultiplied colours are scaled whole.
    EXPECT_EQ(countCalls("drawTriangles"), 1);
    const auto constants = fake().vertexConstants();
    EXPECT_FLOAT_EQ(constants[0], 0.5f);
    EXPECT_FLOAT_EQ(constants[3], 0.5f);
    auto clone = batch->clone();
    // A clone is sized to its quad count, not to the source's capacity of 16.
    EXPECT_EQ(clone->capacity(), 1);
    EXPECT_EQ(clone->numQuads(), 1);
}

TEST_F(BatchingTest, QuadTintAndBounds) {
    Quad quad(20, 10);
    EXPECT_FALSE(quad.tinted());
    quad.alpha(0.5);
    // Alpha below 1 or a non-white vertex colour marks the quad tinted, and restoring either value
    // clears the mark.
    EXPECT_TRUE(quad.tinted());
    quad.alpha(1.0);
    EXPECT_FALSE(quad.tinted());
    quad.setVertexColor(2, 0xFF0000);
    EXPECT_TRUE(quad.tinted());
    quad.setVertexColor(2, 0xFFFFFF);
    EXPECT_FALSE(quad.tinted());
    try {
        Quad bad(0, 10);
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Invalid size: width and height must not be zero");
    }

    auto parent = std::make_shared<Sprite>();
    auto child = std::make_shared<Quad>(20, 10);
    parent->addChild(child);
    child->x(100);
    child->y(50);
    child->pivotX(10);
    child->pivotY(5);
    child->scaleX(-2);
    // Relative to the pivot, the corners span x -10 to 10 and y -5 to 5. scaleX -2 turns x into 20
    // to -20, and the offset (100, 50) gives x 80 to 120 and y 45 to 55.
    EXPECT_EQ(child->getBounds(parent.get()), Rectangle(80, 45, 40, 10));
    Quad negative(-5, 10);
    // A negative size is kept as given in the bounds.
    EXPECT_EQ(negative.getBounds(&negative), Rectangle(0, 0, -5, 10));
}

TEST_F(BatchingTest, SpriteClipRectangleCutsHitTestsAndBounds) {
    auto sprite = std::make_shared<Sprite>();
    auto quad = std::make_shared<Quad>(100, 100);
    sprite->addChild(quad);
    Rectangle clip(10, 10, 20, 20);
    sprite->clipRect(&clip);
    clip.x = 50;  // the sprite keeps its own copy
    EXPECT_EQ(sprite->clipRect()->x, 10);
    EXPECT_EQ(sprite->hitTest({10, 10}), quad.get());
    // (30, 15) lies on the clip's right edge at x 30 and misses, so that edge is exclusive.
    EXPECT_EQ(sprite->hitTest({30, 15}), nullptr);
    EXPECT_EQ(sprite->getBounds(sprite.get()), Rectangle(10, 10, 20, 20));
    quad->x(200);
    // Bounds are the children's bounds cut by the clip; with the quad moved to x 200 nothing is
    // left, giving an empty rectangle at the origin.
    EXPECT_EQ(sprite->getBounds(sprite.get()), Rectangle(0, 0, 0, 0));
    sprite->clipRect(nullptr);
    EXPECT_EQ(sprite->clipRect(), nullptr);
}

}  // namespace
