// The game's entities in the entity pool, lent by a map chunk: collected
// crystals and items and spent mines leave the chunk for good, everything
// else comes back when the chunk streams in again.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/AssetManager.h"
#include "foundation/tilemap/MapData.h"
#include "foundation/utils/SeededRandom.h"
#include "game/world/EntityManager.h"
#include "game/world/EntityType.h"
#include "game/world/MapChunk.h"
#include "game/world/entities/Collectible.h"
#include "game/world/entities/Crystal.h"
#include "game/world/entities/EntityFactory.h"
#include "game/world/entities/Landingpad.h"
#include "game/world/entities/Mine.h"
#include "game/world/entities/SpecialItem.h"
#include "platform/Errors.h"
#include "tests/game/world/EntityTestSupport.h"
#include "tests/game/world/WorldFixture.h"

using delvaroon::EntityType;
using delvaroon::MapChunk;
using entities::GameEntity;

namespace worldtest {
namespace {

class PooledEntitiesTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        if (IsSkipped()) return;
        kel::core::AssetManager::getInstance().clearForTesting();
        registerTileset(mDir.path(), readFile(fixtureDir() / "tileset.txt"));
        mPool =
            std::make_shared<delvaroon::EntityManager>(*mServices, entities::createPooledEntity);
        mServices->entities = mPool.get();
    }
    void TearDown() override {
        if (mChunk) mChunk->removeEntities();
        mChunk.reset();
        mPool.reset();
        kel::core::AssetManager::getInstance().clearForTesting();
        EntityTest::TearDown();
    }

    // Chunk 3 of level 1 from records in the map file's form.
    void buildChunk(const std::vector<std::string>& records) {
        std::vector<uint32_t> tiles(400, 0);
        auto map = kel::tilemap::MapData::fromData(
            {"20", "20", "tileset", "4", "test map", "true", "false", "0"}, tiles, records);
        tornhelm::utils::SeededRandom::instance().setSeed(99);
        mChunk = std::make_unique<MapChunk>(*mServices, 3, 1, map, false);
    }
    std::vector<GameEntity*> lent(uint32_t type) const {
        std::vector<GameEntity*> found;
        for (const auto& entity : mPool->pool())
            if (entity->type() == type && entity->isAdded()) found.push_back(entity.get());
        return found;
    }
    std::size_t records() const {
        return static_cast<std::size_t>(std::count_if(mChunk->entityData().begin(),
                                                      mChunk->entityData().end(),
                                                      [](const auto& r) { return r != nullptr; }));
    }
    void restream() {
        mChunk->removeEntities();
        mChunk->addEntities();
    }

    testsupport::TempDir mDir;
    std::shared_ptr<delvaroon::EntityManager> mPool;
    std::unique_ptr<MapChunk> mChunk;
};

TEST_F(PooledEntitiesTest, FactoryMakesEveryPooledKind) {
    ASSERT_EQ(mPool->pool().size(), 154u);
    for (const auto& entity : mPool->pool()) EXPECT_FALSE(entity->isAdded());
    EXPECT_NE(dynamic_cast<entities::Landingpad*>(mPool->pool()[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<entities::Crystal*>(mPool->pool()[6].get()), nullptr);
    EXPECT_THROW(entities::createPooledEntity(3, *mServices), platform::Error);
}

TEST_F(PooledEntitiesTest, CollectedItemsLeaveTheChunkForGood) {
    // Three crystals (whichever of the codes 10 to 12 the chunk keeps), a
    // cluster, a relic part and a mine.
    std::vector<std::string> list;
    for (const char* at : {"100,100", "140,100", "180,100"})
        for (const char* code : {"10,", "11,", "12,"}) list.push_back(code + std::string(at));
    list.insert(list.end(), {"32,300,200", "31,340,200", "24,400,400,delay:0"});
    buildChunk(list);
    ASSERT_EQ(records(), 6u);
    mChunk->addEntities();
    ASSERT_EQ(lent(EntityType::CRYSTAL).size(), 3u);
    ASSERT_EQ(lent(EntityType::SPECIAL_ITEM).size(), 2u);
    ASSERT_EQ(lent(EntityType::MINE).size(), 1u);

    // Streaming out and in brings back what was not taken, as it was.
    restream();
    EXPECT_EQ(lent(EntityType::CRYSTAL).size(), 3u);
    auto specials = lent(EntityType::SPECIAL_ITEM);
    ASSERT_EQ(specials.size(), 2u);
    EXPECT_EQ(specials[0]->subtype(), 0u);
    EXPECT_EQ(specials[1]->subtype(), 9u);

    // A crystal whose sparkle ends leaves its chunk.
    auto* crystal = static_cast<entities::Crystal*>(lent(EntityType::CRYSTAL)[0]);
    crystal->collect();
    advanceJuggler(1.0);
    EXPECT_FALSE(crystal->isAdded());
    EXPECT_EQ(records(), 5u);

    // So does a collected cluster, at once.
    static_cast<entities::Collectible*>(specials[0])->collect();
    EXPECT_EQ(records(), 4u);

    // A crystal streamed out mid-sparkle was taken all the same, and the
    // crystal object lent again is never reached by the old animation.
    auto* second = static_cast<entities::Crystal*>(lent(EntityType::CRYSTAL)[0]);
    second->collect();
    advanceJuggler(0.1);
    restream();
    EXPECT_EQ(records(), 3u);
    auto crystals = lent(EntityType::CRYSTAL);
    ASSERT_EQ(crystals.size(), 1u);
    advanceJuggler(1.0);
    EXPECT_TRUE(crystals[0]->isAdded());
    EXPECT_TRUE(static_cast<entities::Crystal*>(crystals[0])->isCollectible);
    EXPECT_EQ(records(), 3u);

    // A spent mine stays added, invisible, but does not come back.
    auto* mine = static_cast<entities::Mine*>(lent(EntityType::MINE)[0]);
    mine->trigger(false);
    mine->update(16);
    ASSERT_TRUE(mine->exploding());
    advanceJuggler(1.5);
    EXPECT_TRUE(mine->isAdded());
    EXPECT_EQ(records(), 2u);
    restream();
    EXPECT_TRUE(lent(EntityType::MINE).empty());
    EXPECT_EQ(lent(EntityType::CRYSTAL).size(), 1u);
    EXPECT_EQ(lent(EntityType::SPECIAL_ITEM).size(), 1u);
}

}  // namespace
}  // namespace worldtest
