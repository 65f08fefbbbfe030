/*
 * Implements the base node of the display tree. A node has a parent pointer, placement values
 * (position, pivot, scale, skew, rotation, alpha), an optional mask and filter, and the matrices,
 * bounds, hit tests and coordinate conversions built on them. Placement setters only mark the
 * cached 2D matrix stale, and transformationMatrix rebuilds it on the next read. The
 * space-to-space methods walk the parent chain, concatenating those cached matrices. Enter-frame
 * listening becomes registration with the stage, following the object on and off it. Bounds and
 * rendering are left to subclasses, and a name table exposes the placement values through
 * getProperty and setProperty.
 */
#include "engine/scene/display/DisplayObject.h"

#include <cmath>

#include "engine/render/filters/FragmentFilter.h"
#include "engine/scene/display/DisplayObjectContainer.h"
#include "engine/scene/display/Stage.h"
#include "engine/scene/errors/AbstractMethodError.h"
#include "engine/scene/utils/MathUtil.h"
#include "engine/scene/utils/MatrixUtil.h"
#include "platform/Errors.h"

namespace engine::display {

using geom::Matrix;
using geom::Matrix3D;
using geom::Point;
using geom::Rectangle;
using geom::Vector3D;
using utils::MathUtil;
using utils::MatrixUtil;

// Shared scratch objects: anything written into one is overwritten by the next call that uses it.
std::vector<DisplayObject*> DisplayObject::sAncestors;
Point DisplayObject::sHelperPoint;
Vector3D DisplayObject::sHelperPoint3D;
Rectangle DisplayObject::sHelperRect;
Matrix DisplayObject::sHelperMatrix;
Matrix DisplayObject::sHelperMatrixAlt;
Matrix3D DisplayObject::sHelperMatrix3D;
Matrix3D DisplayObject::sHelperMatrixAlt3D;

namespace {
constexpr const char* kNotConnectedToStage = "Object not connected to stage";
}

DisplayObject::DisplayObject() = default;

DisplayObject::~DisplayObject() = default;

// --- events ---------------------------------------------------------------

void DisplayObject::addEventListener(std::string_view type, const Listener& listener) {
    // Only the first enter-frame listener sets up stage tracking; later ones just join the list.
    if (type == events::Event::ENTER_FRAME && !hasEventListener(type)) {
        if (!mEnterFrameHelpers) {
            // Made once and kept for the object's life, so the same listener objects are added now
            // and removed later.
            mEnterFrameHelpers = std::make_unique<std::pair<Listener, Listener>>(
                Listener([this] { addEnterFrameListenerToStage(); }),
                Listener([this] { removeEnterFrameListenerFromStage(); }));
        }
        EventDispatcher::addEventListener(events::Event::ADDED_TO_STAGE, mEnterFrameHelpers->first);
        EventDispatcher::addEventListener(events::Event::REMOVED_FROM_STAGE,
                                          mEnterFrameHelpers->second);
        // Registers at once when the object already stands on a stage, since the added-to-stage
        // helper acts only on a later addition.
        if (stage()) addEnterFrameListenerToStage();
    }
    EventDispatcher::addEventListener(type, listener);
}

void DisplayObject::removeEventListener(std::string_view type, const Listener& listener) {
    EventDispatcher::removeEventListener(type, listener);
    // Once the last enter-frame listener is gone, the stage hooks and the stage registration go
    // too. The helper pair is kept for reuse.
    if (type == events::Event::ENTER_FRAME && !hasEventListener(type)) dropEnterFrameHelpers();
}

void DisplayObject::removeEventListeners(std::string_view type) {
    // Checked before the base class removes anything, because afterwards hasEventListener would
    // answer false. An empty type is treated here as including enter-frame listeners.
    if ((type.empty() || type == events::Event::ENTER_FRAME) &&
        hasEventListener(events::Event::ENTER_FRAME))
        dropEnterFrameHelpers();
    EventDispatcher::removeEventListeners(type);
}

void DisplayObject::dropEnterFrameHelpers() {
    if (mEnterFrameHelpers) {
        EventDispatcher::removeEventListener(events::Event::ADDED_TO_STAGE,
                                             mEnterFrameHelpers->first);
        EventDispatcher::removeEventListener(events::Event::REMOVED_FROM_STAGE,
                                             mEnterFrameHelpers->second);
    }
    // Runs even without helpers; off a stage it does nothing.
    removeEnterFrameListenerFromStage();
}

void DisplayObject::dispatchEvent(events::Event& event) {
    // An object that is no longer under a stage does not receive removedFromStage at all.
    if (event.type() == events::Event::REMOVED_FROM_STAGE && !stage()) return;
    EventDispatcher::dispatchEvent(event);
}

// The engine has one stage, and an object registers only while it stands on
// it, so its own stage is the one to register with. Registering from off the
// stage (an "addedToStage" delivered after a listener took the object off
// again) would leave a stale entry behind, so it is refused.
void DisplayObject::addEnterFrameListenerToStage() {
    if (Stage* current = stage()) current->addEnterFrameListener(this);
}

void DisplayObject::removeEnterFrameListenerFromStage() {
    if (Stage* current = stage()) current->removeEnterFrameListener(this);
}

// --- tree -----------------------------------------------------------------

void DisplayObject::dispose() {
    // Disposes the filter and the mask object too. Clearing the mask then resets that object's
    // mask flag.
    if (mFilter) mFilter->dispose();
    if (mMask) mMask->dispose();
    removeEventListeners();
    mask(nullptr);
}

void DisplayObject::removeFromParent(bool dispose) {
    // The parent's removeChild receives the dispose flag; an object without a parent disposes
    // itself directly.
    if (mParent)
        mParent->removeChild(this, dispose);
    else if (dispose)
        this->dispose();
}

void DisplayObject::setParent(DisplayObjectContainer* value) {
    // Walks up from the new parent. Finding this object there would make a cycle, so it throws and
    // mParent stays unchanged; a null parent always passes.
    for (DisplayObject* ancestor = value; ancestor; ancestor = ancestor->mParent) {
        if (ancestor == this)
            throw platform::ArgumentError(
                "An object cannot be added as a child to itself or one of its children "
                "(or children's children, etc.)");
    }
    mParent = value;
}

DisplayObject* DisplayObject::base() {
    DisplayObject* current = this;
    while (current->mParent) current = current->mParent;
    return current;
}

DisplayObject* DisplayObject::root() {
    // Returns the ancestor directly under a Stage. It is null when the chain ends elsewhere, or
    // when called on the top object itself.
    for (DisplayObject* current = this; current->mParent; current = current->mParent)
        if (dynamic_cast<Stage*>(current->mParent)) return current;
    return nullptr;
}

Stage* DisplayObject::stage() {
    // Null unless the topmost ancestor is a Stage.
    return dynamic_cast<Stage*>(base());
}

// --- placement ------------------------------------------------------------

void DisplayObject::setPlacement(double& field, double value) {
    // The stale flag is raised only on a real change. NaN never compares equal, so assigning NaN
    // marks the matrix stale on every call.
    if (field != value) {
        field = value;
        mOrientationChanged = true;
    }
}

void DisplayObject::x(double value) {
    setPlacement(mX, value);
}
void DisplayObject::y(double value) {
    setPlacement(mY, value);
}
void DisplayObject::pivotX(double value) {
    setPlacement(mPivotX, value);
}
void DisplayObject::pivotY(double value) {
    setPlacement(mPivotY, value);
}
void DisplayObject::scaleX(double value) {
    setPlacement(mScaleX, value);
}
void DisplayObject::scaleY(double value) {
    setPlacement(mScaleY, value);
}
void DisplayObject::scale(double value) {
    scaleY(value);
    scaleX(value);
}
void DisplayObject::skewX(double value) {
    // Stored after normalizeAngle, so the change test compares normalized angles.
    setPlacement(mSkewX, MathUtil::normalizeAngle(value));
}
void DisplayObject::skewY(double value) {
    setPlacement(mSkewY, MathUtil::normalizeAngle(value));
}
void DisplayObject::rotation(double value) {
    setPlacement(mRotation, MathUtil::normalizeAngle(value));
}
void DisplayObject::alpha(double value) {
    // Clamped to 0..1, so 1.5 becomes 1. NaN fails both tests and is stored as it is.
    mAlpha = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
}

void DisplayObject::filter(std::shared_ptr<filters::FragmentFilter> value) {
    mFilter = std::move(value);
}

void DisplayObject::mask(std::shared_ptr<DisplayObject> value) {
    // Setting the current mask again returns early, which keeps its mask flag set.
    if (value == mMask) return;
    // The old mask's flag is cleared before the new one's is set.
    if (mMask) mMask->mIsMask = false;
    if (value) value->mIsMask = true;
    mMask = std::move(value);
}

Rectangle DisplayObject::bounds() {
    Rectangle result;
    getBounds(mParent, &result);
    return result;
}

double DisplayObject::width() {
    // Reads a field of the shared scratch rectangle, filled in the parent's space.
    return getBounds(mParent, &sHelperRect)->width;
}

void DisplayObject::width(double value) {
    // Measured at scale 1 so that rotation and skew count as the parent sees them.
    scaleX(1.0);
    const double actual = width();
    // Example: an object 50 wide at scale 1 set to 100 gets scaleX 2. An object 0 wide keeps
    // scaleX 1.
    if (actual != 0.0) scaleX(value / actual);
}

double DisplayObject::height() {
    return getBounds(mParent, &sHelperRect)->height;
}

void DisplayObject::height(double value) {
    scaleY(1.0);
    const double actual = height();
    if (actual != 0.0) scaleY(value / actual);
}

void DisplayObject::alignPivot(std::string_view hAlign, std::string_view vAlign) {
    // Bounds are in the object's own space. Bounds at x 0 and 100 wide with "center" give pivotX
    // 50. The stale flag is set directly because the pivots are written without setPlacement.
    const Rectangle& b = *getBounds(this, &sHelperRect);
    mOrientationChanged = true;

    if (hAlign == "left")
        mPivotX = b.x;
    else if (hAlign == "center")
        mPivotX = b.x + b.width * 0.5;
    else if (hAlign == "right")
        mPivotX = b.x + b.width;
    else
        throw platform::ArgumentError("Invalid horizontal alignment: " + std::string(hAlign));

    if (vAlign == "top")
        mPivotY = b.y;
    else if (vAlign == "center")
        mPivotY = b.y + b.height * 0.5;
    else if (vAlign == "bottom")
        mPivotY = b.y + b.height;
    else
        throw platform::ArgumentError("Invalid vertical alignment: " + std::string(vAlign));
}

// --- matrices -------------------------------------------------------------

const Matrix& DisplayObject::transformationMatrix() {
    // Rebuilt only when a placement setter changed something since the last read.
    if (mOrientationChanged) {
        mOrientationChanged = false;
        Matrix& m = mTransformationMatrix;
        if (mSkewX == 0.0 && mSkewY == 0.0) {
            if (mRotation == 0.0) {
                // No skew or rotation: the scales sit on the diagonal and the scaled pivot is
                // subtracted from the position. x 10, pivotX 5, scaleX 2 gives tx 0.
                m.setTo(mScaleX, 0.0, 0.0, mScaleY, mX - mPivotX * mScaleX, mY - mPivotY * mScaleY);
            } else {
                double sin = 0.0, cos = 1.0;
                MathUtil::sinCos(mRotation, sin, cos);
                const double a = mScaleX * cos;
                const double b = mScaleX * sin;
                const double c = mScaleY * -sin;
                const double d = mScaleY * cos;
                // The pivot is taken through the rotated, scaled axes before it is subtracted from
                // the position.
                m.setTo(a, b, c, d, mX - mPivotX * a - mPivotY * c, mY - mPivotX * b - mPivotY * d);
            }
        } else {
            // With skew, the matrix is composed step by step: scale, skew, rotate, then move to x,
            // y.
            m.identity();
            m.scale(mScaleX, mScaleY);
            MatrixUtil::skew(m, mSkewX, mSkewY);
            m.rotate(mRotation);
            m.translate(mX, mY);
            // A pivot replaces the translation, subtracting the pivot taken through the composed
            // axes.
            if (mPivotX != 0.0 || mPivotY != 0.0) {
                m.tx = mX - m.a * mPivotX - m.c * mPivotY;
                m.ty = mY - m.b * mPivotX - m.d * mPivotY;
            }
        }
    }
    return mTransformationMatrix;
}

void DisplayObject::transformationMatrix(const Matrix& matrix) {
    constexpr double kPiQuarter = 0.7853981633974483;

    // The given matrix becomes the cache, and placement values are derived from it; the pivots are
    // dropped to 0.
    mOrientationChanged = false;
    mTransformationMatrix.copyFrom(matrix);
    mPivotX = mPivotY = 0.0;
    mX = matrix.tx;
    mY = matrix.ty;

    // A zero divisor gives an infinite ratio, whose atan is a right angle. Only 0/0 gives NaN,
    // which is set to 0 below.
    mSkewX = std::atan(-matrix.c / matrix.d);
    mSkewY = std::atan(matrix.b / matrix.a);
    if (std::isnan(mSkewX)) mSkewX = 0.0;
    if (std::isnan(mSkewY)) mSkewY = 0.0;

    // Divides by whichever of cos and sin is larger in size for that skew; below a quarter pi in
    // size that is cos.
    mScaleY = (mSkewX > -kPiQuarter && mSkewX < kPiQuarter) ? matrix.d / std::cos(mSkewX)
                                                            : -matrix.c / std::sin(mSkewX);
    mScaleX = (mSkewY > -kPiQuarter && mSkewY < kPiQuarter) ? matrix.a / std::cos(mSkewY)
                                                            : matrix.b / std::sin(mSkewY);

    // Equal skews describe a rotation. A 90-degree rotation matrix (a 0, b 1, c -1, d 0) gives
    // both skews pi/2 and both scales 1, so rotation becomes pi/2 and the skews 0.
    if (isEquivalent(mSkewX, mSkewY)) {
        mRotation = mSkewX;
        mSkewX = mSkewY = 0.0;
    } else {
        mRotation = 0.0;
    }
}

const Matrix3D& DisplayObject::transformationMatrix3D() {
    // Allocated on first use and rebuilt from the 2D matrix on every call.
    if (!mTransformationMatrix3D) mTransformationMatrix3D = std::make_unique<Matrix3D>();
    MatrixUtil::convertTo3D(transformationMatrix(), mTransformationMatrix3D.get());
    return *mTransformationMatrix3D;
}

DisplayObject* DisplayObject::findCommonParent(DisplayObject* object1, DisplayObject* object2) {
    // Collects object1 and all its ancestors, then climbs from object2 until it meets one of them.
    // The list is emptied before any throw, so each call starts with it empty.
    for (DisplayObject* current = object1; current; current = current->mParent)
        sAncestors.push_back(current);

    DisplayObject* current = object2;
    while (current && std::find(sAncestors.begin(), sAncestors.end(), current) == sAncestors.end())
        current = current->mParent;

    sAncestors.clear();
    if (!current) throw platform::ArgumentError("Object not connected to target");
    return current;
}

Matrix* DisplayObject::getTransformationMatrix(DisplayObject* targetSpace, Matrix* resultMatrix) {
    Matrix& result = *resultMatrix;
    result.identity();

    if (targetSpace == this) return resultMatrix;

    // The target is the parent's space, or there is no target and no parent: the object's own
    // matrix is the answer.
    if (targetSpace == mParent || (!targetSpace && !mParent)) {
        result.copyFrom(transformationMatrix());
        return resultMatrix;
    }

    if (!targetSpace || targetSpace == base()) {
        // An absent target includes the base's own matrix; the base as target does not.
        for (DisplayObject* current = this; current != targetSpace; current = current->mParent)
            result.concat(current->transformationMatrix());
        return resultMatrix;
    }

    if (targetSpace->mParent == this) {
        // For a direct child as target, the child's matrix into this space is computed and
        // inverted.
        targetSpace->getTransformationMatrix(this, resultMatrix);
        result.invert();
        return resultMatrix;
    }

    // General case: go from this object up to the shared ancestor, then down to the target through
    // the inverse of the target's path up to it. findCommonParent throws when the two share no
    // ancestor.
    DisplayObject* commonParent = findCommonParent(this, targetSpace);
    for (DisplayObject* current = this; current != commonParent; current = current->mParent)
        result.concat(current->transformationMatrix());
    if (commonParent == targetSpace) return resultMatrix;

    // Uses the shared sHelperMatrix, so resultMatrix must be a different matrix.
    sHelperMatrix.identity();
    for (DisplayObject* current = targetSpace; current != commonParent; current = current->mParent)
        sHelperMatrix.concat(current->transformationMatrix());
    sHelperMatrix.invert();
    result.concat(sHelperMatrix);
    return resultMatrix;
}

Matrix DisplayObject::getTransformationMatrix(DisplayObject* targetSpace) {
    Matrix result;
    getTransformationMatrix(targetSpace, &result);
    return result;
}

Matrix3D* DisplayObject::getTransformationMatrix3D(DisplayObject* targetSpace,
                                                   Matrix3D* resultMatrix) {
    Matrix3D& result = *resultMatrix;
    result.identity();

    if (targetSpace == this) return resultMatrix;

    // Follows the same cases as the 2D version, with append in place of concat.
    if (targetSpace == mParent || (!targetSpace && !mParent)) {
        result.copyFrom(transformationMatrix3D());
        return resultMatrix;
    }

    if (!targetSpace || targetSpace == base()) {
        for (DisplayObject* current = this; current != targetSpace; current = current->mParent)
            result.append(current->transformationMatrix3D());
        return resultMatrix;
    }

    if (targetSpace->mParent == this) {
        targetSpace->getTransformationMatrix3D(this, resultMatrix);
        result.invert();
        return resultMatrix;
    }

    DisplayObject* commonParent = findCommonParent(this, targetSpace);
    for (DisplayObject* current = this; current != commonParent; current = current->mParent)
        result.append(current->transformationMatrix3D());
    if (commonParent == targetSpace) return resultMatrix;

    sHelperMatrix3D.identity();
    for (DisplayObject* current = targetSpace; current != commonParent; current = current->mParent)
        sHelperMatrix3D.append(current->transformationMatrix3D());
    sHelperMatrix3D.invert();
    result.append(sHelperMatrix3D);
    return resultMatrix;
}

// --- bounds, hit tests, conversions -----------------------------------------

Rectangle* DisplayObject::getBounds(DisplayObject*, Rectangle*) {
    // Subclasses supply their bounds; the base version only throws AbstractMethodError.
    throw errors::AbstractMethodError();
}

Rectangle DisplayObject::getBounds(DisplayObject* targetSpace) {
    Rectangle result;
    getBounds(targetSpace, &result);
    return result;
}

void DisplayObject::render(core::RenderSupport&, double) {
    throw errors::AbstractMethodError();
}

DisplayObject* DisplayObject::hitTest(const Point& localPoint, bool forTouch) {
    // Touch tests skip hidden or untouchable objects. A mask must also be hit before the bounds
    // test in the object's own space.
    if (forTouch && (!mVisible || !mTouchable)) return nullptr;
    if (mMask && !hitTestMask(localPoint)) return nullptr;
    return getBounds(this, &sHelperRect)->containsPoint(localPoint) ? this : nullptr;
}

bool DisplayObject::hitTestMask(const Point& localPoint) {
    if (!mMask) return true;
    // A mask on a stage is reached through the common ancestor of both objects.
    if (mMask->stage()) {
        getTransformationMatrix(mMask.get(), &sHelperMatrixAlt);
    } else {
        // An off-stage mask is placed as if it were a child of this object.
        sHelperMatrixAlt.copyFrom(mMask->transformationMatrix());
        sHelperMatrixAlt.invert();
    }
    // The point, now in the mask's own space, goes through the mask's hitTest for touch, so a
    // hidden or untouchable mask never counts as hit.
    MatrixUtil::transformPoint(sHelperMatrixAlt, localPoint, &sHelperPoint);
    return mMask->hitTest(sHelperPoint, true) != nullptr;
}

Point* DisplayObject::localToGlobal(const Point& localPoint, Point* resultPoint) {
    // 3D objects place the point at z 0 and project it through the stage camera.
    if (mIs3D) {
        sHelperPoint3D.setTo(localPoint.x, localPoint.y, 0.0);
        return local3DToGlobal(sHelperPoint3D, resultPoint);
    }
    // Global means the top ancestor's space; that ancestor's own matrix is not applied.
    getTransformationMatrix(base(), &sHelperMatrixAlt);
    return MatrixUtil::transformPoint(sHelperMatrixAlt, localPoint, resultPoint);
}

Point DisplayObject::localToGlobal(const Point& localPoint) {
    Point result;
    localToGlobal(localPoint, &result);
    return result;
}

Point* DisplayObject::globalToLocal(const Point& globalPoint, Point* resultPoint) {
    if (mIs3D) {
        // Throws when the object is off the stage, so stage() below is not null.
        globalToLocal3D(globalPoint, &sHelperPoint3D);
        return MathUtil::intersectLineWithXYPlane(stage()->cameraPosition(), sHelperPoint3D,
                                                  resultPoint);
    }
    getTransformationMatrix(base(), &sHelperMatrixAlt);
    sHelperMatrixAlt.invert();
    return MatrixUtil::transformPoint(sHelperMatrixAlt, globalPoint, resultPoint);
}

Point DisplayObject::globalToLocal(const Point& globalPoint) {
    Point result;
    globalToLocal(globalPoint, &result);
    return result;
}

Point* DisplayObject::local3DToGlobal(const Vector3D& localPoint, Point* resultPoint) {
    Stage* current = stage();
    // A stage is needed both for its camera and as the target space.
    if (!current) throw platform::IllegalOperationError(kNotConnectedToStage);
    getTransformationMatrix3D(current, &sHelperMatrixAlt3D);
    MatrixUtil::transformPoint3D(sHelperMatrixAlt3D, localPoint, &sHelperPoint3D);
    // The result is where the line from the stage camera through the transformed point meets the
    // plane z = 0.
    return MathUtil::intersectLineWithXYPlane(current->cameraPosition(), sHelperPoint3D,
                                              resultPoint);
}

Vector3D* DisplayObject::globalToLocal3D(const Point& globalPoint, Vector3D* resultPoint) {
    Stage* current = stage();
    if (!current) throw platform::IllegalOperationError(kNotConnectedToStage);
    getTransformationMatrix3D(current, &sHelperMatrixAlt3D);
    // Inverted to map from stage space into local space; the global point is taken at z 0.
    sHelperMatrixAlt3D.invert();
    return MatrixUtil::transformCoords3D(sHelperMatrixAlt3D, globalPoint.x, globalPoint.y, 0.0,
                                         resultPoint);
}

// --- properties by name -----------------------------------------------------

namespace {

using Table = platform::PropertyTable<DisplayObject>;
// The width and height getters are non-const because they write the shared scratch rectangle, so
// the table's const getters reach them through this cast.
DisplayObject& mut(const DisplayObject& o) {
    return const_cast<DisplayObject&>(o);
}

const Table& propertyTable() {
    // Built once on first use. Writes go through the public setters, so clamping, normalization
    // and the stale flag apply as for direct calls.
    static const Table table{
        {"x",
         {[](const DisplayObject& o) { return o.x(); },
          [](DisplayObject& o, double v) { o.x(v); }}},
        {"y",
         {[](const DisplayObject& o) { return o.y(); },
          [](DisplayObject& o, double v) { o.y(v); }}},
        {"pivotX",
         {[](const DisplayObject& o) { return o.pivotX(); },
          [](DisplayObject& o, double v) { o.pivotX(v); }}},
        {"pivotY",
         {[](const DisplayObject& o) { return o.pivotY(); },
          [](DisplayObject& o, double v) { o.pivotY(v); }}},
        {"scaleX",
         {[](const DisplayObject& o) { return o.scaleX(); },
          [](DisplayObject& o, double v) { o.scaleX(v); }}},
        {"scaleY",
         {[](const DisplayObject& o) { return o.scaleY(); },
          [](DisplayObject& o, double v) { o.scaleY(v); }}},
        {"scale",
         {[](const DisplayObject& o) { return o.scale(); },
          [](DisplayObject& o, double v) { o.scale(v); }}},
        {"skewX",
         {[](const DisplayObject& o) { return o.skewX(); },
          [](DisplayObject& o, double v) { o.skewX(v); }}},
        {"skewY",
         {[](const DisplayObject& o) { return o.skewY(); },
          [](DisplayObject& o, double v) { o.skewY(v); }}},
        {"rotation",
         {[](const DisplayObject& o) { return o.rotation(); },
          [](DisplayObject& o, double v) { o.rotation(v); }}},
        {"alpha",
         {[](const DisplayObject& o) { return o.alpha(); },
          [](DisplayObject& o, double v) { o.alpha(v); }}},
        {"width",
         {[](const DisplayObject& o) { return mut(o).width(); },
          [](DisplayObject& o, double v) { o.width(v); }}},
        {"height",
         {[](const DisplayObject& o) { return mut(o).height(); },
          [](DisplayObject& o, double v) { o.height(v); }}},
    };
    return table;
}

}  // namespace

bool DisplayObject::hasProperty(std::string_view name) const {
    // All three lookups share one table, so hasProperty is true for exactly the names getProperty
    // and setProperty accept.
    return propertyTable().find(name) != nullptr;
}

double DisplayObject::getProperty(std::string_view name) const {
    const auto* accessor = propertyTable().find(name);
    if (!accessor) platform::throwUnknownProperty(name);
    return accessor->get(*this);
}

void DisplayObject::setProperty(std::string_view name, double value) {
    const auto* accessor = propertyTable().find(name);
    if (!accessor) platform::throwUnknownProperty(name);
    accessor->set(*this, value);
}

}  // namespace engine::display
