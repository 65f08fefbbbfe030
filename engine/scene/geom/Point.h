/*
 * A plain 2D point of two doubles; equals and == compare both coordinates exactly, so a NaN
 * coordinate never compares equal.
 */
#pragma once

namespace engine::geom {

struct Point {
    double x = 0.0;
    double y = 0.0;

    Point() = default;
    Point(double px, double py) : x(px), y(py) {}
    void setTo(double px, double py) {
        x = px;
        y = py;
    }
    bool equals(const Point& other) const { return x == other.x && y == other.y; }
    friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace engine::geom
