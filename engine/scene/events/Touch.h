#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/events/EventDispatcher.h"
#include "engine/scene/geom/Point.h"
#include "platform/Object.h"

namespace engine::display {
class DisplayObject;
}

namespace engine::events {

class TouchEvent;

// One touch point (a finger or the mouse) from the frame in which it first
// arrives until it ends. The touch processor updates it in place; a listener
// that keeps it sees it change, while `clone` gives a frozen copy.
//
// The touch caches its bubble chain (its target and the target's ancestors,
// nearest first) when the target changes, so dispatching does not walk the
// tree again. The chain and the target are held strongly: an object under a
// finger stays alive for as long as the touch lasts.
class Touch : public platform::Object {
public:
    explicit Touch(int32_t id);

    // The position in the space of `space` (required); a new point when
    // no result point is given.
    geom::Point* getLocation(display::DisplayObject* space, geom::Point* resultPoint);
    geom::Point getLocation(display::DisplayObject* space);
    geom::Point* getPreviousLocation(display::DisplayObject* space, geom::Point* resultPoint);
    geom::Point getPreviousLocation(display::DisplayObject* space);
    // The movement since the last update, in the space of `space`.
    geom::Point* getMovement(display::DisplayObject* space, geom::Point* resultPoint);
    geom::Point getMovement(display::DisplayObject* space);
    // Whether `target` is on the cached bubble chain.
    bool isTouching(const display::DisplayObject* target) const;
    std::string toString() const;
    std::shared_ptr<Touch> clone() const;

    int32_t id() const { return mID; }
    double previousGlobalX() const { return mPreviousGlobalX; }
    double previousGlobalY() const { return mPreviousGlobalY; }
    double globalX() const { return mGlobalX; }
    // The old value becomes the previous one (the new one, the first time).
    void globalX(double value);
    double globalY() const { return mGlobalY; }
    void globalY(double value);
    int32_t tapCount() const { return mTapCount; }
    void tapCount(int32_t value) { mTapCount = value; }
    const std::string& phase() const { return mPhase; }
    void phase(std::string_view value) { mPhase.assign(value); }
    const std::shared_ptr<display::DisplayObject>& target() const { return mTarget; }
    // Rebuilds the bubble chain when the target changes.
    void target(std::shared_ptr<display::DisplayObject> value);
    double timestamp() const { return mTimestamp; }
    void timestamp(double value) { mTimestamp = value; }
    double pressure() const { return mPressure; }
    void pressure(double value) { mPressure = value; }
    double width() const { return mWidth; }
    void width(double value) { mWidth = value; }
    double height() const { return mHeight; }
    void height(double value) { mHeight = value; }
    bool cancelled() const { return mCancelled; }
    void cancelled(bool value) { mCancelled = value; }

    // For the touch processor: sends the event along the cached chain
    // (nothing without a target).
    void dispatchEvent(TouchEvent& event);
    // For the touch processor: a copy of the cached chain.
    EventDispatcher::BubbleChain bubbleChain() const { return mBubbleChain; }

    static geom::Point sHelperPoint;

private:
    void updateBubbleChain();

    int32_t mID;
    double mGlobalX;
    double mGlobalY;
    double mPreviousGlobalX;
    double mPreviousGlobalY;
    int32_t mTapCount = 0;
    std::string mPhase;
    std::shared_ptr<display::DisplayObject> mTarget;
    double mTimestamp;
    double mPressure = 1.0;
    double mWidth = 1.0;
    double mHeight = 1.0;
    bool mCancelled = false;
    EventDispatcher::BubbleChain mBubbleChain;
};

using TouchList = std::vector<std::shared_ptr<Touch>>;

}  // namespace engine::events
