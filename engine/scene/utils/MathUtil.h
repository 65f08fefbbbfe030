#pragma once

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
