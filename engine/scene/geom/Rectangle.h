/*
 * An axis-aligned rectangle kept as its top-left corner plus width and height, with edges worked
 * out on demand. A width or height of zero or less counts as empty, and negative sizes are kept as
 * given, so right() can lie left of x.
 */
#pragma once

#include "engine/scene/geom/Point.h"

namespace engine::geom {

struct Rectangle {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    Rectangle() = default;
    Rectangle(double px, double py, double w, double h) : x(px), y(py), width(w), height(h) {}

    double left() const { return x; }
    double right() const { return x + width; }
    double top() const { return y; }
    double bottom() const { return y + height; }

    void setTo(double px, double py, double w, double h) {
        x = px;
        y = py;
        width = w;
        height = h;
    }
    void setEmpty() { setTo(0.0, 0.0, 0.0, 0.0); }
    bool isEmpty() const { return width <= 0.0 || height <= 0.0; }
    Rectangle clone() const { return *this; }
    void copyFrom(const Rectangle& other) { *this = other; }

    // Left and top edges are inside, right and bottom edges outside.
    bool contains(double px, double py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    bool containsPoint(const Point& p) const { return contains(p.x, p.y); }

    // Each side moves out by dx or dy, so the width grows by twice dx; negative amounts shrink it,
    // possibly down to an empty rectangle.
    void inflate(double dx, double dy) {
        x -= dx;
        width += 2.0 * dx;
        y -= dy;
        height += 2.0 * dy;
    }

    // The overlap; all zero when either is empty or the overlap has no area.
    Rectangle intersection(const Rectangle& r) const;

    friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

inline Rectangle Rectangle::intersection(const Rectangle& r) const {
    if (isEmpty() || r.isEmpty()) return {};
    const double l = x > r.x ? x : r.x;
    const double t = y > r.y ? y : r.y;
    const double rr = right() < r.right() ? right() : r.right();
    const double b = bottom() < r.bottom() ? bottom() : r.bottom();
    // Edges that only touch, as in {0,0,10,10} and {10,0,5,5}, give rr == l == 10 and so an
    // all-zero result.
    if (rr <= l || b <= t) return {};
    return {l, t, rr - l, b - t};
}

}  // namespace engine::geom
