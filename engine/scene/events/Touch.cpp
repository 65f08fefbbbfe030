/*
 * Implements a touch point's geometry and dispatch. Positions are kept in global coordinates and
 * converted into a requested space on demand through one shared helper point. The setters keep the
 * previous position for movement, and a target change rebuilds the cached chain that dispatchEvent
 * hands to the touch event.
 */
#include "engine/scene/events/Touch.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/display/DisplayObject.h"
#include "engine/scene/display/DisplayObjectContainer.h"
#include "engine/scene/events/TouchEvent.h"
#include "engine/scene/events/TouchPhase.h"
#include "engine/scene/utils/Functions.h"

namespace engine::events {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

geom::Point Touch::sHelperPoint;

// NaN marks a position or timestamp never set; the position setters test for it.
Touch::Touch(int32_t id)
    : mID(id),
      mGlobalX(kNaN),
      mGlobalY(kNaN),
      mPreviousGlobalX(kNaN),
      mPreviousGlobalY(kNaN),
      mPhase(TouchPhase::HOVER),
      mTimestamp(kNaN) {}

geom::Point* Touch::getLocation(display::DisplayObject* space, geom::Point* resultPoint) {
    // The shared static point is overwritten on each call; space is dereferenced, so it must not
    // be null.
    sHelperPoint.setTo(mGlobalX, mGlobalY);
    return space->globalToLocal(sHelperPoint, resultPoint);
}

geom::Point Touch::getLocation(display::DisplayObject* space) {
    geom::Point result;
    getLocation(space, &result);
    return result;
}

geom::Point* Touch::getPreviousLocation(display::DisplayObject* space, geom::Point* resultPoint) {
    sHelperPoint.setTo(mPreviousGlobalX, mPreviousGlobalY);
    return space->globalToLocal(sHelperPoint, resultPoint);
}

geom::Point Touch::getPreviousLocation(display::DisplayObject* space) {
    geom::Point result;
    getPreviousLocation(space, &result);
    return result;
}

geom::Point* Touch::getMovement(display::DisplayObject* space, geom::Point* resultPoint) {
    // The current location is saved first because getPreviousLocation writes into the same result
    // point.
    getLocation(space, resultPoint);
    const double x = resultPoint->x;
    const double y = resultPoint->y;
    getPreviousLocation(space, resultPoint);
    resultPoint->setTo(x - resultPoint->x, y - resultPoint->y);
    return resultPoint;
}

geom::Point Touch::getMovement(display::DisplayObject* space) {
    geom::Point result;
    getMovement(space, &result);
    return result;
}

bool Touch::isTouching(const display::DisplayObject* target) const {
    return std::any_of(mBubbleChain.begin(), mBubbleChain.end(),
                       [target](const auto& element) { return element.get() == target; });
}

std::string Touch::toString() const {
    return utils::formatString("Touch {0}: globalX={1}, globalY={2}, phase={3}", mID, mGlobalX,
                               mGlobalY, mPhase);
}

std::shared_ptr<Touch> Touch::clone() const {
    auto clone = std::make_shared<Touch>(mID);
    clone->mGlobalX = mGlobalX;
    clone->mGlobalY = mGlobalY;
    clone->mPreviousGlobalX = mPreviousGlobalX;
    clone->mPreviousGlobalY = mPreviousGlobalY;
    clone->mPhase = mPhase;
    clone->mTapCount = mTapCount;
    clone->mTimestamp = mTimestamp;
    clone->mPressure = mPressure;
    clone->mWidth = mWidth;
    clone->mHeight = mHeight;
    clone->mCancelled = mCancelled;
    // Set through the setter, not copied, so the clone builds its own chain from the target's
    // ancestors as they are now.
    clone->target(mTarget);
    return clone;
}

void Touch::globalX(double value) {
    // The first value becomes both previous and current: globalX(100) leaves 100/100, then
    // globalX(130) gives 100/130, a movement of 30 in global space.
    mPreviousGlobalX = std::isnan(mGlobalX) ? value : mGlobalX;
    mGlobalX = value;
}

void Touch::globalY(double value) {
    mPreviousGlobalY = std::isnan(mGlobalY) ? value : mGlobalY;
    mGlobalY = value;
}

void Touch::target(std::shared_ptr<display::DisplayObject> value) {
    // Assigning the same target skips the rebuild, so the chain stays as built even if that target
    // has since moved in the tree.
    if (mTarget == value) return;
    mTarget = std::move(value);
    updateBubbleChain();
}

void Touch::updateBubbleChain() {
    mBubbleChain.clear();
    if (!mTarget) return;
    mBubbleChain.push_back(mTarget);
    for (auto* ancestor = mTarget->parent(); ancestor; ancestor = ancestor->parent())
        mBubbleChain.push_back(ancestor->shared_from_this());
}

void Touch::dispatchEvent(TouchEvent& event) {
    if (mTarget) event.dispatch(mBubbleChain);
}

}  // namespace engine::events
