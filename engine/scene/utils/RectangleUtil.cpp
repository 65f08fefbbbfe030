/*
 * Rectangle helpers: intersection, fitting one rectangle into another under a scale mode, flipping
 * negative sizes, and bounds under a 2D matrix. fit checks the mode against ScaleMode and may snap
 * its factor through nextSuitableScaleFactor. getBounds runs each corner through
 * MatrixUtil::transformCoords into the shared static sHelperPoint.
 */
#include "engine/scene/utils/RectangleUtil.h"

#include <cmath>

#include "engine/scene/errors/AbstractClassError.h"
#include "engine/scene/utils/Align.h"
#include "engine/scene/utils/MatrixUtil.h"
#include "platform/Errors.h"

namespace engine::utils {

geom::Point RectangleUtil::sHelperPoint;
// Unit corners that getBounds scales by width and height; since they start at the origin, the
// rectangle's own x and y do not enter the bounds.
const std::array<geom::Point, 4> RectangleUtil::sPositions{geom::Point(0, 0), geom::Point(1, 0),
                                                           geom::Point(0, 1), geom::Point(1, 1)};

RectangleUtil::RectangleUtil() {
    throw errors::AbstractClassError();
}

geom::Rectangle* RectangleUtil::intersect(const geom::Rectangle& r1, const geom::Rectangle& r2,
                                          geom::Rectangle* result) {
    const double left = r1.x > r2.x ? r1.x : r2.x;
    const double right = r1.right() < r2.right() ? r1.right() : r2.right();
    const double top = r1.y > r2.y ? r1.y : r2.y;
    const double bottom = r1.bottom() < r2.bottom() ? r1.bottom() : r2.bottom();
    // Touching inputs are not cleared here, unlike Rectangle::intersection: {0,0,10,10} with
    // {10,0,5,5} gives {10,0,0,10}, and only a real gap empties the result.
    if (left > right || top > bottom)
        result->setEmpty();
    else
        result->setTo(left, top, right - left, bottom - top);
    return result;
}

geom::Rectangle RectangleUtil::intersect(const geom::Rectangle& r1, const geom::Rectangle& r2) {
    geom::Rectangle result;
    intersect(r1, r2, &result);
    return result;
}

geom::Rectangle* RectangleUtil::fit(const geom::Rectangle& rectangle, const geom::Rectangle& into,
                                    const std::string& scaleMode, bool pixelPerfect,
                                    geom::Rectangle* result) {
    if (!ScaleMode::isValid(scaleMode))
        throw platform::ArgumentError("Invalid scaleMode: " + scaleMode);

    // A zero width or height makes the factor infinite or NaN. NONE keeps a factor of 1, so the
    // rectangle is only centred.
    const double factorX = into.width / rectangle.width;
    const double factorY = into.height / rectangle.height;
    double factor = 1.0;
    if (scaleMode == ScaleMode::SHOW_ALL) {
        // SHOW_ALL takes the smaller factor: 200×100 into 400×400 gives factors 2 and 4, so 2, and
        // a result of 400×200 at a y offset of 100.
        factor = factorX < factorY ? factorX : factorY;
        if (pixelPerfect) factor = nextSuitableScaleFactor(factor, false);
    } else if (scaleMode == ScaleMode::NO_BORDER) {
        factor = factorX > factorY ? factorX : factorY;
        if (pixelPerfect) factor = nextSuitableScaleFactor(factor, true);
    }
    const double width = rectangle.width * factor;
    const double height = rectangle.height * factor;
    result->setTo(into.x + (into.width - width) / 2.0, into.y + (into.height - height) / 2.0, width,
                  height);
    return result;
}

geom::Rectangle RectangleUtil::fit(const geom::Rectangle& rectangle, const geom::Rectangle& into,
                                   const std::string& scaleMode, bool pixelPerfect) {
    geom::Rectangle result;
    fit(rectangle, into, scaleMode, pixelPerfect, &result);
    return result;
}

double RectangleUtil::nextSuitableScaleFactor(double factor, bool up) {
    // No whole-pixel factor lies in the right direction of a factor that is not
    // positive (or not a number): keep it, rather than search forever.
    if (!(factor > 0.0) || !std::isfinite(factor)) return factor;
    double divisor = 1.0;
    if (up) {
        // Upward, factors from 0.5 round up (0.7 gives 1); smaller ones search for the largest 1/n
        // not below the factor, so 0.3 stops at n = 3 and gives 1/3.
        if (factor >= 0.5) return std::ceil(factor);
        while (1.0 / (divisor + 1.0) > factor) divisor += 1.0;
    } else {
        // Downward, factors of 1 or more round down (2.7 gives 2); smaller ones find the largest
        // 1/n not above the factor, so 0.3 gives 1/4.
        if (factor >= 1.0) return std::floor(factor);
        while (1.0 / divisor > factor) divisor += 1.0;
    }
    return 1.0 / divisor;
}

void RectangleUtil::normalize(geom::Rectangle& rect) {
    if (rect.width < 0) {
        // The width is made positive before x moves left by it, so {10, 0, -4, 5} becomes {6, 0,
        // 4, 5} and covers the same span.
        rect.width = -rect.width;
        rect.x -= rect.width;
    }
    if (rect.height < 0) {
        rect.height = -rect.height;
        rect.y -= rect.height;
    }
}

geom::Rectangle* RectangleUtil::getBounds(const geom::Rectangle& rectangle,
                                          const geom::Matrix& matrix, geom::Rectangle* result) {
    double minX = 1.7976931348623157e308, maxX = -1.7976931348623157e308;
    double minY = minX, maxY = maxX;
    for (const auto& corner : sPositions) {
        // Each corner goes through the full matrix, translation included; a 10×10 rectangle
        // rotated 45° gives bounds about 14.14 wide.
        MatrixUtil::transformCoords(matrix, corner.x * rectangle.width, corner.y * rectangle.height,
                                    &sHelperPoint);
        if (minX > sHelperPoint.x) minX = sHelperPoint.x;
        if (maxX < sHelperPoint.x) maxX = sHelperPoint.x;
        if (minY > sHelperPoint.y) minY = sHelperPoint.y;
        if (maxY < sHelperPoint.y) maxY = sHelperPoint.y;
    }
    result->setTo(minX, minY, maxX - minX, maxY - minY);
    return result;
}

geom::Rectangle RectangleUtil::getBounds(const geom::Rectangle& rectangle,
                                         const geom::Matrix& matrix) {
    geom::Rectangle result;
    getBounds(rectangle, matrix, &result);
    return result;
}

}  // namespace engine::utils
