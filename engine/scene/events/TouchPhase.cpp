/*
 * Makes TouchPhase uninstantiable: its constructor always throws AbstractClassError.
 */
#include "engine/scene/events/TouchPhase.h"

#include "engine/scene/errors/AbstractClassError.h"

namespace engine::events {

TouchPhase::TouchPhase() {
    throw errors::AbstractClassError();
}

}  // namespace engine::events
