#pragma once

#include "engine/scene/display/DisplayObjectContainer.h"
#include "engine/scene/geom/Matrix.h"
#include "engine/scene/geom/Matrix3D.h"
#include "engine/scene/geom/Vector3D.h"

namespace engine::events {
class Event;
}

namespace engine::display {

// A container placed in three dimensions: besides the 2D placement it has a
// z position, z pivot, z scale and rotations about the x and y axes. Its
// children are drawn through the stage's perspective projection and touches
// are traced from the camera onto its plane. While none of the 3D values is
// in use it renders and hit-tests exactly like a 2D container.
//
// Everything below it (up to the next Sprite3D) is marked as 3D so that
// coordinate conversions take the projection into account.
class Sprite3D : public DisplayObjectContainer {
public:
    // Tolerance of the 2D test and stand-in for a zero scale.
    static constexpr double E = 0.00001;

    Sprite3D();
    ~Sprite3D() override;

    DisplayObject* hitTest(const geom::Point& localPoint, bool forTouch = false) override;
    void render(core::RenderSupport& support, double parentAlpha) override;

    // The 3D matrix flattened to 2D while the sprite is 2D, identity otherwise.
    const geom::Matrix& transformationMatrix() override;
    void transformationMatrix(const geom::Matrix& matrix) override;
    const geom::Matrix3D& transformationMatrix3D() override;

    using DisplayObject::pivotX;
    using DisplayObject::pivotY;
    using DisplayObject::rotation;
    using DisplayObject::scaleX;
    using DisplayObject::scaleY;
    using DisplayObject::skewX;
    using DisplayObject::skewY;
    using DisplayObject::x;
    using DisplayObject::y;
    void x(double value) override;
    void y(double value) override;
    void pivotX(double value) override;
    void pivotY(double value) override;
    void scaleX(double value) override;
    void scaleY(double value) override;
    void rotation(double value) override;
    // A 3D sprite has no skew: both throw.
    void skewX(double value) override;
    void skewY(double value) override;

    bool is2D() const;
    double z() const { return mZ; }
    void z(double value);
    double pivotZ() const { return mPivotZ; }
    void pivotZ(double value);
    double scaleZ() const { return mScaleZ; }
    void scaleZ(double value);
    double rotationX() const { return mRotationX; }
    void rotationX(double value);
    double rotationY() const { return mRotationY; }
    void rotationY(double value);
    double rotationZ() const { return rotation(); }
    void rotationZ(double value) { rotation(value); }

private:
    void onAddedChild(events::Event* event);
    void onRemovedChild(events::Event* event);
    static void recursivelySetIs3D(DisplayObject* object, bool value);
    void updateMatrices();

    double mRotationX = 0.0;
    double mRotationY = 0.0;
    double mScaleZ = 1.0;
    double mPivotZ = 0.0;
    double mZ = 0.0;
    geom::Matrix mTransformationMatrix;
    geom::Matrix3D mTransformationMatrix3D;
    bool mTransformationChanged = false;

    static geom::Vector3D sHelperPoint;
    static geom::Vector3D sHelperPointAlt;
    static geom::Matrix3D sHelperMatrix;
};

}  // namespace engine::display
