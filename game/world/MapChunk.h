#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/utils/Vector2D.h"

namespace engine::textures {
class SubTexture;
}
namespace kel::tilemap {
class EntityData;
class MapData;
class TileData;
class Tileset;
}  // namespace kel::tilemap

namespace delvaroon {

class EntityManager;
class GameServices;

// One 20 x 20-tile section of the world, built from its own copy of a map of
// the collection. It decides which of the map's entity records become which
// entity kinds (with their properties), mirrors tiles and entities left to
// right when asked, lends its entities to the session's pool while its rows
// are on screen and answers tile queries for its own cells.
//
// The records of the entity list belong to the chunk; entities borrow them
// and call deleteEntity when they are gone for good (collected, exploded).
class MapChunk {
public:
    // Draws from the shared seeded generator (crystal variant, large
    // crystals, special items) as part of world generation. Throws
    // platform::Error when the map names no registered tile set or uses a
    // tile id the tile set does not have.
    MapChunk(GameServices& services, uint32_t index, uint32_t level,
             const std::shared_ptr<kel::tilemap::MapData>& mapData, bool hasPad,
             bool mirrored = false);
    ~MapChunk();
    MapChunk(const MapChunk&) = delete;
    MapChunk& operator=(const MapChunk&) = delete;

    uint32_t index() const { return mIndex; }
    uint32_t level() const { return mLevel; }
    // The pad's position vector itself; platform::Error without a pad.
    kel::utils::Vector2D& padPosition() const;
    const std::shared_ptr<kel::tilemap::EntityData>& pad() const { return mPad; }
    const std::shared_ptr<kel::tilemap::Tileset>& tileset() const { return mTileset; }
    const std::shared_ptr<kel::tilemap::MapData>& mapData() const { return mMapData; }
    const kel::utils::Vector2D& position() const { return mPosition; }
    bool isTransition() const;
    bool isMirrored() const { return mMirrored; }
    bool isAdded() const { return mIsAdded; }
    int32_t numCrystals() const { return mNumCrystals; }
    int32_t numSpecials() const { return mNumSpecials; }
    int32_t numRelics() const { return mNumRelics; }
    int32_t numClusters() const { return mNumClusters; }
    // The entity list; emptied slots are null.
    const std::vector<std::shared_ptr<kel::tilemap::EntityData>>& entityData() const {
        return mEntityData;
    }

    // The map's id at the cell: 1 outside the map, background ids (1000 and
    // more) reduced by 1000.
    int32_t tileIdAt(int32_t tileX, int32_t tileY) const;
    const std::shared_ptr<engine::textures::SubTexture>& tileTextureAt(int32_t tileX,
                                                                       int32_t tileY) const;
    const std::shared_ptr<engine::textures::SubTexture>& tileTextureForId(int32_t tileId) const;
    // Outside the map the record of tile 1; background tiles collide like
    // tile 0.
    const kel::tilemap::TileData& tileDataAt(int32_t tileX, int32_t tileY) const;
    const std::string& getMapID() const;

    // Places a pad chosen by world generation (mirrored with the chunk).
    void addLandingPad(const std::shared_ptr<kel::tilemap::EntityData>& entityData);
    // The record never comes back: it is disposed and its slot emptied.
    void deleteEntity(const kel::tilemap::EntityData* entityData);
    void deleteEntity(const std::shared_ptr<kel::tilemap::EntityData>& entityData) {
        deleteEntity(entityData.get());
    }
    void addEntities();
    void removeEntities();
    void dispose();
    void mirrorMap();
    void destroyEntities();
    void createEntityList();

private:
    void checkTileIds() const;

    GameServices& mServices;
    uint32_t mIndex;
    uint32_t mLevel;
    std::shared_ptr<kel::tilemap::MapData> mMapData;
    std::vector<std::shared_ptr<kel::tilemap::EntityData>> mEntityData;
    kel::utils::Vector2D mPosition;
    std::shared_ptr<kel::tilemap::Tileset> mTileset;
    EntityManager* mEntityManager;
    bool mIsAdded = false;
    bool mHasPad;
    bool mMirrored;
    std::shared_ptr<kel::tilemap::EntityData> mPad;
    int32_t mNumCrystals = 0;
    int32_t mNumSpecials = 0;
    int32_t mNumRelics = 0;
    int32_t mNumClusters = 0;
};

}  // namespace delvaroon
