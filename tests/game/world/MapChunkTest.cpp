/*
 * Checks how a map chunk turns a 20 x 20 tile map and its entity records into world entities.
 * Record codes become entity kinds with properties, record positions are moved into the world, and
 * link ids are tied to the chunk index. Crystals and bag items take draws from the shared seeded
 * generator, which the fixture reseeds before each chunk so results repeat. Mirroring flips
 * columns, positions, directions and left-right tile partners, and tile queries outside the map
 * read as tile 1. Errors and trace lines are compared as exact strings.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/tilemap/TileData.h"
#include "tests/game/world/WorldFixture.h"

using delvaroon::EntityType;
using delvaroon::MapChunk;
using kel::tilemap::EntityData;
using kel::tilemap::MapData;
using tornhelm::utils::SeededRandom;

namespace {

// A 20 x 20 map: an open field with a few marked cells, and the records.
std::shared_ptr<MapData> makeMap(const std::vector<std::string>& records,
                                 const std::string& dontMirror = "false",
                                 const std::string& tilesetID = "tileset") {
    // Cells are stored row by row, so cell (column c, row r) is at index r * 20 + c; for example,
    // tiles[10 * 20 + 2] is column 2 of row 10.
    std::vector<uint32_t> tiles(400, 0);
    tiles[10 * 20 + 2] = 2;    // slope, partner 5
    tiles[10 * 20 + 3] = 7;    // partner 0
    tiles[5 * 20 + 5] = 1003;  // background tile 3, partner 4
    tiles[12 * 20 + 17] = 6;   // spiked
    tiles[19 * 20 + 0] = 1;
    // The third header field is the tileset id, the fifth is the map name that errors and getMapID
    // report, and the seventh is the dontMirror flag that can stop a chunk from being mirrored.
    return MapData::fromData({"20", "20", tilesetID, "4", "test map", "true", dontMirror, "0"},
                             tiles, records);
}

// Walks the chunk's records in order and skips null slots, which deleteEntity and dispose leave
// behind, so indexes into the result follow record order.
std::vector<std::shared_ptr<EntityData>> ofType(const MapChunk& chunk, uint32_t type) {
    std::vector<std::shared_ptr<EntityData>> found;
    for (const auto& record : chunk.entityData())
        if (record && record->type() == type) found.push_back(record);
    return found;
}

class MapChunkTest : public worldtest::WorldTest {
protected:
    // The fifth MapChunk argument is the hasPad flag; passing false keeps the landing pad in the
    // map copy instead of the entity list.
    std::unique_ptr<MapChunk> build(uint32_t index, const std::shared_ptr<MapData>& map,
                                    bool mirrored = false, uint32_t seed = 12345) {
        // Seeding before createSpecialItems starts each build from the same generator state, so
        // the crystal variant and the item drawn from the bag repeat for a given seed.
        SeededRandom::instance().setSeed(seed);
        mWorld->createSpecialItems();
        return std::make_unique<MapChunk>(mServices, index, 2, map, false, mirrored);
    }
};

}  // namespace

TEST_F(MapChunkTest, MapCodesBecomeEntityKindsWithTheirProperties) {
    // Each record is code, x, y and optional name:value properties. Codes 10, 11 and 12 each give
    // two crystals, but only one code's pair is kept. 20 and 23 are lasers, 30 to 32 are special
    // items, 40 and 41 are gateways, 50 is a gate trigger, 60 and 75 are scenery, and 99 is
    // unknown.
    const std::vector<std::string> records = {
        "1,480,900",        "2,10,20,text:Hi", "10,100,100",
        "10,110,100",       "11,120,100",      "11,130,100",
        "12,140,100",       "12,150,100",      "20,1,1",
        "23,2,2",           "24,3,3",          "30,4,4",
        "31,5,5",           "32,6,6",          "41,200,300,linkID:3",
        "40,7,7,linkID:99", "40,8,8",          "50,9,9,linkID:3",
        "50,9,9",           "60,11,11",        "75,12,12",
        "99,13,13"};
    const uint32_t seed = 4242;
    platform::TraceCapture trace;
    auto chunk = build(7, makeMap(records), false, seed);

    // The chunk's draws: the crystal variant, one per kept crystal, one for
    // the bag's special item.
    SeededRandom replay(seed);
    const int32_t variant = replay.integer(10, 13);
    replay.random();
    replay.random();
    replay.integer(0, 27);
    // Equal generator states show that the chunk made exactly these four draws, in this order; one
    // more or one fewer draw would leave a different state.
    EXPECT_EQ(SeededRandom::instance().currentSeed(), replay.currentSeed());

    // Records are moved into the world: chunk 7's top-left is (0, -7680).
    EXPECT_EQ(chunk->position().y(), -7680);
    const auto crystals = ofType(*chunk, EntityType::CRYSTAL);
    ASSERT_EQ(crystals.size(), 2u);
    // The kept pair comes from code `variant`, and each code's pair starts 20 further right. For
    // example, variant 11 keeps the code-11 records at x 120 and 130.
    EXPECT_EQ(crystals[0]->position.x(), 100 + 20 * (variant - 10));
    EXPECT_EQ(crystals[0]->position.y(), 100 - 7680);
    // The default upgrades give no large crystals. The 0 and 100 percent cases are tested further
    // down.
    EXPECT_EQ(crystals[0]->getNamedPropertyAsInteger("isLarge"), 0);
    EXPECT_EQ(chunk->numCrystals(), 2);

    // Pads stay in the map copy for world generation to place.
    EXPECT_TRUE(ofType(*chunk, EntityType::LANDINGPAD).empty());
    EXPECT_EQ(chunk->pad(), nullptr);
    // The first record, the pad at y 900, is still moved by the chunk offset to 900 - 7680.
    EXPECT_EQ(chunk->mapData()->entityData[0]->position.y(), 900 - 7680);
    // With no pad attached, padPosition throws instead of returning a position.
    EXPECT_THROW(chunk->padPosition(), platform::Error);

    const auto lasers = ofType(*chunk, EntityType::MINING_LASER);
    ASSERT_EQ(lasers.size(), 2u);
    // A laser's fire direction is its code minus 20, so code 20 fires in direction 0 and code 23
    // in direction 3.
    EXPECT_EQ(lasers[0]->getNamedPropertyAsInteger("fireDirection"), 0);
    EXPECT_EQ(lasers[1]->getNamedPropertyAsInteger("fireDirection"), 3);
    EXPECT_EQ(ofType(*chunk, EntityType::MINE).size(), 1u);
    EXPECT_EQ(ofType(*chunk, EntityType::MESSAGE_TRIGGER).size(), 1u);

    const auto specials = ofType(*chunk, EntityType::SPECIAL_ITEM);
    ASSERT_EQ(specials.size(), 3u);
    // Code 31 gives subtype 9 and code 32 gives subtype 0. Code 30 takes its subtype from the item
    // drawn out of the world's bag.
    EXPECT_EQ(specials[1]->getNamedPropertyAsInteger("subtype"), 9);
    EXPECT_EQ(specials[2]->getNamedPropertyAsInteger("subtype"), 0);
    EXPECT_EQ(mWorld->specialItems().size(), 26u);  // one taken from the bag
    const int32_t drawn = specials[0]->getNamedPropertyAsInteger("subtype");
    EXPECT_EQ(chunk->numSpecials(), 1);
    // numSpecials counts only the drawn item, while the relic and cluster counts add that item
    // when its subtype matches (9 or 0).
    EXPECT_EQ(chunk->numRelics(), 1 + (drawn == 9));
    EXPECT_EQ(chunk->numClusters(), 1 + (drawn == 0));

    const auto gateways = ofType(*chunk, EntityType::GATEWAY);
    ASSERT_EQ(gateways.size(), 3u);
    EXPECT_EQ(gateways[0]->getNamedPropertyAsInteger("isVertical"), 1);
    EXPECT_EQ(gateways[0]->getNamedPropertyAsInteger("isOneWay"), 0);
    // A link id becomes linkID * 10000 + chunk index, so 3 in chunk 7 gives 30007. Gateways and
    // triggers can then pair only within one chunk.
    EXPECT_EQ(gateways[0]->getNamedPropertyAsInteger("linkID"), 30007);
    // Code 40 gives a horizontal one-way gateway, and code 41 a vertical two-way one.
    EXPECT_EQ(gateways[1]->getNamedPropertyAsInteger("isVertical"), 0);
    EXPECT_EQ(gateways[1]->getNamedPropertyAsInteger("isOneWay"), 1);
    EXPECT_EQ(gateways[1]->getNamedPropertyAsInteger("linkID"), 99 * 10000 + 7);
    EXPECT_FALSE(gateways[2]->hasNamedProperty("linkID"));
    const auto triggers = ofType(*chunk, EntityType::GATE_TRIGGER);
    ASSERT_EQ(triggers.size(), 2u);
    EXPECT_EQ(triggers[0]->getNamedPropertyAsInteger("linkID"), 30007);

    const auto scenery = ofType(*chunk, EntityType::SCENERY);
    ASSERT_EQ(scenery.size(), 2u);
    EXPECT_EQ(scenery[0]->getNamedPropertyAsInteger("subtype"), 0);
    // A scenery subtype is its code minus 60, so codes 60 and 75 give subtypes 0 and 15.
    EXPECT_EQ(scenery[1]->getNamedPropertyAsInteger("subtype"), 15);

    // Absent link ids: two reads for a gateway, one for a trigger; the
    // unknown code is reported and dropped.
    const std::string absent = "EntityData.getNamedProperty(): Property \"linkID\" does not exist!";
    EXPECT_EQ(std::count(trace.lines().begin(), trace.lines().end(), absent), 3);
    const auto unknown =
        std::find(trace.lines().begin(), trace.lines().end(),
                  "MapChunk.createEntityList(): *** UNKNOWN ITEM TYPE CODE (99) ***");
    ASSERT_NE(unknown, trace.lines().end());
    ASSERT_NE(unknown + 1, trace.lines().end());
    // The line after the unknown-code report gives the chunk index 7 and the map name.
    EXPECT_EQ(*(unknown + 1), "22  7  test map");
    // The sum is 2 crystals, 2 lasers, 1 mine, 1 message trigger, 3 specials, 3 gateways, 2
    // triggers and 2 scenery, which makes 16. The pad and the unknown code 99 are not counted.
    EXPECT_EQ(chunk->entityData().size(), 2u + 2 + 1 + 1 + 3 + 3 + 2 + 2);
}

TEST_F(MapChunkTest, ThePadFlagKeepsTheMapsPadWithFuel) {
    for (const uint32_t index : {0u, 3u}) {
        platform::TraceCapture trace;
        SeededRandom::instance().setSeed(3);
        MapChunk chunk(mServices, index, 1, makeMap({"1,480,900"}), true);
        // A true hasPad is reported in the trace but still honoured: the pad becomes the first
        // record.
        EXPECT_EQ(trace.lines().front(), "MapChunk(): ILLEGAL hasPad=true param!");
        ASSERT_NE(chunk.pad(), nullptr);
        EXPECT_EQ(chunk.entityData().front(), chunk.pad());
        EXPECT_EQ(chunk.pad()->getNamedPropertyAsInteger("hasFuel"), 1);
        // Only chunk 0 marks its pad as the start pad.
        EXPECT_EQ(chunk.pad()->getNamedPropertyAsInteger("isStart"), index == 0 ? 1 : 0);
    }
}

TEST_F(MapChunkTest, LargeCrystalsFollowTheUpgradePercentage) {
    const std::vector<std::string> records = {"10,1,1", "10,2,2", "11,1,1",
                                              "11,2,2", "12,1,1", "12,2,2"};
    // A percentage of 0 or 100 leaves nothing to chance, so every crystal matches for each of the
    // three seeds, whichever code the chunk keeps.
    for (const auto& [percent, large] : {std::pair{0.0, 0}, std::pair{100.0, 1}}) {
        mServices.upgrades["largeCrystals"] = percent;
        for (uint32_t seed : {1u, 99u, 123456u}) {
            auto chunk = build(0, makeMap(records), false, seed);
            for (const auto& crystal : ofType(*chunk, EntityType::CRYSTAL))
                EXPECT_EQ(crystal->getNamedPropertyAsInteger("isLarge"), large) << percent;
        }
    }
}

TEST_F(MapChunkTest, MirroringTurnsTilesAndEntities) {
    const std::vector<std::string> records = {"21,100,50", "20,100,60", "40,300,70", "41,300,80",
                                              "1,480,900"};
    auto chunk = build(3, makeMap(records), true);
    ASSERT_TRUE(chunk->isMirrored());

    const auto lasers = ofType(*chunk, EntityType::MINING_LASER);
    // Mirrored x is 960 minus x, so 100 becomes 860. Direction 1 becomes 3 and direction 0 stays
    // 0.
    EXPECT_EQ(lasers[0]->position.x(), 860);
    EXPECT_EQ(lasers[0]->getNamedPropertyAsInteger("fireDirection"), 3);
    EXPECT_EQ(lasers[1]->getNamedPropertyAsInteger("fireDirection"), 0);
    const auto gateways = ofType(*chunk, EntityType::GATEWAY);
    // The horizontal gateway (code 40) also subtracts 144, so 300 becomes 516. The vertical one
    // maps 300 to 660.
    EXPECT_EQ(gateways[0]->position.x(), 960 - 300 - 144);
    EXPECT_EQ(gateways[1]->position.x(), 660);

    // Tiles take their left-right partner from the mirrored column.
    EXPECT_EQ(chunk->tileIdAt(17, 10), 5);
    EXPECT_EQ(chunk->tileIdAt(16, 10), 0);  // partner 0: an empty cell
    // The map copy keeps the background offset of 1000, so 1003 becomes partner 1004, while
    // tileIdAt returns just 4.
    EXPECT_EQ(chunk->mapData()->tileIdAt(14, 5), 1004);
    EXPECT_EQ(chunk->tileIdAt(14, 5), 4);
    // Tiles 6 and 1 are their own partners and only move column: 17 becomes 2, and 0 becomes 19.
    EXPECT_EQ(chunk->tileIdAt(2, 12), 6);
    EXPECT_EQ(chunk->tileIdAt(19, 19), 1);

    // A pad placed later is mirrored with the chunk.
    auto pad = chunk->mapData()->entityData[4];
    chunk->addLandingPad(pad);
    EXPECT_EQ(chunk->padPosition().x(), 480);
    // padPosition returns a reference to the pad record's own position, not a copy.
    EXPECT_EQ(&chunk->padPosition(), &pad->position);

    // A dontMirror value of "true" overrides the mirrored argument, so tiles and entities keep
    // their places.
    auto fixed = build(3, makeMap(records, "true"), true);
    EXPECT_FALSE(fixed->isMirrored());
    EXPECT_EQ(fixed->tileIdAt(2, 10), 2);
    EXPECT_EQ(ofType(*fixed, EntityType::MINING_LASER)[0]->position.x(), 100);
}

TEST_F(MapChunkTest, TileQueriesInsideAndOutsideTheMap) {
    auto chunk = build(0, makeMap({}));
    // Columns -1 and 20 are outside the map and read as tile 1, which has collision type 1.
    EXPECT_EQ(chunk->tileIdAt(-1, 5), 1);
    EXPECT_EQ(chunk->tileIdAt(20, 5), 1);
    // Background tile 1003 reads as tile 3.
    EXPECT_EQ(chunk->tileIdAt(5, 5), 3);
    EXPECT_EQ(chunk->tileDataAt(5, 5).tileType(), 0u);  // background: no collision
    EXPECT_EQ(chunk->tileDataAt(-1, 5).tileType(), 1u);
    EXPECT_EQ(chunk->tileDataAt(17, 12).getNamedProperty("spikes"), 1);
    EXPECT_EQ(chunk->tileTextureAt(5, 5), mTileset->tiles()[3]);
    EXPECT_EQ(chunk->tileTextureForId(2), mTileset->tiles()[2]);
    // Ids past the tileset's tile list throw a RangeError.
    EXPECT_THROW(chunk->tileTextureForId(200), platform::RangeError);
    EXPECT_EQ(chunk->getMapID(), "test map");
    EXPECT_FALSE(chunk->isTransition());
    EXPECT_EQ(chunk->entityData().size(), 0u);
}

TEST_F(MapChunkTest, EntitiesGoToThePoolOnceAndCollectedOnesNeverComeBack) {
    // This gives two mines plus one crystal, because codes 10 to 12 each appear once and only one
    // code is kept.
    auto chunk = build(4, makeMap({"24,1,1", "24,2,2", "10,5,5", "11,5,5", "12,5,5"}));
    platform::TraceCapture trace;
    chunk->removeEntities();
    // Removing before any add does nothing, not even a trace line.
    EXPECT_TRUE(trace.lines().empty());

    chunk->addEntities();
    chunk->addEntities();
    // The second addEntities while the entities are already added leaves no trace line and adds
    // nothing.
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"MapChunk.addEntities(): chunk 4"});
    EXPECT_EQ(mPool->numChildren(), 3);

    // A crystal is collected: its record is gone for good.
    auto* crystal = mPool->findEntity(EntityType::CRYSTAL, 4);
    ASSERT_NE(crystal, nullptr);
    chunk->deleteEntity(crystal->entityData());
    // Deleting a record nulls its slot instead of shrinking the list.
    EXPECT_EQ(std::count(chunk->entityData().begin(), chunk->entityData().end(), nullptr), 1);
    chunk->removeEntities();
    EXPECT_EQ(trace.lines().back(), "MapChunk.removeEntities(): chunk 4");
    EXPECT_EQ(mPool->numChildren(), 0);
    chunk->addEntities();
    EXPECT_EQ(mPool->numChildren(), 2);
    EXPECT_EQ(mPool->findEntity(EntityType::CRYSTAL), nullptr);

    chunk->dispose();
    EXPECT_EQ(mPool->numChildren(), 0);
    // dispose takes everything out of the pool and nulls each remaining slot, but keeps the list's
    // length.
    EXPECT_EQ(chunk->entityData().size(), 3u);
    EXPECT_EQ(std::count(chunk->entityData().begin(), chunk->entityData().end(), nullptr), 3);
}

TEST_F(MapChunkTest, BrokenMapsFailWithAClearError) {
    auto badTile = makeMap({});
    auto tiles = badTile->tileData();
    // Index 7 is column 7 of row 0; id 250 is past the tileset's entries.
    tiles[7] = 250;
    badTile->setTileData(tiles);
    try {
        build(0, badTile);
        FAIL() << "no error";
    } catch (const platform::Error& error) {
        EXPECT_EQ(error.message(),
                  "MapChunk(): the map 'test map' uses tile id 250, which the tile set does not "
                  "have");
    }
    // A tile table whose mirror partner for tile 2 is no tile.
    auto& registry = kel::core::AssetManager::getInstance();
    // Each line describes one tile, and the comment above gives tile 2's mirror partner as 250.
    // The loop below fills tiles 3 to 199.
    std::string table = "0,0,0\n1,1,1\n2,250,2";
    for (int i = 3; i < 200; ++i) table += "\n1," + std::to_string(i) + "," + std::to_string(i);
    std::ofstream(mDir.path() / "bad.txt", std::ios::binary) << table;
    registry.loadText((mDir.path() / "bad.txt").string(), "badData");
    // Due timers run before the tileset is built from "badData".
    platform::runDueTimers();
    registry.addAsset(std::make_shared<kel::tilemap::Tileset>("tilesetImage", "badData", 48, true),
                      "badtiles");
    // An unmirrored chunk never looks up partners, so the bad partner goes unnoticed.
    EXPECT_NO_THROW(build(0, makeMap({}, "false", "badtiles"), false));
    try {
        // Mirroring maps tile 2 at (2, 10) to its partner 250 and fails with the same message as a
        // bad tile id.
        build(0, makeMap({}, "false", "badtiles"), true);
        FAIL() << "no error";
    } catch (const platform::Error& error) {
        EXPECT_EQ(error.message(),
                  "MapChunk(): the map 'test map' uses tile id 250, which the tile set does not "
                  "have");
    }
    try {
        build(0, makeMap({}, "false", "nosuchtiles"));
        FAIL() << "no error";
    } catch (const platform::Error& error) {
        EXPECT_EQ(error.message(), "AssetManager.getResource(): No resource with ID='nosuchtiles'");
    }
}
