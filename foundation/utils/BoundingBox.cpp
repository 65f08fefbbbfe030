/*
 * Overlap tests between centre-and-half-extent boxes: intersection answers yes or no, while
 * projection also writes the smallest push out of the other box into a vector the box owns and
 * reuses on every call.
 */
#include "foundation/utils/BoundingBox.h"

#include <cmath>

#include "engine/scene/utils/Functions.h"

namespace kel::utils {

BoundingBox::BoundingBox(double x, double y, double halfWidth, double halfHeight)
    : mProjectionVector(std::make_unique<Vector2D>()),
      mX(x),
      mY(y),
      mHalfWidth(halfWidth),
      mHalfHeight(halfHeight) {}

bool BoundingBox::intersection(const BoundingBox& b) const {
    if (b.mY - b.mHalfHeight > mY + mHalfHeight) return false;
    if (b.mY + b.mHalfHeight < mY - mHalfHeight) return false;
    if (b.mX - b.mHalfWidth > mX + mHalfWidth) return false;
    if (b.mX + b.mHalfWidth < mX - mHalfWidth) return false;
    return true;
}

bool BoundingBox::projection(const BoundingBox& b) {
    Vector2D& v = *mProjectionVector;
    // Cleared first, so on a miss the vector holds only the overlap found so far (px, or px and
    // py), which may be zero or negative.
    v.setXY(0.0, 0.0);
    const double dx = mX - b.mX;
    const double px = (mHalfWidth + b.mHalfWidth) - std::fabs(dx);
    v.setX(px);
    if (!(px > 0.0)) return false;
    const double dy = mY - b.mY;
    const double py = (mHalfHeight + b.mHalfHeight) - std::fabs(dy);
    v.setY(py);
    if (!(py > 0.0)) return false;
    // The push runs along the axis of smaller overlap, signed away from b: with this box at (0,0),
    // b at (3,1) and half extents of 2 for both, px is 1 and py is 3, so the vector becomes (-1,
    // 0).
    if (px < py) {
        v.setY(0.0);
        if (dx < 0.0) v.setX(-px);
    } else {
        v.setX(0.0);
        if (dy < 0.0) v.setY(-py);
    }
    return true;
}

std::string BoundingBox::toString() const {
    using engine::utils::toText;
    return toText(mHalfWidth) + "x" + toText(mHalfHeight) + " @ (" + toText(mX) + ", " +
           toText(mY) + ")";
}

}  // namespace kel::utils
