/*
 * Only groups the state name constants; creating one always throws.
 */
#include "engine/widgets/ButtonState.h"

#include "engine/scene/errors/AbstractClassError.h"

namespace engine::display {

ButtonState::ButtonState() {
    throw errors::AbstractClassError();
}

}  // namespace engine::display
