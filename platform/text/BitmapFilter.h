#pragma once

#include <map>
#include <optional>
#include <string>

namespace platform::text {

// A filter handed to a native text field: a kind ("glow", "dropShadow", …)
// and its numeric settings by name ("blurX", "blurY", "angle" in degrees,
// "distance", …; flags are 0 or 1). The text field draws the kinds and
// settings TextLayer knows and leaves others out.
struct BitmapFilter {
    std::string kind;
    std::map<std::string, double> properties;

    std::optional<double> property(const std::string& name) const {
        const auto it = properties.find(name);
        if (it == properties.end()) return std::nullopt;
        return it->second;
    }
};

}  // namespace platform::text
