#pragma once

#include <memory>
#include <string>

namespace engine::textures {
class Texture;
class TextureAtlas;
}  // namespace engine::textures
namespace engine::utils {
class AssetManager;
}
namespace engine::display {
class Button;
}

namespace ui::components {

// The atlases the menus draw from.
inline constexpr const char* UI_ATLAS = "delvaroon_ui";
inline constexpr const char* SPRITES_ATLAS = "delvaroon_sprites";

// The named atlas of the asset queue; an atlas that was not loaded is an
// error of the asset set and throws platform::Error naming it.
std::shared_ptr<engine::textures::TextureAtlas> requireAtlas(engine::utils::AssetManager& assets,
                                                             const std::string& name);
// A region of the atlas; a missing one throws platform::Error naming it.
std::shared_ptr<engine::textures::Texture> requireTexture(
    const engine::textures::TextureAtlas& atlas, const std::string& name);

// A dialog's answer button: "btn_confirm" (pressed: "btn_confirm_down") with
// the label in "cpix9" at its own size, dark grey.
std::shared_ptr<engine::display::Button> createDialogButton(
    const engine::textures::TextureAtlas& atlas, const std::string& label);

}  // namespace ui::components
