#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/events/EventDispatcher.h"
#include "engine/scene/geom/Matrix.h"
#include "engine/scene/geom/Matrix3D.h"
#include "engine/scene/geom/Point.h"
#include "engine/scene/geom/Rectangle.h"
#include "engine/scene/geom/Vector3D.h"
#include "platform/NamedProperties.h"

namespace engine::core {
class RenderSupport;
}
namespace engine::filters {
class FragmentFilter;
}

namespace engine::display {

class DisplayObjectContainer;
class Stage;

// The abstract node of the display tree: placement relative to the parent
// (position, pivot, scale, skew, rotation), appearance flags and the parent
// link, from which it derives a cached transformation matrix that is rebuilt
// only after a placement change. On that matrix rest the conversions between
// the spaces of any two objects of a tree, bounds and hit tests.
//
// Display objects live in std::shared_ptr (std::make_shared): containers own
// their children, and the parent link is a raw pointer that never owns.
// Subclasses supply getBounds and render.
//
// Results land in caller-supplied objects (pointer parameters) or in the
// static helpers: read a result before the next engine call.
class DisplayObject : public events::EventDispatcher,
                      public platform::NamedProperties,
                      public std::enable_shared_from_this<DisplayObject> {
public:
    ~DisplayObject() override;
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    // Events: the "enterFrame" registration with the stage, and no
    // "removedFromStage" for an object that is not on a stage.
    using events::EventDispatcher::dispatchEvent;
    void addEventListener(std::string_view type, const Listener& listener) override;
    void removeEventListener(std::string_view type, const Listener& listener) override;
    void removeEventListeners(std::string_view type = {}) override;
    void dispatchEvent(events::Event& event) override;

    // Disposes the filter and the mask and removes every listener. The object
    // stays in its parent (see removeFromParent).
    virtual void dispose();
    void removeFromParent(bool dispose = false);

    // Maps this object's space to targetSpace's; an absent target means the
    // space above the base of the tree.
    geom::Matrix* getTransformationMatrix(DisplayObject* targetSpace, geom::Matrix* resultMatrix);
    geom::Matrix getTransformationMatrix(DisplayObject* targetSpace);
    geom::Matrix3D* getTransformationMatrix3D(DisplayObject* targetSpace,
                                              geom::Matrix3D* resultMatrix);

    // Axis-aligned bounds in targetSpace. Abstract: throws AbstractMethodError.
    virtual geom::Rectangle* getBounds(DisplayObject* targetSpace, geom::Rectangle* resultRect);
    geom::Rectangle getBounds(DisplayObject* targetSpace);

    virtual DisplayObject* hitTest(const geom::Point& localPoint, bool forTouch = false);
    bool hitTestMask(const geom::Point& localPoint);

    geom::Point* localToGlobal(const geom::Point& localPoint, geom::Point* resultPoint);
    geom::Point localToGlobal(const geom::Point& localPoint);
    geom::Point* globalToLocal(const geom::Point& globalPoint, geom::Point* resultPoint);
    geom::Point globalToLocal(const geom::Point& globalPoint);
    geom::Point* local3DToGlobal(const geom::Vector3D& localPoint, geom::Point* resultPoint);
    geom::Vector3D* globalToLocal3D(const geom::Point& globalPoint, geom::Vector3D* resultPoint);

    // Draws the object. Abstract: throws AbstractMethodError.
    virtual void render(core::RenderSupport& support, double parentAlpha);

    bool hasVisibleArea() const {
        return mAlpha != 0.0 && mVisible && !mIsMask && mScaleX != 0.0 && mScaleY != 0.0;
    }
    void alignPivot(std::string_view hAlign = "center", std::string_view vAlign = "center");

    // For the display classes.
    void setParent(DisplayObjectContainer* value);
    void setIs3D(bool value) { mIs3D = value; }
    bool isMask() const { return mIsMask; }

    // The cached matrix itself (not a copy), rebuilt when dirty. 3D sprites
    // answer their own matrices.
    virtual const geom::Matrix& transformationMatrix();
    // Decomposes the matrix into position, scale, skew and rotation.
    virtual void transformationMatrix(const geom::Matrix& matrix);
    virtual const geom::Matrix3D& transformationMatrix3D();
    bool is3D() const { return mIs3D; }

    bool useHandCursor() const { return mUseHandCursor; }
    virtual void useHandCursor(bool value) { mUseHandCursor = value; }

    geom::Rectangle bounds();
    double width();
    virtual void width(double value);
    double height();
    virtual void height(double value);

    double x() const { return mX; }
    virtual void x(double value);
    double y() const { return mY; }
    virtual void y(double value);
    double pivotX() const { return mPivotX; }
    virtual void pivotX(double value);
    double pivotY() const { return mPivotY; }
    virtual void pivotY(double value);
    double scaleX() const { return mScaleX; }
    virtual void scaleX(double value);
    double scaleY() const { return mScaleY; }
    virtual void scaleY(double value);
    double scale() const { return mScaleX; }
    void scale(double value);
    double skewX() const { return mSkewX; }
    virtual void skewX(double value);
    double skewY() const { return mSkewY; }
    virtual void skewY(double value);
    double rotation() const { return mRotation; }
    virtual void rotation(double value);
    double alpha() const { return mAlpha; }
    virtual void alpha(double value);
    bool visible() const { return mVisible; }
    void visible(bool value) { mVisible = value; }
    bool touchable() const { return mTouchable; }
    void touchable(bool value) { mTouchable = value; }
    // A blend-mode name; "auto" takes the parent's.
    const std::string& blendMode() const { return mBlendMode; }
    void blendMode(std::string_view value) { mBlendMode.assign(value); }
    const std::string& name() const { return mName; }
    void name(std::string_view value) { mName.assign(value); }
    const std::shared_ptr<filters::FragmentFilter>& filter() const { return mFilter; }
    virtual void filter(std::shared_ptr<filters::FragmentFilter> value);
    const std::shared_ptr<DisplayObject>& mask() const { return mMask; }
    void mask(std::shared_ptr<DisplayObject> value);

    DisplayObjectContainer* parent() const { return mParent; }
    // The topmost ancestor (the object itself without parent).
    DisplayObject* base();
    // The object below the stage on the way up; absent off stage.
    DisplayObject* root();
    // The base when it is a stage, else absent.
    Stage* stage();

    // Tweens animate these by name: x, y, pivotX, pivotY, scaleX, scaleY,
    // scale, skewX, skewY, rotation, alpha, width, height.
    bool hasProperty(std::string_view name) const override;
    double getProperty(std::string_view name) const override;
    void setProperty(std::string_view name, double value) override;

protected:
    DisplayObject();
    display::DisplayObject* asDisplayObject() override { return this; }

    static std::vector<DisplayObject*> sAncestors;
    static geom::Point sHelperPoint;
    static geom::Vector3D sHelperPoint3D;
    static geom::Rectangle sHelperRect;
    static geom::Matrix sHelperMatrix;
    static geom::Matrix sHelperMatrixAlt;
    static geom::Matrix3D sHelperMatrix3D;
    static geom::Matrix3D sHelperMatrixAlt3D;

private:
    static bool isEquivalent(double a, double b, double epsilon = 0.0001) {
        return a - epsilon < b && a + epsilon > b;
    }
    static DisplayObject* findCommonParent(DisplayObject* object1, DisplayObject* object2);
    void addEnterFrameListenerToStage();
    void removeEnterFrameListenerFromStage();
    void dropEnterFrameHelpers();
    void setPlacement(double& field, double value);

    // What every frame reads (placement, appearance, the cached matrix,
    // filter and mask) comes first and together; the rest after it.
    double mX = 0.0;
    double mY = 0.0;
    double mPivotX = 0.0;
    double mPivotY = 0.0;
    double mScaleX = 1.0;
    double mScaleY = 1.0;
    double mSkewX = 0.0;
    double mSkewY = 0.0;
    double mRotation = 0.0;
    double mAlpha = 1.0;
    bool mVisible = true;
    bool mTouchable = true;
    bool mUseHandCursor = false;
    bool mOrientationChanged = false;
    bool mIs3D = false;
    bool mIsMask = false;
    geom::Matrix mTransformationMatrix;
    std::shared_ptr<filters::FragmentFilter> mFilter;
    std::shared_ptr<DisplayObject> mMask;
    std::string mBlendMode = "auto";
    DisplayObjectContainer* mParent = nullptr;
    std::string mName;
    std::unique_ptr<geom::Matrix3D> mTransformationMatrix3D;
    // The listeners through which the object follows the stage while it
    // listens for "enterFrame"; made on first use, kept for their identity.
    std::unique_ptr<std::pair<Listener, Listener>> mEnterFrameHelpers;
};

}  // namespace engine::display
