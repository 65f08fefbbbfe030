/*
 * Converts between 2D affine matrices and 4×4 matrices, transforms points through either kind, and
 * adds simple 2D transformations in place. The 3D paths go through the static scratch arrays
 * sRawData and sRawData2, whose contents persist between calls.
 */
#include "engine/scene/utils/MatrixUtil.h"

#include <cmath>

#include "engine/scene/errors/AbstractClassError.h"

namespace engine::utils {

// Starts as the identity. convertTo3D writes only slots 0, 1, 4, 5, 12 and 13, so the other slots
// keep their identity values, including a z scale of 1 and a w of 1.
std::array<double, 16> MatrixUtil::sRawData{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
std::array<double, 16> MatrixUtil::sRawData2{};

MatrixUtil::MatrixUtil() {
    throw errors::AbstractClassError();
}

geom::Matrix3D* MatrixUtil::convertTo3D(const geom::Matrix& m, geom::Matrix3D* result) {
    sRawData[0] = m.a;
    sRawData[1] = m.b;
    sRawData[4] = m.c;
    sRawData[5] = m.d;
    sRawData[12] = m.tx;
    sRawData[13] = m.ty;
    result->copyRawDataFrom(sRawData);
    return result;
}

geom::Matrix3D MatrixUtil::convertTo3D(const geom::Matrix& m) {
    geom::Matrix3D result;
    convertTo3D(m, &result);
    return result;
}

// Takes only the x and y parts of the upper-left block and of the translation; any z, perspective
// or w content is dropped.
geom::Matrix* MatrixUtil::convertTo2D(const geom::Matrix3D& m, geom::Matrix* result) {
    m.copyRawDataTo(sRawData2);
    result->a = sRawData2[0];
    result->b = sRawData2[1];
    result->c = sRawData2[4];
    result->d = sRawData2[5];
    result->tx = sRawData2[12];
    result->ty = sRawData2[13];
    return result;
}

geom::Matrix MatrixUtil::convertTo2D(const geom::Matrix3D& m) {
    geom::Matrix result;
    convertTo2D(m, &result);
    return result;
}

geom::Point* MatrixUtil::transformPoint(const geom::Matrix& m, const geom::Point& p,
                                        geom::Point* result) {
    return transformCoords(m, p.x, p.y, result);
}

geom::Point MatrixUtil::transformPoint(const geom::Matrix& m, const geom::Point& p) {
    return transformCoords(m, p.x, p.y);
}

geom::Vector3D* MatrixUtil::transformCoords3D(const geom::Matrix3D& m, double x, double y, double z,
                                              geom::Vector3D* result) {
    m.copyRawDataTo(sRawData2);
    const auto& r = sRawData2;
    // Multiplies the column-major matrix by the column (x, y, z, 1): each output i sums r[i],
    // r[4+i] and r[8+i], weighted by x, y and z, plus r[12+i].
    result->x = x * r[0] + y * r[4] + z * r[8] + r[12];
    result->y = x * r[1] + y * r[5] + z * r[9] + r[13];
    result->z = x * r[2] + y * r[6] + z * r[10] + r[14];
    // x, y and z are not divided by w; for an affine matrix r[3], r[7] and r[11] are 0 and r[15]
    // is 1, so w comes out as 1.
    result->w = x * r[3] + y * r[7] + z * r[11] + r[15];
    return result;
}

geom::Vector3D MatrixUtil::transformCoords3D(const geom::Matrix3D& m, double x, double y,
                                             double z) {
    geom::Vector3D result;
    transformCoords3D(m, x, y, z, &result);
    return result;
}

geom::Vector3D* MatrixUtil::transformPoint3D(const geom::Matrix3D& m, const geom::Vector3D& p,
                                             geom::Vector3D* result) {
    return transformCoords3D(m, p.x, p.y, p.z, result);
}

geom::Vector3D MatrixUtil::transformPoint3D(const geom::Matrix3D& m, const geom::Vector3D& p) {
    return transformCoords3D(m, p.x, p.y, p.z);
}

void MatrixUtil::skew(geom::Matrix& m, double skewX, double skewY) {
    const double sinX = std::sin(skewX), cosX = std::cos(skewX);
    const double sinY = std::sin(skewY), cosY = std::cos(skewY);
    // Left-multiplies by the skew with columns (cosY, sinY) and (-sinX, cosX), with angles in
    // radians, so the translation is skewed as well; with both angles 0 nothing changes.
    m.setTo(m.a * cosY - m.b * sinX, m.a * sinY + m.b * cosX, m.c * cosY - m.d * sinX,
            m.c * sinY + m.d * cosX, m.tx * cosY - m.ty * sinX, m.tx * sinY + m.ty * cosX);
}

void MatrixUtil::prependTranslation(geom::Matrix& m, double tx, double ty) {
    // The translation is applied first, so it passes through the linear part: with a = d = 2,
    // prepending (1, 0) adds 2 to tx.
    m.tx += m.a * tx + m.c * ty;
    m.ty += m.b * tx + m.d * ty;
}

void MatrixUtil::prependScale(geom::Matrix& m, double sx, double sy) {
    m.setTo(m.a * sx, m.b * sx, m.c * sy, m.d * sy, m.tx, m.ty);
}

void MatrixUtil::prependRotation(geom::Matrix& m, double angle) {
    const double s = std::sin(angle), k = std::cos(angle);
    // Right-multiplies by the rotation with columns (cos, sin) and (-sin, cos). From the identity,
    // an angle of π/2 gives a = 0, b = 1, c = -1, d = 0, up to rounding.
    m.setTo(m.a * k + m.c * s, m.b * k + m.d * s, m.c * k - m.a * s, m.d * k - m.b * s, m.tx, m.ty);
}

void MatrixUtil::prependSkew(geom::Matrix& m, double skewX, double skewY) {
    const double sinX = std::sin(skewX), cosX = std::cos(skewX);
    const double sinY = std::sin(skewY), cosY = std::cos(skewY);
    // Right-multiplies by the same skew matrix that skew left-multiplies, so tx and ty stay as
    // they are.
    m.setTo(m.a * cosY + m.c * sinY, m.b * cosY + m.d * sinY, m.c * cosX - m.a * sinX,
            m.d * cosX - m.b * sinX, m.tx, m.ty);
}

}  // namespace engine::utils
