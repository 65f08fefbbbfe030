/*
 * The constructor always throws, so Color is never instantiated.
 */
#include "engine/scene/utils/Color.h"

#include "engine/scene/errors/AbstractClassError.h"

namespace engine::utils {

Color::Color() {
    throw errors::AbstractClassError();
}

}  // namespace engine::utils
