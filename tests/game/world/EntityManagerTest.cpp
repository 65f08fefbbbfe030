/*
 * Tests the entity pool: its layout, lending entities to map chunks and taking them back, looking
 * them up, and forwarding updates and events. The world fixture supplies mServices and the pool
 * mPool. This fixture adds three map chunks over the same empty 20 × 20 map and seeds the shared
 * random generator, so each run behaves the same. Entities are lent with addEntity(chunk, record)
 * and all of a chunk's entities are returned with removeChunkEntities. While an entity is lent, it
 * is a display child of the pool.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/scene/events/Event.h"
#include "tests/game/world/WorldFixture.h"

using delvaroon::EntityManager;
using delvaroon::EntityType;
using kel::tilemap::EntityData;
using worldtest::TestEntity;

namespace {

std::shared_ptr<EntityData> record(uint32_t type, double x = 0, double y = 0) {
    auto data = std::make_shared<EntityData>();
    data->setType(type);
    data->position.setXY(x, y);
    return data;
}

// A 20 x 20 map without entities on the fixture tile set.
std::shared_ptr<kel::tilemap::MapData> emptyMap() {
    // 20 × 20 gives the 400 tile ids, all set to 0.
    std::vector<uint32_t> tiles(400, 0);
    return kel::tilemap::MapData::fromData({"20", "20", "tileset", "1", "empty", "true"}, tiles,
                                           {});
}

// Uses an unchecked cast, so it is only valid while the pool's factory produces TestEntity
// objects. The update test reads their counters through it.
TestEntity& asTest(const std::shared_ptr<entities::GameEntity>& entity) {
    return static_cast<TestEntity&>(*entity);
}

class EntityManagerTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Seeded before the chunks are made, so whatever they draw from the shared generator is
        // the same on every run.
        tornhelm::utils::SeededRandom::instance().setSeed(7);
        for (uint32_t i = 0; i < 3; ++i)
            mChunks.push_back(
                std::make_unique<delvaroon::MapChunk>(mServices, i, 1, emptyMap(), false, false));
    }
    std::vector<std::unique_ptr<delvaroon::MapChunk>> mChunks;
};

}  // namespace

TEST_F(EntityManagerTest, PoolHoldsEveryKindInCreationOrder) {
    const auto& pool = mPool->pool();
    // 154 is the sum of the run lengths below: 3 + 3 + 60 + 10 + 12 + 40 + 6 + 10 + 10.
    ASSERT_EQ(pool.size(), 154u);
    std::vector<std::pair<uint32_t, int>> runs;
    for (const auto& entity : pool) {
        // Consecutive entities of the same type are merged into one (type, count) run. The
        // expected list therefore also fixes the creation order, including type 30 before type 20.
        if (runs.empty() || runs.back().first != entity->type())
            runs.emplace_back(entity->type(), 0);
        ++runs.back().second;
        EXPECT_FALSE(entity->isAdded());
    }
    const std::vector<std::pair<uint32_t, int>> expected = {
        {1, 3}, {2, 3}, {10, 60}, {30, 10}, {20, 12}, {24, 40}, {40, 6}, {50, 10}, {60, 10}};
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(mPool->numChildren(), 0);
}

TEST_F(EntityManagerTest, FactoryThatMakesTheWrongKindIsRefused) {
    // Whatever type is asked for, this factory makes a mine. The first type the pool asks for is
    // 1, so construction fails on that type.
    const delvaroon::EntityFactory wrong = [](uint32_t, delvaroon::GameServices& services) {
        return std::make_shared<TestEntity>(EntityType::MINE, services);
    };
    try {
        EntityManager pool(mServices, wrong);
        FAIL() << "no error";
    } catch (const platform::Error& error) {
        EXPECT_EQ(error.message(), "EntityManager(): the entity factory made no entity of type 1");
    }
    EXPECT_THROW(EntityManager(mServices, nullptr), platform::Error);
}

TEST_F(EntityManagerTest, LendsFreeEntitiesAndTracesAnEmptyPool) {
    platform::TraceCapture trace;
    std::vector<std::shared_ptr<EntityData>> pads;
    // The pool holds only three landing pads. The fourth record finds none free, produces exactly
    // one trace line and is otherwise skipped.
    for (int i = 0; i < 4; ++i) {
        pads.push_back(record(EntityType::LANDINGPAD, 100 + i, -200));
        mPool->addEntity(*mChunks[0], pads.back());
    }
    EXPECT_EQ(trace.lines(),
              std::vector<std::string>{
                  "EntityManager.addItem(): No item with type=1 available in pool."});
    // The first three pads, in pool order, hold the first three records and
    // stand on the pool in lending order.
    const auto& pool = mPool->pool();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(pool[i]->isAdded());
        EXPECT_EQ(pool[i]->entityData(), pads[i]);
        EXPECT_EQ(pool[i]->mapChunk(), mChunks[0].get());
        EXPECT_EQ(pool[i]->position().x(), 100 + i);
        EXPECT_EQ(pool[i]->x(), 100 + i);
        EXPECT_EQ(mPool->getChildAt(i).get(), pool[i].get());
    }

    // Returned entities serve the next chunk's records of the same kind.
    mPool->removeChunkEntities(*mChunks[0]);
    EXPECT_EQ(mPool->numChildren(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(pool[i]->isAdded());
    auto other = record(EntityType::LANDINGPAD, 5, 6);
    mPool->addEntity(*mChunks[1], other);
    // The first free pad in pool order serves the next record, even though it was lent to another
    // chunk before.
    EXPECT_EQ(pool[0]->entityData(), other);
    EXPECT_EQ(pool[0]->mapChunk(), mChunks[1].get());
}

// The first gateway in the pool goes to chunk 2 and the second to chunk 1, because entities are
// lent in pool order.
TEST_F(EntityManagerTest, FindsLentEntitiesByKindAndChunk) {
    mPool->addEntity(*mChunks[2], record(EntityType::GATEWAY));
    mPool->addEntity(*mChunks[1], record(EntityType::GATEWAY));
    mPool->addEntity(*mChunks[1], record(EntityType::MINE));
    const auto& pool = mPool->pool();
    const auto gateways = std::find_if(
        pool.begin(), pool.end(), [](const auto& e) { return e->type() == EntityType::GATEWAY; });
    // With no chunk given, the search returns the first lent entity of the type in pool order.
    // With a chunk given, it returns the one lent to that chunk, or null if there is none, as for
    // chunk 0.
    EXPECT_EQ(mPool->findEntity(EntityType::GATEWAY), gateways->get());
    EXPECT_EQ(mPool->findEntity(EntityType::GATEWAY, 1), (gateways + 1)->get());
    EXPECT_EQ(mPool->findEntity(EntityType::GATEWAY, 2), gateways->get());
    EXPECT_EQ(mPool->findEntity(EntityType::GATEWAY, 0), nullptr);
    EXPECT_EQ(mPool->findEntity(EntityType::GATE_TRIGGER), nullptr);
    mPool->removeChunkEntities(*mChunks[2]);
    EXPECT_EQ(mPool->findEntity(EntityType::GATEWAY), (gateways + 1)->get());
}

TEST_F(EntityManagerTest, UpdatePauseAndUnpauseReachOnlyLentEntities) {
    mPool->addEntity(*mChunks[0], record(EntityType::CRYSTAL));
    mPool->addEntity(*mChunks[0], record(EntityType::MINE));
    mPool->update(16);
    mPool->pause();
    mPool->update(33);
    mPool->unpause();
    // Only the crystal and the mine are lent. Each must have seen both updates, including the one
    // made while paused, and exactly one pause and one unpause. Free entities see nothing.
    int touched = 0;
    for (const auto& entity : mPool->pool()) {
        const auto& e = asTest(entity);
        if (entity->isAdded()) {
            ++touched;
            EXPECT_EQ(e.updates, (std::vector<int32_t>{16, 33}));
            EXPECT_EQ(e.pauses, 1);
            EXPECT_EQ(e.unpauses, 1);
        } else {
            EXPECT_TRUE(e.updates.empty());
            EXPECT_EQ(e.pauses + e.unpauses, 0);
        }
    }
    EXPECT_EQ(touched, 2);
}

TEST_F(EntityManagerTest, BubblingEventsOfLentEntitiesReachThePool) {
    mPool->addEntity(*mChunks[0], record(EntityType::GATE_TRIGGER));
    std::any received;
    mPool->addEventListener(
        "TriggerEvent",
        platform::Function([&](engine::events::Event*, std::any data) { received = data; }));
    // The event is dispatched with bubbling on. Because lent entities are display children of the
    // pool, the listener on the pool receives it together with its data.
    mPool->findEntity(EntityType::GATE_TRIGGER)->dispatchEventWith("TriggerEvent", true, 30007);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(platform::fromAny<int32_t>(received), 30007);
}

TEST_F(EntityManagerTest, RecordAnEntityCannotShowIsSkippedAndTheEntityStaysFree) {
    platform::TraceCapture trace;
    auto broken = record(EntityType::SCENERY, 10, 20);
    // Subtype 15 has no scenery picture, so the record is reported once in the trace and the
    // entity it would have used stays free.
    broken->setNamedProperty("subtype", 15);
    mPool->addEntity(*mChunks[0], broken);
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_EQ(trace.lines()[0],
              "EntityManager.addItem(): entity type=60 @ (10, 20) subtype=15 not shown: no "
              "scenery picture");
    EXPECT_EQ(mPool->findEntity(EntityType::SCENERY), nullptr);
    EXPECT_EQ(mPool->numChildren(), 0);

    // Scenery subtype 2 is valid, so the same pool can still lend an entity right after the failed
    // one.
    auto fine = record(EntityType::SCENERY);
    fine->setNamedProperty("subtype", 2);
    mPool->addEntity(*mChunks[0], fine);
    ASSERT_NE(mPool->findEntity(EntityType::SCENERY), nullptr);
    EXPECT_EQ(mPool->findEntity(EntityType::SCENERY)->entityData(), fine);
}
