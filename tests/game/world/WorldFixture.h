#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/core/AssetManager.h"
#include "foundation/tilemap/EntityData.h"
#include "foundation/tilemap/MapCollection.h"
#include "foundation/tilemap/Tileset.h"
#include "foundation/utils/SeededRandom.h"
#include "game/world/EntityManager.h"
#include "game/world/EntityType.h"
#include "game/world/MapChunk.h"
#include "game/world/WorldMap.h"
#include "game/world/entities/GameEntity.h"
#include "platform/Png.h"
#include "platform/Timers.h"
#include "tests/engine/render/RenderFixtures.h"
#include "tests/game/world/FakeGameServices.h"
#include "tests/support/TestSupport.h"

namespace worldtest {

// A pooled entity that records what the pool does to it. A scenery piece
// whose subtype has no picture throws from addToGame, as a broken record
// would make a real entity fail.
class TestEntity : public entities::GameEntity {
public:
    static constexpr int32_t SCENERY_PICTURES = 13;

    TestEntity(uint32_t type, delvaroon::GameServices& services) : GameEntity(type, services) {}

    void addToGame(delvaroon::MapChunk* mapChunk,
                   std::shared_ptr<kel::tilemap::EntityData> entityData) override {
        GameEntity::addToGame(mapChunk, entityData);
        if (type() == delvaroon::EntityType::SCENERY &&
            entityData->getNamedPropertyAsInteger("subtype") >= SCENERY_PICTURES)
            throw platform::RangeError("no scenery picture");
    }
    void update(int32_t deltaTime) override { updates.push_back(deltaTime); }
    void pause() override { ++pauses; }
    void unpause() override { ++unpauses; }

    std::vector<int32_t> updates;
    int pauses = 0;
    int unpauses = 0;
};

inline delvaroon::EntityFactory testFactory() {
    return [](uint32_t type, delvaroon::GameServices& services) {
        return std::make_shared<TestEntity>(type, services);
    };
}

using testsupport::readFile;

inline std::filesystem::path fixtureDir() {
    return testsupport::sourceDir() / "tests" / "fixtures" / "world";
}

// A tile image of 20 x 10 tiles of `tile` pixels, each one flat colour:
// red = id % 256, green = 255 - id, blue = 0x80.
inline platform::RgbaImage flatTiles(int tile) {
    platform::RgbaImage image;
    image.width = 20 * tile;
    image.height = 10 * tile;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const int id = x / tile + 20 * (y / tile);
            uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
            p[0] = static_cast<uint8_t>(id);
            p[1] = static_cast<uint8_t>(255 - id);
            p[2] = 0x80;
            p[3] = 255;
        }
    return image;
}

// Registers "tilesetImage", "tilesetData" and the tile set "tileset" (48-point
// tiles) as start-up does; needs an engine with a context.
inline std::shared_ptr<kel::tilemap::Tileset> registerTileset(const std::filesystem::path& dir,
                                                              const std::string& table) {
    auto& registry = kel::core::AssetManager::getInstance();
    const auto imagePath = dir / "tileset.png";
    const auto tablePath = dir / "tileset.txt";
    platform::savePng(imagePath, flatTiles(48));
    std::ofstream(tablePath, std::ios::binary) << table;
    registry.loadBitmap(imagePath.string(), "tilesetImage");
    registry.loadText(tablePath.string(), "tilesetData");
    for (int i = 0; i < 20 && !registry.assetsLoaded(); ++i) platform::runDueTimers();
    auto tileset = std::make_shared<kel::tilemap::Tileset>("tilesetImage", "tilesetData", 48, true);
    registry.addAsset(tileset, "tileset");
    return tileset;
}

// An engine on recording fake contexts (the stage size is the world's
// screen), the fixture tile set and maps in the raw registry, a fake session,
// a pool of test entities and a world map.
class WorldTest : public rendertest::FakeEngineTest {
protected:
    void SetUp() override { SetUpWorld(320, 480); }

    void SetUpWorld(int stageWidth, int stageHeight,
                    const std::string& mapFile = readFile(fixtureDir() / "maps.txt")) {
        FakeEngineTest::SetUp();
        makeEngine();
        kel::core::AssetManager::getInstance().clearForTesting();
        mTileset = registerTileset(mDir.path(), readFile(fixtureDir() / "tileset.txt"));
        mMaps = std::make_shared<kel::tilemap::MapCollection>(mapFile);
        mPool = std::make_shared<delvaroon::EntityManager>(mServices, testFactory());
        mServices.entities = mPool.get();
        mWorld =
            std::make_shared<delvaroon::WorldMap>(mServices, mMaps, 48, stageWidth, stageHeight);
        mServices.world = mWorld.get();
    }
    void TearDown() override {
        if (mWorld) mWorld->dispose();
        mWorld.reset();
        mPool.reset();
        kel::core::AssetManager::getInstance().clearForTesting();
        FakeEngineTest::TearDown();
    }

    // Seeds the shared generator and builds the world, its traces kept.
    void createWorld(uint32_t seed, bool randomChunks = true) {
        tornhelm::utils::SeededRandom::instance().setSeed(seed);
        platform::TraceCapture capture;
        mWorld->create(randomChunks);
        mCreateTrace = capture.lines();
    }

    testsupport::TempDir mDir;
    FakeGameServices mServices;
    std::shared_ptr<kel::tilemap::Tileset> mTileset;
    std::shared_ptr<kel::tilemap::MapCollection> mMaps;
    std::shared_ptr<delvaroon::EntityManager> mPool;
    std::shared_ptr<delvaroon::WorldMap> mWorld;
    std::vector<std::string> mCreateTrace;
};

}  // namespace worldtest
