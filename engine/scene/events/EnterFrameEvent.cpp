/*
 * Reads the passed time back from the event data, where it is stored as a double.
 */
#include "engine/scene/events/EnterFrameEvent.h"

#include "platform/Function.h"

namespace engine::events {

double EnterFrameEvent::passedTime() const {
    return platform::fromAny<double>(data());
}

}  // namespace engine::events
