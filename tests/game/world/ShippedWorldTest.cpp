// World generation over the tile set and maps we ship (the generated asset
// folder of the build tree), for 10,000 seeds in ten shards that ctest runs
// side by side.
#include <gtest/gtest.h>

#include <map>

#include "engine/scene/animation/Juggler.h"
#include "foundation/core/Camera.h"
#include "foundation/tilemap/MapData.h"
#include "game/world/entities/EntityFactory.h"
#include "platform/Files.h"
#include "tests/game/world/ShippedCave.h"
#include "tests/game/world/WorldFixture.h"

using delvaroon::EntityManager;
using delvaroon::MapChunk;
using delvaroon::WorldMap;

namespace {

constexpr uint32_t kShards = 10;
constexpr uint32_t kSeedsPerShard = 1000;

class ShippedContentTest : public rendertest::FakeEngineTest {
protected:
    void SetUp() override {
        FakeEngineTest::SetUp();
        makeEngine();
        SetUpContent(worldtest::testFactory());
    }
    // The shipped cave, with entities made by `factory`, on the engine set up.
    void SetUpContent(const delvaroon::EntityFactory& factory) {
        platform::Files::setApplicationDirectory(testsupport::binaryDir());
        std::shared_ptr<kel::tilemap::MapCollection> maps;
        ASSERT_NO_FATAL_FAILURE(worldtest::registerShippedCave(&maps));
        mPool = std::make_shared<EntityManager>(mServices, factory);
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

class ShippedWorldTest : public ShippedContentTest,
                         public ::testing::WithParamInterface<uint32_t> {};

// The game's own entities, on the generated sprite atlas.
class ShippedFlightTest : public ShippedContentTest {
protected:
    void SetUp() override {
        FakeEngineTest::SetUp();
        makeEngine();
        ASSERT_TRUE(rendertest::pumpUntil([&] { return mEngine->contextValid(); }));
        ASSERT_TRUE(mServices.loadSpriteAtlas());
        SetUpContent(entities::createPooledEntity);
    }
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

TEST_F(ShippedFlightTest, TheGamesEntitiesStreamThroughAClimbAndDescent) {
    // Up through the whole world and down again at the ship's top speed,
    // with the session's per-frame entity update and juggler: every lent
    // entity belongs to an added chunk, and no chunk pair runs a pool dry.
    tornhelm::utils::SeededRandom::instance().setSeed(4458739);
    mWorld->create(true);
    platform::TraceCapture trace;
    kel::core::Camera camera(480, mWorld->startPosition().y());
    mWorld->drawMap(camera, true);
    std::string failure;
    const auto frame = [&](double y) {
        camera.setY(y);
        mWorld->drawMap(camera);
        mPool->update(16);
        mServices.juggler()->advanceTime(0.016);
        for (const auto& entity : mPool->pool())
            if (entity->isAdded() && (!entity->mapChunk() || !entity->mapChunk()->isAdded()))
                failure = "an entity of type " + std::to_string(entity->type()) +
                          " is lent to a chunk that is not added";
    };
    for (double y = mWorld->startPosition().y(); y > mWorld->worldMinY() && failure.empty();
         y -= 12)
        frame(y);
    for (double y = mWorld->worldMinY(); y < 0 && failure.empty(); y += 12) frame(y);
    EXPECT_EQ(failure, "");
    int added = 0;
    for (const auto& line : trace.lines()) {
        EXPECT_EQ(line.find("available in pool"), std::string::npos) << line;
        if (line.rfind("MapChunk.addEntities()", 0) == 0) ++added;
    }
    EXPECT_GE(added, 2 * 55 - 2);  // every chunk on the way up and down again
    EXPECT_GT(mPool->numChildren(), 0);
}
