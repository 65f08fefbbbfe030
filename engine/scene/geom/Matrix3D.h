#pragma once

#include <array>
#include <span>

#include "engine/scene/geom/Vector3D.h"

namespace engine::geom {

// A 4×4 matrix; raw data runs column by column, translation at 12, 13, 14.
// Points are column vectors: p' = M · p.
class Matrix3D {
public:
    using RawData = std::array<double, 16>;

    Matrix3D() { identity(); }
    explicit Matrix3D(const RawData& raw) : mRaw(raw) {}

    void identity();
    void copyFrom(const Matrix3D& other) { mRaw = other.mRaw; }
    Matrix3D clone() const { return *this; }

    const RawData& rawData() const { return mRaw; }
    RawData& rawData() { return mRaw; }
    void copyRawDataTo(std::span<double> out, std::size_t index = 0, bool transpose = false) const;
    void copyRawDataFrom(std::span<const double> in, std::size_t index = 0, bool transpose = false);

    // This transformation followed by m.
    void append(const Matrix3D& m);
    // m followed by this transformation.
    void prepend(const Matrix3D& m);
    // In place; answers false (and leaves the matrix) when it is singular.
    bool invert();

    void appendTranslation(double x, double y, double z);
    void appendScale(double x, double y, double z);
    void prependTranslation(double x, double y, double z);
    // A rotation by `degrees` about `axis` through the origin, after this one.
    void appendRotation(double degrees, const Vector3D& axis);

    double determinant() const;
    Vector3D position() const { return {mRaw[12], mRaw[13], mRaw[14], mRaw[15]}; }

    friend bool operator==(const Matrix3D&, const Matrix3D&) = default;

private:
    RawData mRaw{};
};

}  // namespace engine::geom
