/*
 * Checks Vector2D arithmetic and BoundingBox overlap against hand-worked numbers. Comparisons are
 * exact except where EXPECT_DOUBLE_EQ allows for floating-point rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "foundation/utils/BoundingBox.h"
#include "foundation/utils/Vector2D.h"

using kel::utils::BoundingBox;
using kel::utils::Vector2D;

TEST(Vector2DTest, LengthIsCachedAndFollowsChanges) {
    Vector2D v;
    EXPECT_EQ(v.length(), 0.0);
    v.setXY(3, 4);
    // A 3-4-5 triangle: length reads 5 straight after setXY, so the stored length is brought up to
    // date by setXY and by zero.
    EXPECT_EQ(v.length(), 5.0);
    v.zero();
    EXPECT_EQ(v.length(), 0.0);
    v.setXY(0, 0);
    v.normalize();  // zero vector: left as it is, no division by zero
    EXPECT_EQ(v.x(), 0.0);
    EXPECT_EQ(v.y(), 0.0);
}

TEST(Vector2DTest, TextForm) {
    EXPECT_EQ(Vector2D(1, -2.5).toString(), "(1.0000, -2.5000)");
    // Both components print with four decimal places, whatever digits the input has.
    EXPECT_EQ(Vector2D(3, -0.5).toString(), "(3.0000, -0.5000)");
}

TEST(Vector2DTest, RotateLimitWrapLerpReflect) {
    Vector2D v(1, 0);
    v.rotate(std::numbers::pi / 2);
    // In doubles, cos(pi/2) is a tiny nonzero number, and rotate is expected to give exactly that
    // rather than snap x to 0.
    EXPECT_EQ(v.x(), std::cos(std::numbers::pi / 2));
    EXPECT_NE(v.x(), 0.0);
    EXPECT_EQ(v.y(), 1.0);

    // A vector already at the limit is left alone; (6, 8), of length 10, is scaled by 5/10 to (3,
    // 4).
    Vector2D a(3, 4);
    a.limit(5);
    EXPECT_EQ(a.x(), 3.0);
    Vector2D b(6, 8);
    b.limit(5);
    EXPECT_DOUBLE_EQ(b.x(), 3.0);
    EXPECT_DOUBLE_EQ(b.y(), 4.0);

    // wrap shifts by the range width of 100, so x -10 becomes 90 and y 130 becomes 30, while a
    // value exactly at the maximum stays.
    Vector2D w(-10, 130);
    w.wrap(0, 100, 0, 100);
    EXPECT_EQ(w.x(), 90.0);
    EXPECT_EQ(w.y(), 30.0);
    Vector2D edge(100, 100);
    edge.wrap(0, 100, 0, 100);
    EXPECT_EQ(edge.x(), 100.0);

    Vector2D c(-5, 250);
    c.constrain(0, 100, 0, 100);
    EXPECT_EQ(c.x(), 0.0);
    EXPECT_EQ(c.y(), 100.0);

    const Vector2D target(10, 20);
    // lerp with no fraction moves half way, from (0, 0) to (5, 10); fractions 1 and 0 land on the
    // target or stay put.
    Vector2D half;
    half.lerp(target);
    EXPECT_EQ(half.x(), 5.0);
    EXPECT_EQ(half.y(), 10.0);
    Vector2D all;
    all.lerp(target, 1);
    EXPECT_EQ(all.y(), 20.0);
    Vector2D none;
    none.lerp(target, 0);
    EXPECT_EQ(none.y(), 0.0);

    Vector2D r(1, -1);
    // Reflection is v - 2(v·n)n: v·n is -1, so (1, -1) becomes (1, 1).
    r.reflect(Vector2D(0, 1));
    EXPECT_EQ(r.x(), 1.0);
    EXPECT_EQ(r.y(), 1.0);
}

TEST(Vector2DTest, DistancesAndDot) {
    const Vector2D a(1, 1);
    const Vector2D b(4, 5);
    // The differences are 3 and 4, giving distance 5 and its square 25; the dot product is 1·4 +
    // 1·5 = 9.
    EXPECT_EQ(a.distance(b), 5.0);
    EXPECT_EQ(a.distanceSquared(b), 25.0);
    EXPECT_EQ(a.dot(b), 9.0);
    EXPECT_DOUBLE_EQ(Vector2D(0, -1).dir(), -std::numbers::pi / 2);
}

TEST(BoundingBoxTest, Projection) {
    struct Case {
        double bx, by;
        bool hit;
        double px, py;
    };
    // A is (0, 0) with half extents 10, 10; B has the same extents.
    const Case cases[] = {
        {20, 0, false, 0, 0},  // touching: no penetration
        {15, 0, true, -5, 0},  // B to the right: push left
        {-15, 0, true, 5, 0},  // B to the left: push right
        {0, 15, true, 0, -5},  // B below: push up
        {5, 5, true, 0, -15},  // tie: the vertical axis wins
        {0, 0, true, 0, 20},   // same centre: positive push
    };
    for (const Case& c : cases) {
        BoundingBox a(0, 0, 10, 10);
        const BoundingBox b(c.bx, c.by, 10, 10);
        // Overlap per axis is 20 minus the centre distance: B at 15 overlaps by 5 and A is pushed
        // -5 on x; at (5, 5) both overlaps are 15.
        EXPECT_EQ(a.projection(b), c.hit) << c.bx << "," << c.by;
        if (c.hit || c.bx == 20) {
            EXPECT_EQ(a.projectionVector().x(), c.px) << c.bx << "," << c.by;
            EXPECT_EQ(a.projectionVector().y(), c.py) << c.bx << "," << c.by;
        }
    }
    BoundingBox a(0, 0, 10, 10);
    // intersection counts touching edges as a hit, where projection at the same distance reported
    // none.
    EXPECT_TRUE(a.intersection(BoundingBox(20, 0, 10, 10)));
    // projectionVector returns a reference to one stored vector.
    EXPECT_EQ(&a.projectionVector(), &a.projectionVector());
}

TEST(BoundingBoxTest, IntersectionUsesOwnHalfWidthOnTheLeft) {
    const BoundingBox a(0, 0, 10, 2);
    // A's left edge is -10; B at -11 with half width 1 reaches -10 and touches, at -11.5 only
    // -10.5; a vertical gap of 5 exceeds 2 + 2.
    EXPECT_TRUE(a.intersection(BoundingBox(-11, 0, 1, 2)));
    EXPECT_FALSE(a.intersection(BoundingBox(-11.5, 0, 1, 2)));
    EXPECT_FALSE(a.intersection(BoundingBox(0, 5, 1, 2)));
    EXPECT_FALSE(a.intersection(BoundingBox(0, -5, 1, 2)));
}

TEST(BoundingBoxTest, TextForm) {
    // Width by height comes first, then the centre with no fixed decimals.
    EXPECT_EQ(BoundingBox(100, -20.5, 10, 5).toString(), "10x5 @ (100, -20.5)");
}
