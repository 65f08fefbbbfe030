/*
 * Builds one world chunk from a map. The constructor looks up the tile set, checks tile ids and
 * entity positions, and places the chunk above the chunks before it. It then turns the map's
 * entity records into typed records with properties and, when asked, mirrors them. Tile queries
 * reduce background ids and fall back to fixed tiles outside the map. addEntities and
 * removeEntities hand the record list to the entity manager and take it back, guarded by mIsAdded.
 * dispose withdraws the entities and disposes the records and map data. Generation draws from the
 * shared seeded generator, so the order of calls shapes the world.
 */
#include "game/world/MapChunk.h"

#include <algorithm>

#include "engine/assets/textures/SubTexture.h"
#include "engine/scene/utils/Functions.h"
#include "foundation/core/AssetManager.h"
#include "foundation/tilemap/EntityData.h"
#include "foundation/tilemap/MapData.h"
#include "foundation/tilemap/Tileset.h"
#include "foundation/utils/SeededRandom.h"
#include "game/world/EntityManager.h"
#include "game/world/EntityType.h"
#include "game/world/GameServices.h"
#include "game/world/WorldMap.h"
#include "platform/Errors.h"
#include "platform/Trace.h"

namespace delvaroon {

namespace {

// Ids of 1000 and more are background tiles: drawn with id - 1000, no collision.
constexpr int32_t BACKGROUND = 1000;
// A horizontal gateway is anchored at its left post: mirrored, it moves left
// by its width.
constexpr double HORIZONTAL_GATE_WIDTH = 144;

// A link number no other chunk uses: the chunk index plus the map's link id
// times 10000 (computed wide: a large id in a map file must not overflow).
double chunkLink(uint32_t chunkIndex, int32_t linkID) {
    // Example: chunk 3 with link id 5 gives 50003, so two chunks that both use link id 5 still get
    // different numbers.
    return static_cast<double>(chunkIndex) + static_cast<double>(linkID) * 10000.0;
}

// World building sorts pads by their height and steps between them by
// whole points, and entities are streamed with their chunk: an entity off
// its map (or at a coordinate that is no number) is a fault of the map file.
void checkEntityPositions(const kel::tilemap::MapData& map, double tilesize) {
    // Runs before createEntityList adds the chunk offset, so positions are still relative to the
    // map. With 20 x 20 tiles of 32 points the bounds are 0..640. The negated test also rejects
    // NaN, since every comparison with it is false.
    const double width = static_cast<double>(map.mapWidth) * tilesize;
    const double height = static_cast<double>(map.mapHeight) * tilesize;
    for (const auto& record : map.entityData) {
        if (!record) continue;
        const double x = record->position.x();
        const double y = record->position.y();
        if (!(x >= 0 && x <= width && y >= 0 && y <= height))
            throw platform::Error("MapChunk(): the map '" + map.mapID + "' places " +
                                  record->toString() + " outside its " +
                                  engine::utils::toText(width) + " x " +
                                  engine::utils::toText(height) + " points");
    }
}

}  // namespace

MapChunk::MapChunk(GameServices& services, uint32_t index, uint32_t level,
                   const std::shared_ptr<kel::tilemap::MapData>& mapData, bool hasPad,
                   bool mirrored)
    : mServices(services), mIndex(index), mLevel(level), mMapData(mapData->clone()) {
    mEntityManager = &services.entityManager();
    mHasPad = hasPad;
    // Only traced: the flag is kept, and createEntityList keeps a type-1 pad when it is set.
    if (mHasPad) platform::trace("MapChunk(): ILLEGAL hasPad=true param!");
    // A map flagged dontMirror is never mirrored, whatever the caller asks.
    mMirrored = mirrored && !mMapData->dontMirror;

    // The tile set comes from the asset manager's singleton, not from the services' asset queue; a
    // null result means the map names no registered tile set.
    mTileset = kel::core::AssetManager::getInstance().getAssetAs<kel::tilemap::Tileset>(
        mMapData->tilesetID);
    if (!mTileset)
        throw platform::Error("MapChunk(): the map '" + mMapData->mapID + "' names \"" +
                              mMapData->tilesetID + "\", which is no tile set");
    checkTileIds();
    checkEntityPositions(*mMapData, mTileset->tilesize());

    // Chunks stack upwards: chunk i sits at y = -(height × (i + 1)). With height 640, chunk 0
    // spans -640..0 and chunk 2 starts at -1920. The position must be set before createEntityList,
    // which adds it to every record.
    const double height = static_cast<double>(mMapData->mapHeight) * mTileset->tilesize();
    mPosition.setXY(0, -(height * (static_cast<double>(index) + 1)));
    createEntityList();
    // Mirroring runs after the list is built, so it flips only the kept records, already in world
    // coordinates. The x of mPosition is 0, so width - x still flips them within the chunk.
    if (mMirrored) {
        mirrorMap();
        // The mirror partners come from the tile table: check them too.
        checkTileIds();
    }
}

MapChunk::~MapChunk() = default;

void MapChunk::checkTileIds() const {
    // An id is valid only below both the texture list size and the declared tile count. A
    // background raw 1003 is tested as 3.
    const std::size_t known = std::min(mTileset->tiles().size(), mTileset->tileCount());
    for (const uint32_t raw : mMapData->tileData()) {
        const uint32_t id = raw >= static_cast<uint32_t>(BACKGROUND) ? raw - BACKGROUND : raw;
        if (id >= known)
            throw platform::Error("MapChunk(): the map '" + mMapData->mapID + "' uses tile id " +
                                  std::to_string(raw) + ", which the tile set does not have");
    }
}

kel::utils::Vector2D& MapChunk::padPosition() const {
    if (!mPad)
        throw platform::Error("MapChunk.padPosition(): chunk " + std::to_string(mIndex) +
                              " has no pad");
    return mPad->position;
}

bool MapChunk::isTransition() const {
    return mMapData->typeCode > 20;
}

int32_t MapChunk::tileIdAt(int32_t tileX, int32_t tileY) const {
    const int32_t id = mMapData->tileIdAt(tileX, tileY);
    // Cells outside the map read as tile 1; 1005 reads as 5.
    if (id == -1) return 1;
    return id >= BACKGROUND ? id - BACKGROUND : id;
}

const std::shared_ptr<engine::textures::SubTexture>& MapChunk::tileTextureAt(int32_t tileX,
                                                                             int32_t tileY) const {
    return tileTextureForId(tileIdAt(tileX, tileY));
}

const std::shared_ptr<engine::textures::SubTexture>& MapChunk::tileTextureForId(
    int32_t tileId) const {
    const auto& tiles = mTileset->tiles();
    // Rejects negative ids and ids past the texture list. tileTextureAt passes ids already reduced
    // by tileIdAt.
    if (tileId < 0 || static_cast<std::size_t>(tileId) >= tiles.size())
        throw platform::RangeError("MapChunk.tileTextureForId(): No tile with id " +
                                   std::to_string(tileId));
    return tiles[static_cast<std::size_t>(tileId)];
}

const kel::tilemap::TileData& MapChunk::tileDataAt(int32_t tileX, int32_t tileY) const {
    const int32_t id = mMapData->tileIdAt(tileX, tileY);
    // Foreground ids are passed on unchecked; the constructor's checkTileIds has already limited
    // them to the tile set.
    if (id == -1) return mTileset->getTileData(1);
    if (id >= BACKGROUND) return mTileset->getTileData(0);
    return mTileset->getTileData(static_cast<uint32_t>(id));
}

const std::string& MapChunk::getMapID() const {
    return mMapData->mapID;
}

// The pad joins the list, so addEntities hands it to the pool, and becomes the chunk's pad. Its
// position is taken as given apart from the mirror flip, which is applied here because mirrorMap
// already ran in the constructor.
void MapChunk::addLandingPad(const std::shared_ptr<kel::tilemap::EntityData>& entityData) {
    mEntityData.push_back(entityData);
    mPad = entityData;
    if (mMirrored) {
        const double width = static_cast<double>(mMapData->mapWidth) * mTileset->tilesize();
        entityData->position.setX(width - entityData->position.x());
    }
}

void MapChunk::deleteEntity(const kel::tilemap::EntityData* entityData) {
    if (!entityData) return;
    // Matched by address; an unknown or already deleted record is ignored. The slot stays in the
    // vector as null, so the other records keep their indexes.
    for (auto& slot : mEntityData) {
        if (slot.get() == entityData) {
            slot->dispose();
            slot.reset();
            return;
        }
    }
}

void MapChunk::addEntities() {
    // A second call before removeEntities does nothing.
    if (mIsAdded) return;
    platform::trace("MapChunk.addEntities(): chunk " + std::to_string(mIndex));
    // The pool may not hand out entities to records added while we walk.
    for (std::size_t i = 0; i < mEntityData.size(); ++i) {
        // The copied pointer keeps the record alive during addEntity even if its slot is emptied
        // meanwhile. Null slots (deleted records) are skipped.
        const auto record = mEntityData[i];
        if (record) mEntityManager->addEntity(*this, record);
    }
    mIsAdded = true;
}

void MapChunk::removeEntities() {
    if (!mIsAdded) return;
    platform::trace("MapChunk.removeEntities(): chunk " + std::to_string(mIndex));
    // The records stay in the list, so a later addEntities hands them out again.
    mEntityManager->removeChunkEntities(*this);
    mIsAdded = false;
}

void MapChunk::dispose() {
    // Entities leave the pool before their records are disposed; then the map data goes and the
    // position returns to (0, 0).
    removeEntities();
    destroyEntities();
    if (mMapData) mMapData->dispose();
    mPosition.zero();
}

void MapChunk::mirrorMap() {
    const int32_t w = static_cast<int32_t>(mMapData->mapWidth);
    const int32_t h = static_cast<int32_t>(mMapData->mapHeight);
    std::vector<uint32_t> mirrored;
    mirrored.reserve(mMapData->tileData().size());
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // Destination column x takes source column w-1-x of the same row, and each tile
            // becomes the tile set's mirror partner. Background ids are mirrored by their base id
            // and keep the 1000 offset: 1004 becomes the partner of 4, plus 1000.
            const auto id = static_cast<uint32_t>(mMapData->tileIdAt(w - 1 - x, y));
            if (id >= static_cast<uint32_t>(BACKGROUND))
                mirrored.push_back(mTileset->getMirroredTile(id - BACKGROUND) + BACKGROUND);
            else
                mirrored.push_back(mTileset->getMirroredTile(id));
        }
    }
    mMapData->setTileData(std::move(mirrored));

    const double width = static_cast<double>(mMapData->mapWidth) * mTileset->tilesize();
    for (const auto& record : mEntityData) {
        if (!record) continue;
        // Example: width 640, x 100 becomes 540.
        record->position.setX(width - record->position.x());
        if (record->type() == EntityType::MINING_LASER) {
            // Laser directions 1 and 3 swap; 0 and 2 are left as they are.
            const int32_t direction = record->getNamedPropertyAsInteger("fireDirection");
            if (direction == 1)
                record->setNamedProperty("fireDirection", 3);
            else if (direction == 3)
                record->setNamedProperty("fireDirection", 1);
        } else if (record->type() == EntityType::GATEWAY &&
                   record->getNamedPropertyAsInteger("isVertical") == 0) {
            // A horizontal gateway then moves 144 further left: x 100 becomes 540, then 396.
            record->position.setX(record->position.x() - HORIZONTAL_GATE_WIDTH);
        }
    }
}

void MapChunk::destroyEntities() {
    // The pad shares its record with the list, so the pad pointer is dropped too. Every slot is
    // disposed and nulled, but the vector keeps its size.
    mPad.reset();
    for (auto& slot : mEntityData) {
        if (slot) slot->dispose();
        slot.reset();
    }
}

void MapChunk::createEntityList() {
    auto& random = tornhelm::utils::SeededRandom::instance();
    // Both values are fetched before the empty-map return, so even a map with no entities takes
    // the variant draw. Of the crystal codes 10..12, only the one equal to the variant survives.
    const int32_t crystalVariant = random.integer(10, 13);
    // A percentage: 30 means a crystal is large when its draw r is below 0.3.
    const double largePercentage = mServices.getValueForUpgrade("largeCrystals");

    mEntityData.clear();
    mPad.reset();
    mNumCrystals = mNumSpecials = mNumRelics = mNumClusters = 0;
    if (mMapData->entityData.empty()) return;

    for (const auto& record : mMapData->entityData) {
        if (!record) continue;
        // Records move from map to world coordinates here; chunk 2 of height 640 adds -1920 to y.
        record->position.add(mPosition);
        const uint32_t code = record->type();
        bool keep = true;
        if (code == 1) {
            // A pad from the map is kept only when hasPad was passed, and chunk 0's pad is marked
            // as the start.
            keep = mHasPad;
            if (keep) {
                record->setNamedProperty("hasFuel", 1);
                record->setNamedProperty("isStart", mIndex == 0 ? 1 : 0);
                mPad = record;
            }
        } else if (code == 2) {
            // message trigger: kept as it is
        } else if (code >= 10 && code <= 12) {
            // Example: variant 11 keeps only code-11 records and drops the other crystal codes.
            keep = static_cast<int32_t>(code) == crystalVariant;
            if (keep) {
                const double r = random.random();
                record->setNamedProperty("isLarge", r < largePercentage / 100.0 ? 1 : 0);
                record->setType(EntityType::CRYSTAL);
                ++mNumCrystals;
            }
        } else if (code >= 20 && code <= 23) {
            // Codes 20..23 give fire directions 0..3.
            record->setNamedProperty("fireDirection", static_cast<int>(code) - 20);
            record->setType(EntityType::MINING_LASER);
        } else if (code == 24) {
            // mine: kept as it is
        } else if (code == 30) {
            // The world map chooses the subtype; subtype 0 also counts as a cluster and 9 as a
            // relic.
            const uint32_t subtype = mServices.worldMap().getSpecialItem();
            record->setNamedProperty("subtype", static_cast<double>(subtype));
            record->setType(EntityType::SPECIAL_ITEM);
            ++mNumSpecials;
            if (subtype == 0) ++mNumClusters;
            if (subtype == 9) ++mNumRelics;
        } else if (code == 31) {
            record->setNamedProperty("subtype", 9);
            record->setType(EntityType::SPECIAL_ITEM);
            ++mNumRelics;
        } else if (code == 32) {
            record->setNamedProperty("subtype", 0);
            record->setType(EntityType::SPECIAL_ITEM);
            ++mNumClusters;
        } else if (code == 40 || code == 41) {
            // Code 40 gives isVertical 0, code 41 gives 1. The one-way test reads linkID before it
            // is renumbered, so it sees the map's own 99.
            record->setNamedProperty("isVertical", static_cast<int>(code) - 40);
            record->setNamedProperty("isOneWay",
                                     record->getNamedPropertyAsInteger("linkID") == 99 ? 1 : 0);
            // Link 0 stays 0; any other link becomes chunk-unique, so 5 in chunk 3 becomes 50003.
            if (record->getNamedPropertyAsInteger("linkID") != 0)
                record->setNamedProperty(
                    "linkID", chunkLink(mIndex, record->getNamedPropertyAsInteger("linkID")));
            record->setType(EntityType::GATEWAY);
        } else if (code == 50) {
            // Code 50 keeps its type; only its link is renumbered, in the same way as a gateway's.
            if (record->getNamedPropertyAsInteger("linkID") != 0)
                record->setNamedProperty(
                    "linkID", chunkLink(mIndex, record->getNamedPropertyAsInteger("linkID")));
        } else if (code >= 60 && code <= 75) {
            // Codes 60..75 give scenery subtypes 0..15.
            record->setNamedProperty("subtype", static_cast<int>(code) - 60);
            record->setType(EntityType::SCENERY);
        } else {
            platform::trace("MapChunk.createEntityList(): *** UNKNOWN ITEM TYPE CODE (" +
                            std::to_string(code) + ") ***");
            platform::trace(std::to_string(mMapData->entityData.size()) + "  " +
                            std::to_string(mIndex) + "  " + mMapData->mapID);
            // Records with unknown codes are disposed and never enter the list.
            record->dispose();
            continue;
        }
        // Dropped pads and crystal variants are not disposed here; they only stay out of the list.
        if (keep) mEntityData.push_back(record);
    }
}

}  // namespace delvaroon
