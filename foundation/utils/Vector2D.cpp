/*
 * Implements the vector operations in place on the receiver. length() is the only method that
 * writes the cache fields, and it recomputes the square root only when x or y differ from the
 * values it last saw. normalize and limit build on length and multiply, and reflect builds on dot,
 * multiply and subtract, so none of them repeat that math.
 */
#include "foundation/utils/Vector2D.h"

#include <cmath>
#include <cstdio>

namespace kel::utils {

double Vector2D::dir() const {
    return std::atan2(mY, mX);
}

// Not const because it refreshes the cache. A new vector's cache of (0, 0, 0) already matches a
// zero vector, so that case never takes a square root.
double Vector2D::length() {
    if (mX != mOldX || mY != mOldY) {
        mOldX = mX;
        mOldY = mY;
        mLength = std::sqrt(mY * mY + mX * mX);
    }
    return mLength;
}

std::string Vector2D::toString() const {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "(%.4f, %.4f)", mX, mY);
    return buffer;
}

void Vector2D::add(const Vector2D& vector) {
    mX += vector.mX;
    mY += vector.mY;
}

void Vector2D::subtract(const Vector2D& vector) {
    mX -= vector.mX;
    mY -= vector.mY;
}

void Vector2D::multiply(double scalar) {
    mX *= scalar;
    mY *= scalar;
}

double Vector2D::dot(const Vector2D& vector) const {
    return mY * vector.mY + mX * vector.mX;
}

void Vector2D::normalize() {
    const double len = length();
    // A zero vector is left as it is instead of being divided by zero.
    if (len == 0.0) return;
    mX /= len;
    mY /= len;
}

void Vector2D::rotate(double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double x = mX;
    const double y = mY;
    // Both lines read the saved x and y; writing mX first would feed the new x into the y formula.
    // A positive angle turns +x toward +y, so (1, 0) rotated by pi/2 gives about (0, 1).
    mX = c * x - s * y;
    mY = c * y + s * x;
}

void Vector2D::limit(double maxLength) {
    // Example: (6, 8) with maxLength 5 has length 10, normalize gives (0.6, 0.8) and multiply
    // gives (3, 4). A vector no longer than maxLength is untouched.
    if (length() > maxLength) {
        normalize();
        multiply(maxLength);
    }
}

double Vector2D::distance(const Vector2D& vector) const {
    return std::sqrt(distanceSquared(vector));
}

double Vector2D::distanceSquared(const Vector2D& vector) const {
    const double dy = vector.mY - mY;
    const double dx = vector.mX - mX;
    return dy * dy + dx * dx;
}

namespace {

double wrapped(double value, double min, double max) {
    // Shifts by one width only. With a range of 0 to 100, -30 becomes 70 and 130 becomes 30.
    if (value < min) return (max - min) + value;
    if (value > max) return value - (max - min);
    return value;
}

double clamped(double value, double min, double max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

}  // namespace

void Vector2D::wrap(double xmin, double xmax, double ymin, double ymax) {
    mX = wrapped(mX, xmin, xmax);
    mY = wrapped(mY, ymin, ymax);
}

void Vector2D::constrain(double xmin, double xmax, double ymin, double ymax) {
    mX = clamped(mX, xmin, xmax);
    mY = clamped(mY, ymin, ymax);
}

void Vector2D::lerp(const Vector2D& vector, double factor) {
    // A factor of 0 keeps this vector, 1 moves it onto the other, and 0.5 gives the midpoint.
    mX = vector.mX * factor + (1.0 - factor) * mX;
    mY = vector.mY * factor + (1.0 - factor) * mY;
}

void Vector2D::reflect(const Vector2D& normal) {
    // Computes v - 2(v·n)n on a copy, so the argument is not changed; dot is taken before the copy
    // is scaled. Example: v = (3, -4) and n = (0, 1) give a dot of -4, the copy becomes (0, -8),
    // and the result is (3, 4).
    auto n = normal.clone();
    n->multiply(2.0 * dot(normal));
    subtract(*n);
}

}  // namespace kel::utils
