#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene/display/Sprite.h"

namespace engine::display {
class Button;
class Quad;
}  // namespace engine::display
namespace engine::text {
class TextField;
}
namespace engine::textures {
class TextureAtlas;
}
namespace engine::utils {
class AssetManager;
}

namespace ui::components {

// A labelled bar with a knob that stores an integer value (nothing moves
// with it).
class Slider : public engine::display::Sprite {
public:
    Slider(engine::utils::AssetManager& assets, const std::string& label, int32_t value);
    void setValue(int32_t value) { mValue = value; }
    int32_t value() const { return mValue; }
    void dispose() override;

private:
    std::shared_ptr<engine::textures::TextureAtlas> mUIAtlas;
    std::shared_ptr<engine::text::TextField> mLabel;
    std::shared_ptr<engine::display::Button> mButton;
    int32_t mValue;
    std::shared_ptr<engine::display::Quad> mBar;
};

}  // namespace ui::components
