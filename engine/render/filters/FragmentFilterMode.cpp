#include "engine/render/filters/FragmentFilterMode.h"

#include "engine/render/errors/AbstractClassError.h"

namespace engine::filters {

FragmentFilterMode::FragmentFilterMode() {
    throw errors::AbstractClassError();
}

}  // namespace engine::filters
