#include "engine/scene/utils/Color.h"

#include "engine/render/errors/AbstractClassError.h"

namespace engine::utils {

Color::Color() {
    throw errors::AbstractClassError();
}

}  // namespace engine::utils
