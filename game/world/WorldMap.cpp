/*
 * Builds one run's cave from the map collection and answers the game's tile, chunk and pad
 * questions about it. create() settles the start level, disposes old chunks and calls
 * createMapChunks(), which fills the start slot, then sometimes a singularity slot, then every
 * other slot level by level. Each fill builds a candidate list with createMapList() and takes one
 * map from it with pickMapFromList(); placeLandingPads() then decides which pad records become
 * real pads. The chunk array, the candidate list and the special-item bag are state shared by
 * these calls, and all seeded draws happen in one fixed sequence. drawMap() maps tile rows to
 * slots the same way the tile queries do.
 */
#include "game/world/WorldMap.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/textures/SubTexture.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/QuadBatch.h"
#include "foundation/core/AssetManager.h"
#include "foundation/core/Camera.h"
#include "foundation/tilemap/EntityData.h"
#include "foundation/tilemap/MapCollection.h"
#include "foundation/tilemap/MapData.h"
#include "foundation/tilemap/TileData.h"
#include "foundation/tilemap/Tileset.h"
#include "foundation/utils/SeededRandom.h"
#include "game/world/EntityType.h"
#include "game/world/GameServices.h"
#include "game/world/MapChunk.h"
#include "platform/Errors.h"
#include "platform/Trace.h"

namespace delvaroon {

namespace {

// Chunk maps must be square at this size: the constructor and buildChunk reject any other size.
constexpr uint32_t CHUNK_TILES = 20;
// Levels run 1..5 outside and 0..4 as indices into the spacing arrays.
constexpr int32_t LEVELS = 5;
// Pad spacing per level index, in points.
constexpr std::array<int32_t, LEVELS> PAD_SPACING_MIN = {960, 2000, 2400, 2800, 3000};
// Each pair is the range of a level's spacing draw, and its minimum is also the closest a next pad
// may be. For example, level index 2 draws from 2400 up to 3600.
constexpr std::array<int32_t, LEVELS> PAD_SPACING_MAX = {2500, 3000, 3600, 4200, 4800};
// Streaming hysteresis, in tile rows: a chunk below the drawn area leaves
// once the first row below the area is one of its upper neighbour's local
// rows 0..6; a chunk above leaves once its bottom row is 16 rows or more
// above that first row.
constexpr int32_t RELEASE_BELOW_MAX_ROW = 6;
constexpr int32_t RELEASE_ABOVE_DISTANCE = 16;

// Every random choice goes through this one shared generator, so the number and order of draws
// decide which world a seed gives.
tornhelm::utils::SeededRandom& seeded() {
    return tornhelm::utils::SeededRandom::instance();
}

// Rounds toward negative infinity, which the negative tile rows above y = 0 need: floorDiv(-1, 20)
// is -1 and floorDiv(-21, 20) is -2, where plain / would give 0 and -1.
int32_t floorDiv(int32_t a, int32_t b) {
    int32_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::string flag(bool value) {
    return value ? "true" : "false";
}

}  // namespace

WorldMap::WorldMap(GameServices& services,
                   std::shared_ptr<kel::tilemap::MapCollection> mapCollection, uint32_t tilesize,
                   int32_t stageWidth, int32_t stageHeight)
    : mServices(services), mTilesize(tilesize), mMapCollection(std::move(mapCollection)) {
    mInverseTilesize = 1.0 / tilesize;
    if (!mMapCollection || mMapCollection->maps.empty())
        throw platform::Error("WorldMap(): the map collection holds no maps");
    // Only the first map's size is checked here; buildChunk checks every map it is given.
    const auto& first = *mMapCollection->maps.front();
    if (first.mapWidth != CHUNK_TILES || first.mapHeight != CHUNK_TILES)
        throw platform::Error(
            "WorldMap(): the map '" + first.mapID + "' is " + std::to_string(first.mapWidth) +
            " x " + std::to_string(first.mapHeight) + " tiles; the world is built of 20 x 20 maps");
    mChunkWidthTiles = first.mapWidth;
    mChunkHeightTiles = first.mapHeight;
    mInverseChunkHeight = 1.0 / mChunkHeightTiles;

    // One tile more than the stage spans, so a view that is off the grid is still covered at both
    // edges. For example, a 1024-point stage with 48-point tiles gives ceil(21.33) + 1 = 23.
    mHTiles = static_cast<uint32_t>(std::ceil(static_cast<double>(stageWidth) / tilesize)) + 1;
    mVTiles = static_cast<uint32_t>(std::ceil(static_cast<double>(stageHeight) / tilesize)) + 1;
    mHalfWidth = stageWidth / 2;
    mHalfHeight = stageHeight / 2;

    mQuadBatch = std::make_shared<engine::display::QuadBatch>();
    addChild(mQuadBatch);
    auto tileset =
        kel::core::AssetManager::getInstance().getAssetAs<kel::tilemap::Tileset>("tileset");
    if (!tileset) throw platform::Error("WorldMap(): \"tileset\" is no tile set");
    // Tile 1 is the texture drawMap stamps on every cell below the world.
    mDefaultTileTexture = tileset->tiles().at(1);
    // One image serves every cell: drawMap moves it and swaps its texture before each addImage.
    mTile = std::make_shared<engine::display::Image>(mDefaultTileTexture);
}

WorldMap::~WorldMap() = default;

uint32_t WorldMap::randomSeed(double unitRandom) {
    // The clamp keeps any input in range and the +1 keeps the seed off 0. For example, 0 gives 1
    // and 0.5 gives 8388608; 1 would give 16777216, which the min caps at MAX_SEED.
    const double r = std::clamp(unitRandom, 0.0, 1.0);
    return std::min<uint32_t>(MAX_SEED, 1 + static_cast<uint32_t>(r * MAX_SEED));
}

MapChunk* WorldMap::mapChunk(int32_t slot) const {
    if (slot < 0 || slot >= TOTAL_CHUNKS) return nullptr;
    return mMapChunks[static_cast<std::size_t>(slot)].get();
}

MapChunk& WorldMap::chunkAt(uint32_t chunk, const char* operation) const {
    MapChunk* found =
        chunk < static_cast<uint32_t>(TOTAL_CHUNKS) ? mMapChunks[chunk].get() : nullptr;
    // Unlike mapChunk, both an index outside 0..54 and an unfilled slot throw, and the message
    // names the calling operation.
    if (!found)
        throw platform::RangeError(std::string("WorldMap.") + operation + "(): no chunk in slot " +
                                   std::to_string(chunk));
    return *found;
}

// --- generation ---

void WorldMap::create(bool randomChunks) {
    mStartLevel = mServices.startLevel();
    // A bad start level is traced and replaced by level 1, not thrown.
    if (mStartLevel < 1 || mStartLevel > LEVELS) {
        platform::trace("WorldMap.create(): start level " + std::to_string(mStartLevel) +
                        " is no level; starting at level 1");
        mStartLevel = 1;
    }
    // The start chunk is the lowest slot of its level; for example, level 3 gives slot 22.
    mStartChunk = (mStartLevel - 1) * CHUNKS_PER_LEVEL;

    // createMapChunks skips filled slots, so slots left from an earlier run must be emptied first.
    disposeMapChunks();
    createMapChunks(randomChunks);

    MapChunk& start = *mMapChunks[static_cast<std::size_t>(mStartChunk)];
    if (!start.pad())
        throw platform::Error("WorldMap.create(): the start map '" + start.getMapID() +
                              "' holds no landing pad");
    mStartPosition.setTo(start.padPosition());
    // This runs after placeLandingPads, so it overrides any hasFuel that pass gave this pad.
    start.pad()->setNamedProperty("hasFuel", 0);
    // y falls going up, so this puts the start position 53 points above the pad.
    mStartPosition.setY(mStartPosition.y() - 53);

    platform::trace("WorldMap.create(): randomChunks=" + flag(randomChunks) +
                    "   startPosition @ " + mStartPosition.toString() + " in chunk " +
                    std::to_string(mStartChunk));
}

void WorldMap::buildChunk(int32_t slot, int32_t level,
                          const std::shared_ptr<kel::tilemap::MapData>& map, bool mirrored) {
    // The size check happens before any MapChunk is made, so a bad map fails with the map's ID in
    // the message.
    if (map->mapWidth != mChunkWidthTiles || map->mapHeight != mChunkHeightTiles)
        throw platform::Error("WorldMap.createMapChunks(): the map '" + map->mapID + "' is " +
                              std::to_string(map->mapWidth) + " x " +
                              std::to_string(map->mapHeight) +
                              " tiles; the world is built of 20 x 20 maps");
    mMapChunks[static_cast<std::size_t>(slot)] = std::make_unique<MapChunk>(
        mServices, static_cast<uint32_t>(slot), static_cast<uint32_t>(level), map, false, mirrored);
}

void WorldMap::createMapChunks(bool randomChunks) {
    mMapCollection->setRandomSelections(randomChunks);
    platform::trace(
        "WorldMap.createMapChunks(): STARTING MAP GENERATION PROCESS ++++++++++++++++++++++");

    // The start chunk.
    createSpecialItems(mStartLevel);
    // The start map comes from type code 11 with rarity 0 or 1, whatever the start level is.
    createMapList(11, 0, 1);
    auto map = pickMapFromList();
    bool mirrored = seeded().boolean(0.5);
    buildChunk(mStartChunk, mStartLevel, map, mirrored);
    platform::trace("    Start level " + std::to_string(mStartLevel) + ", chunk " +
                    std::to_string(mStartChunk) + ": '" + map->mapID + "'");

    // The singularity: a rare map in the middle of a level.
    if (seeded().boolean(0.9)) {
        // With start level 1, the level is drawn from 2..5. Otherwise it is the start level, and
        // this draw does not happen.
        const int32_t level = mStartLevel > 1 ? mStartLevel : seeded().integer(2, 6);
        // The singularity lands in local index 4, 5 or 6 of its level; for example, level 3 gives
        // slot 26, 27 or 28. It therefore never meets the start chunk at local index 0.
        const int32_t slot = 5 + (level - 1) * CHUNKS_PER_LEVEL + seeded().integer(-1, 2);
        // Only rarity-2 maps of the level's type code qualify here.
        createMapList(level, 2, 2);
        map = pickMapFromList();
        buildChunk(slot, level, map, false);
        platform::trace("    Singularity in level " + std::to_string(level) + ", chunk " +
                        std::to_string(slot) + ": '" + map->mapID + "'");
    } else {
        platform::trace("    No Singularity in this map");
    }

    for (int32_t level = 1; level <= LEVELS; ++level) {
        // Level 1 keeps the bag made for the start chunk. Every later level gets a fresh full bag,
        // so items left unused do not carry over.
        if (level > 1) createSpecialItems(level);
        createMapList(level, 0, 1);
        int32_t crystals = 0, specials = 0, relics = 0, clusters = 0;
        for (int32_t u = 0; u < CHUNKS_PER_LEVEL; ++u) {
            const int32_t slot = (level - 1) * CHUNKS_PER_LEVEL + u;
            // Slots already holding the start chunk or the singularity are skipped without any
            // draw.
            if (mMapChunks[static_cast<std::size_t>(slot)]) continue;
            // The level's top slot (local index 10) draws from type level + 20, so level 2 uses
            // type 22. When a pick takes a list's last map, mMapList is reset and the next slot
            // rebuilds the list. Maps therefore repeat only after every candidate has been used
            // once.
            if (u == CHUNKS_PER_LEVEL - 1)
                createMapList(level + 20, 0, 1);
            else if (!mMapList)
                createMapList(level, 0, 1);
            map = pickMapFromList();
            mirrored = seeded().boolean(0.5);
            buildChunk(slot, level, map, mirrored);
            const MapChunk& chunk = *mMapChunks[static_cast<std::size_t>(slot)];
            crystals += chunk.numCrystals();
            specials += chunk.numSpecials();
            relics += chunk.numRelics();
            clusters += chunk.numClusters();
        }
        platform::trace("Area " + std::to_string(level) + ": " + std::to_string(crystals) +
                        " Crystals, " + std::to_string(specials) + " Specials (" +
                        std::to_string(relics) + " Relics, " + std::to_string(clusters) +
                        " Clusters)");
    }

    // This needs every slot filled, because it reads each slot's map data from the start chunk up.
    placeLandingPads();
}

void WorldMap::createMapList(int32_t typeCode, int32_t minRarity, int32_t maxRarity) {
    // emplace replaces any previous list, even one that is partly used.
    mMapList.emplace();
    for (const auto& map : mMapCollection->maps) {
        const int64_t rarity = map->mapRarity;
        // Both rarity bounds are inclusive.
        if (map->enabled && static_cast<int64_t>(map->typeCode) == typeCode &&
            rarity >= minRarity && rarity <= maxRarity)
            mMapList->push_back(map);
    }
    // Used only in error messages. For example, (3, 0, 1) gives "type 3 with rarity 0 to 1" and
    // (2, 2, 2) gives "type 2 with rarity 2".
    mMapListDescription = "type " + std::to_string(typeCode) + " with rarity " +
                          std::to_string(minRarity) +
                          (minRarity == maxRarity ? "" : " to " + std::to_string(maxRarity));
}

std::shared_ptr<kel::tilemap::MapData> WorldMap::pickMapFromList(bool /*rare*/) {
    if (!mMapList || mMapList->empty())
        throw platform::Error("WorldMap.pickMapFromList(): the map file has no enabled map of " +
                              mMapListDescription);
    auto& list = *mMapList;
    // A lone candidate is taken without a draw, whatever its weight, and the list is reset.
    // Skipping that draw shifts every seeded draw that follows.
    if (list.size() == 1) {
        auto map = list.front();
        mMapList.reset();
        return map;
    }
    int32_t total = 0;
    for (const auto& map : list) total += mapWeight(*map);
    if (total <= 0)
        throw platform::Error("WorldMap.pickMapFromList(): every map of " + mMapListDescription +
                              " has weight 0");
    // Weighted draw. With A and B at rarity 0 and C at rarity 1, the total is 21: r 0..9 picks A,
    // 10..19 picks B and 20 picks C. The chosen map is erased, so this list cannot give it again.
    const int32_t r = seeded().integer(0, total);
    int32_t sum = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        sum += mapWeight(*list[i]);
        if (sum > r) {
            auto map = list[i];
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return map;
        }
    }
    // The draw lies below the total, so the walk always ends above.
    throw platform::Error("WorldMap.pickMapFromList(): no map chosen");
}

void WorldMap::traceMapList() const {
    std::string line = std::to_string(mMapList ? mMapList->size() : 0) + " maps in list: ";
    if (mMapList) {
        bool first = true;
        for (const auto& map : *mMapList) {
            if (!first) line += ", ";
            first = false;
            line += map->mapID + "(" + std::to_string(map->mapRarity) + ")";
        }
    }
    platform::trace(line);
}

int32_t WorldMap::mapWeight(const kel::tilemap::MapData& map) {
    // A rarity-0 map is ten times as likely as a rarity-1 map. Any other rarity weighs 0 and is
    // taken only as a lone candidate.
    if (map.mapRarity == 0) return 10;
    if (map.mapRarity == 1) return 1;
    return 0;
}

int32_t WorldMap::positionCompare(const kel::tilemap::EntityData& entity1,
                                  const kel::tilemap::EntityData& entity2) {
    // The result is negative when entity1 lies lower (greater y): y1 = -100 and y2 = -500 give
    // -400.
    return static_cast<int32_t>(entity2.position.y() - entity1.position.y());
}

void WorldMap::placeLandingPads() {
    platform::trace("WorldMap.placeLandingPads()");
    struct Pad {
        std::shared_ptr<kel::tilemap::EntityData> record;
        int32_t chunk;
    };
    std::vector<Pad> pads;
    // Every slot from the start chunk up must be filled, since each chunk is dereferenced without
    // a check.
    for (int32_t slot = mStartChunk; slot < TOTAL_CHUNKS; ++slot) {
        const auto& chunk = mMapChunks[static_cast<std::size_t>(slot)];
        for (const auto& record : chunk->mapData()->entityData)
            if (record && record->type() == EntityType::LANDINGPAD) pads.push_back({record, slot});
    }
    // Lowest pad (greatest y) first; pads less than a point apart keep
    // their collection order.
    std::stable_sort(pads.begin(), pads.end(), [](const Pad& a, const Pad& b) {
        return positionCompare(*a.record, *b.record) < 0;
    });
    if (pads.empty()) return;

    const auto distance = [&](std::size_t from, std::size_t to) {
        return static_cast<int32_t>(pads[from].record->position.y() -
                                    pads[to].record->position.y());
    };
    // cur walks the sorted pads upward. Only the pads it lands on are added to their chunks: the
    // first as the start pad without fuel, each later one with fuel.
    std::size_t cur = 0;
    while (true) {
        const auto& pad = pads[cur];
        // The level index of the pad's chunk picks the spacing range; for example, chunk 30 gives
        // index 2.
        const int32_t level = pad.chunk / CHUNKS_PER_LEVEL;
        pad.record->setNamedProperty("hasFuel", cur == 0 ? 0 : 1);
        pad.record->setNamedProperty("isStart", cur == 0 ? 1 : 0);
        mMapChunks[static_cast<std::size_t>(pad.chunk)]->addLandingPad(pad.record);
        platform::trace("    adding pad @" + pad.record->position.toString() + " to chunk " +
                        std::to_string(pad.chunk) + " (level " + std::to_string(level + 1) + ")");

        const auto l = static_cast<std::size_t>(level);
        const int32_t spacing = seeded().integer(PAD_SPACING_MIN[l], PAD_SPACING_MAX[l]);
        // Starting from the highest pad, j drops to the highest pad within the drawn spacing above
        // cur. If that pad is nearer than the level minimum, or is cur itself at distance 0, the
        // next higher pad is taken. For example, at index 0 with spacing 1800 and pads 500, 1200
        // and 2100 points above, j stops at 1200 and keeps it, since 1200 ≥ 960. With only 500 and
        // 2100, j stops at 500 and moves to 2100. j always ends above cur, so the walk ends past
        // the last pad.
        std::size_t j = pads.size() - 1;
        while (j > cur && distance(cur, j) > spacing) --j;
        if (distance(cur, j) < PAD_SPACING_MIN[l]) ++j;
        if (j >= pads.size()) break;
        cur = j;
    }
}

void WorldMap::createSpecialItems(int32_t /*level*/) {
    mSpecialItems.clear();
    // The bag holds 27 items and ignores the level. Insertion order fixes which subtype each drawn
    // index gives.
    const std::pair<uint32_t, int> bag[] = {
        {SPECIAL_CLUSTER, 5},    {SPECIAL_MAGNET, 1}, {SPECIAL_FUEL, 5},  {SPECIAL_REPAIR, 5},
        {SPECIAL_MULTIPLIER, 1}, {SPECIAL_SHIELD, 2}, {SPECIAL_ARMOR, 1}, {SPECIAL_RELICFINDER, 1},
        {SPECIAL_PADFINDER, 1},  {SPECIAL_RELIC, 5}};
    for (const auto& [subtype, count] : bag)
        mSpecialItems.insert(mSpecialItems.end(), count, subtype);
}

uint32_t WorldMap::getSpecialItem() {
    if (mSpecialItems.empty()) return SPECIAL_CLUSTER;
    // An index is drawn from 0 up to size and then removed, so items come out without replacement.
    const int32_t i = seeded().integer(0, static_cast<double>(mSpecialItems.size()));
    const uint32_t subtype = mSpecialItems[static_cast<std::size_t>(i)];
    mSpecialItems.erase(mSpecialItems.begin() + i);
    return subtype;
}

void WorldMap::disposeMapChunks() {
    // Slots are disposed from the top slot down and reset, so each one reads as empty afterwards.
    for (int32_t slot = TOTAL_CHUNKS - 1; slot >= 0; --slot) {
        auto& chunk = mMapChunks[static_cast<std::size_t>(slot)];
        if (!chunk) continue;
        chunk->dispose();
        chunk.reset();
    }
}

void WorldMap::dispose() {
    // The chunks are disposed before the sprite itself.
    disposeMapChunks();
    Sprite::dispose();
}

// --- queries ---

const kel::tilemap::TileData& WorldMap::tileDataAtPosition(int32_t tileX, int32_t tileY) const {
    const auto h = static_cast<int32_t>(mChunkHeightTiles);
    // Slot c holds tile rows -20(c+1) to -20c-1, with local row 0 at its top. For example, tileY
    // -1 gives slot 0 row 19, tileY -21 gives slot 1 row 19, and tileY 0 or more gives c < 0.
    const int32_t c = -1 - floorDiv(tileY, h);
    if (c < 0 || c >= TOTAL_CHUNKS)
        return chunkAt(0, "tileDataAtPosition").tileset()->getTileData(1);
    const int32_t localRow = tileY + (c + 1) * h;
    return chunkAt(static_cast<uint32_t>(c), "tileDataAtPosition").tileDataAt(tileX, localRow);
}

uint32_t WorldMap::tileTypeAtPosition(int32_t tileX, int32_t tileY) const {
    const auto h = static_cast<int32_t>(mChunkHeightTiles);
    const int32_t c = -1 - floorDiv(tileY, h);
    // The same rows outside the slots answer type 1 here.
    if (c < 0 || c >= TOTAL_CHUNKS) return 1;
    const int32_t localRow = tileY + (c + 1) * h;
    return chunkAt(static_cast<uint32_t>(c), "tileTypeAtPosition")
        .tileDataAt(tileX, localRow)
        .tileType();
}

const std::string& WorldMap::getChunkID(uint32_t chunk) const {
    return chunkAt(chunk, "getChunkID").getMapID();
}

uint32_t WorldMap::getChunkLevel(uint32_t chunk) const {
    return chunkAt(chunk, "getChunkLevel").level();
}

bool WorldMap::chunkIsTransition(uint32_t chunk) const {
    return chunkAt(chunk, "chunkIsTransition").isTransition();
}

kel::utils::Vector2D& WorldMap::getNearestFuelPadPosition(const kel::utils::Vector2D& position,
                                                          int32_t range) {
    int32_t from = 0;
    int32_t to = TOTAL_CHUNKS - 1;
    if (range != -1) {
        // The position's slot is found by truncation, so a position below y = 0 counts as slot 0.
        // For example, y = -1500 gives slot 1, and range 1 then scans slots 0..2.
        const auto c = static_cast<int32_t>(position.y() / -CHUNK_HEIGHT);
        from = std::max(0, c - range);
        to = std::min(c + range, TOTAL_CHUNKS - 1);
    }
    mNearestFuelPadPosition.setXY(0, 0);
    // The best distance so far changes only with the result, and a pad at
    // distance 0 counts as found (a later, farther pad must not replace it).
    bool found = false;
    double best = 0;
    for (int32_t slot = from; slot <= to; ++slot) {
        const auto& chunk = mMapChunks[static_cast<std::size_t>(slot)];
        if (!chunk || !chunk->pad() || !chunk->pad()->getNamedPropertyAsBoolean("hasFuel"))
            continue;
        // Squared distance ranks the pads the same way as true distance.
        const double d = position.distanceSquared(chunk->pad()->position);
        if (!found || d < best) {
            mNearestFuelPadPosition.setTo(chunk->pad()->position);
            best = d;
            found = true;
        }
    }
    return mNearestFuelPadPosition;
}

// --- drawing ---

void WorldMap::drawMap(const kel::core::Camera& camera, bool forceRedraw) {
    const auto t = static_cast<double>(mTilesize);
    const auto h = static_cast<int32_t>(mChunkHeightTiles);
    const int32_t n = TOTAL_CHUNKS;
    // left and top are the tile column and row of the view's top-left corner; floor keeps negative
    // coordinates in the right cell.
    const auto left =
        static_cast<int32_t>(std::floor((camera.x() - mHalfWidth) * mInverseTilesize));
    const auto top =
        static_cast<int32_t>(std::floor((camera.y() - mHalfHeight) * mInverseTilesize));
    // The map is not redrawn while the view stays in the same tile cell, unless forceRedraw is
    // set.
    if (top == mCurrentTop && left == mCurrentLeft && !forceRedraw) return;

    const auto chunkIn = [&](int32_t i) -> MapChunk* {
        return i >= 0 && i < n ? mMapChunks[static_cast<std::size_t>(i)].get() : nullptr;
    };
    // This is the tile queries' row-to-slot mapping. top -21 gives chunk 1, row 19; top 0 gives
    // chunk -1, which is below the world, and row 0.
    const int32_t topChunk = floorDiv(-(top + 1), h);
    int32_t i = topChunk;
    int32_t row = top + (i + 1) * h;

    mQuadBatch->reset();
    // A chunk's entities are added when it enters the drawn rows: the top chunk here, and each
    // lower chunk as the walk crosses into it.
    if (MapChunk* chunk = chunkIn(i)) chunk->addEntities();

    engine::display::Image& tile = *mTile;
    tile.y(top * t);
    for (uint32_t v = 0; v < mVTiles; ++v) {
        tile.x(left * t);
        MapChunk* chunk = chunkIn(i);
        for (uint32_t j = 0; j < mHTiles; ++j) {
            // Rows below the world are filled solid. Rows above slot 54 have no chunk and stay
            // empty, as do cells with tile id 0.
            if (i < 0) {
                tile.texture(mDefaultTileTexture);
                mQuadBatch->addImage(tile, 1.0);
            } else if (chunk) {
                const int32_t id = chunk->tileIdAt(left + static_cast<int32_t>(j), row);
                if (id >= 1) {
                    tile.texture(chunk->tileTextureForId(id));
                    mQuadBatch->addImage(tile, 1.0);
                }
            }
            tile.x(tile.x() + t);
        }
        // Going down the screen, the local row rises to 19 and then continues at row 0 of the next
        // lower slot.
        if (row + 1 < h) {
            ++row;
        } else {
            row = 0;
            --i;
            if (MapChunk* next = chunkIn(i)) next->addEntities();
        }
        tile.y(tile.y() + t);
    }

    // (i, row) is the first row below the drawn area.
    if (row <= RELEASE_BELOW_MAX_ROW && i >= 1 && i <= n) {
        if (MapChunk* below = chunkIn(i - 1)) below->removeEntities();
    }
    // The chunk above the top drawn chunk leaves once its bottom row is far
    // enough above the drawn area. (Measured from the chunk above the top row
    // rather than from the chunk of the first row below: on a stage taller
    // than 672 points the latter can still be on screen.)
    const int32_t above = topChunk + 1;
    const int32_t firstRowBelow = top + static_cast<int32_t>(mVTiles);
    const int32_t aboveBottomRow = -1 - above * h;
    // Slot c's bottom row is -1 - 20c. For example, with top -30 and mVTiles 16: topChunk is 1,
    // slot 2 ends at row -41 and the first row below is -14. The gap is 27, so slot 2 is released.
    if (firstRowBelow - aboveBottomRow >= RELEASE_ABOVE_DISTANCE) {
        if (MapChunk* chunk = chunkIn(above)) chunk->removeEntities();
    }

    // These are stored only after drawing, for the next call's early return.
    mCurrentTop = top;
    mCurrentLeft = left;
}

}  // namespace delvaroon
