/*
 * Holds the sampling filter names as string constants; the class serves only as a scope for them.
 */
#pragma once

#include <string>

#include "engine/scene/errors/AbstractClassError.h"

namespace engine::textures {

// The names of the sampling filters.
class TextureSmoothing {
public:
    // Construction always throws, so only the static members are usable.
    TextureSmoothing() { throw errors::AbstractClassError(); }

    static constexpr const char* NONE = "none";
    static constexpr const char* BILINEAR = "bilinear";
    static constexpr const char* TRILINEAR = "trilinear";

    static bool isValid(const std::string& smoothing);
};

}  // namespace engine::textures
