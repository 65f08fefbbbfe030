/*
 * Packs the new size into a geom::Point stored as the event data and reads it back, truncating
 * each coordinate to int32_t; std::any_cast throws if the data was replaced with another type.
 */
#include "engine/scene/events/ResizeEvent.h"

#include "engine/scene/geom/Point.h"

namespace engine::events {

ResizeEvent::ResizeEvent(std::string_view type, int32_t width, int32_t height, bool bubbles)
    : Event(type, bubbles, geom::Point(width, height)) {}

int32_t ResizeEvent::width() const {
    return static_cast<int32_t>(std::any_cast<const geom::Point&>(data()).x);
}

int32_t ResizeEvent::height() const {
    return static_cast<int32_t>(std::any_cast<const geom::Point&>(data()).y);
}

}  // namespace engine::events
