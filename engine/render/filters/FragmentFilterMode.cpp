/*
 * Forbids instances: the mode holder's constructor always throws AbstractClassError.
 */
#include "engine/render/filters/FragmentFilterMode.h"

#include "engine/scene/errors/AbstractClassError.h"

namespace engine::filters {

FragmentFilterMode::FragmentFilterMode() {
    throw errors::AbstractClassError();
}

}  // namespace engine::filters
