/*
 * Looks up texture atlases and textures by name and turns a null lookup result into a
 * platform::Error, so callers get a non-null shared pointer or an exception. A typical path is
 * requireAtlas from the asset manager, then requireTexture on that atlas.
 */
#include "ui/components/AtlasTextures.h"

#include "engine/assets/AssetManager.h"
#include "engine/assets/textures/Texture.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "platform/Errors.h"

namespace ui::components {

std::shared_ptr<engine::textures::TextureAtlas> requireAtlas(engine::utils::AssetManager& assets,
                                                             const std::string& name) {
    auto atlas = assets.getTextureAtlas(name);
    // The error message includes the requested name.
    if (!atlas) throw platform::Error("Texture atlas \"" + name + "\" is not loaded");
    return atlas;
}

std::shared_ptr<engine::textures::Texture> requireTexture(
    const engine::textures::TextureAtlas& atlas, const std::string& name) {
    auto texture = atlas.getTexture(name);
    // The atlas must already be obtained, for example through requireAtlas.
    if (!texture) throw platform::Error("Texture \"" + name + "\" is not in the atlas");
    return texture;
}

}  // namespace ui::components
