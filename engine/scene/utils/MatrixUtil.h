#pragma once

#include <array>

#include "engine/scene/geom/Matrix.h"
#include "engine/scene/geom/Matrix3D.h"
#include "engine/scene/geom/Point.h"
#include "engine/scene/geom/Vector3D.h"

namespace engine::utils {

// Operations on 2D and 3D matrices. "Prepend" applies a transformation before
// the matrix's own, in place. Operations with a result parameter write into
// it and answer it; the overloads without one answer a new value.
class MatrixUtil {
public:
    MatrixUtil();  // static members only: always throws AbstractClassError

    static geom::Matrix3D* convertTo3D(const geom::Matrix& matrix, geom::Matrix3D* resultMatrix);
    static geom::Matrix3D convertTo3D(const geom::Matrix& matrix);
    static geom::Matrix* convertTo2D(const geom::Matrix3D& matrix3D, geom::Matrix* resultMatrix);
    static geom::Matrix convertTo2D(const geom::Matrix3D& matrix3D);

    static geom::Point* transformPoint(const geom::Matrix& matrix, const geom::Point& point,
                                       geom::Point* resultPoint);
    static geom::Point transformPoint(const geom::Matrix& matrix, const geom::Point& point);
    static geom::Vector3D* transformPoint3D(const geom::Matrix3D& matrix,
                                            const geom::Vector3D& point,
                                            geom::Vector3D* resultPoint);
    static geom::Vector3D transformPoint3D(const geom::Matrix3D& matrix,
                                           const geom::Vector3D& point);

    static geom::Point* transformCoords(const geom::Matrix& matrix, double x, double y,
                                        geom::Point* resultPoint) {
        resultPoint->x = matrix.a * x + matrix.c * y + matrix.tx;
        resultPoint->y = matrix.b * x + matrix.d * y + matrix.ty;
        return resultPoint;
    }
    static geom::Point transformCoords(const geom::Matrix& matrix, double x, double y) {
        geom::Point result;
        transformCoords(matrix, x, y, &result);
        return result;
    }
    static geom::Vector3D* transformCoords3D(const geom::Matrix3D& matrix, double x, double y,
                                             double z, geom::Vector3D* resultPoint);
    static geom::Vector3D transformCoords3D(const geom::Matrix3D& matrix, double x, double y,
                                            double z);

    // Appends a skew (after the existing transformation).
    static void skew(geom::Matrix& matrix, double skewX, double skewY);
    // base becomes prep followed by base. Inline: the render traversal runs
    // it once per drawn object.
    static void prependMatrix(geom::Matrix& base, const geom::Matrix& prep) {
        base.setTo(base.a * prep.a + base.c * prep.b, base.b * prep.a + base.d * prep.b,
                   base.a * prep.c + base.c * prep.d, base.b * prep.c + base.d * prep.d,
                   base.tx + base.a * prep.tx + base.c * prep.ty,
                   base.ty + base.b * prep.tx + base.d * prep.ty);
    }
    static void prependTranslation(geom::Matrix& matrix, double tx, double ty);
    static void prependScale(geom::Matrix& matrix, double sx, double sy);
    static void prependRotation(geom::Matrix& matrix, double angle);
    static void prependSkew(geom::Matrix& matrix, double skewX, double skewY);

    static std::array<double, 16> sRawData;
    static std::array<double, 16> sRawData2;
};

}  // namespace engine::utils
