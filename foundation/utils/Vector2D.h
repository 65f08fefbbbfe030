#pragma once

#include <memory>
#include <string>

namespace kel::utils {

// A mutable 2D vector. Every operation that changes a vector changes the
// receiver and answers nothing, so owners keep a few vectors for their whole
// life and reuse them every frame. The length is cached: repeated length,
// normalize and limit calls on an unchanged vector cost no square root.
class Vector2D {
public:
    explicit Vector2D(double x = 0.0, double y = 0.0) : mX(x), mY(y) {}
    virtual ~Vector2D() = default;
    Vector2D(const Vector2D&) = default;
    Vector2D& operator=(const Vector2D&) = default;

    double x() const { return mX; }
    void setX(double value) { mX = value; }
    double y() const { return mY; }
    void setY(double value) { mY = value; }

    double dir() const;
    double length();
    // "(x, y)" with four digits after the point.
    std::string toString() const;

    void setXY(double newX, double newY) {
        mX = newX;
        mY = newY;
    }
    void setTo(const Vector2D& vector) { setXY(vector.mX, vector.mY); }
    void zero() { setXY(0.0, 0.0); }
    void add(const Vector2D& vector);
    void subtract(const Vector2D& vector);
    void multiply(double scalar);
    double dot(const Vector2D& vector) const;
    void normalize();
    void rotate(double angle);
    void limit(double maxLength);
    double distance(const Vector2D& vector) const;
    double distanceSquared(const Vector2D& vector) const;
    // Moves each component by one range width at most.
    void wrap(double xmin, double xmax, double ymin, double ymax);
    void constrain(double xmin, double xmax, double ymin, double ymax);
    std::unique_ptr<Vector2D> clone() const { return std::make_unique<Vector2D>(mX, mY); }
    void lerp(const Vector2D& vector, double factor = 0.5);
    // Mirrors on the line whose unit normal is given.
    void reflect(const Vector2D& normal);

protected:
    double mX;
    double mY;
    double mOldX = 0.0;
    double mOldY = 0.0;
    double mLength = 0.0;
};

}  // namespace kel::utils
