/*
 * Checks MatrixUtil's point transforms, its 2D/3D matrix conversions and its skew and prepend
 * helpers. Each prepend is compared against a full product that applies the operation first. The
 * last test covers the engine's error classes: their default messages, IDs and text form.
 * expectNear compares matrices field by field within 1e-12, and rotation() returns a fresh matrix
 * turned by the given angle.
 */
#include <numbers>

#include <gtest/gtest.h>

#include "engine/scene/errors/AbstractClassError.h"
#include "engine/scene/errors/AbstractMethodError.h"
#include "engine/scene/errors/MissingContextError.h"
#include "engine/scene/errors/NotSupportedError.h"
#include "engine/scene/utils/MatrixUtil.h"

using namespace engine::utils;
using engine::geom::Matrix;
using engine::geom::Matrix3D;
using engine::geom::Point;
using engine::geom::Vector3D;

namespace {
void expectNear(const Matrix& m, const Matrix& e) {
    EXPECT_NEAR(m.a, e.a, 1e-12);
    EXPECT_NEAR(m.b, e.b, 1e-12);
    EXPECT_NEAR(m.c, e.c, 1e-12);
    EXPECT_NEAR(m.d, e.d, 1e-12);
    EXPECT_NEAR(m.tx, e.tx, 1e-12);
    EXPECT_NEAR(m.ty, e.ty, 1e-12);
}
Matrix rotation(double q) {
    Matrix m;
    m.rotate(q);
    return m;
}
}  // namespace

TEST(MatrixUtil, TransformsAndConvertsBetween2DAnd3D) {
    EXPECT_EQ(MatrixUtil::transformCoords(Matrix(), 3, 4), Point(3, 4));
    // x' = 2*1 + 10 = 12 and y' = 3*1 + 20 = 23.
    EXPECT_EQ(MatrixUtil::transformCoords(Matrix(2, 0, 0, 3, 10, 20), 1, 1), Point(12, 23));
    Point inPlace(1, 1);
    // A quarter turn maps (1, 1) to (0*1 - 1*1, 1*1 + 0*1) = (-1, 1).
    MatrixUtil::transformPoint(Matrix(0, 1, -1, 0, 0, 0), inPlace,
                               &inPlace);  // result may alias the input
    EXPECT_EQ(inPlace, Point(-1, 1));

    const Matrix m(1.5, 0.5, -0.25, 2, 7, -3);
    // Converting to 3D and back recovers all six fields.
    expectNear(MatrixUtil::convertTo2D(MatrixUtil::convertTo3D(m)), m);
    const auto p = MatrixUtil::transformCoords3D(MatrixUtil::convertTo3D(m), 1, 2, 9);
    EXPECT_DOUBLE_EQ(p.z, 9);  // z passes through

    const auto w = MatrixUtil::transformPoint3D(Matrix3D(), Vector3D(1, 2, 3, 0));
    // The input w is 0 but the output w is 1 under the identity, so w is not carried through.
    EXPECT_EQ(w, Vector3D(1, 2, 3, 1));
}

TEST(MatrixUtil, SkewAndPrependFamily) {
    Matrix skewed;
    MatrixUtil::skew(skewed, 0.5, 0.5);
    // Equal skew angles on x and y give a pure rotation by that angle.
    expectNear(skewed, rotation(0.5));
    Matrix m(1, 2, 3, 4, 5, 6);
    MatrixUtil::skew(m, 0, 0);
    expectNear(m, Matrix(1, 2, 3, 4, 5, 6));

    Matrix r = rotation(std::numbers::pi / 2);
    // The translation comes before the quarter turn, so (1, 0) ends up as (0, 1).
    MatrixUtil::prependTranslation(r, 1, 0);
    EXPECT_NEAR(r.tx, 0, 1e-12);
    EXPECT_NEAR(r.ty, 1, 1e-12);

    Matrix base(1, 2, 3, 4, 5, 6);
    MatrixUtil::prependMatrix(base, Matrix());
    expectNear(base, Matrix(1, 2, 3, 4, 5, 6));
    Matrix identity;
    MatrixUtil::prependMatrix(identity, Matrix(1, 2, 3, 4, 5, 6));
    expectNear(identity, Matrix(1, 2, 3, 4, 5, 6));

    // Each prepend equals a full product with the operation first.
    const Matrix start(1.5, 0.5, -0.25, 2, 7, -3);
    struct Op {
        void (*apply)(Matrix&);
        Matrix first;
    };
    Matrix scaleFirst(2, 0, 0, 3, 0, 0);
    Matrix rotateFirst = rotation(0.3);
    // concat applies this and then other, so scaleFirst.concat(start) is the scale followed by
    // start, which is what prependScale must produce.
    Matrix a = start, expected = scaleFirst;
    MatrixUtil::prependScale(a, 2, 3);
    expected.concat(start);
    expectNear(a, expected);
    Matrix b = start;
    expected = rotateFirst;
    MatrixUtil::prependRotation(b, 0.3);
    expected.concat(start);
    expectNear(b, expected);
    Matrix c = start, viaSkew = start;
    MatrixUtil::prependRotation(c, 0.7);
    MatrixUtil::prependSkew(viaSkew, 0.7, 0.7);
    // Prepending a rotation equals prepending a skew by the same angle on both axes.
    expectNear(c, viaSkew);

    EXPECT_THROW(MatrixUtil(), engine::errors::AbstractClassError);
}

TEST(EngineErrors, DefaultMessagesIdsAndBaseClass) {
    const engine::errors::MissingContextError missing;
    EXPECT_EQ(missing.message(), "Engine context is missing");
    // Without arguments the error ID is 0.
    EXPECT_EQ(missing.errorID(), 0);
    const engine::errors::MissingContextError custom("x", 5);
    EXPECT_EQ(custom.message(), "x");
    EXPECT_EQ(custom.errorID(), 5);
    // NotSupportedError has an empty default message.
    EXPECT_EQ(engine::errors::NotSupportedError().message(), "");
    EXPECT_EQ(engine::errors::AbstractClassError().message(), "Cannot instantiate abstract class");
    EXPECT_EQ(engine::errors::AbstractMethodError().message(),
              "Method needs to be implemented in subclass");
    try {
        throw engine::errors::AbstractMethodError();
    } catch (const platform::Error& e) {
        // toString puts the class name and a colon before the message, and the error can be caught
        // as platform::Error.
        EXPECT_EQ(e.toString(), "AbstractMethodError: Method needs to be implemented in subclass");
    }
}
