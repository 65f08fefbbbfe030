/*
 * Checks the 2D matrix's concatenation order, rotation, scaling and inversion, the rectangle's
 * edge rules, and the 3D matrix's append and prepend order, inversion and axis rotation.
 * expectMatrix compares all six 2D fields within 1e-9, so each expected matrix is written as six
 * numbers.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "engine/scene/geom/Matrix.h"
#include "engine/scene/geom/Matrix3D.h"
#include "engine/scene/geom/Rectangle.h"

using namespace engine::geom;

namespace {
void expectMatrix(const Matrix& m, double a, double b, double c, double d, double tx, double ty) {
    EXPECT_NEAR(m.a, a, 1e-9);
    EXPECT_NEAR(m.b, b, 1e-9);
    EXPECT_NEAR(m.c, c, 1e-9);
    EXPECT_NEAR(m.d, d, 1e-9);
    EXPECT_NEAR(m.tx, tx, 1e-9);
    EXPECT_NEAR(m.ty, ty, 1e-9);
}
}  // namespace

TEST(Matrix, ConcatAppliesThisThenOther) {
    Matrix m;
    m.translate(10, 0);
    Matrix scale(2, 0, 0, 2, 0, 0);
    m.concat(scale);  // translate first, then scale: the translation doubles
    expectMatrix(m, 2, 0, 0, 2, 20, 0);

    Matrix r;
    r.rotate(std::numbers::pi / 2);
    // A quarter turn puts cos 0 in a and d, sin 1 in b and -1 in c.
    expectMatrix(r, 0, 1, -1, 0, 0, 0);
    // scale multiplies a and c by 2 and b and d by 3: c goes from -1 to -2 and b from 1 to 3.
    r.scale(2, 3);
    expectMatrix(r, 0, 3, -2, 0, 0, 0);
}

TEST(Matrix, InvertHandlesScaleOnlyGeneralAndSingular) {
    Matrix s(2, 0, 0, 4, 10, 20);
    s.invert();
    // The scale-only inverse puts 1/2 and 1/4 on the diagonal and gives a translation of -10*0.5 =
    // -5 and -20*0.25 = -5.
    expectMatrix(s, 0.5, 0, 0, 0.25, -5, -5);

    Matrix g(1, 2, 3, 4, 5, 6);
    Matrix inv = g;
    inv.invert();
    // A matrix concatenated with its inverse gives the identity.
    g.concat(inv);
    expectMatrix(g, 1, 0, 0, 1, 0, 0);

    Matrix singular(1, 2, 2, 4, 7, 7);
    singular.invert();
    // The determinant 1*4 - 2*2 is zero, so invert falls back to the identity.
    expectMatrix(singular, 1, 0, 0, 1, 0, 0);
}

TEST(Rectangle, EdgesContainmentAndIntersection) {
    Rectangle r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains(0, 0));
    EXPECT_FALSE(r.contains(10, 5));  // right edge is outside
    EXPECT_FALSE(r.contains(5, 10));
    EXPECT_EQ(r.intersection(Rectangle(5, 5, 10, 10)), Rectangle(5, 5, 5, 5));
    EXPECT_EQ(r.intersection(Rectangle(10, 0, 5, 5)), Rectangle());  // touching has no area
    // A zero-width rectangle overlaps nothing.
    EXPECT_EQ(r.intersection(Rectangle(2, 2, 0, 5)), Rectangle());
    r.inflate(1, 2);
    // inflate moves each edge outward: x and y by 1 and 2, width and height by twice that.
    EXPECT_EQ(r, Rectangle(-1, -2, 12, 14));
    EXPECT_TRUE(Rectangle(0, 0, -1, 5).isEmpty());
}

TEST(Matrix3D, AppendPrependInvertAndRotation) {
    Matrix3D m;
    m.appendTranslation(1, 2, 3);
    m.appendScale(2, 2, 2);
    // Indices 12 and 14 hold the x and z translation, 1 and 3 doubled by the scale that follows.
    EXPECT_DOUBLE_EQ(m.rawData()[12], 2);  // translation then scale
    EXPECT_DOUBLE_EQ(m.rawData()[14], 6);

    Matrix3D p;
    p.appendScale(2, 2, 2);
    p.prependTranslation(1, 2, 3);  // translation happens first
    EXPECT_EQ(p, m);

    Matrix3D inv = m;
    ASSERT_TRUE(inv.invert());
    inv.append(m);
    // i % 5 == 0 picks indices 0, 5, 10 and 15, the diagonal of the 4 × 4 matrix stored in 16
    // entries.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(inv.rawData()[i], (i % 5 == 0) ? 1.0 : 0.0, 1e-12);

    Matrix3D rot;
    rot.appendRotation(90, Vector3D::Z_AXIS);  // x axis turns onto y, as the 2D rotation does
    EXPECT_NEAR(rot.rawData()[0], 0, 1e-12);
    EXPECT_NEAR(rot.rawData()[1], 1, 1e-12);

    Matrix3D zero(Matrix3D::RawData{});
    // An all-zero matrix has no inverse, and invert reports this by returning false.
    EXPECT_FALSE(zero.invert());
}
