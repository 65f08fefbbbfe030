#pragma once

#include <cstdint>
#include <memory>

#include "engine/scene/display/Sprite.h"

namespace engine::display {
class Image;
class Quad;
}  // namespace engine::display
namespace engine::utils {
class AssetManager;
}

namespace ui::components {

// A background panel of any height: a top edge, a bottom edge and a
// translucent middle between them (none when the edges meet).
class Panel : public engine::display::Sprite {
public:
    Panel(engine::utils::AssetManager& assets, int32_t height, bool black = false);
    void dispose() override;

    const std::shared_ptr<engine::display::Image>& edgeTop() const { return mEdgeTop; }
    const std::shared_ptr<engine::display::Image>& edgeBottom() const { return mEdgeBottom; }
    // Absent when the panel is no higher than its two edges.
    const std::shared_ptr<engine::display::Quad>& middle() const { return mQuad; }

private:
    std::shared_ptr<engine::display::Image> mEdgeTop;
    std::shared_ptr<engine::display::Image> mEdgeBottom;
    std::shared_ptr<engine::display::Quad> mQuad;
};

}  // namespace ui::components
