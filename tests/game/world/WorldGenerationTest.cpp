#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "foundation/core/Camera.h"
#include "foundation/tilemap/MapData.h"
#include "tests/game/world/WorldFixture.h"

using delvaroon::EntityType;
using delvaroon::MapChunk;
using delvaroon::WorldMap;
using kel::tilemap::EntityData;
using tornhelm::utils::SeededRandom;

namespace {

// One map block of the map file: an empty 20 x 20 field (or `width` wide).
std::string mapBlock(int type, const std::string& name, int rarity,
                     const std::string& entities = "", int width = 20) {
    std::string tiles;
    for (int i = 0; i < width * 20; ++i) tiles += i ? ",0" : "0";
    return "MAP\n" + std::to_string(width) + ",20,tileset," + std::to_string(type) + "," + name +
           ",true,false," + std::to_string(rarity) + "\nTILES\n" + tiles + "\nENTITIES\n" +
           entities + "\n";
}

// The smallest map file a world can be built from: one map per list, with
// the start map's entities given, and those of the one map that fills the
// other chunks of level 1.
std::string minimalMaps(const std::string& startEntities,
                        const std::string& levelOneEntities = "") {
    std::string text = mapBlock(11, "start", 0, startEntities);
    for (int q = 1; q <= 5; ++q)
        text += mapBlock(q, "level " + std::to_string(q), 0, q == 1 ? levelOneEntities : "");
    for (int q = 1; q <= 5; ++q) text += mapBlock(q + 20, "gate " + std::to_string(q), 0);
    for (int q = 2; q <= 5; ++q) text += mapBlock(q, "singularity " + std::to_string(q), 2);
    return text;
}

// The generator state one step before `state` (16807 * 1407677000 = 1 mod 2^31 - 1).
uint32_t previousState(uint32_t state) {
    return static_cast<uint32_t>(static_cast<uint64_t>(state) * 1407677000ull % 2147483647ull);
}

std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& line : lines)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

// Everything a seed decides: per slot the map, mirroring, kept crystals,
// special items and the placed pad.
std::string worldSummary(const WorldMap& world) {
    std::string text;
    for (int32_t slot = 0; slot < WorldMap::TOTAL_CHUNKS; ++slot) {
        const MapChunk* chunk = world.mapChunk(slot);
        text += std::to_string(slot) + " L" + std::to_string(chunk->level()) + " '" +
                chunk->getMapID() + "'" + (chunk->isMirrored() ? " mirrored" : "");
        for (const auto& record : chunk->entityData()) {
            if (!record) continue;
            if (record->type() == EntityType::CRYSTAL)
                text += " crystal" + record->position.toString() +
                        (record->getNamedPropertyAsBoolean("isLarge") ? "L" : "");
            else if (record->type() == EntityType::SPECIAL_ITEM)
                text += " special" + record->getNamedPropertyAsString("subtype");
            else if (record->type() == EntityType::LANDINGPAD)
                text += " pad" + record->position.toString() + " fuel" +
                        record->getNamedPropertyAsString("hasFuel");
        }
        text += "\n";
    }
    return text;
}

class WorldGenerationTest : public worldtest::WorldTest {};

// A world built from a map file of the test's own.
class CraftedWorldTest : public worldtest::WorldTest {
protected:
    void SetUp() override {}
    void build(const std::string& maps) { SetUpWorld(320, 480, maps); }
    std::string createError(uint32_t seed) {
        try {
            createWorld(seed);
        } catch (const platform::Error& error) {
            return error.message();
        }
        return "no error";
    }
};

}  // namespace

TEST_F(WorldGenerationTest, OneSeedGivesOneWorldPinnedByItsGoldenTrace) {
    mServices.upgrades["largeCrystals"] = 30;
    for (const uint32_t seed : {1u, 4458739u}) {
        SCOPED_TRACE(seed);
        createWorld(seed);
        const std::string first = worldSummary(*mWorld);
        const auto firstTrace = mCreateTrace;
        createWorld(seed);
        EXPECT_EQ(worldSummary(*mWorld), first);
        EXPECT_EQ(mCreateTrace, firstTrace);

        const auto golden =
            worldtest::fixtureDir() / ("golden_seed_" + std::to_string(seed) + ".txt");
        if (std::getenv("DELV_WRITE_GOLDEN")) std::ofstream(golden, std::ios::binary) << first;
        EXPECT_EQ(first, worldtest::readFile(golden))
            << "world generation changed; the world of this seed is now:\n"
            << first;
    }
    createWorld(2);
    EXPECT_NE(worldSummary(*mWorld),
              worldtest::readFile(worldtest::fixtureDir() / "golden_seed_1.txt"));
}

TEST_F(WorldGenerationTest, StartLevelDecidesStartChunkSingularityAndPads) {
    std::set<int32_t> singularityLevels;
    for (const int32_t level : {1, 3}) {
        mServices.level = level;
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(testing::Message() << "level " << level << " seed " << seed);
            createWorld(seed);
            const int32_t start = (level - 1) * 11;
            EXPECT_EQ(mWorld->startChunk(), start);
            EXPECT_EQ(mWorld->mapChunk(start)->mapData()->typeCode, 11u);

            // The start pad gives no fuel; the ship starts 53 points above it.
            const auto& pad = mWorld->mapChunk(start)->pad();
            ASSERT_NE(pad, nullptr);
            EXPECT_FALSE(pad->getNamedPropertyAsBoolean("hasFuel"));
            EXPECT_TRUE(pad->getNamedPropertyAsBoolean("isStart"));
            EXPECT_EQ(mWorld->startPosition().x(), pad->position.x());
            EXPECT_EQ(mWorld->startPosition().y(), pad->position.y() - 53);
            EXPECT_EQ(mCreateTrace.back(),
                      "WorldMap.create(): randomChunks=true   startPosition @ " +
                          mWorld->startPosition().toString() + " in chunk " +
                          std::to_string(start));

            for (int32_t slot = 0; slot < 55; ++slot) {
                const MapChunk* chunk = mWorld->mapChunk(slot);
                EXPECT_EQ(chunk->level(), static_cast<uint32_t>(slot / 11 + 1));
                if (slot < start) {
                    EXPECT_EQ(chunk->pad(), nullptr) << slot;
                }
                if (slot % 11 == 10) {
                    EXPECT_TRUE(chunk->isTransition()) << slot;
                }
                if (chunk->getMapID().find("singularity") != std::string::npos) {
                    const int32_t l = slot / 11 + 1;
                    singularityLevels.insert(l);
                    EXPECT_GE(slot % 11, 4);
                    EXPECT_LE(slot % 11, 6);
                    EXPECT_FALSE(chunk->isMirrored());
                    if (level > 1) {
                        EXPECT_EQ(l, level);
                    }
                    EXPECT_EQ(chunk->mapData()->typeCode, static_cast<uint32_t>(l));
                }
            }
        }
    }
    // From level 1 the singularity's level is drawn from 2 to 5.
    EXPECT_GE(singularityLevels.size(), 3u);
    EXPECT_EQ(singularityLevels.count(1), 0u);
}

TEST_F(WorldGenerationTest, StartLevelOutsideTheLevelsStartsAtLevelOne) {
    mServices.level = 9;
    createWorld(5);
    EXPECT_EQ(mWorld->startLevel(), 1);
    EXPECT_EQ(mWorld->startChunk(), 0);
    EXPECT_EQ(mCreateTrace.front(),
              "WorldMap.create(): start level 9 is no level; starting at level 1");
}

TEST_F(WorldGenerationTest, SpecialItemBagAndMapLists) {
    mWorld->createSpecialItems();
    const std::vector<uint32_t> bag = {0, 0, 0, 0, 0, 1, 2,  2, 2, 2, 2, 3, 3, 3,
                                       3, 3, 4, 5, 5, 6, 10, 8, 9, 9, 9, 9, 9};
    EXPECT_EQ(mWorld->specialItems(), bag);
    auto& random = SeededRandom::instance();
    random.setSeed(77);
    SeededRandom replay(77);
    std::multiset<uint32_t> drawn;
    for (int i = 0; i < 27; ++i) drawn.insert(mWorld->getSpecialItem());
    for (int i = 0; i < 27; ++i) replay.random();
    EXPECT_EQ(random.currentSeed(), replay.currentSeed());
    EXPECT_EQ(drawn, std::multiset<uint32_t>(bag.begin(), bag.end()));
    // An empty bag hands out clusters without a draw.
    EXPECT_EQ(mWorld->getSpecialItem(), 0u);
    EXPECT_EQ(random.currentSeed(), replay.currentSeed());

    // Candidates: the enabled maps of the type and rarities, in file order.
    EXPECT_EQ(WorldMap::mapWeight(*mMaps->maps[0]), 10);
    EXPECT_EQ(WorldMap::mapWeight(*mMaps->maps[1]), 1);
    mWorld->createMapList(1);
    std::vector<std::string> ids;
    for (const auto& map : *mWorld->mapList()) ids.push_back(map->mapID);
    EXPECT_EQ(ids, (std::vector<std::string>{"2 : level 1 shaft", "3 : level 1 halls",
                                             "4 : level 1 rare"}));
    // Weights 10, 10, 1: the draw r in 0..20 picks by running sum.
    random.setSeed(5);
    const int32_t r = SeededRandom(5).integer(0, 21);
    auto picked = mWorld->pickMapFromList();
    EXPECT_EQ(picked->mapID, r < 10   ? "2 : level 1 shaft"
                             : r < 20 ? "3 : level 1 halls"
                                      : "4 : level 1 rare");
    EXPECT_EQ(mWorld->mapList()->size(), 2u);
    mWorld->pickMapFromList();
    // The last candidate comes without a draw and ends the list.
    const uint32_t before = random.currentSeed();
    auto last = mWorld->pickMapFromList();
    EXPECT_EQ(random.currentSeed(), before);
    EXPECT_FALSE(mWorld->mapList().has_value());
    EXPECT_NE(last, picked);
}

TEST_F(WorldGenerationTest, NewWorldTakesBackTheEntitiesOfTheOldOne) {
    createWorld(3);
    kel::core::Camera camera(480, mWorld->startPosition().y());
    mWorld->drawMap(camera, true);
    EXPECT_GT(mPool->numChildren(), 0);
    createWorld(4);
    EXPECT_EQ(mPool->numChildren(), 0);
    for (const auto& entity : mPool->pool()) EXPECT_FALSE(entity->isAdded());
}

TEST_F(WorldGenerationTest, RunSeedsStartAtOne) {
    EXPECT_EQ(WorldMap::randomSeed(0.0), 1u);
    EXPECT_EQ(WorldMap::randomSeed(0.5), 8388608u);
    EXPECT_EQ(WorldMap::randomSeed(0.99999999999), 16777215u);
    EXPECT_EQ(WorldMap::randomSeed(1.0), 16777215u);
}

TEST_F(CraftedWorldTest, PadWalkFollowsTheDrawnSpacing) {
    // The start pad 60 points up, a pad in every other chunk of level 1
    // 100 points up its chunk: 1000 and 1960 points above the start pad. A
    // spacing below 1960 reaches the pad 1000 up; a longer one the next.
    build(minimalMaps("1,480,900", "1,480,860"));
    std::set<bool> outcomes;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        createWorld(seed);
        const auto placed = linesStartingWith(mCreateTrace, "    adding pad @");
        uint32_t state = SeededRandom::instance().currentSeed();
        for (std::size_t k = 0; k < placed.size(); ++k) state = previousState(state);
        const int32_t spacing = SeededRandom(state).integer(960, 2500);
        const bool far = spacing >= 1960;
        outcomes.insert(far);
        ASSERT_GE(placed.size(), 2u);
        EXPECT_EQ(placed[0], "    adding pad @(480.0000, -60.0000) to chunk 0 (level 1)");
        EXPECT_EQ(placed[1], far ? "    adding pad @(480.0000, -2020.0000) to chunk 2 (level 1)"
                                 : "    adding pad @(480.0000, -1060.0000) to chunk 1 (level 1)")
            << "seed " << seed << " spacing " << spacing;
    }
    EXPECT_EQ(outcomes.size(), 2u);
}

TEST_F(CraftedWorldTest, PadWalkStepsPastAPadTooCloseToTheLast) {
    // A pad 500 points above the start pad, the next 1860 up (at the top
    // of chunk 1): a spacing below 1860 stops at the pad 500 up, which is
    // below the minimum of 960, so the walk steps on.
    build(minimalMaps("1,480,900;1,480,400", "1,480,0"));
    bool steppedOn = false;
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        createWorld(seed);
        const auto placed = linesStartingWith(mCreateTrace, "    adding pad @");
        uint32_t state = SeededRandom::instance().currentSeed();
        for (std::size_t k = 0; k < placed.size(); ++k) state = previousState(state);
        steppedOn = steppedOn || SeededRandom(state).integer(960, 2500) < 1860;
        ASSERT_GE(placed.size(), 2u);
        EXPECT_EQ(placed[0], "    adding pad @(480.0000, -60.0000) to chunk 0 (level 1)");
        EXPECT_EQ(placed[1], "    adding pad @(480.0000, -1920.0000) to chunk 1 (level 1)");
    }
    EXPECT_TRUE(steppedOn);
}

TEST_F(CraftedWorldTest, PadsAtOneHeightKeepTheirMapOrder) {
    // Forty pads side by side in the start map: the first of them is the
    // start pad, whatever the sort does with equal heights.
    std::string pads;
    for (int i = 0; i < 40; ++i) pads += (i ? ";1," : "1,") + std::to_string(10 + 20 * i) + ",900";
    build(minimalMaps(pads));
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        createWorld(seed);
        const MapChunk& start = *mWorld->mapChunk(0);
        EXPECT_EQ(start.padPosition().x(), start.isMirrored() ? 950 : 10);
        EXPECT_EQ(start.pad(), start.mapData()->entityData[0]);
    }
}

TEST_F(CraftedWorldTest, MapFilesThatCannotMakeAWorldFailClearly) {
    const std::string pad = "1,480,900";
    struct Case {
        std::string maps;
        int32_t startLevel;
        std::string error;
    };
    const std::string twoRare = minimalMaps(pad) + mapBlock(2, "second singularity", 2);
    std::string noLevel4 = minimalMaps(pad);
    noLevel4.replace(noLevel4.find(",4,level 4,"), 11, ",7,level 4,");
    std::string narrow = minimalMaps(pad);
    narrow += mapBlock(3, "narrow", 0, "", 16);
    narrow.replace(narrow.find(",3,level 3,"), 11, ",8,level 3,");
    const Case cases[] = {
        {minimalMaps(pad).substr(minimalMaps(pad).find("MAP", 1)), 1,
         "WorldMap.pickMapFromList(): the map file has no enabled map of type 11 with rarity 0 "
         "to 1"},
        {minimalMaps(""), 1, "WorldMap.create(): the start map '0 : start' holds no landing pad"},
        {twoRare, 2, "WorldMap.pickMapFromList(): every map of type 2 with rarity 2 has weight 0"},
        {noLevel4, 1,
         "WorldMap.pickMapFromList(): the map file has no enabled map of type 4 with rarity 0 to "
         "1"},
        {narrow, 1,
         "WorldMap.createMapChunks(): the map '15 : narrow' is 16 x 20 tiles; the world is built "
         "of 20 x 20 maps"},
        // A pad far off its map would be sorted and spaced by a height no
        // integer holds.
        {minimalMaps(pad + ";1,480,1e300"), 1,
         "MapChunk(): the map '0 : start' places entity type=1 @ (480, 1e+300) outside its 960 x "
         "960 points"},
        {minimalMaps(pad, "24,-1,480"), 1,
         "MapChunk(): the map '1 : level 1' places entity type=24 @ (-1, 480) outside its 960 x "
         "960 points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        build(c.maps);
        mServices.level = c.startLevel;
        // A seed that draws a singularity: after the start chunk's mirroring
        // and crystal variant, the chance 0.9 comes out true.
        uint32_t seed = 1;
        for (;; ++seed) {
            SeededRandom probe(seed);
            probe.random();
            probe.random();
            if (probe.boolean(0.9)) break;
        }
        EXPECT_EQ(createError(seed), c.error);
        // What was built of the world still draws and streams.
        kel::core::Camera camera(480, -10000);
        EXPECT_NO_THROW(mWorld->drawMap(camera, true));
        TearDown();
    }
}
