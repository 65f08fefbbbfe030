#pragma once

#include <memory>
#include <string>

#include "foundation/utils/Vector2D.h"

namespace kel::utils {

// An axis-aligned box given by its centre and half extents. `projection`
// answers through one vector the box owns, so collision tests allocate nothing.
class BoundingBox {
public:
    explicit BoundingBox(double x = 0.0, double y = 0.0, double halfWidth = 0.0,
                         double halfHeight = 0.0);
    virtual ~BoundingBox() = default;

    double x() const { return mX; }
    void setX(double value) { mX = value; }
    double y() const { return mY; }
    void setY(double value) { mY = value; }
    double hw() const { return mHalfWidth; }
    void setHw(double value) { mHalfWidth = value; }
    double hh() const { return mHalfHeight; }
    void setHh(double value) { mHalfHeight = value; }
    // The same object every time; valid until destroy().
    Vector2D& projectionVector() { return *mProjectionVector; }

    void destroy() { mProjectionVector.reset(); }
    void moveTo(double x, double y) {
        mX = x;
        mY = y;
    }
    void moveToVector(const Vector2D& vector) { moveTo(vector.x(), vector.y()); }
    void resizeTo(double halfWidth, double halfHeight) {
        mHalfWidth = halfWidth;
        mHalfHeight = halfHeight;
    }
    void moveAndResize(double x, double y, double halfWidth, double halfHeight) {
        moveTo(x, y);
        resizeTo(halfWidth, halfHeight);
    }
    // True when the boxes overlap or share an edge.
    bool intersection(const BoundingBox& boundingBox) const;
    // True when the boxes overlap on both axes; the projection vector then
    // holds the shortest push that moves this box out of the other.
    bool projection(const BoundingBox& boundingBox);
    // "hwxhh @ (x, y)".
    std::string toString() const;

private:
    std::unique_ptr<Vector2D> mProjectionVector;
    double mX;
    double mY;
    double mHalfWidth;
    double mHalfHeight;
};

}  // namespace kel::utils
