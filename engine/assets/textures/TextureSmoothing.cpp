/*
 * Checks a smoothing name against the three filter names by exact, case-sensitive comparison.
 */
#include "engine/assets/textures/TextureSmoothing.h"

namespace engine::textures {

bool TextureSmoothing::isValid(const std::string& smoothing) {
    return smoothing == NONE || smoothing == BILINEAR || smoothing == TRILINEAR;
}

}  // namespace engine::textures
