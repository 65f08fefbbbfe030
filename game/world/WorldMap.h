#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/display/Sprite.h"
#include "foundation/utils/Vector2D.h"

namespace engine::display {
class Image;
class QuadBatch;
}  // namespace engine::display
namespace engine::textures {
class Texture;
}
namespace kel::core {
class Camera;
}
namespace kel::tilemap {
class EntityData;
class MapCollection;
class MapData;
class TileData;
}  // namespace kel::tilemap

namespace delvaroon {

class GameServices;
class MapChunk;

// The generated cave of one run: 55 chunk slots stacked upward from y = 0,
// filled from the map collection with draws from the shared seeded
// generator in a fixed order, so one seed and one map file give one world.
// It answers the tile and chunk queries of the running game and draws the
// visible tiles into its one quad batch, streaming the chunks' entities into
// and out of the entity pool as the screen moves.
class WorldMap : public engine::display::Sprite {
public:
    static constexpr int32_t TOTAL_CHUNKS = 55;
    static constexpr int32_t CHUNKS_PER_LEVEL = 11;
    static constexpr int32_t CHUNK_HEIGHT = 960;
    // Highest seed a new run draws (2^24 - 1); seeds start at 1.
    static constexpr uint32_t MAX_SEED = 16777215;

    // Subtypes of special items (the bag holds all but the altimeter).
    static constexpr uint32_t SPECIAL_CLUSTER = 0;
    static constexpr uint32_t SPECIAL_MAGNET = 1;
    static constexpr uint32_t SPECIAL_FUEL = 2;
    static constexpr uint32_t SPECIAL_REPAIR = 3;
    static constexpr uint32_t SPECIAL_MULTIPLIER = 4;
    static constexpr uint32_t SPECIAL_SHIELD = 5;
    static constexpr uint32_t SPECIAL_ARMOR = 6;
    static constexpr uint32_t SPECIAL_PADFINDER = 8;
    static constexpr uint32_t SPECIAL_RELIC = 9;
    static constexpr uint32_t SPECIAL_RELICFINDER = 10;

    // The stage size (in points) decides how many tiles a redraw stamps.
    // Takes the tile set registered as "tileset" in the raw asset registry;
    // needs a current engine (the quad batch) and 20 x 20 maps.
    WorldMap(GameServices& services, std::shared_ptr<kel::tilemap::MapCollection> mapCollection,
             uint32_t tilesize, int32_t stageWidth, int32_t stageHeight);
    ~WorldMap() override;

    // A seed for a new run from a uniform number in [0, 1): 1 to MAX_SEED.
    // Seed 0 would freeze the generator at 0 and give a degenerate world.
    static uint32_t randomSeed(double unitRandom);

    uint32_t tilesize() const { return mTilesize; }
    double inverseTilesize() const { return mInverseTilesize; }
    // The vector itself.
    kel::utils::Vector2D& startPosition() { return mStartPosition; }
    int32_t totalChunks() const { return mTotalChunks; }
    int32_t worldMinY() const { return mWorldMinY; }
    int32_t startLevel() const { return mStartLevel; }
    int32_t startChunk() const { return mStartChunk; }
    // The chunk in a slot (null for an empty slot or one outside 0..54).
    MapChunk* mapChunk(int32_t slot) const;
    const std::shared_ptr<engine::display::QuadBatch>& quadBatch() const { return mQuadBatch; }

    // Builds the world of a new run from the shared seeded generator.
    // A map collection that cannot make a world (no start map with a pad,
    // no candidate for a slot, candidates that all weigh 0, a map that is
    // not 20 x 20 tiles) throws platform::Error naming what is missing.
    void create(bool randomChunks);
    void drawMap(const kel::core::Camera& camera, bool forceRedraw = false);
    const kel::tilemap::TileData& tileDataAtPosition(int32_t tileX, int32_t tileY) const;
    uint32_t tileTypeAtPosition(int32_t tileX, int32_t tileY) const;
    // Draws one subtype from the bag (0 without a draw when it is empty).
    uint32_t getSpecialItem();
    // The chunk queries throw platform::RangeError for an empty slot.
    const std::string& getChunkID(uint32_t chunk) const;
    uint32_t getChunkLevel(uint32_t chunk) const;
    bool chunkIsTransition(uint32_t chunk) const;
    // The nearest pad with fuel within `range` chunks of the position's
    // chunk (all for -1), or (0, 0); the same vector at every call.
    kel::utils::Vector2D& getNearestFuelPadPosition(const kel::utils::Vector2D& position,
                                                    int32_t range = -1);
    void createMapChunks(bool randomChunks);
    void createMapList(int32_t typeCode, int32_t minRarity = 0, int32_t maxRarity = 1);
    std::shared_ptr<kel::tilemap::MapData> pickMapFromList(bool rare = false);
    void traceMapList() const;
    static int32_t mapWeight(const kel::tilemap::MapData& map);
    void placeLandingPads();
    static int32_t positionCompare(const kel::tilemap::EntityData& entity1,
                                   const kel::tilemap::EntityData& entity2);
    void createSpecialItems(int32_t level = 0);
    const std::vector<uint32_t>& specialItems() const { return mSpecialItems; }
    // The current candidate list (none after a list's last map was taken).
    const std::optional<std::vector<std::shared_ptr<kel::tilemap::MapData>>>& mapList() const {
        return mMapList;
    }
    void disposeMapChunks();
    void dispose() override;

private:
    MapChunk& chunkAt(uint32_t chunk, const char* operation) const;
    void buildChunk(int32_t slot, int32_t level, const std::shared_ptr<kel::tilemap::MapData>& map,
                    bool mirrored);

    GameServices& mServices;
    uint32_t mTilesize;
    double mInverseTilesize;
    std::shared_ptr<kel::tilemap::MapCollection> mMapCollection;
    std::array<std::unique_ptr<MapChunk>, TOTAL_CHUNKS> mMapChunks;
    std::optional<std::vector<std::shared_ptr<kel::tilemap::MapData>>> mMapList;
    std::string mMapListDescription;
    std::vector<uint32_t> mSpecialItems;
    uint32_t mChunkWidthTiles = 0;
    uint32_t mChunkHeightTiles = 0;
    double mInverseChunkHeight = 0;
    std::shared_ptr<engine::display::Image> mTile;
    std::shared_ptr<engine::display::QuadBatch> mQuadBatch;
    std::shared_ptr<engine::textures::Texture> mDefaultTileTexture;
    uint32_t mHTiles = 0;
    uint32_t mVTiles = 0;
    int32_t mCurrentTop = 0;
    int32_t mCurrentLeft = 0;
    int32_t mHalfWidth = 0;
    int32_t mHalfHeight = 0;
    int32_t mStartLevel = 1;
    int32_t mStartChunk = 0;
    kel::utils::Vector2D mStartPosition;
    kel::utils::Vector2D mNearestFuelPadPosition;
    int32_t mTotalChunks = TOTAL_CHUNKS;
    int32_t mWorldMinY = -TOTAL_CHUNKS * CHUNK_HEIGHT;
};

}  // namespace delvaroon
