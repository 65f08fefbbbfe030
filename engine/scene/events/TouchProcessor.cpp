/*
 * Buffers native pointer records and, once per frame, turns them into Touch objects and touch
 * events. enqueue pushes records on the front of mQueue, and advanceTime pops them from the back,
 * oldest first. A new batch starts whenever a touch id repeats, and each record creates or updates
 * its touch in mCurrentTouches. processTouches then hit-tests each batch and dispatches one
 * TouchEvent whose data is that same list, so ended touches are pruned only after dispatch. Stage
 * key listeners track shift and control, which steer a simulated touch with id 1 that mirrors the
 * mouse touch with id 0.
 */
#include "engine/scene/events/TouchProcessor.h"

#include <algorithm>

#include "engine/scene/display/Stage.h"
#include "engine/scene/events/KeyboardEvent.h"
#include "engine/scene/events/TouchEvent.h"
#include "engine/scene/events/TouchPhase.h"
#include "engine/widgets/TouchMarker.h"
#include "platform/NativeApplication.h"

namespace engine::events {

TouchList TouchProcessor::sUpdatedTouches;
std::vector<TouchProcessor::HoverRecord> TouchProcessor::sHoveringTouchData;
geom::Point TouchProcessor::sHelperPoint;

namespace {
constexpr uint32_t KEY_CONTROL = 17;
constexpr uint32_t KEY_COMMAND = 15;
constexpr uint32_t KEY_SHIFT = 16;
}  // namespace

// The root starts as the stage itself, so hit tests cover the whole stage until root() is set.
TouchProcessor::TouchProcessor(std::shared_ptr<display::Stage> stage)
    : mStage(std::move(stage)),
      mRoot(mStage),
      mCurrentTouches(std::make_shared<TouchList>()),
      mOnKey([this](KeyboardEvent* event) { onKey(event); }),
      mOnInterruption([this] { onInterruption(); }) {
    // The listeners capture this, which is why copying is deleted and dispose removes them again.
    mStage->addEventListener(KeyboardEvent::KEY_DOWN, mOnKey);
    mStage->addEventListener(KeyboardEvent::KEY_UP, mOnKey);
    monitorInterruptions(true);
}

TouchProcessor::~TouchProcessor() {
    TouchProcessor::dispose();
}

void TouchProcessor::dispose() {
    if (mDisposed) return;
    mDisposed = true;
    monitorInterruptions(false);
    mStage->removeEventListener(KeyboardEvent::KEY_DOWN, mOnKey);
    mStage->removeEventListener(KeyboardEvent::KEY_UP, mOnKey);
    if (mTouchMarker) mTouchMarker->dispose();
}

void TouchProcessor::advanceTime(double passedTime) {
    mElapsedTime += passedTime;
    sUpdatedTouches.clear();

    // A tap as old as the limit still counts; only older ones expire.
    for (auto i = static_cast<std::ptrdiff_t>(mLastTaps.size()) - 1; i >= 0; --i)
        if (mElapsedTime - mLastTaps[i]->timestamp() > mMultitapTime)
            mLastTaps.erase(mLastTaps.begin() + i);

    // Trace: with records queued oldest to newest as id 0 moved, id 1 moved, id 0 moved, the first
    // pass updates touches 0 and 1; the second record for 0 opens the next pass.
    while (!mQueue.empty()) {
        // Touches that began or moved in the previous batch become stationary, so each batch
        // reports only its own changes as began or moved.
        for (const auto& touch : *mCurrentTouches)
            if (touch->phase() == TouchPhase::BEGAN || touch->phase() == TouchPhase::MOVED)
                touch->phase(TouchPhase::STATIONARY);

        // A batch ends just before the first record whose id it already
        // holds; that record opens the next batch.
        while (!mQueue.empty() && !containsTouchWithID(sUpdatedTouches, mQueue.back().id)) {
            const InputRecord record = std::move(mQueue.back());
            mQueue.pop_back();
            sUpdatedTouches.push_back(createOrUpdateTouch(record));
        }

        // Listeners may enqueue more input; the batch list stays as it is.
        const TouchList batch = sUpdatedTouches;
        processTouches(batch, mShiftDown, mCtrlDown);

        auto& current = *mCurrentTouches;
        // Ended touches leave the current list only after their batch was dispatched, so listeners
        // still see them with phase ended.
        for (auto i = static_cast<std::ptrdiff_t>(current.size()) - 1; i >= 0; --i)
            if (current[i]->phase() == TouchPhase::ENDED) current.erase(current.begin() + i);

        sUpdatedTouches.clear();
    }
}

void TouchProcessor::processTouches(const TouchList& touches, bool shiftDown, bool ctrlDown) {
    sHoveringTouchData.clear();

    // One event for the whole batch: its data is the list of all current
    // touches, not only the updated ones.
    TouchEvent touchEvent(TouchEvent::TOUCH, mCurrentTouches, shiftDown, ctrlDown, true);

    for (const auto& touch : touches) {
        // Taken before the hit test below can replace the target: this is the previous target and
        // its chain.
        if (touch->phase() == TouchPhase::HOVER && touch->target())
            sHoveringTouchData.push_back({touch, touch->target(), touch->bubbleChain()});

        // Moved, stationary and ended touches keep the target they got when they began or hovered.
        if (touch->phase() == TouchPhase::HOVER || touch->phase() == TouchPhase::BEGAN) {
            sHelperPoint.setTo(touch->globalX(), touch->globalY());
            display::DisplayObject* hit = mRoot ? mRoot->hitTest(sHelperPoint, true) : nullptr;
            touch->target(hit ? hit->shared_from_this() : nullptr);
        }
    }

    // The objects a hovering pointer has left hear of it first, and find
    // none of their touches in the event.
    const std::vector<HoverRecord> hovering = std::move(sHoveringTouchData);
    // Moved into a local so this loop runs over a fixed list; clear gives the moved-from static a
    // defined empty state.
    sHoveringTouchData.clear();
    for (const auto& record : hovering)
        if (record.touch->target() != record.target) touchEvent.dispatch(record.bubbleChain);

    // Every touch of the batch receives the same event object, so its record of reached
    // dispatchers is shared across them.
    for (const auto& touch : touches) touch->dispatchEvent(touchEvent);
}

void TouchProcessor::enqueue(int32_t touchID, std::string_view phase, double globalX,
                             double globalY, double pressure, double width, double height) {
    mQueue.push_front({touchID, std::string(phase), globalX, globalY, pressure, width, height});

    // The simulated touch follows right behind the mouse record it mirrors.
    if (mCtrlDown && mTouchMarker && touchID == 0) {
        // Only the mouse (id 0) drives the simulated touch, and only while control is held and the
        // marker exists.
        mTouchMarker->moveMarker(globalX, globalY, mShiftDown);
        // Pushed after the mouse record, so it is processed right after it.
        mQueue.push_front(
            {1, std::string(phase), mTouchMarker->mockX(), mTouchMarker->mockY(), 1.0, 1.0, 1.0});
    }
}

void TouchProcessor::enqueueMouseLeftStage() {
    const std::shared_ptr<Touch> mouse = getCurrentTouch(0);
    // Only a hovering mouse is moved out; a pressed or absent one is left alone.
    if (!mouse || mouse->phase() != TouchPhase::HOVER) return;

    const double x = mouse->globalX();
    const double y = mouse->globalY();
    const double stageWidth = mStage->stageWidth();
    const double stageHeight = mStage->stageHeight();
    const double left = x;
    const double right = stageWidth - x;
    const double top = y;
    const double bottom = stageHeight - y;
    // Example: on an 800 by 600 stage a mouse at (790, 300) has distances 790, 10, 300 and 300, so
    // the right edge wins and the hover goes to (801, 300).
    const double nearest = std::min({left, right, top, bottom});

    double exitX = x;
    double exitY = y;
    if (nearest == left)
        exitX = -1.0;
    else if (nearest == right)
        exitX = stageWidth + 1.0;
    else if (nearest == top)
        exitY = -1.0;
    else
        exitY = stageHeight + 1.0;

    enqueue(0, TouchPhase::HOVER, exitX, exitY);
}

void TouchProcessor::cancelTouches() {
    // Only touches in contact end as cancelled; hovering and already-ended ones keep their phase
    // but are still dispatched with the batch.
    if (!mCurrentTouches->empty()) {
        for (const auto& touch : *mCurrentTouches) {
            const std::string& phase = touch->phase();
            if (phase == TouchPhase::BEGAN || phase == TouchPhase::MOVED ||
                phase == TouchPhase::STATIONARY) {
                touch->phase(TouchPhase::ENDED);
                touch->cancelled(true);
            }
        }
        const TouchList batch = *mCurrentTouches;
        processTouches(batch, mShiftDown, mCtrlDown);
    }
    // Afterwards no touch is current and all pending records are discarded.
    mCurrentTouches->clear();
    mQueue.clear();
}

std::shared_ptr<Touch> TouchProcessor::createOrUpdateTouch(const InputRecord& record) {
    // A new id creates a touch; an existing one is updated in place.
    std::shared_ptr<Touch> touch = getCurrentTouch(record.id);
    if (!touch) {
        touch = std::make_shared<Touch>(record.id);
        addCurrentTouch(touch);
    }
    touch->globalX(record.globalX);
    touch->globalY(record.globalY);
    touch->phase(record.phase);
    // Every record processed in one advanceTime call gets the same timestamp, the processor's
    // elapsed time.
    touch->timestamp(mElapsedTime);
    touch->pressure(record.pressure);
    touch->width(record.width);
    touch->height(record.height);
    if (record.phase == TouchPhase::BEGAN) updateTapCount(*touch);
    return touch;
}

void TouchProcessor::updateTapCount(Touch& touch) {
    // Distances are compared squared: with the default 25, a tap at (100, 100) and a press at
    // (115, 120) give 225 + 400 = 625, which is within the limit.
    const double limit = mMultitapDistance * mMultitapDistance;
    auto nearby = std::find_if(mLastTaps.begin(), mLastTaps.end(), [&](const auto& tap) {
        const double dx = tap->globalX() - touch.globalX();
        const double dy = tap->globalY() - touch.globalY();
        return dx * dx + dy * dy <= limit;
    });
    // The first nearby earlier tap in list order continues its count and is replaced by this one;
    // otherwise a new count starts at 1.
    if (nearby != mLastTaps.end()) {
        touch.tapCount((*nearby)->tapCount() + 1);
        mLastTaps.erase(nearby);
    } else {
        touch.tapCount(1);
    }
    mLastTaps.push_back(touch.clone());
}

void TouchProcessor::addCurrentTouch(const std::shared_ptr<Touch>& touch) {
    auto& current = *mCurrentTouches;
    // Removes any entry with the same id before appending, keeping ids unique in the current list.
    for (auto i = static_cast<std::ptrdiff_t>(current.size()) - 1; i >= 0; --i)
        if (current[i]->id() == touch->id()) current.erase(current.begin() + i);
    current.push_back(touch);
}

std::shared_ptr<Touch> TouchProcessor::getCurrentTouch(int32_t touchID) const {
    for (const auto& touch : *mCurrentTouches)
        if (touch->id() == touchID) return touch;
    return nullptr;
}

bool TouchProcessor::containsTouchWithID(const TouchList& touches, int32_t touchID) const {
    return std::any_of(touches.begin(), touches.end(),
                       [touchID](const auto& touch) { return touch->id() == touchID; });
}

void TouchProcessor::onKey(KeyboardEvent* event) {
    if (!event) return;
    const uint32_t keyCode = event->keyCode();
    if (keyCode == KEY_CONTROL || keyCode == KEY_COMMAND) {
        const bool wasCtrlDown = mCtrlDown;
        mCtrlDown = event->type() == KeyboardEvent::KEY_DOWN;
        // The rest runs only when simulation is on and the control state actually changed.
        if (!mTouchMarker || wasCtrlDown == mCtrlDown) return;

        mTouchMarker->visible(mCtrlDown);
        mTouchMarker->moveCenter(mStage->stageWidth() * 0.5, mStage->stageHeight() * 0.5);

        const std::shared_ptr<Touch> mouseTouch = getCurrentTouch(0);
        const std::shared_ptr<Touch> mockTouch = getCurrentTouch(1);
        if (mouseTouch) mTouchMarker->moveMarker(mouseTouch->globalX(), mouseTouch->globalY());

        if (wasCtrlDown && mockTouch && mockTouch->phase() != TouchPhase::ENDED) {
            // The simulated finger lifts where it is.
            mQueue.push_front(
                {1, TouchPhase::ENDED, mockTouch->globalX(), mockTouch->globalY(), 1.0, 1.0, 1.0});
        } else if (mCtrlDown && mouseTouch) {
            // The simulated touch begins pressed if the mouse is currently held down, otherwise it
            // only hovers.
            const bool pressed = mouseTouch->phase() != TouchPhase::HOVER &&
                                 mouseTouch->phase() != TouchPhase::ENDED;
            mQueue.push_front({1, pressed ? TouchPhase::BEGAN : TouchPhase::HOVER,
                               mTouchMarker->mockX(), mTouchMarker->mockY(), 1.0, 1.0, 1.0});
        }
    } else if (keyCode == KEY_SHIFT) {
        mShiftDown = event->type() == KeyboardEvent::KEY_DOWN;
    }
}

void TouchProcessor::simulateMultitouch(bool value) {
    if (value == simulateMultitouch()) return;
    if (value) {
        mTouchMarker = std::make_shared<TouchMarker>();
        mTouchMarker->visible(false);
        mStage->addChild(mTouchMarker);
    } else {
        mTouchMarker->removeFromParent(true);
        mTouchMarker = nullptr;
    }
}

void TouchProcessor::monitorInterruptions(bool enable) {
    // The interruption watched is the application's deactivate event, which cancels all touches.
    auto& application = platform::NativeApplication::nativeApplication();
    if (enable)
        application.addEventListener("deactivate", mOnInterruption);
    else
        application.removeEventListener("deactivate", mOnInterruption);
}

void TouchProcessor::onInterruption() {
    cancelTouches();
}

}  // namespace engine::events
