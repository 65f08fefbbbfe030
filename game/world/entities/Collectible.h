#pragma once

#include <cstdint>

#include "game/world/entities/GameEntity.h"

namespace entities {

// An entity the ship can pick up (crystals and special items). The ship
// reads isCollectible, collectRadius, position, type and subtype and calls
// collect() while isCollectible holds.
class Collectible : public GameEntity {
public:
    uint32_t subtype() const override { return mSubtype; }
    // Every override runs this first.
    virtual void collect() { isCollectible = false; }

    bool isCollectible = false;
    // Pick-up radius in world units.
    double collectRadius = 0;

protected:
    Collectible(uint32_t type, delvaroon::GameServices& services) : GameEntity(type, services) {}

    uint32_t mSubtype = 0;
};

}  // namespace entities
