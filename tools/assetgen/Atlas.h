#pragma once

#include <cairo.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace assetgen {

// One region of an atlas: drawn in points with the origin at its top-left corner.
struct SpriteDef {
    std::string name;
    int width = 0;   // points
    int height = 0;  // points
    std::function<void(cairo_t*)> draw;
    // Pixels per point regardless of the atlas scale (0 = the atlas scale). The ship's
    // frames keep their high-resolution pixels in the standard atlas too: the game
    // shows them there at half size.
    double fixedPixelScale = 0;
    bool trim = true;  // store only the visible pixels, inside a frame
};

// Renders every sprite at the given texture scale, packs them with stb_rect_pack and
// writes <dir>/<name>.png plus <dir>/<name>.xml.
void writeAtlas(const std::filesystem::path& dir, const std::string& name,
                const std::vector<SpriteDef>& sprites, double scale);

}  // namespace assetgen
