#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/scene/events/Event.h"
#include "engine/scene/events/EventDispatcher.h"
#include "engine/scene/events/Touch.h"

namespace engine::display {
class DisplayObject;
}

namespace engine::events {

// The "touch" event: every current touch of one processing batch. Its data
// is the touch list itself (a std::shared_ptr<TouchList>), not a copy: the
// processor goes on changing that list after the batch, so a listener that
// needs the touches later copies them with `touches()`.
//
// One event travels along the bubble chains of all touches of its batch; it
// remembers the dispatchers it has reached, so a dispatcher on several
// chains hears it once. Touch events are made fresh, never pooled.
class TouchEvent : public Event {
public:
    static constexpr const char* TOUCH = "touch";

    TouchEvent(std::string_view type, std::shared_ptr<TouchList> touches, bool shiftKey = false,
               bool ctrlKey = false, bool bubbles = true);

    // Appends to `result` (not emptied first) the touches on `target`, in
    // the given phase when one is given (empty: any phase).
    TouchList* getTouches(const display::DisplayObject* target, std::string_view phase,
                          TouchList* result) const;
    TouchList getTouches(const display::DisplayObject* target, std::string_view phase = {}) const;
    // The first touch on `target` (in `phase`; with id `id` when it is 0 or
    // above), or none.
    std::shared_ptr<Touch> getTouch(const display::DisplayObject* target,
                                    std::string_view phase = {}, int32_t id = -1) const;
    // Whether one of the touches on `target` has not ended.
    bool interactsWith(const display::DisplayObject* target) const;

    // For Touch: sends the event along one chain, skipping the dispatchers
    // it has already reached.
    void dispatch(const EventDispatcher::BubbleChain& chain);

    double timestamp() const { return mTimestamp; }
    // A copy of the touch list.
    TouchList touches() const { return *mTouches; }
    bool shiftKey() const { return mShiftKey; }
    bool ctrlKey() const { return mCtrlKey; }

    static TouchList sTouches;

private:
    std::shared_ptr<TouchList> mTouches;
    bool mShiftKey;
    bool mCtrlKey;
    double mTimestamp = -1.0;
    // Held strongly: compared by identity across the chains of one batch.
    std::vector<std::shared_ptr<display::DisplayObject>> mVisitedObjects;
};

}  // namespace engine::events
