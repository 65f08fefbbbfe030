/*
 * Looks up atlases and atlas regions, turning a missing one into a thrown platform::Error that
 * names it, so callers get either a non-null pointer or an exception. It also builds the answer
 * button that both dialogs share.
 */
#include "components/AtlasTextures.h"

#include "engine/widgets/Button.h"

#include "engine/assets/AssetManager.h"
#include "engine/assets/textures/Texture.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "platform/Errors.h"

namespace ui::components {

std::shared_ptr<engine::textures::TextureAtlas> requireAtlas(engine::utils::AssetManager& assets,
                                                             const std::string& name) {
    auto atlas = assets.getTextureAtlas(name);
    // A null answer from the asset manager is the only failure case, and the name is quoted in the
    // message.
    if (!atlas) throw platform::Error("Texture atlas \"" + name + "\" is not loaded");
    return atlas;
}

std::shared_ptr<engine::textures::Texture> requireTexture(
    const engine::textures::TextureAtlas& atlas, const std::string& name) {
    auto texture = atlas.getTexture(name);
    if (!texture) throw platform::Error("Texture \"" + name + "\" is not in the atlas");
    return texture;
}

std::shared_ptr<engine::display::Button> createDialogButton(
    const engine::textures::TextureAtlas& atlas, const std::string& label) {
    // Both regions are looked up before the button exists, so a missing one throws and no button
    // is built.
    auto button = std::make_shared<engine::display::Button>(
        requireTexture(atlas, "btn_confirm"), label, requireTexture(atlas, "btn_confirm_down"));
    button->fontName("cpix9");
    button->fontSize(-1);
    button->fontColor(0x151515);
    return button;
}

}  // namespace ui::components
