#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/events/EventDispatcher.h"
#include "engine/scene/events/Touch.h"
#include "engine/scene/geom/Point.h"
#include "platform/Function.h"

namespace engine::display {
class DisplayObject;
class Stage;
}  // namespace engine::display

namespace engine::events {

class KeyboardEvent;
class TouchMarker;

// Turns pointer input into "touch" events of the display tree. The engine
// queues every native pointer event (`enqueue`, in stage coordinates) as it
// arrives and calls `advanceTime` once per frame before "enterFrame". The
// queue is worked off in batches in which each touch id occurs once; each
// batch hit-tests the touches that begin or hover and dispatches one
// TouchEvent along the bubble chains of the touches it updated.
//
// When the application is deactivated, every touch in contact ends as
// cancelled. The processor holds its stage and root strongly; the engine
// that owns the stage owns the processor.
class TouchProcessor {
public:
    explicit TouchProcessor(std::shared_ptr<display::Stage> stage);
    virtual ~TouchProcessor();
    TouchProcessor(const TouchProcessor&) = delete;
    TouchProcessor& operator=(const TouchProcessor&) = delete;

    // Stops watching the application and the stage's keys.
    virtual void dispose();
    // Works off the whole queue (seconds since the last call).
    virtual void advanceTime(double passedTime);
    void enqueue(int32_t touchID, std::string_view phase, double globalX, double globalY,
                 double pressure = 1.0, double width = 1.0, double height = 1.0);
    // Queues a hover just outside the stage edge nearest to the hovering
    // mouse, so the objects under it learn that it has gone.
    void enqueueMouseLeftStage();

    // Simulated multitouch: while control is held, a second touch mirrors
    // the mouse through the stage's centre (both move in parallel while
    // shift is held too), drawn by a marker on top of the stage.
    bool simulateMultitouch() const { return mTouchMarker != nullptr; }
    void simulateMultitouch(bool value);
    double multitapTime() const { return mMultitapTime; }
    void multitapTime(double value) { mMultitapTime = value; }
    double multitapDistance() const { return mMultitapDistance; }
    void multitapDistance(double value) { mMultitapDistance = value; }
    const std::shared_ptr<display::DisplayObject>& root() const { return mRoot; }
    void root(std::shared_ptr<display::DisplayObject> value) { mRoot = std::move(value); }
    const std::shared_ptr<display::Stage>& stage() const { return mStage; }
    int32_t numCurrentTouches() const { return static_cast<int32_t>(mCurrentTouches->size()); }

protected:
    // Hit-tests and dispatches one batch.
    virtual void processTouches(const TouchList& touches, bool shiftDown, bool ctrlDown);

private:
    struct InputRecord {
        int32_t id;
        std::string phase;
        double globalX;
        double globalY;
        double pressure;
        double width;
        double height;
    };
    struct HoverRecord {
        std::shared_ptr<Touch> touch;
        std::shared_ptr<display::DisplayObject> target;
        EventDispatcher::BubbleChain bubbleChain;
    };

    void cancelTouches();
    std::shared_ptr<Touch> createOrUpdateTouch(const InputRecord& record);
    void updateTapCount(Touch& touch);
    void addCurrentTouch(const std::shared_ptr<Touch>& touch);
    std::shared_ptr<Touch> getCurrentTouch(int32_t touchID) const;
    bool containsTouchWithID(const TouchList& touches, int32_t touchID) const;
    void onKey(KeyboardEvent* event);
    void monitorInterruptions(bool enable);
    void onInterruption();

    std::shared_ptr<display::Stage> mStage;
    std::shared_ptr<display::DisplayObject> mRoot;
    double mElapsedTime = 0.0;
    std::shared_ptr<TouchMarker> mTouchMarker;
    TouchList mLastTaps;
    bool mShiftDown = false;
    bool mCtrlDown = false;
    double mMultitapTime = 0.3;
    double mMultitapDistance = 25.0;
    // Newest records at the front, the oldest at the back.
    std::deque<InputRecord> mQueue;
    // Shared with the touch events, whose data this very list is.
    std::shared_ptr<TouchList> mCurrentTouches;
    platform::Function mOnKey;
    platform::Function mOnInterruption;
    bool mDisposed = false;

    static TouchList sUpdatedTouches;
    static std::vector<HoverRecord> sHoveringTouchData;
    static geom::Point sHelperPoint;
};

}  // namespace engine::events
