/*
 * Builds one map's record from header fields, tile ids and entity texts, and answers tile lookups
 * on its row-major grid. fromData fills the header, then takes the tiles, then parses the
 * entities. clone gives the copy new entity records, and dispose empties both lists.
 */
#include "foundation/tilemap/MapData.h"

#include "foundation/utils/Numbers.h"

namespace kel::tilemap {

void MapData::dispose() {
    for (auto& entity : entityData) {
        // Null entries are skipped but still reset.
        if (entity) entity->dispose();
        entity.reset();
    }
    entityData.clear();
    mTileData.clear();
}

void MapData::setTileData(std::vector<uint32_t> td) {
    mTileData.clear();
    mTileData = std::move(td);
}

// Negative or out-of-range coordinates give -1 before any index is formed. On a 20-wide map, tile
// (3, 2) reads index 43.
int32_t MapData::tileIdAt(int32_t tileX, int32_t tileY) const {
    if (tileX < 0 || tileY < 0 || static_cast<uint32_t>(tileX) >= mapWidth ||
        static_cast<uint32_t>(tileY) >= mapHeight)
        return -1;
    const std::size_t index =
        static_cast<std::size_t>(tileX) + static_cast<std::size_t>(tileY) * mapWidth;
    // A tile list shorter than width x height also gives -1 rather than reading past its end.
    return index < mTileData.size() ? static_cast<int32_t>(mTileData[index]) : -1;
}

std::shared_ptr<MapData> MapData::clone() const {
    auto copy = std::make_shared<MapData>();
    copy->mapWidth = mapWidth;
    copy->mapHeight = mapHeight;
    copy->tilesetID = tilesetID;
    copy->typeCode = typeCode;
    copy->mapID = mapID;
    copy->enabled = enabled;
    copy->dontMirror = dontMirror;
    copy->mTileData = mTileData;
    for (const auto& entity : entityData) copy->entityData.push_back(entity->clone());
    return copy;
}

void MapData::parseEntityData(const std::vector<std::string>& entityArray) {
    entityData.clear();
    for (const auto& record : entityArray) {
        const auto fields = utils::split(record, ",");
        // Texts with fewer than three comma fields, such as an empty text between semicolons, are
        // dropped.
        if (fields.size() >= 3) entityData.push_back(EntityData::fromDataArray(fields));
    }
}

std::shared_ptr<MapData> MapData::fromData(const std::vector<std::string>& metaData,
                                           std::vector<uint32_t> tiles,
                                           const std::vector<std::string>& entityArray) {
    auto map = std::make_shared<MapData>();
    // Missing header fields read as empty text, so a short header gives zeros, an empty name and
    // enabled false.
    auto field = [&](std::size_t i) { return i < metaData.size() ? metaData[i] : std::string(); };
    map->mapWidth = utils::textToUint32(field(0));
    map->mapHeight = utils::textToUint32(field(1));
    map->tilesetID = field(2);
    map->typeCode = utils::textToUint32(field(3));
    map->mapID = field(4);
    map->enabled = field(5) == "true";
    map->dontMirror = field(6) == "true";
    map->mapRarity = utils::textToUint32(field(7));
    map->setTileData(std::move(tiles));
    map->parseEntityData(entityArray);
    return map;
}

}  // namespace kel::tilemap
