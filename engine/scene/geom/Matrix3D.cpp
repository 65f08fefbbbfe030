/*
 * Stores a 4×4 transform as 16 doubles in column-major order, with the translation in elements 12
 * to 14, and composes transforms by full matrix products. append multiplies the given matrix on
 * the left, so it acts after the current transform; prepend multiplies it on the right, so it acts
 * first. The translation, scale and rotation helpers build an elementary matrix and pass it to
 * append or prepend. The raw copy functions move the 16 values to or from a span at an offset,
 * optionally transposed.
 */
#include "engine/scene/geom/Matrix3D.h"

#include <cmath>
#include <numbers>

namespace engine::geom {

namespace {

// Column-major product lhs · rhs.
Matrix3D::RawData multiply(const Matrix3D::RawData& lhs, const Matrix3D::RawData& rhs) {
    // Element (row, col) sits at col * 4 + row, so the inner sum runs along a row of lhs and a
    // column of rhs.
    Matrix3D::RawData out{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += lhs[k * 4 + row] * rhs[col * 4 + k];
            out[col * 4 + row] = sum;
        }
    return out;
}

}  // namespace

void Matrix3D::identity() {
    mRaw = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

void Matrix3D::copyRawDataTo(std::span<double> out, std::size_t index, bool transpose) const {
    for (int i = 0; i < 16; ++i) {
        // Transposed, i = 1 reads element 4 (row 0, column 1), so out receives the values row by
        // row; out must hold index + 16 values.
        const int source = transpose ? (i % 4) * 4 + i / 4 : i;
        out[index + i] = mRaw[source];
    }
}

void Matrix3D::copyRawDataFrom(std::span<const double> in, std::size_t index, bool transpose) {
    for (int i = 0; i < 16; ++i) {
        // The same index map in reverse: the input is read as rows.
        const int target = transpose ? (i % 4) * 4 + i / 4 : i;
        mRaw[target] = in[index + i];
    }
}

void Matrix3D::append(const Matrix3D& m) {
    // m · this: for a point p the result is m(this(p)), so m is applied after the current
    // transform.
    mRaw = multiply(m.mRaw, mRaw);
}
void Matrix3D::prepend(const Matrix3D& m) {
    mRaw = multiply(mRaw, m.mRaw);
}

double Matrix3D::determinant() const {
    const auto& m = mRaw;
    // Products of pairs of entries from columns 0 and 1; the b terms use columns 2 and 3.
    const double a0 = m[0] * m[5] - m[1] * m[4], a1 = m[0] * m[6] - m[2] * m[4];
    const double a2 = m[0] * m[7] - m[3] * m[4], a3 = m[1] * m[6] - m[2] * m[5];
    const double a4 = m[1] * m[7] - m[3] * m[5], a5 = m[2] * m[7] - m[3] * m[6];
    const double b0 = m[8] * m[13] - m[9] * m[12], b1 = m[8] * m[14] - m[10] * m[12];
    const double b2 = m[8] * m[15] - m[11] * m[12], b3 = m[9] * m[14] - m[10] * m[13];
    const double b4 = m[9] * m[15] - m[11] * m[13], b5 = m[10] * m[15] - m[11] * m[14];
    // Laplace expansion over the first two columns: each 2×2 minor times its complementary minor,
    // with alternating signs.
    return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
}

bool Matrix3D::invert() {
    const auto& m = mRaw;
    RawData inv{};
    // Each inv entry is a cofactor, laid out transposed, so inv becomes the adjugate.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

    // Determinant by expanding along the first column against the cofactors just computed.
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // A singular or overflowed matrix leaves mRaw untouched and reports false.
    if (det == 0.0 || !std::isfinite(det)) return false;
    for (auto& v : inv) v /= det;
    mRaw = inv;
    return true;
}

void Matrix3D::appendTranslation(double x, double y, double z) {
    Matrix3D t;
    // Fourth column: with append the shift happens after the current transform, so it is not
    // scaled by it.
    t.mRaw[12] = x;
    t.mRaw[13] = y;
    t.mRaw[14] = z;
    append(t);
}

void Matrix3D::appendScale(double x, double y, double z) {
    Matrix3D s;
    s.mRaw[0] = x;
    s.mRaw[5] = y;
    s.mRaw[10] = z;
    append(s);
}

void Matrix3D::prependTranslation(double x, double y, double z) {
    Matrix3D t;
    t.mRaw[12] = x;
    t.mRaw[13] = y;
    t.mRaw[14] = z;
    // Prepended: the offset is applied first and is itself transformed.
    prepend(t);
}

void Matrix3D::appendRotation(double degrees, const Vector3D& axis) {
    double x = axis.x, y = axis.y, z = axis.z;
    const double length = std::sqrt(x * x + y * y + z * z);
    // A zero-length axis has no direction, so the call does nothing.
    if (length == 0.0) return;
    x /= length;
    y /= length;
    z /= length;
    // The axis is normalized first, so any nonzero length gives the same rotation.
    const double radians = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(radians), s = std::sin(radians), t = 1.0 - c;
    // Example: 90 degrees about (0, 0, 1) gives c = 0 and s = 1, so column 0 is (0, 1, 0): the x
    // axis maps onto the y axis.
    Matrix3D r;
    r.mRaw = {t * x * x + c,
              t * x * y + s * z,
              t * x * z - s * y,
              0,
              t * x * y - s * z,
              t * y * y + c,
              t * y * z + s * x,
              0,
              t * x * z + s * y,
              t * y * z - s * x,
              t * z * z + c,
              0,
              0,
              0,
              0,
              1};
    append(r);
}

}  // namespace engine::geom
