// World generation over the tile set and maps we ship (the generated asset
// folder of the build tree), for 10,000 seeds in ten shards that ctest runs
// side by side.
#include <gtest/gtest.h>

#include <map>

#include "foundation/tilemap/MapData.h"
#include "platform/Files.h"
#include "tests/game/world/WorldFixture.h"

using delvaroon::EntityManager;
using delvaroon::MapChunk;
using delvaroon::WorldMap;

namespace {

constexpr uint32_t kShards = 10;
constexpr uint32_t kSeedsPerShard = 1000;

class ShippedWorldTest : public rendertest::FakeEngineTest,
                         public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        FakeEngineTest::SetUp();
        makeEngine();
        platform::Files::setApplicationDirectory(testsupport::binaryDir());
        auto& registry = kel::core::AssetManager::getInstance();
        registry.clearForTesting();
        registry.loadBitmap("assets/tileset.png", "tilesetImage");
        registry.loadText("assets/tileset.txt", "tilesetData");
        registry.loadText("assets/maps.txt", "maps");
        for (int i = 0; i < 50 && !registry.assetsLoaded(); ++i) platform::runDueTimers();
        ASSERT_EQ(registry.loadErrors(), std::vector<std::string>{});
        registry.addAsset(
            std::make_shared<kel::tilemap::Tileset>("tilesetImage", "tilesetData", 48, true),
            "tileset");
        auto maps = std::make_shared<kel::tilemap::MapCollection>(*registry.getString("maps"));
        mPool = std::make_shared<EntityManager>(mServices, worldtest::testFactory());
        mServices.entities = mPool.get();
        mWorld = std::make_shared<WorldMap>(mServices, maps, 48, 320, 480);
        mServices.world = mWorld.get();
    }
    void TearDown() override {
        if (mWorld) mWorld->dispose();
        mWorld.reset();
        mPool.reset();
        kel::core::AssetManager::getInstance().clearForTesting();
        FakeEngineTest::TearDown();
    }

    worldtest::FakeGameServices mServices;
    std::shared_ptr<EntityManager> mPool;
    std::shared_ptr<WorldMap> mWorld;
};

// Kept entities per kind of a chunk.
std::map<uint32_t, uint32_t> kinds(const MapChunk& chunk) {
    std::map<uint32_t, uint32_t> counts;
    for (const auto& record : chunk.entityData())
        if (record) ++counts[record->type()];
    return counts;
}

}  // namespace

TEST_P(ShippedWorldTest, EverySeedBuildsAWorld) {
    std::vector<std::string> unknownCodes;
    const auto previous = platform::setTraceSink([&](const std::string& line) {
        if (line.find("UNKNOWN ITEM TYPE CODE") != std::string::npos) unknownCodes.push_back(line);
    });
    std::map<uint32_t, uint32_t> poolSize;
    for (const auto& [type, count] : EntityManager::poolSizes()) poolSize[type] = count;

    const uint32_t first = GetParam() * kSeedsPerShard + 1;
    std::string failure;
    for (uint32_t seed = first; seed < first + kSeedsPerShard && failure.empty(); ++seed) {
        mServices.level = static_cast<int32_t>(seed % 5) + 1;
        tornhelm::utils::SeededRandom::instance().setSeed(seed);
        try {
            mWorld->create(true);
        } catch (const std::exception& error) {
            failure = "seed " + std::to_string(seed) + ": " + error.what();
            break;
        }
        if (!mWorld->mapChunk(mWorld->startChunk())->pad())
            failure = "seed " + std::to_string(seed) + ": no start pad";
        // Two neighbouring chunks are on screen together: their entities
        // must fit the pool.
        for (int32_t slot = 0; slot + 1 < WorldMap::TOTAL_CHUNKS && failure.empty(); ++slot) {
            auto pair = kinds(*mWorld->mapChunk(slot));
            for (const auto& [type, count] : kinds(*mWorld->mapChunk(slot + 1)))
                pair[type] += count;
            for (const auto& [type, count] : pair)
                if (count > poolSize[type])
                    failure = "seed " + std::to_string(seed) + ": chunks " + std::to_string(slot) +
                              " and " + std::to_string(slot + 1) + " hold " +
                              std::to_string(count) + " entities of type " + std::to_string(type);
        }
    }
    platform::setTraceSink(previous);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(unknownCodes, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Seeds, ShippedWorldTest, ::testing::Range(0u, kShards));
