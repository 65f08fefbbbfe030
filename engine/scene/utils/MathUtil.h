#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/scene/geom/Point.h"
#include "engine/scene/geom/Vector3D.h"

namespace engine::utils {

class MathUtil {
public:
    MathUtil();  // static members only: always throws AbstractClassError

    static constexpr double TWO_PI = 6.283185307179586;

    // Where the line through A and B meets the plane z = 0 (non-finite for a
    // line parallel to it).
    static geom::Point* intersectLineWithXYPlane(const geom::Vector3D& pointA,
                                                 const geom::Vector3D& pointB,
                                                 geom::Point* resultPoint);
    static geom::Point intersectLineWithXYPlane(const geom::Vector3D& pointA,
                                                const geom::Vector3D& pointB);
    // The equivalent angle in [-π, π].
    static double normalizeAngle(double angle);
    static double clamp(double value, double min, double max);
    // Sine and cosine of one angle at once, within two units in the last
    // place of the library's. Angles within a turn either way (every
    // normalised angle) take a short polynomial without branches; others
    // go to the library.
    static void sinCos(double angle, double& sin, double& cos) {
        if (!(std::abs(angle) <= TWO_PI)) {
            sin = std::sin(angle);
            cos = std::cos(angle);
            return;
        }
        // The nearest quarter turn q, and the rest r in [-π/4, π/4]. π/2 is
        // split in two: its high part has zeros enough below that q times it
        // is exact.
        constexpr double kTwoOverPi = 0.63661977236758134308;
        constexpr double kHalfPiHigh = 1.57079632673412561417e+00;
        constexpr double kHalfPiLow = 6.07710050650619224932e-11;
        constexpr double kRound = 0x1.8p52;  // adding it rounds to a whole number
        const double q = (angle * kTwoOverPi + kRound) - kRound;
        const double r = (angle - q * kHalfPiHigh) - q * kHalfPiLow;
        // Taylor series, sine to r^15 and cosine to r^16: their remainders
        // on |r| <= π/4 lie below half a unit in the last place. Grouped in
        // pairs so that the terms are not one long chain.
        const double z = r * r, z2 = z * z, z4 = z2 * z2;
        constexpr double s3 = -1.0 / 6, s5 = 1.0 / 120, s7 = -1.0 / 5040, s9 = 1.0 / 362880,
                         s11 = -1.0 / 39916800, s13 = 1.0 / 6227020800.0,
                         s15 = -1.0 / 1307674368000.0;
        constexpr double c4 = 1.0 / 24, c6 = -1.0 / 720, c8 = 1.0 / 40320, c10 = -1.0 / 3628800,
                         c12 = 1.0 / 479001600, c14 = -1.0 / 87178291200.0,
                         c16 = 1.0 / 20922789888000.0;
        const double sinR =
            r + r * z * ((s3 + z * s5) + z2 * (s7 + z * s9) + z4 * ((s11 + z * s13) + z2 * s15));
        const double cosR =
            1.0 - 0.5 * z +
            z2 * ((c4 + z * c6) + z2 * (c8 + z * c10) + z4 * ((c12 + z * c14) + z2 * c16));
        // Quadrant by quadrant: (sinR, cosR), (cosR, -sinR), (-sinR, -cosR),
        // (-cosR, sinR), picked from tables rather than by branches that
        // the angles of a frame would keep mispredicting.
        const int quadrant = static_cast<int>(q) & 3;
        const double pick[2] = {sinR, cosR};
        const double sign[2] = {1.0, -1.0};
        sin = pick[quadrant & 1] * sign[quadrant >> 1];
        cos = pick[(quadrant & 1) ^ 1] * sign[((quadrant + 1) >> 1) & 1];
    }
};

inline double deg2rad(double deg) {
    return deg / 180.0 * std::numbers::pi;
}
inline double rad2deg(double rad) {
    return rad / std::numbers::pi * 180.0;
}
// The smallest power of two not less than `number` (1 for anything up to 1).
int32_t getNextPowerOfTwo(double number);

}  // namespace engine::utils
