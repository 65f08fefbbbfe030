/*
 * Answers queries about one batch's touches and carries the event along bubble chains. The
 * constructor keeps the shared touch list and takes the newest touch time as the timestamp. The
 * getTouches overloads filter that list by target and phase. getTouch and interactsWith run the
 * filter into the static list sTouches and empty it again before they return. dispatch may be
 * called once per chain of the same event, and mVisitedObjects persists between those calls, so a
 * dispatcher reached on one chain is skipped on the others.
 */
#include "engine/scene/events/TouchEvent.h"

#include <algorithm>

#include "engine/scene/display/DisplayObject.h"
#include "engine/scene/events/TouchPhase.h"

namespace engine::events {

// Scratch list, empty between calls, so the single-touch queries need no list of their own.
TouchList TouchEvent::sTouches;

TouchEvent::TouchEvent(std::string_view type, std::shared_ptr<TouchList> touches, bool shiftKey,
                       bool ctrlKey, bool bubbles)
    : Event(type, bubbles, touches),
      mTouches(std::move(touches)),
      mShiftKey(shiftKey),
      mCtrlKey(ctrlKey) {
    if (!mTouches) mTouches = std::make_shared<TouchList>();
    // E.g. touch times 1.2 and 1.5 give 1.5; with no touches the timestamp stays -1.
    for (const auto& touch : *mTouches)
        if (touch->timestamp() > mTimestamp) mTimestamp = touch->timestamp();
}

TouchList* TouchEvent::getTouches(const display::DisplayObject* target, std::string_view phase,
                                  TouchList* result) const {
    for (const auto& touch : *mTouches)
        if (touch->isTouching(target) && (phase.empty() || touch->phase() == phase))
            result->push_back(touch);
    return result;
}

TouchList TouchEvent::getTouches(const display::DisplayObject* target,
                                 std::string_view phase) const {
    TouchList result;
    getTouches(target, phase, &result);
    return result;
}

std::shared_ptr<Touch> TouchEvent::getTouch(const display::DisplayObject* target,
                                            std::string_view phase, int32_t id) const {
    getTouches(target, phase, &sTouches);
    std::shared_ptr<Touch> answer;
    if (!sTouches.empty()) {
        // A negative id means the first match in list order wins.
        if (id < 0) {
            answer = sTouches.front();
        } else {
            auto found = std::find_if(sTouches.begin(), sTouches.end(),
                                      [id](const auto& touch) { return touch->id() == id; });
            if (found != sTouches.end()) answer = *found;
        }
    }
    // Cleared because getTouches appends rather than replaces.
    sTouches.clear();
    return answer;
}

bool TouchEvent::interactsWith(const display::DisplayObject* target) const {
    getTouches(target, {}, &sTouches);
    bool result = false;
    for (auto it = sTouches.rbegin(); it != sTouches.rend(); ++it) {
        if ((*it)->phase() != TouchPhase::ENDED) {
            result = true;
            break;
        }
    }
    sTouches.clear();
    return result;
}

void TouchEvent::dispatch(const EventDispatcher::BubbleChain& chain) {
    if (chain.empty()) return;
    // Without bubbling, only the chain's first element hears the event.
    const std::size_t count = bubbles() ? chain.size() : 1;
    EventDispatcher* previousTarget = target();
    setTarget(chain.front().get());
    for (std::size_t i = 0; i < count; ++i) {
        const auto& element = chain[i];
        if (std::find(mVisitedObjects.begin(), mVisitedObjects.end(), element) !=
            mVisitedObjects.end())
            continue;
        const bool stop = element->invokeEvent(*this);
        // Recorded as visited even when it stops propagation.
        mVisitedObjects.push_back(element);
        if (stop) break;
    }
    // Restores whatever target was set before this chain.
    setTarget(previousTarget);
}

}  // namespace engine::events
