#include "engine/scene/utils/MathUtil.h"

#include <cmath>

#include "engine/scene/errors/AbstractClassError.h"

namespace engine::utils {

MathUtil::MathUtil() {
    throw errors::AbstractClassError();
}

geom::Point* MathUtil::intersectLineWithXYPlane(const geom::Vector3D& a, const geom::Vector3D& b,
                                                geom::Point* result) {
    const double lambda = -a.z / (b.z - a.z);
    result->setTo(a.x + lambda * (b.x - a.x), a.y + lambda * (b.y - a.y));
    return result;
}

geom::Point MathUtil::intersectLineWithXYPlane(const geom::Vector3D& a, const geom::Vector3D& b) {
    geom::Point result;
    intersectLineWithXYPlane(a, b, &result);
    return result;
}

double MathUtil::normalizeAngle(double angle) {
    constexpr double kPi = std::numbers::pi;
    // Most angles set per frame lie within a turn: fmod would leave them as
    // they are, and only the wrap at the end applies.
    if (!(std::abs(angle) < TWO_PI)) {
        // Angles of many turns come out bit for bit as through fmod and the
        // wrap, without fmod's cost: the nearest whole number of turns is
        // taken off in two exact steps (the turn's high part has zeros enough
        // below that the product with up to 2^20 turns is exact, and so is
        // the low part's), which leaves the remainder itself. A product that
        // misses the nearest number by one where the angle lies next to half
        // a turn leaves it just outside [-π, π]: one turn more or less puts
        // it back.
        constexpr double kTurnsPerRadian = 1.0 / TWO_PI;
        constexpr double kRound = 0x1.8p52;  // adding it rounds to a whole number
        constexpr double kTurnHigh = 0x1.921fb544p+2;
        constexpr double kTurnLow = TWO_PI - kTurnHigh;
        const double turns = (angle * kTurnsPerRadian + kRound) - kRound;
        if (std::abs(turns) < 0x1p20) {
            double rest = (angle - turns * kTurnHigh) - turns * kTurnLow;
            // fmod keeps the angle's sign, and the wrap then gives (-π, π]
            // for a positive angle and [-π, π) for a negative one.
            if (angle > 0.0) {
                if (rest > kPi)
                    rest -= TWO_PI;
                else if (rest <= -kPi)
                    rest += TWO_PI;
            } else {
                if (rest < -kPi)
                    rest += TWO_PI;
                else if (rest >= kPi)
                    rest -= TWO_PI;
            }
            return rest == 0.0 ? std::copysign(0.0, angle) : rest;
        }
        // Infinities, NaN and angles of a million turns or more.
        angle = std::fmod(angle, TWO_PI);
    }
    if (angle < -kPi) angle += TWO_PI;
    if (angle > kPi) angle -= TWO_PI;
    return angle;
}

double MathUtil::clamp(double value, double min, double max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

int32_t getNextPowerOfTwo(double number) {
    const bool whole32 = number == std::floor(number) && number > 0 && number <= 2147483647.0;
    if (whole32) {
        const auto n = static_cast<int64_t>(number);
        if ((n & (n - 1)) == 0) return static_cast<int32_t>(n);
    }
    // Beyond 2^30 the next power leaves the 32-bit range: answer the largest one there is.
    if (number > 1073741824.0) return 1073741824;
    int32_t result = 1;
    while (result < number - 0.000000001) result *= 2;
    return result;
}

}  // namespace engine::utils
