/*
 * The pool is built once in poolSizes() order, 154 entities in all, and each entity the factory
 * makes is checked against its kind. addEntity() lends the first free entity of a record's kind to
 * a chunk and adds it as a child. findEntity(), removeChunkEntities(), update(), pause() and
 * unpause() walk the whole pool and touch only entities whose isAdded() is true, so lending state
 * lives in the entities themselves.
 */
#include "game/world/EntityManager.h"

#include <exception>
#include <string>

#include "foundation/tilemap/EntityData.h"
#include "game/world/EntityType.h"
#include "game/world/MapChunk.h"
#include "game/world/entities/GameEntity.h"
#include "platform/Errors.h"
#include "platform/Trace.h"

namespace delvaroon {

const std::vector<EntityManager::PoolSize>& EntityManager::poolSizes() {
    // The table is a function-local static, built on the first call and shared by every manager.
    static const std::vector<PoolSize> sizes = {
        {EntityType::LANDINGPAD, 3},    {EntityType::MESSAGE_TRIGGER, 3},
        {EntityType::CRYSTAL, 60},      {EntityType::SPECIAL_ITEM, 10},
        {EntityType::MINING_LASER, 12}, {EntityType::MINE, 40},
        {EntityType::GATEWAY, 6},       {EntityType::GATE_TRIGGER, 10},
        {EntityType::SCENERY, 10}};
    return sizes;
}

EntityManager::EntityManager(GameServices& services, const EntityFactory& factory) {
    for (const auto& [type, count] : poolSizes()) {
        for (uint32_t i = 0; i < count; ++i) {
            // An empty factory is treated like a wrong result, so the constructor throws before
            // any entity is kept.
            auto entity = factory ? factory(type, services) : nullptr;
            // addEntity() and findEntity() select entities by type(), so an entity of the wrong
            // kind would be lent for the wrong records.
            if (!entity || entity->type() != type)
                throw platform::Error(
                    "EntityManager(): the entity factory made no entity of type " +
                    std::to_string(type));
            mPool.push_back(std::move(entity));
        }
    }
}

EntityManager::~EntityManager() = default;

void EntityManager::addEntity(MapChunk& mapChunk,
                              const std::shared_ptr<kel::tilemap::EntityData>& entityData) {
    const uint32_t type = entityData->type();
    for (const auto& entity : mPool) {
        if (entity->type() != type || entity->isAdded()) continue;
        try {
            entity->addToGame(&mapChunk, entityData);
        } catch (const std::exception& error) {
            // A record the entity cannot show (broken map content) must not
            // stop the game: the entity goes back to the pool.
            platform::trace("EntityManager.addItem(): " + entityData->toString() +
                            " not shown: " + error.what());
            // The entity may already count as added when it throws; removing it frees it again.
            // The record is then dropped rather than tried on another free entity.
            if (entity->isAdded()) entity->removeFromGame();
            return;
        }
        // The entity becomes a child only after addToGame() succeeds, which puts the display order
        // in lending order.
        addChild(entity);
        return;
    }
    platform::trace("EntityManager.addItem(): No item with type=" + std::to_string(type) +
                    " available in pool.");
}

entities::GameEntity* EntityManager::findEntity(uint32_t type, int32_t chunk) const {
    for (const auto& entity : mPool) {
        if (entity->type() != type || !entity->isAdded()) continue;
        if (chunk == -1) return entity.get();
        const MapChunk* owner = entity->mapChunk();
        // Entities are compared by their chunk's index here, while removeChunkEntities() compares
        // the chunk's address.
        if (owner && static_cast<int64_t>(owner->index()) == chunk) return entity.get();
    }
    return nullptr;
}

void EntityManager::removeChunkEntities(const MapChunk& mapChunk) {
    for (const auto& entity : mPool)
        if (entity->isAdded() && entity->mapChunk() == &mapChunk) entity->removeFromGame();
}

void EntityManager::update(int32_t deltaTime) {
    for (const auto& entity : mPool)
        if (entity->isAdded()) entity->update(deltaTime);
}

void EntityManager::pause() {
    for (const auto& entity : mPool)
        if (entity->isAdded()) entity->pause();
}

void EntityManager::unpause() {
    for (const auto& entity : mPool)
        if (entity->isAdded()) entity->unpause();
}

}  // namespace delvaroon
