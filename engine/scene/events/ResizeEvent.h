#pragma once

#include <cstdint>

#include "engine/scene/events/Event.h"

namespace engine::events {

// The new stage size; its data is a geom::Point (width, height).
class ResizeEvent : public Event {
public:
    static constexpr const char* RESIZE = "resize";

    ResizeEvent(std::string_view type, int32_t width, int32_t height, bool bubbles = false);

    int32_t width() const;
    int32_t height() const;
};

}  // namespace engine::events
