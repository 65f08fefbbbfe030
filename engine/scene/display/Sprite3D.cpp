/*
 * Places a container in 3D. Every placement setter stores its value and raises
 * mTransformationChanged, and either matrix getter then rebuilds both matrices through
 * updateMatrices. When z, pivotZ and both extra rotations are near zero, is2D lets rendering and
 * hit tests fall through to the container. Otherwise rendering wraps the children in a pushed 3D
 * matrix, and hit testing casts a line from the camera through the point onto the sprite's plane.
 * The "added" and "removed" listeners set up in the constructor mark or unmark a joining or
 * leaving subtree as 3D, stopping at nested Sprite3D objects.
 */
#include "engine/scene/display/Sprite3D.h"

#include <cmath>

#include "engine/render/core/RenderSupport.h"
#include "engine/scene/display/Stage.h"
#include "engine/scene/events/Event.h"
#include "engine/scene/utils/MathUtil.h"
#include "engine/scene/utils/MatrixUtil.h"
#include "platform/Errors.h"

namespace engine::display {

using utils::MathUtil;
using utils::MatrixUtil;

geom::Vector3D Sprite3D::sHelperPoint;
geom::Vector3D Sprite3D::sHelperPointAlt;
geom::Matrix3D Sprite3D::sHelperMatrix;

namespace {

// A zero (or NaN) scale would make the matrix singular, and the hit test
// inverts it.
double invertibleScale(double value) {
    // Example: a scaleX of 0 is built into the matrix as 0.00001, while the stored scale stays 0.
    return (value == 0.0 || std::isnan(value)) ? Sprite3D::E : value;
}

bool isNearZero(double value) {
    // An open interval: exactly ±E does not count as zero.
    return value > -Sprite3D::E && value < Sprite3D::E;
}

}  // namespace

Sprite3D::Sprite3D() {
    setIs3D(true);
    addEventListener("added", platform::Function([this](events::Event* e) { onAddedChild(e); }));
    addEventListener("removed",
                     platform::Function([this](events::Event* e) { onRemovedChild(e); }));
}

Sprite3D::~Sprite3D() = default;

// --- placement --------------------------------------------------------------------

void Sprite3D::x(double value) {
    DisplayObject::x(value);
    // Each placement change only invalidates the matrices; they are rebuilt when next read.
    mTransformationChanged = true;
}
void Sprite3D::y(double value) {
    DisplayObject::y(value);
    mTransformationChanged = true;
}
void Sprite3D::pivotX(double value) {
    DisplayObject::pivotX(value);
    mTransformationChanged = true;
}
void Sprite3D::pivotY(double value) {
    DisplayObject::pivotY(value);
    mTransformationChanged = true;
}
void Sprite3D::scaleX(double value) {
    DisplayObject::scaleX(value);
    mTransformationChanged = true;
}
void Sprite3D::scaleY(double value) {
    DisplayObject::scaleY(value);
    mTransformationChanged = true;
}
void Sprite3D::rotation(double value) {
    DisplayObject::rotation(value);
    mTransformationChanged = true;
}
void Sprite3D::skewX(double) {
    // Throws whatever the value, so skew stays at its current value.
    throw platform::Error("3D objects do not support skewing");
}
void Sprite3D::skewY(double) {
    throw platform::Error("3D objects do not support skewing");
}

void Sprite3D::z(double value) {
    mZ = value;
    mTransformationChanged = true;
}
void Sprite3D::pivotZ(double value) {
    mPivotZ = value;
    mTransformationChanged = true;
}
void Sprite3D::scaleZ(double value) {
    mScaleZ = value;
    mTransformationChanged = true;
}
void Sprite3D::rotationX(double value) {
    // The stored angle is the normalized one, and is2D tests that value.
    mRotationX = MathUtil::normalizeAngle(value);
    mTransformationChanged = true;
}
void Sprite3D::rotationY(double value) {
    mRotationY = MathUtil::normalizeAngle(value);
    mTransformationChanged = true;
}

bool Sprite3D::is2D() const {
    // scaleZ is not tested, so a z scale alone leaves the sprite 2D.
    return isNearZero(mZ) && isNearZero(mRotationX) && isNearZero(mRotationY) &&
           isNearZero(mPivotZ);
}

// --- matrices ----------------------------------------------------------------------

const geom::Matrix& Sprite3D::transformationMatrix() {
    // Both getters share one flag, so whichever reads first rebuilds both matrices.
    if (mTransformationChanged) {
        updateMatrices();
        mTransformationChanged = false;
    }
    return mTransformationMatrix;
}

void Sprite3D::transformationMatrix(const geom::Matrix& matrix) {
    DisplayObject::transformationMatrix(matrix);
    // The base takes the 2D values. The 3D-only values are zeroed so the sprite lies in its
    // parent's plane again; scaleZ is kept.
    mRotationX = mRotationY = mPivotZ = mZ = 0.0;
    mTransformationChanged = true;
}

const geom::Matrix3D& Sprite3D::transformationMatrix3D() {
    if (mTransformationChanged) {
        updateMatrices();
        mTransformationChanged = false;
    }
    return mTransformationMatrix3D;
}

// The sprite's point is shifted by the pivot, scaled, rotated about x, y and
// z in that order, and moved last; neutral steps are skipped.
void Sprite3D::updateMatrices() {
    const double x = this->x(), y = this->y();
    const double scaleX = this->scaleX(), scaleY = this->scaleY();
    const double pivotX = this->pivotX(), pivotY = this->pivotY();
    const double rotationZ = rotation();

    geom::Matrix3D& m = mTransformationMatrix3D;
    m.identity();
    // A neutral scale is skipped. Zero scales are replaced so the hit test can invert the matrix.
    if (scaleX != 1.0 || scaleY != 1.0 || mScaleZ != 1.0)
        m.appendScale(invertibleScale(scaleX), invertibleScale(scaleY), invertibleScale(mScaleZ));
    // Angles are kept in radians, but appendRotation takes degrees.
    if (mRotationX != 0.0) m.appendRotation(utils::rad2deg(mRotationX), geom::Vector3D::X_AXIS);
    if (mRotationY != 0.0) m.appendRotation(utils::rad2deg(mRotationY), geom::Vector3D::Y_AXIS);
    if (rotationZ != 0.0) m.appendRotation(utils::rad2deg(rotationZ), geom::Vector3D::Z_AXIS);
    // Appended after the rotations, so the move itself is not rotated.
    if (x != 0.0 || y != 0.0 || mZ != 0.0) m.appendTranslation(x, y, mZ);
    // Prepended, so the pivot shift acts first on local points. Example: with pivot (10,0), scale
    // 2 and x 5, the local point (10,0) becomes (0,0), stays (0,0) after scaling, and ends at
    // (5,0).
    if (pivotX != 0.0 || pivotY != 0.0 || mPivotZ != 0.0)
        m.prependTranslation(-pivotX, -pivotY, -mPivotZ);

    // A 3D sprite gives its parent's 2D chain the identity, because the support applies its real
    // transform as a 3D matrix in render.
    if (is2D())
        MatrixUtil::convertTo2D(m, &mTransformationMatrix);
    else
        mTransformationMatrix.identity();
}

// --- rendering and hit tests --------------------------------------------------------

void Sprite3D::render(core::RenderSupport& support, double parentAlpha) {
    if (is2D()) {
        DisplayObjectContainer::render(support, parentAlpha);
        return;
    }
    // Quads drawn under different 3D matrices must not share a batch.
    support.finishQuadBatch();
    support.pushMatrix3D();
    support.transformMatrix3D(*this);
    DisplayObjectContainer::render(support, parentAlpha);
    // A second flush draws the children's quads under this matrix before it is popped.
    support.finishQuadBatch();
    support.popMatrix3D();
}

DisplayObject* Sprite3D::hitTest(const geom::Point& localPoint, bool forTouch) {
    if (is2D()) return DisplayObjectContainer::hitTest(localPoint, forTouch);
    // Visibility and touchability only matter for touch queries.
    if (forTouch && (!visible() || !touchable())) return nullptr;

    Stage* stage = this->stage();
    // The camera belongs to the stage, so an unattached 3D sprite cannot be hit-tested and throws
    // instead.
    if (!stage)
        throw platform::TypeError("Cannot access a property or method of a null object reference.",
                                  1009);

    sHelperMatrix.copyFrom(transformationMatrix3D());
    // The inverse maps the parent's plane into this sprite's local 3D space.
    sHelperMatrix.invert();
    stage->getCameraPosition(this, &sHelperPoint);
    // The point lies on the parent's plane at z 0, transformed into local space to give the second
    // point of the line.
    MatrixUtil::transformCoords3D(sHelperMatrix, localPoint.x, localPoint.y, 0.0, &sHelperPointAlt);
    // The parent applied the identity 2D matrix: localPoint lies in the
    // parent's plane; the children are tested at the matching point of this
    // sprite's plane.
    geom::Point onPlane;
    // The line from the camera through that point meets the local z = 0 plane where the children
    // lie.
    MathUtil::intersectLineWithXYPlane(sHelperPoint, sHelperPointAlt, &onPlane);
    return DisplayObjectContainer::hitTest(onPlane, forTouch);
}

// --- the 3D marking of the subtree ----------------------------------------------------

void Sprite3D::onAddedChild(events::Event* event) {
    // A target that is not a DisplayObject casts to null and is ignored.
    recursivelySetIs3D(dynamic_cast<DisplayObject*>(event->target()), true);
}

void Sprite3D::onRemovedChild(events::Event* event) {
    recursivelySetIs3D(dynamic_cast<DisplayObject*>(event->target()), false);
}

void Sprite3D::recursivelySetIs3D(DisplayObject* object, bool value) {
    // This also returns at once when the sprite itself is the target. A nested Sprite3D keeps its
    // own marking and handles its own subtree.
    if (!object || dynamic_cast<Sprite3D*>(object)) return;
    if (auto* container = dynamic_cast<DisplayObjectContainer*>(object)) {
        const int32_t numChildren = container->numChildren();
        for (int32_t i = 0; i < numChildren; ++i)
            recursivelySetIs3D(container->getChildAt(i).get(), value);
    }
    // The children are marked before the object itself.
    object->setIs3D(value);
}

}  // namespace engine::display
