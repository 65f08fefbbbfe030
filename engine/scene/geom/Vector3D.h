/*
 * A 3D vector with a fourth component w that is zero unless given; the unit axis constants keep w
 * at zero, and == compares all four components.
 */
#pragma once

namespace engine::geom {

struct Vector3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 0.0;

    Vector3D() = default;
    Vector3D(double px, double py, double pz, double pw = 0.0) : x(px), y(py), z(pz), w(pw) {}
    // Leaves w as it is.
    void setTo(double px, double py, double pz) {
        x = px;
        y = py;
        z = pz;
    }
    friend bool operator==(const Vector3D&, const Vector3D&) = default;

    static const Vector3D X_AXIS;
    static const Vector3D Y_AXIS;
    static const Vector3D Z_AXIS;
};

inline const Vector3D Vector3D::X_AXIS{1.0, 0.0, 0.0};
inline const Vector3D Vector3D::Y_AXIS{0.0, 1.0, 0.0};
inline const Vector3D Vector3D::Z_AXIS{0.0, 0.0, 1.0};

}  // namespace engine::geom
