/*
 * Builds one entity of the class matching an EntityType code and hands each the same game
 * services, so a kind with no case in this switch cannot be pooled.
 */
#include "game/world/entities/EntityFactory.h"

#include <string>

#include "game/world/EntityType.h"
#include "game/world/entities/Crystal.h"
#include "game/world/entities/GateTrigger.h"
#include "game/world/entities/Gateway.h"
#include "game/world/entities/Landingpad.h"
#include "game/world/entities/MessageTrigger.h"
#include "game/world/entities/Mine.h"
#include "game/world/entities/MiningLaser.h"
#include "game/world/entities/Scenery.h"
#include "game/world/entities/SpecialItem.h"
#include "platform/Errors.h"

namespace entities {

std::shared_ptr<GameEntity> createPooledEntity(uint32_t type, delvaroon::GameServices& services) {
    using delvaroon::EntityType;
    switch (type) {
        case EntityType::LANDINGPAD:
            return std::make_shared<Landingpad>(services);
        case EntityType::MESSAGE_TRIGGER:
            return std::make_shared<MessageTrigger>(services);
        case EntityType::CRYSTAL:
            return std::make_shared<Crystal>(services);
        case EntityType::MINING_LASER:
            return std::make_shared<MiningLaser>(services);
        case EntityType::MINE:
            return std::make_shared<Mine>(services);
        case EntityType::SPECIAL_ITEM:
            return std::make_shared<SpecialItem>(services);
        case EntityType::GATEWAY:
            return std::make_shared<Gateway>(services);
        case EntityType::GATE_TRIGGER:
            return std::make_shared<GateTrigger>(services);
        case EntityType::SCENERY:
            return std::make_shared<Scenery>(services);
        // Codes with no case throw instead of returning null, so a bad map code fails here with
        // the number in the message; type 7, for example, gives "createPooledEntity(): no pooled
        // entity of type 7".
        default:
            throw platform::Error("createPooledEntity(): no pooled entity of type " +
                                  std::to_string(type));
    }
}

}  // namespace entities
