/*
 * Constructing a ButtonState always throws AbstractClassError, so no instance is ever made.
 */
#include "engine/scene/display/ButtonState.h"

#include "engine/render/errors/AbstractClassError.h"

namespace engine::display {

ButtonState::ButtonState() {
    throw errors::AbstractClassError();
}

}  // namespace engine::display
