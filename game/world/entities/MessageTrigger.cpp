/*
 * Arms an invisible trigger from its record's "text" and "radius", and when checkTrigger finds the
 * player close enough it shows that text once through the services' notice call.
 */
#include "game/world/entities/MessageTrigger.h"

#include "foundation/tilemap/EntityData.h"
#include "game/world/GameServices.h"
#include "platform/Trace.h"

namespace entities {

MessageTrigger::MessageTrigger(delvaroon::GameServices& services) : GameEntity(TYPE, services) {}

void MessageTrigger::addToGame(delvaroon::MapChunk* mapChunk,
                               std::shared_ptr<kel::tilemap::EntityData> entityData) {
    GameEntity::addToGame(mapChunk, std::move(entityData));
    mMessage = mEntityData ? mEntityData->getNamedPropertyAsString("text") : "";
    const int64_t radius = mEntityData ? mEntityData->getNamedPropertyAsInteger("radius") : 0;
    // 32-bit as stored, wrapping rather than overflowing for absurd radii.
    mTriggerRadius = static_cast<int32_t>(static_cast<uint32_t>(radius * radius));
    mTriggered = false;
}

void MessageTrigger::update(int32_t /*deltaTime*/) {}

void MessageTrigger::checkTrigger(const kel::utils::Vector2D& playerPosition) {
    if (mTriggered) return;
    // Comparing the squared distance with the squared radius avoids a square root. A radius of 40
    // gives 1600, so a player exactly 40 away does not fire it, and a radius of 0 (or no record)
    // never fires.
    if (mPosition.distanceSquared(playerPosition) < mTriggerRadius) {
        mTriggered = true;
        services().showNotice(mMessage);
    }
}

void MessageTrigger::destroy() {
    platform::trace("MessageTrigger.destroy()");
    GameEntity::destroy();
}

}  // namespace entities
