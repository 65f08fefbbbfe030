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
    // fmod leaves a smaller angle as it is; most angles set per frame are.
    if (!(std::abs(angle) < TWO_PI)) {
        // angle - n * TWO_PI for the truncated quotient n is exactly
        // representable, so one fused multiply-add gives fmod's remainder bit
        // for bit, at a fraction of its cost on angles of many turns. A
        // quotient that rounds up to the next whole number leaves a remainder
        // one turn lower, which the wrap below brings to the same angle.
        // Infinities, NaN and angles of 2^52 turns or more take fmod itself.
        const double turns = std::trunc(angle / TWO_PI);
        if (std::abs(turns) < 0x1p52) {
            const double rest = std::fma(-turns, TWO_PI, angle);
            angle = rest == 0.0 ? std::copysign(0.0, angle) : rest;
        } else {
            angle = std::fmod(angle, TWO_PI);
        }
    }
    if (angle < -std::numbers::pi) angle += TWO_PI;
    if (angle > std::numbers::pi) angle -= TWO_PI;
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
