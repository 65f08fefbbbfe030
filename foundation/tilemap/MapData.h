#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tilemap/EntityData.h"

namespace kel::tilemap {

// One hand-made map: a header, a grid of tile ids (row by row from the top)
// and the entity placements in file order. The record owns its lists.
class MapData {
public:
    MapData() = default;

    void dispose();
    // Empties the current list (anyone holding it sees it empty) and takes `td`.
    void setTileData(std::vector<uint32_t> td);
    const std::vector<uint32_t>& tileData() const { return mTileData; }
    // -1 outside the map.
    int32_t tileIdAt(int32_t tileX, int32_t tileY) const;
    // A deep copy: new entity records.
    std::shared_ptr<MapData> clone() const;
    // One record per text of three or more fields.
    void parseEntityData(const std::vector<std::string>& entityArray);

    static std::shared_ptr<MapData> fromData(const std::vector<std::string>& metaData,
                                             std::vector<uint32_t> tiles,
                                             const std::vector<std::string>& entityArray);

    uint32_t mapWidth = 0;
    uint32_t mapHeight = 0;
    std::string tilesetID;
    uint32_t typeCode = 0;
    std::string mapID;
    bool enabled = true;
    bool dontMirror = false;
    uint32_t mapRarity = 0;
    std::vector<std::shared_ptr<EntityData>> entityData;

private:
    std::vector<uint32_t> mTileData;
};

}  // namespace kel::tilemap
