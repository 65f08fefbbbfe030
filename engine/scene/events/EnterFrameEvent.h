#pragma once

#include "engine/scene/events/Event.h"

namespace engine::events {

// The stage's per-frame event; its data is the passed time in seconds.
class EnterFrameEvent : public Event {
public:
    static constexpr const char* ENTER_FRAME = "enterFrame";

    EnterFrameEvent(std::string_view type, double passedTime, bool bubbles = false)
        : Event(type, bubbles, passedTime) {}

    double passedTime() const;
};

}  // namespace engine::events
