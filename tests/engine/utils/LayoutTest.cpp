/*
 * Checks the layout helpers: fitting one rectangle into another in each scale mode, with and
 * without pixel-perfect steps; rectangle intersection, normalisation and transformed bounds; the
 * angle and number helpers in MathUtil; and the name checks in the alignment classes. The sin/cos
 * and angle tests compare against std::sin, std::cos and std::fmod over fixed sample angles plus
 * seeded random ones, so any failure reproduces on the next run. Failing angles are printed in
 * hexfloat so their exact bits can be copied back into a case.
 */
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/errors/AbstractClassError.h"
#include "engine/scene/utils/Align.h"
#include "engine/scene/utils/MathUtil.h"
#include "engine/scene/utils/RectangleUtil.h"
#include "platform/Errors.h"

using namespace engine::utils;
using engine::geom::Matrix;
using engine::geom::Rectangle;

namespace {
void expectRect(const Rectangle& r, double x, double y, double w, double h) {
    EXPECT_NEAR(r.x, x, 1e-9);
    EXPECT_NEAR(r.y, y, 1e-9);
    EXPECT_NEAR(r.width, w, 1e-9);
    EXPECT_NEAR(r.height, h, 1e-9);
}
}  // namespace

TEST(RectangleUtil, FitInEveryScaleMode) {
    const Rectangle stage(0, 0, 480, 320), screen(0, 0, 1024, 768);
    // showAll takes the smaller factor, min(1024/480, 768/320) = 2.1333. The width becomes 1024
    // and the height 320*2.1333 = 682.67, centred at y = (768 - 682.67)/2 = 42.67.
    expectRect(RectangleUtil::fit(stage, screen, "showAll"), 0, 42.666666666666664, 1024,
               682.6666666666666);
    // Pixel-perfect steps the factor down to 2, giving 960 × 640 centred at ((1024-960)/2,
    // (768-640)/2) = (32, 64).
    expectRect(RectangleUtil::fit(stage, screen, "showAll", true), 32, 64, 960, 640);
    // noBorder takes the larger factor, 2.4, giving 1152 × 768, which overhangs by 64 on each
    // side.
    expectRect(RectangleUtil::fit(stage, screen, "noBorder"), -64, 0, 1152, 768);
    // none keeps the size and centres it at (1024-480)/2 = 272 and (768-320)/2 = 224;
    // pixel-perfect changes nothing here.
    expectRect(RectangleUtil::fit(stage, screen, "none"), 272, 224, 480, 320);
    expectRect(RectangleUtil::fit(stage, screen, "none", true), 272, 224, 480, 320);

    Rectangle result(1, 2, 3, 4);
    try {
        // Mode names are case-sensitive, and the bad one throws before the output rectangle is
        // written.
        RectangleUtil::fit(stage, screen, "ShowAll", false, &result);
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Invalid scaleMode: ShowAll");
    }
    expectRect(result, 1, 2, 3, 4);  // nothing written
}

TEST(RectangleUtil, PixelPerfectFactors) {
    // factor = into / rectangle (square rectangles of size 100 make the factor plain).
    struct Case {
        double factor;
        const char* mode;
        double expected;
    };
    // noBorder moves to the next whole factor or 1/n strictly above the asked one, so an exact 0.5
    // or 0.25 still steps up to 1 or 1/3. showAll moves to the largest at or below it, so 2.7
    // becomes 2 and 0.6 becomes 0.5.
    const Case cases[] = {
        {1.3, "noBorder", 2},      {0.6, "noBorder", 1},       {0.5, "noBorder", 1},
        {0.3, "noBorder", 1 / 3.}, {0.25, "noBorder", 1 / 3.}, {2.7, "showAll", 2},
        {0.6, "showAll", 0.5},     {0.3, "showAll", 0.25},     {0.25, "showAll", 0.25}};
    for (const auto& c : cases) {
        const auto r =
            RectangleUtil::fit(Rectangle(0, 0, 100, 100),
                               Rectangle(0, 0, 100 * c.factor, 100 * c.factor), c.mode, true);
        // Since the source is 100 wide, the width divided by 100 recovers the chosen factor.
        EXPECT_NEAR(r.width / 100, c.expected, 1e-9) << c.factor << " " << c.mode;
    }
    // A zero-sized target must not hang the search.
    const auto zero =
        RectangleUtil::fit(Rectangle(0, 0, 100, 100), Rectangle(0, 0, 0, 0), "showAll", true);
    EXPECT_EQ(zero.width, 0);
}

TEST(RectangleUtil, IntersectNormalizeAndBounds) {
    // Unlike Rectangle::intersection, touching edges here give a zero-width strip at x = 10 rather
    // than an empty rectangle.
    expectRect(RectangleUtil::intersect(Rectangle(0, 0, 10, 10), Rectangle(10, 0, 5, 5)), 10, 0, 0,
               5);
    // With no overlap at all the result is all zeros.
    expectRect(RectangleUtil::intersect(Rectangle(0, 0, 10, 10), Rectangle(11, 0, 5, 5)), 0, 0, 0,
               0);

    Rectangle r(10, 10, -4, 6);
    // A negative width moves x to the other edge, 10 + (-4) = 6, and makes the width 4.
    RectangleUtil::normalize(r);
    expectRect(r, 6, 10, 4, 6);

    Matrix rotation;
    rotation.rotate(std::numbers::pi / 2);
    const auto atOrigin = RectangleUtil::getBounds(Rectangle(0, 0, 10, 20), rotation);
    const auto elsewhere = RectangleUtil::getBounds(Rectangle(100, 100, 10, 20), rotation);
    // A quarter turn maps (x, y) to (-y, x), so the corners of a 10 × 20 rectangle span x from -20
    // to 0 and y from 0 to 10.
    expectRect(atOrigin, -20, 0, 20, 10);
    EXPECT_EQ(atOrigin, elsewhere);
}

namespace {
// Units in the last place between two doubles of the same sign.
double ulpsApart(double a, double b) {
    // Equal values, 0 and -0 included, are zero apart.
    if (a == b) return 0;
    // The gap between b and its next double toward 2b+1 serves as the unit.
    return std::abs(a - b) / std::abs(std::nextafter(b, 2 * b + 1) - b);
}
}  // namespace

TEST(MathUtil, SinCosStayWithinTwoUlpsOfTheLibrary) {
    const double pi = std::numbers::pi;
    std::vector<double> angles = {0.0,     -0.0,       pi,     -pi,     pi / 2, -pi / 2, pi / 4,
                                  -pi / 4, 3 * pi / 4, 2 * pi, -2 * pi, 1e-300, -1e-20,  0.7853981};
    // The fixed seed gives the same 200000 angles on every run.
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> turn(-2 * pi, 2 * pi);
    for (int i = 0; i < 200000; ++i) angles.push_back(turn(random));
    for (double angle : angles) {
        double sin = 0, cos = 0;
        MathUtil::sinCos(angle, sin, cos);
        // Near a zero of either, compare absolutely: the library's own
        // result there is the rounding of the rest of the reduction.
        const double s = std::sin(angle), c = std::cos(angle);
        // Above 1e-3 the tolerance is relative, two units in the last place. Below it, the
        // tolerance is an absolute 1e-18 plus a relative 1e-15.
        if (std::abs(s) > 1e-3)
            ASSERT_LE(ulpsApart(sin, s), 2.0) << std::hexfloat << angle;
        else
            ASSERT_NEAR(sin, s, 1e-18 + std::abs(s) * 1e-15) << std::hexfloat << angle;
        if (std::abs(c) > 1e-3)
            ASSERT_LE(ulpsApart(cos, c), 2.0) << std::hexfloat << angle;
        else
            ASSERT_NEAR(cos, c, 1e-18 + std::abs(c) * 1e-15) << std::hexfloat << angle;
    }
    // Beyond a turn, and where there is no answer, the library's own values.
    for (double angle : {7.5, -100.25, 1e9}) {
        double sin = 0, cos = 0;
        MathUtil::sinCos(angle, sin, cos);
        EXPECT_EQ(sin, std::sin(angle));
        EXPECT_EQ(cos, std::cos(angle));
    }
    double sin = 0, cos = 0;
    // NaN in gives NaN in both outputs.
    MathUtil::sinCos(NAN, sin, cos);
    EXPECT_TRUE(std::isnan(sin) && std::isnan(cos));
}

TEST(MathUtil, AnglesClampAndPowersOfTwo) {
    const double pi = std::numbers::pi;
    // 3pi/2 lies beyond pi, so one turn is taken off, giving -pi/2.
    EXPECT_NEAR(MathUtil::normalizeAngle(3 * pi / 2), -pi / 2, 1e-12);
    EXPECT_NEAR(MathUtil::normalizeAngle(-3 * pi / 2), pi / 2, 1e-12);
    // 7pi reduces to pi or -pi depending on rounding, so only the magnitude is checked.
    EXPECT_NEAR(std::fabs(MathUtil::normalizeAngle(7 * pi)), pi, 1e-9);
    EXPECT_EQ(MathUtil::normalizeAngle(0), 0);
    // pi itself stays pi, since only values above pi are moved.
    EXPECT_EQ(MathUtil::normalizeAngle(pi), pi);
    // Angles within a turn skip the remainder and come out bit for bit the
    // same as through it, the turn's ends and their signed zeros included.
    for (double angle : {0.5, -3.0, 4.0, -4.0, 2 * pi, -2 * pi, std::nextafter(2 * pi, 0.0),
                         std::nextafter(-2 * pi, 0.0), 6.2, -6.2, 100.0}) {
        // The reference result: fmod keeps the angle's sign, then one turn added or taken brings
        // the value into [-pi, pi].
        double expected = std::fmod(angle, 2 * pi);
        if (expected < -pi) expected += 2 * pi;
        if (expected > pi) expected -= 2 * pi;
        const double actual = MathUtil::normalizeAngle(angle);
        EXPECT_EQ(actual, expected) << angle;
        // EXPECT_EQ treats 0 and -0 as equal, so the sign bit is checked separately.
        EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << angle;
    }
    // Angles of many turns come out as through fmod too: random magnitudes
    // up to 2^60, and angles a few steps either side of whole and half turns.
    std::mt19937_64 random(7);
    std::vector<double> angles;
    for (int i = 0; i < 20000; ++i) {
        // The magnitude is 2^0 to 2^60, and the next line scales it by a multiple of 1e-6 between
        // -1 and 1.
        const double magnitude = std::ldexp(1.0, static_cast<int>(random() % 61));
        angles.push_back((static_cast<double>(random() % 2000001) / 1e6 - 1.0) * magnitude);
    }
    for (double turns : {1.0, 2.0, 3.0, 1000.0, 12345.0, 1e9, -7.0, -1e6, 1.5, 2.5, 3.5, 1000.5,
                         12345.5, 1048575.5, -7.5, -1e6 - 0.5}) {
        double angle = turns * 2 * pi;
        // Four steps toward zero, then eight values pushed while stepping away from zero in the
        // sign of turns, cover four doubles below the multiple, the multiple itself and three
        // beyond it.
        for (int step = 0; step < 4; ++step) angle = std::nextafter(angle, 0.0);
        for (int step = 0; step < 8; ++step) {
            angles.push_back(angle);
            angle = std::nextafter(angle, turns * 1e300);
        }
    }
    for (double angle : angles) {
        double expected = std::fmod(angle, 2 * pi);
        if (expected < -pi) expected += 2 * pi;
        if (expected > pi) expected -= 2 * pi;
        const double actual = MathUtil::normalizeAngle(angle);
        ASSERT_EQ(actual, expected) << std::hexfloat << angle;
        ASSERT_EQ(std::signbit(actual), std::signbit(expected)) << std::hexfloat << angle;
    }
    // Infinity has no remainder and gives NaN, as NaN does.
    EXPECT_TRUE(std::isnan(MathUtil::normalizeAngle(INFINITY)));
    EXPECT_TRUE(std::isnan(MathUtil::normalizeAngle(NAN)));

    EXPECT_EQ(MathUtil::clamp(5, 0, 3), 3);
    EXPECT_EQ(MathUtil::clamp(-1, 0, 3), 0);
    EXPECT_EQ(MathUtil::clamp(2, 0, 3), 2);
    // NaN passes through clamp unchanged.
    EXPECT_TRUE(std::isnan(MathUtil::clamp(NAN, 0, 3)));

    // Zero and negative numbers give 1, and a value just above a power of two rounds up to the
    // next one.
    const std::pair<double, int> powers[] = {{1, 1}, {3, 4},  {64, 64},         {100.5, 128},
                                             {0, 1}, {-5, 1}, {2.0000000001, 2}};
    for (const auto& [n, p] : powers) EXPECT_EQ(getNextPowerOfTwo(n), p) << n;
    // 5e9 is above 2^32, yet the expected result is 2^30.
    EXPECT_EQ(getNextPowerOfTwo(5e9), 1073741824);

    EXPECT_NEAR(deg2rad(180), pi, 1e-15);
    EXPECT_NEAR(rad2deg(pi), 180, 1e-12);

    // The segment from z = -1 to z = 1 crosses z = 0 halfway, at (2/2, 4/2) = (1, 2).
    const auto hit = MathUtil::intersectLineWithXYPlane({0, 0, -1}, {2, 4, 1});
    EXPECT_DOUBLE_EQ(hit.x, 1);
    EXPECT_DOUBLE_EQ(hit.y, 2);
}

TEST(Align, ValidNamesAndStaticOnlyClasses) {
    EXPECT_TRUE(HAlign::isValid("center"));
    EXPECT_FALSE(HAlign::isValid("middle"));
    EXPECT_TRUE(VAlign::isValid("center"));
    EXPECT_TRUE(VAlign::isValid("bottom"));
    // Scale mode names are case-sensitive.
    EXPECT_FALSE(ScaleMode::isValid("ShowAll"));
    EXPECT_TRUE(ScaleMode::isValid("noBorder"));
    // These classes hold only statics, and constructing any of them throws AbstractClassError.
    EXPECT_THROW(RectangleUtil(), engine::errors::AbstractClassError);
    EXPECT_THROW(MathUtil(), engine::errors::AbstractClassError);
    EXPECT_THROW(ScaleMode(), engine::errors::AbstractClassError);
    EXPECT_THROW(HAlign(), engine::errors::AbstractClassError);
    EXPECT_THROW(VAlign(), engine::errors::AbstractClassError);
}
