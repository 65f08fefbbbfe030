/*
 * Shared base of cave entities: the constructor caches the sound director and the sprite atlas,
 * the atlas helpers turn a missing region into an error, and addToGame, removeFromGame and destroy
 * set and clear the state an entity holds while a chunk borrows it.
 */
#include "game/world/entities/GameEntity.h"

#include "engine/assets/AssetManager.h"
#include "engine/assets/textures/Texture.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/display/Image.h"
#include "foundation/core/Maestro.h"
#include "foundation/tilemap/EntityData.h"
#include "game/world/GameServices.h"
#include "platform/Errors.h"
#include "platform/Trace.h"

namespace entities {

GameEntity::GameEntity(uint32_t type, delvaroon::GameServices& services)
    : mType(type), mServices(services) {
    // The Maestro is a single shared instance, fetched once per entity and used later for every
    // sound call.
    mMaestro = &kel::core::Maestro::getInstance();
    mSpriteAtlas = services.assets().getTextureAtlas("delvaroon_sprites");
}

GameEntity::~GameEntity() = default;

std::shared_ptr<engine::textures::Texture> GameEntity::spriteTexture(
    const std::string& name) const {
    // A missing atlas and a missing region end in the same error, so callers never receive a null
    // texture.
    auto texture = mSpriteAtlas ? mSpriteAtlas->getTexture(name) : nullptr;
    if (!texture)
        throw platform::Error("GameEntity: the atlas \"delvaroon_sprites\" has no region \"" +
                              name + "\"");
    return texture;
}

std::vector<std::shared_ptr<engine::textures::Texture>> GameEntity::spriteTextures(
    const std::string& prefix) const {
    auto textures = mSpriteAtlas ? mSpriteAtlas->getTextures(prefix)
                                 : std::vector<std::shared_ptr<engine::textures::Texture>>{};
    if (textures.empty())
        throw platform::Error(
            "GameEntity: the atlas \"delvaroon_sprites\" has no region "
            "starting with \"" +
            prefix + "\"");
    return textures;
}

std::shared_ptr<engine::display::Image> GameEntity::centredImage(const std::string& name) const {
    auto image = std::make_shared<engine::display::Image>(spriteTexture(name));
    // half() truncates before shifting, so a width of 37.6 gives a pivot of 18.
    image->pivotX(half(image->width()));
    image->pivotY(half(image->height()));
    return image;
}

void GameEntity::addToGame(delvaroon::MapChunk* mapChunk,
                           std::shared_ptr<kel::tilemap::EntityData> entityData) {
    mMapChunk = mapChunk;
    mEntityData = std::move(entityData);
    // With no record the position left from the previous use is kept, which after destroy is (0,
    // 0).
    if (mEntityData) mPosition.setXY(mEntityData->position.x(), mEntityData->position.y());
    // The display coordinates are copied from mPosition here when the entity is added.
    x(mPosition.x());
    y(mPosition.y());
    mIsAdded = true;
}

void GameEntity::removeFromGame() {
    removeFromParent(false);
    mIsAdded = false;
}

void GameEntity::update(int32_t /*deltaTime*/) {
    platform::trace("GameEntity.update()");
}

void GameEntity::destroy() {
    // removeFromGame is virtual, so a subclass's own clean-up runs here; an entity that was never
    // added skips it.
    if (mIsAdded) removeFromGame();
    mPosition.zero();
}

}  // namespace entities
