#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/render/display/Quad.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/display/Sprite3D.h"
#include "engine/scene/utils/MatrixUtil.h"
#include "platform/Errors.h"
#include "tests/engine/render/RenderFixtures.h"

using engine::display::Quad;
using engine::display::Sprite;
using engine::display::Sprite3D;
using engine::geom::Point;
using namespace rendertest;

namespace {

constexpr double kPi = std::numbers::pi;

class Sprite3DTest : public GlEngineTest {
protected:
    // A 32 × 32 red quad centred on a 3D sprite in the middle of the stage.
    std::shared_ptr<Sprite3D> addCentredSquare() {
        auto sprite = std::make_shared<Sprite3D>();
        sprite->x(32);
        sprite->y(32);
        auto quad = std::make_shared<Quad>(32, 32, 0xFF0000);
        quad->x(-16);
        quad->y(-16);
        sprite->addChild(quad);
        stage().addChild(sprite);
        return sprite;
    }
};

TEST_F(Sprite3DTest, RotationAboutYIsDrawnInPerspective) {
    auto sprite = addCentredSquare();
    sprite->rotationY(kPi / 3);
    const auto image = renderFrame();

    // Per column, the number of red pixels: the turned square is narrower,
    // and its near edge taller than its far edge.
    int first = -1, last = -1;
    int heights[64] = {};
    for (int x = 0; x < 64; ++x) {
        for (int y = 0; y < 64; ++y)
            if (near(pixel(image, x, y), {255, 0, 0, 255}, 40)) ++heights[x];
        if (heights[x] > 0) {
            if (first < 0) first = x;
            last = x;
        }
    }
    ASSERT_GE(first, 0);
    const int width = last - first + 1;
    EXPECT_GE(width, 13);  // cos 60° halves the 32 points, perspective stretches a little
    EXPECT_LE(width, 21);
    const int nearEdge = std::max(heights[first], heights[last]);
    const int farEdge = std::min(heights[first], heights[last]);
    EXPECT_GT(nearEdge, 34);
    EXPECT_LT(farEdge, 30);
    EXPECT_TRUE(near(pixel(image, 32, 32), {255, 0, 0, 255}));
}

TEST_F(Sprite3DTest, A2DSpriteBatchesWithItsNeighboursAnd3DBreaksTheBatch) {
    auto before = std::make_shared<Quad>(4, 4, 0x00FF00);
    stage().addChild(before);
    auto sprite = addCentredSquare();
    auto after = std::make_shared<Quad>(4, 4, 0x0000FF);
    after->x(60);
    stage().addChild(after);

    sprite->z(0.000005);
    auto image = renderFrame();
    EXPECT_EQ(mEngine->support().drawCount(), 1);
    EXPECT_TRUE(near(pixel(image, 20, 20), {255, 0, 0, 255}));

    // Pushed away from the camera: smaller, in three batches.
    sprite->z(64);
    image = renderFrame();
    EXPECT_EQ(mEngine->support().drawCount(), 3);
    EXPECT_TRUE(near(pixel(image, 32, 32), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(image, 20, 20), {0x10, 0x20, 0x30, 255}));
    EXPECT_TRUE(near(pixel(image, 62, 2), {0, 0, 255, 255}));
}

TEST_F(Sprite3DTest, TwoDTestNormalisedAnglesAndNoSkew) {
    auto holder = std::make_shared<Sprite3D>();
    Sprite3D& sprite = *holder;
    EXPECT_TRUE(sprite.is2D());
    sprite.z(0.000005);
    EXPECT_TRUE(sprite.is2D());
    sprite.z(0.00001);
    EXPECT_FALSE(sprite.is2D());
    sprite.z(0);
    sprite.scaleZ(3);  // the z scale does not count
    EXPECT_TRUE(sprite.is2D());
    sprite.pivotZ(std::nan(""));
    EXPECT_FALSE(sprite.is2D());
    sprite.pivotZ(0);

    sprite.rotationX(3 * kPi / 2);
    EXPECT_NEAR(sprite.rotationX(), -kPi / 2, 1e-12);
    sprite.rotationZ(kPi / 2);
    EXPECT_DOUBLE_EQ(sprite.rotation(), kPi / 2);

    for (auto set : {+[](Sprite3D& s) { s.skewX(0.1); }, +[](Sprite3D& s) { s.skewY(0.1); }}) {
        try {
            set(sprite);
            ADD_FAILURE() << "skew accepted";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), "3D objects do not support skewing");
        }
    }
    EXPECT_EQ(sprite.skewX(), 0.0);
}

TEST_F(Sprite3DTest, MatricesFollowTheProperties) {
    auto holder = std::make_shared<Sprite3D>();
    Sprite3D& sprite = *holder;
    sprite.x(10);
    sprite.y(20);
    sprite.scaleX(2);
    sprite.pivotX(5);
    sprite.rotationZ(kPi / 2);
    // While 2D the 2D matrix is the flattened 3D one: pivot, scale, rotation, move.
    const auto& m = sprite.transformationMatrix();
    const Point p = engine::utils::MatrixUtil::transformCoords(m, 6, 0);  // 1 right of the pivot
    EXPECT_NEAR(p.x, 10, 1e-9);
    EXPECT_NEAR(p.y, 22, 1e-9);

    sprite.rotationX(0.5);
    EXPECT_FALSE(sprite.is2D());
    const auto& identity = sprite.transformationMatrix();
    EXPECT_EQ(identity.a, 1.0);
    EXPECT_EQ(identity.tx, 0.0);
    // A zero scale stays invertible.
    sprite.scaleY(0);
    engine::geom::Matrix3D inverse = sprite.transformationMatrix3D();
    EXPECT_TRUE(inverse.invert());

    // Setting a 2D matrix resets the 3D values.
    sprite.z(5);
    sprite.transformationMatrix(engine::geom::Matrix(1, 0, 0, 1, 3, 4));
    EXPECT_TRUE(sprite.is2D());
    EXPECT_EQ(sprite.transformationMatrix().tx, 3.0);
}

TEST_F(Sprite3DTest, DescendantsAreMarked3DUpToTheNextSprite3D) {
    auto outer = std::make_shared<Sprite3D>();
    auto branch = std::make_shared<Sprite>();
    auto leaf = std::make_shared<Quad>(4, 4);
    branch->addChild(leaf);
    auto inner = std::make_shared<Sprite3D>();
    auto innerLeaf = std::make_shared<Quad>(4, 4);
    inner->addChild(innerLeaf);

    outer->addChild(branch);
    EXPECT_TRUE(branch->is3D());
    EXPECT_TRUE(leaf->is3D());
    branch->addChild(inner);
    EXPECT_TRUE(inner->is3D());
    EXPECT_TRUE(innerLeaf->is3D());

    branch->removeFromParent();
    EXPECT_FALSE(branch->is3D());
    EXPECT_FALSE(leaf->is3D());
    EXPECT_TRUE(inner->is3D());  // a nested 3D sprite keeps its own marking
    EXPECT_TRUE(innerLeaf->is3D());
}

TEST_F(Sprite3DTest, TouchesAreTracedOntoTheTurnedPlane) {
    auto sprite = addCentredSquare();
    auto quad = sprite->getChildAt(0);
    Point centre(32, 32);
    EXPECT_EQ(stage().hitTest(centre), quad.get());

    // Turned almost edge-on, the square is a thin strip: points beside the
    // centre miss it, the centre still hits it.
    sprite->rotationY(kPi * 0.45);
    Point beside(42, 32);
    EXPECT_EQ(stage().hitTest(beside), &stage());
    EXPECT_EQ(stage().hitTest(centre), quad.get());

    // Off the stage there is no camera.
    sprite->removeFromParent();
    EXPECT_THROW(sprite->hitTest(Point(0, 0)), platform::Error);
}

}  // namespace
