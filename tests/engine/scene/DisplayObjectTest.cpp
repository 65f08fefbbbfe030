/*
 * Exercises display objects built by the box() and group() fixtures. The tests cover mapping
 * points through pivot, scale, rotation and skew, angle normalisation and alpha clamping,
 * decomposing a written matrix back into placement values, sizing by width and height, and
 * matrices between coordinate spaces. They also cover hit testing with visibility, touchability
 * and masks, parent cycles, pivot alignment, properties by name and stage coordinates. The
 * EnterFrameRegistration fixture owns a 320×480 stage and records listener tags in call order, so
 * its tests can check which objects get "enterFrame" and in what order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/scene/display/Stage.h"
#include "engine/scene/errors/AbstractMethodError.h"
#include "tests/engine/scene/SceneFixtures.h"

using engine::display::Stage;
using engine::events::Event;
using platform::Function;
using namespace scenetest;

namespace {

// Angle inputs whose expected normalised values are multiples of pi.
constexpr double kPi = std::numbers::pi;

// Compares all six components against an absolute tolerance of 1e-9, because matrices rebuilt from
// decomposed angles carry rounding errors that exact equality would reject.
void expectMatrixNear(const Matrix& actual, const Matrix& expected) {
    EXPECT_NEAR(actual.a, expected.a, 1e-9);
    EXPECT_NEAR(actual.b, expected.b, 1e-9);
    EXPECT_NEAR(actual.c, expected.c, 1e-9);
    EXPECT_NEAR(actual.d, expected.d, 1e-9);
    EXPECT_NEAR(actual.tx, expected.tx, 1e-9);
    EXPECT_NEAR(actual.ty, expected.ty, 1e-9);
}

// Maps the point (x, y) through m.
Point apply(const Matrix& m, double x, double y) {
    return engine::utils::MatrixUtil::transformCoords(m, x, y);
}

}  // namespace

TEST(DisplayObject, MapsPointsThroughPivotScaleAndPosition) {
    auto b = box();
    b->x(10);
    b->y(20);
    b->pivotX(5);
    b->pivotY(5);
    b->scale(2);
    // The pivot point lands on the position: ((5 − 5)·2 + 10, (5 − 5)·2 + 20) = (10, 20).
    EXPECT_EQ(apply(b->transformationMatrix(), 5, 5), Point(10, 20));
    // One unit right of the pivot moves two units after scale 2: (1·2 + 10, 20) = (12, 20).
    EXPECT_EQ(apply(b->transformationMatrix(), 6, 5), Point(12, 20));

    // The rotated fast path and the skewed general path agree with the formula
    // (x, y) + R·K·S·(p − pivot).
    b->rotation(0.3);
    // (6, 5) sits at offset (1, 0) from the pivot, becomes (2, 0) after scaling, then turns by 0.3
    // rad to about (1.911, 0.591) before (10, 20) is added.
    const Point rotated = apply(b->transformationMatrix(), 6, 5);
    EXPECT_NEAR(rotated.x, 10 + 2 * std::cos(0.3), 1e-12);
    EXPECT_NEAR(rotated.y, 20 + 2 * std::sin(0.3), 1e-12);
    b->skewX(1e-300);  // takes the general path with a negligible skew
    const Point general = apply(b->transformationMatrix(), 6, 5);
    EXPECT_NEAR(general.x, rotated.x, 1e-12);
    EXPECT_NEAR(general.y, rotated.y, 1e-12);
}

TEST(DisplayObject, NormalisesAnglesAndClampsAlpha) {
    auto b = box();
    // 3π/2 comes back as −π/2 and 2π on skewX comes back as 0, so angles are stored in a 2π range
    // around zero. Alpha is clamped to [0, 1].
    b->rotation(3 * kPi / 2);
    EXPECT_NEAR(b->rotation(), -kPi / 2, 1e-12);
    b->skewX(2 * kPi);
    EXPECT_NEAR(b->skewX(), 0.0, 1e-12);
    b->alpha(1.5);
    EXPECT_EQ(b->alpha(), 1.0);
    b->alpha(-0.2);
    EXPECT_EQ(b->alpha(), 0.0);
}

TEST(DisplayObject, WritingTheMatrixDecomposesIt) {
    auto b = box();
    Matrix m;
    m.rotate(0.5);
    m.translate(3, 4);
    // Rotate 0.5 then translate (3, 4) decomposes into rotation 0.5, no skew, unit scale, zero
    // pivot and position (3, 4).
    b->transformationMatrix(m);
    EXPECT_NEAR(b->rotation(), 0.5, 1e-12);
    EXPECT_EQ(b->skewX(), 0.0);
    EXPECT_EQ(b->skewY(), 0.0);
    EXPECT_NEAR(b->scaleX(), 1.0, 1e-12);
    EXPECT_NEAR(b->scaleY(), 1.0, 1e-12);
    EXPECT_EQ(b->pivotX(), 0.0);
    EXPECT_EQ(b->x(), 3.0);
    EXPECT_EQ(b->y(), 4.0);

    // Round trip through placement values, skewed and mirrored cases included.
    struct Placement {
        // Fields in the order they are passed: position, scale, skew, then rotation.
        double x, y, sx, sy, skx, sky, rot;
    };
    // Covers skew without rotation, rotation without skew, large skews on both axes, and a
    // flattened scaleX with negative skewX.
    for (const Placement& p :
         {Placement{1, 2, 2, 3, 0.2, -0.4, 0}, Placement{-5, 7, 1.5, 0.5, 0, 0, 2.5},
          Placement{0, 0, 2, 2, 1.2, 1.0, 0}, Placement{4, -4, 0.5, 4, -1.0, 0.3, 0}}) {
        auto source = box();
        source->x(p.x);
        source->y(p.y);
        source->scaleX(p.sx);
        source->scaleY(p.sy);
        source->skewX(p.skx);
        source->skewY(p.sky);
        source->rotation(p.rot);
        auto copy = box();
        // Copying the matrix makes the copy decompose it into its own placement values.
        copy->transformationMatrix(source->transformationMatrix());
        copy->x(copy->x() + 1);  // dirty: the matrix is rebuilt from the decomposed values
        copy->x(copy->x() - 1);
        // The rebuilt matrix must match the source, showing the decomposition keeps enough to
        // reproduce the transform.
        expectMatrixNear(copy->transformationMatrix(), source->transformationMatrix());
    }
}

TEST(DisplayObject, WidthAndHeightScaleToTheRequestedSize) {
    auto b = box(50, 20);
    // 100 / 50 gives scaleX 2; later 10 / 20 gives scaleY 0.5.
    b->width(100);
    EXPECT_DOUBLE_EQ(b->scaleX(), 2.0);
    b->height(10);
    EXPECT_DOUBLE_EQ(b->scaleY(), 0.5);

    // With zero width no scale can be derived from the requested size, so scaleX stays at 1.
    auto flat = box(0, 20);
    flat->width(100);
    EXPECT_EQ(flat->scaleX(), 1.0);
}

TEST(DisplayObject, TransformationMatricesBetweenSpaces) {
    // Tree: root holds left and right; a sits under left and b under right.
    auto root = group(), left = group(), right = group();
    auto a = box(), b = box();
    root->addChild(left);
    root->addChild(right);
    left->addChild(a);
    right->addChild(b);
    left->x(100);
    left->rotation(0.5);
    right->y(50);
    right->scale(2);
    a->x(5);
    a->skewY(0.2);
    b->x(-3);

    // The matrix to itself is the identity, and the matrix to its parent equals its own
    // transformation matrix.
    EXPECT_EQ(a->getTransformationMatrix(a.get()), Matrix());
    EXPECT_EQ(a->getTransformationMatrix(left.get()), a->transformationMatrix());

    // Cousin to cousin goes through the common ancestor: compare with the
    // round trip over global space.
    const Point local(3, 4);
    const Point viaMatrix = apply(a->getTransformationMatrix(b.get()), local.x, local.y);
    const Point viaGlobal = b->globalToLocal(a->localToGlobal(local));
    EXPECT_NEAR(viaMatrix.x, viaGlobal.x, 1e-9);
    EXPECT_NEAR(viaMatrix.y, viaGlobal.y, 1e-9);

    // Parent to child is the inverse of child to parent; to an ancestor and
    // back is the identity.
    Matrix down = left->getTransformationMatrix(a.get());
    down.concat(a->getTransformationMatrix(left.get()));
    expectMatrixNear(down, Matrix());
    Matrix roundTrip = a->getTransformationMatrix(root.get());
    roundTrip.concat(root->getTransformationMatrix(a.get()));
    expectMatrixNear(roundTrip, Matrix());

    // An object outside the tree shares no ancestor with a, so the call throws ArgumentError with
    // the message checked below.
    auto stranger = box();
    try {
        a->getTransformationMatrix(stranger.get());
        FAIL() << "expected ArgumentError";
    } catch (const platform::ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Object not connected to target");
    }
}

TEST(DisplayObject, HitTestsItsBounds) {
    // A 10×10 box hits on [0, 10) in each axis: the origin hits, while x = 10 or y = 10 misses.
    auto b = box(10, 10);
    EXPECT_EQ(b->hitTest(Point(0, 0)), b.get());
    EXPECT_EQ(b->hitTest(Point(10, 5)), nullptr);  // right and bottom edges miss
    EXPECT_EQ(b->hitTest(Point(5, 10)), nullptr);
    // The second hitTest argument decides whether visibility and touchability count. With true, an
    // invisible or untouchable object is missed; with false, the invisible box is still hit.
    b->visible(false);
    EXPECT_EQ(b->hitTest(Point(5, 5), true), nullptr);
    EXPECT_EQ(b->hitTest(Point(5, 5), false), b.get());
    b->visible(true);
    b->touchable(false);
    EXPECT_EQ(b->hitTest(Point(5, 5), true), nullptr);
}

TEST(DisplayObject, MaskLimitsHitsAndIsDisposedWithItsOwner) {
    auto b = box(10, 10);
    auto m = box(5, 5);
    b->mask(m);
    // A mask is flagged as such and reports no visible area of its own.
    EXPECT_TRUE(m->isMask());
    EXPECT_FALSE(m->hasVisibleArea());
    // (2, 2) lies inside the 5×5 mask, while (7, 7) lies inside the box but outside the mask.
    EXPECT_EQ(b->hitTest(Point(2, 2)), b.get());
    EXPECT_EQ(b->hitTest(Point(7, 7)), nullptr);
    m->visible(false);  // tested as a touch: an invisible mask lets nothing through
    EXPECT_EQ(b->hitTest(Point(2, 2)), nullptr);

    // Disposing the owner disposes the mask once, which the fixture's disposed counter shows,
    // clears its mask flag and unlinks it from the owner.
    b->dispose();
    EXPECT_EQ(m->disposed, 1);
    EXPECT_FALSE(m->isMask());
    EXPECT_EQ(b->mask(), nullptr);
}

TEST(DisplayObject, RefusesToBecomeItsOwnAncestor) {
    auto outer = group(), inner = group();
    outer->addChild(inner);
    try {
        // inner is already a child of outer, so making it outer's parent would form a cycle. The
        // call throws and outer's parent stays unset.
        outer->setParent(inner.get());
        FAIL() << "expected ArgumentError";
    } catch (const platform::ArgumentError& e) {
        EXPECT_STREQ(e.what(),
                     "An object cannot be added as a child to itself or one of its children "
                     "(or children's children, etc.)");
    }
    EXPECT_EQ(outer->parent(), nullptr);
    EXPECT_THROW(outer->setParent(outer.get()), platform::ArgumentError);
}

TEST(DisplayObject, AlignPivot) {
    auto b = box(40, 20);
    // With no arguments the pivot is centred: (40 / 2, 20 / 2) = (20, 10).
    b->alignPivot();
    EXPECT_EQ(b->pivotX(), 20);
    EXPECT_EQ(b->pivotY(), 10);
    b->alignPivot("right", "top");
    EXPECT_EQ(b->pivotX(), 40);
    EXPECT_EQ(b->pivotY(), 0);
    try {
        b->alignPivot("middle");
        FAIL() << "expected ArgumentError";
    } catch (const platform::ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Invalid horizontal alignment: middle");
    }
    // The vertical value is checked only after "left" has been applied, so the throw leaves pivotX
    // at 0.
    EXPECT_THROW(b->alignPivot("left", "middle"), platform::ArgumentError);
    EXPECT_EQ(b->pivotX(), 0);  // the horizontal part was applied
}

TEST(DisplayObject, AbstractOperationsThrow) {
    // A subclass with no bounds implementation, so getBounds reaches the abstract base version.
    class Bare : public DisplayObject {};
    auto bare = std::make_shared<Bare>();
    EXPECT_THROW(bare->getBounds(nullptr), engine::errors::AbstractMethodError);
}

TEST(DisplayObject, PropertiesByName) {
    auto b = box(10, 10);
    b->setProperty("x", 12);
    // "scale" sets both axes, which the scaleY read below confirms.
    b->setProperty("scale", 3);
    b->setProperty("rotation", 3 * kPi / 2);
    EXPECT_EQ(b->x(), 12);
    EXPECT_EQ(b->scaleY(), 3);
    // Rotation set by name is normalised like the setter: 3π/2 reads back as −π/2.
    EXPECT_NEAR(b->getProperty("rotation"), -kPi / 2, 1e-12);
    EXPECT_TRUE(b->hasProperty("alpha"));
    EXPECT_FALSE(b->hasProperty("color"));
    // An unknown name throws ReferenceError rather than being ignored.
    EXPECT_THROW(b->setProperty("nope", 1), platform::ReferenceError);
}

TEST(DisplayObject, LocalToGlobalOnAStage) {
    auto stage = std::make_shared<Stage>(320, 480);
    auto b = box();
    stage->addChild(b);
    b->x(10);
    b->y(20);
    b->scale(2);
    // At (10, 20) with scale 2, the point (1, 1) maps to (1·2 + 10, 1·2 + 20) = (12, 22), and
    // globalToLocal inverts it.
    EXPECT_EQ(b->localToGlobal(Point(1, 1)), Point(12, 22));
    EXPECT_EQ(b->globalToLocal(Point(12, 22)), Point(1, 1));
    EXPECT_EQ(b->stage(), stage.get());
    // root() is the topmost object below the stage, here b itself. The stage has no root.
    EXPECT_EQ(b->root(), b.get());
    EXPECT_EQ(stage->root(), nullptr);
    // Calling local3DToGlobal on a box that is not on any stage throws IllegalOperationError.
    EXPECT_THROW(box()->local3DToGlobal({}, nullptr), platform::IllegalOperationError);
}

// --- "enterFrame" registration ------------------------------------------------

class EnterFrameRegistration : public ::testing::Test {
protected:
    // A fresh stage for each test, so registrations never leak between tests.
    std::shared_ptr<Stage> stage = std::make_shared<Stage>(320, 480);
    // Tags in the order listeners ran.
    std::vector<std::string> received;

    // Builds a zero-argument listener that appends tag to received.
    Function recorder(const std::string& tag) {
        return Function([this, tag] { received.push_back(tag); });
    }
};

TEST_F(EnterFrameRegistration, FollowsTheStageAndTheListeners) {
    auto b = box(10, 10, "b");
    Function listener = recorder("b");
    b->addEventListener(Event::ENTER_FRAME, listener);
    stage->advanceTime(0.1);
    // A listener on an object off the stage is not called by the stage's frames.
    EXPECT_TRUE(received.empty());  // off stage

    stage->addChild(b);
    stage->advanceTime(0.1);
    EXPECT_EQ(received.size(), 1u);

    stage->removeChild(b.get());
    stage->advanceTime(0.1);
    EXPECT_EQ(received.size(), 1u);

    stage->addChild(b);
    // Removing, re-adding and then clearing all listeners leaves no frame listener behind.
    b->removeEventListener(Event::ENTER_FRAME, listener);
    b->addEventListener(Event::ENTER_FRAME, listener);
    b->removeEventListeners();
    stage->advanceTime(0.1);
    EXPECT_EQ(received.size(), 1u);
    // After removeEventListeners no ADDED_TO_STAGE listener remains either, so the object keeps no
    // stage-tracking listener of its own.
    EXPECT_FALSE(b->hasEventListener(Event::ADDED_TO_STAGE));
}

TEST_F(EnterFrameRegistration, PassesTheTimeInRegistrationOrder) {
    auto a = box(10, 10), b = box(10, 10);
    // b is added to the stage before a, but a's listener is registered first and runs first: the
    // order follows registration, not child order.
    stage->addChild(b);
    stage->addChild(a);
    double passed = 0;
    a->addEventListener(Event::ENTER_FRAME, recorder("a"));
    // A listener that declares an EnterFrameEvent receives the time passed to advanceTime.
    b->addEventListener(Event::ENTER_FRAME, Function([&](engine::events::EnterFrameEvent* e) {
                            received.push_back("b");
                            passed = e->passedTime();
                        }));
    stage->advanceTime(0.25);
    EXPECT_EQ(received, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(passed, 0.25);
}

TEST_F(EnterFrameRegistration, ReceiversAreFixedWhenTheFrameStarts) {
    auto a = box(), b = box(), late = box();
    stage->addChild(a);
    stage->addChild(b);
    late->addEventListener(Event::ENTER_FRAME, recorder("late"));
    int lateAdded = 0;
    late->addEventListener(Event::ADDED_TO_STAGE, Function([&] { ++lateAdded; }));
    // During frame one this removes b and adds late. b still runs in that frame and late does not,
    // so receivers are fixed when the frame starts. In frame two, b is gone and late runs.
    a->addEventListener(Event::ENTER_FRAME, Function([&] {
                            received.push_back("a");
                            if (b->parent()) stage->removeChild(b.get());
                            if (!late->parent()) stage->addChild(late);
                            EXPECT_EQ(lateAdded, 1);  // its "addedToStage" ran at once
                        }));
    b->addEventListener(Event::ENTER_FRAME, recorder("b"));

    stage->advanceTime(0.1);
    EXPECT_EQ(received, (std::vector<std::string>{"a", "b"}));
    received.clear();
    stage->advanceTime(0.1);
    EXPECT_EQ(received, (std::vector<std::string>{"a", "late"}));
}

TEST_F(EnterFrameRegistration, RemovedFromStageIsDroppedOffStage) {
    auto b = box();
    b->addEventListener(Event::REMOVED_FROM_STAGE, recorder("r"));
    // Dispatched on an object that is off the stage, the event never reaches its listener.
    b->dispatchEventWith(Event::REMOVED_FROM_STAGE);
    EXPECT_TRUE(received.empty());
}
