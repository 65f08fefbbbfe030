#include "game/world/entities/GameEntity.h"

#include "engine/assets/AssetManager.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "foundation/core/Maestro.h"
#include "foundation/tilemap/EntityData.h"
#include "game/world/GameServices.h"
#include "platform/Trace.h"

namespace entities {

GameEntity::GameEntity(uint32_t type, delvaroon::GameServices& services)
    : mType(type), mServices(services) {
    mMaestro = &kel::core::Maestro::getInstance();
    mSpriteAtlas = services.assets().getTextureAtlas("delvaroon_sprites");
}

GameEntity::~GameEntity() = default;

void GameEntity::addToGame(delvaroon::MapChunk* mapChunk,
                           std::shared_ptr<kel::tilemap::EntityData> entityData) {
    mMapChunk = mapChunk;
    mEntityData = std::move(entityData);
    if (mEntityData) mPosition.setXY(mEntityData->position.x(), mEntityData->position.y());
    x(mPosition.x());
    y(mPosition.y());
    mIsAdded = true;
}

void GameEntity::removeFromGame() {
    removeFromParent(false);
    mIsAdded = false;
}

void GameEntity::update(int32_t /*deltaTime*/) { platform::trace("GameEntity.update()"); }

void GameEntity::destroy() {
    if (mIsAdded) removeFromGame();
    mPosition.zero();
}

}  // namespace entities
