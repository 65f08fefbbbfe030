#pragma once

#include <array>
#include <string>

#include "engine/scene/geom/Matrix.h"
#include "engine/scene/geom/Point.h"
#include "engine/scene/geom/Rectangle.h"

namespace engine::utils {

// Rectangle helpers. Operations producing a rectangle write into `resultRect`
// when one is given (and answer it), so per-frame callers allocate nothing.
class RectangleUtil {
public:
    RectangleUtil();  // static members only: always throws AbstractClassError

    static geom::Rectangle* intersect(const geom::Rectangle& rect1, const geom::Rectangle& rect2,
                                      geom::Rectangle* resultRect);
    static geom::Rectangle intersect(const geom::Rectangle& rect1, const geom::Rectangle& rect2);

    // `rectangle`'s size scaled by the mode and centred in `into`. Throws
    // ArgumentError "Invalid scaleMode: <mode>" for an unknown mode.
    static geom::Rectangle* fit(const geom::Rectangle& rectangle, const geom::Rectangle& into,
                                const std::string& scaleMode, bool pixelPerfect,
                                geom::Rectangle* resultRect);
    static geom::Rectangle fit(const geom::Rectangle& rectangle, const geom::Rectangle& into,
                               const std::string& scaleMode = "showAll", bool pixelPerfect = false);

    static void normalize(geom::Rectangle& rect);

    // Axis-aligned bounds of (0, 0, width, height) after the transformation;
    // the rectangle's x and y are not used.
    static geom::Rectangle* getBounds(const geom::Rectangle& rectangle,
                                      const geom::Matrix& transformationMatrix,
                                      geom::Rectangle* resultRect);
    static geom::Rectangle getBounds(const geom::Rectangle& rectangle,
                                     const geom::Matrix& transformationMatrix);

    static geom::Point sHelperPoint;
    static const std::array<geom::Point, 4> sPositions;

private:
    static double nextSuitableScaleFactor(double factor, bool up);
};

}  // namespace engine::utils
