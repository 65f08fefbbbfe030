#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/display/Sprite.h"

namespace entities {
class GameEntity;
}
namespace kel::tilemap {
class EntityData;
}

namespace delvaroon {

class GameServices;
class MapChunk;

// Builds the pooled entity of a kind (an EntityType code). The game's
// factory makes the concrete classes; tests hand in their own.
using EntityFactory =
    std::function<std::shared_ptr<entities::GameEntity>(uint32_t type, GameServices& services)>;

// The fixed pool of every entity kind, made once with the session and lent
// to the chunks whose rows are on screen. It is also the display container
// of the lent entities (in lending order), so their bubbling events
// ("TriggerEvent", "GateClosing") reach listeners on the pool. Nothing is
// constructed during play: lending and returning only toggle entities.
class EntityManager : public engine::display::Sprite {
public:
    // Kinds and counts of the pool, in the order of creation.
    struct PoolSize {
        uint32_t type;
        uint32_t count;
    };
    static const std::vector<PoolSize>& poolSizes();

    // Throws platform::Error when the factory gives no entity of the asked
    // kind.
    EntityManager(GameServices& services, const EntityFactory& factory);
    ~EntityManager() override;

    const std::vector<std::shared_ptr<entities::GameEntity>>& pool() const { return mPool; }
    // Lends the first free entity of the record's kind; with none free the
    // record stays unshown (traced) until the chunk is added again.
    void addEntity(MapChunk& mapChunk, const std::shared_ptr<kel::tilemap::EntityData>& entityData);
    // The first lent entity of the kind in pool order whose chunk has that
    // index (any chunk for -1), or null.
    entities::GameEntity* findEntity(uint32_t type, int32_t chunk = -1) const;
    void removeChunkEntities(const MapChunk& mapChunk);
    // Passed time in whole milliseconds; only lent entities are touched.
    void update(int32_t deltaTime);
    void pause();
    void unpause();

private:
    std::vector<std::shared_ptr<entities::GameEntity>> mPool;
};

}  // namespace delvaroon
