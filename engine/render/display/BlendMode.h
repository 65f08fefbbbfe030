#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/errors/AbstractClassError.h"

namespace engine::display {

// Blend-mode names and, for each, the GPU blend factors (source,
// destination) for straight and for premultiplied colours.
class BlendMode {
public:
    BlendMode() { throw errors::AbstractClassError(); }

    static constexpr const char* AUTO = "auto";
    static constexpr const char* NONE = "none";
    static constexpr const char* NORMAL = "normal";
    static constexpr const char* ADD = "add";
    static constexpr const char* MULTIPLY = "multiply";
    static constexpr const char* SCREEN = "screen";
    static constexpr const char* ERASE = "erase";
    static constexpr const char* MASK = "mask";
    static constexpr const char* BELOW = "below";

    using Factors = std::vector<std::string>;
    // The table's own entry; ArgumentError "Invalid blend mode" for unknown names.
    static const Factors& getBlendFactors(const std::string& mode, bool premultipliedAlpha = true);
    static void registerMode(const std::string& name, const std::string& sourceFactor,
                             const std::string& destFactor, bool premultipliedAlpha = true);

private:
    // Index 0: straight colours; 1: premultiplied.
    static std::array<std::map<std::string, Factors>, 2>& sBlendFactors();
};

}  // namespace engine::display
