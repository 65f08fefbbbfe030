/*
 * Implements event construction, reuse and pooling. reset re-arms an event in place, and fromPool
 * hands out the most recently returned event or else a fresh plain Event. toPool strips data and
 * targets before storing an event.
 */
#include "engine/scene/events/Event.h"

#include "engine/scene/utils/Functions.h"

namespace engine::events {

std::vector<std::shared_ptr<Event>> Event::sEventPool;

Event::Event(std::string_view type, bool bubbles, std::any data)
    : mType(type), mBubbles(bubbles), mData(std::move(data)) {}

std::string Event::toString() const {
    std::string name = platform::getQualifiedClassName(*this);
    // Keeps only the part after the last "::", so a name such as a::b::Event prints as Event.
    const auto colons = name.rfind("::");
    if (colons != std::string::npos) name.erase(0, colons + 2);
    return utils::formatString("[{0} type=\"{1}\" bubbles={2}]", name, mType, mBubbles);
}

Event* Event::reset(std::string_view type, bool bubbles, std::any data) {
    mType.assign(type);
    mBubbles = bubbles;
    mData = std::move(data);
    mTarget = mCurrentTarget = nullptr;
    mStopsPropagation = mStopsImmediatePropagation = false;
    return this;
}

std::shared_ptr<Event> Event::fromPool(std::string_view type, bool bubbles, std::any data) {
    if (sEventPool.empty()) return std::make_shared<Event>(type, bubbles, std::move(data));
    std::shared_ptr<Event> event = std::move(sEventPool.back());
    sEventPool.pop_back();
    event->reset(type, bubbles, std::move(data));
    return event;
}

void Event::toPool(std::shared_ptr<Event> event) {
    // Data and targets are dropped so a pooled event keeps nothing alive; type and flags stay
    // until the next reset.
    event->mData.reset();
    event->mTarget = event->mCurrentTarget = nullptr;
    sEventPool.push_back(std::move(event));
}

}  // namespace engine::events
