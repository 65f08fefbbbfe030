#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/assets/textures/SubTexture.h"
#include "engine/render/display/QuadBatch.h"
#include "foundation/core/Camera.h"
#include "foundation/tilemap/MapData.h"
#include "foundation/tilemap/TileData.h"
#include "tests/game/world/EntityTestSupport.h"
#include "tests/game/world/WorldFixture.h"

using delvaroon::MapChunk;
using delvaroon::WorldMap;

namespace {

class WorldDrawTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        createWorld(1);
    }

    // The chunks of which at least one row is drawn for a camera position
    // (top-left cell as the world computes it).
    std::set<int32_t> drawnChunks(const kel::core::Camera& camera, int stageHeight) const {
        const int32_t top = static_cast<int32_t>(
            std::floor((camera.y() - stageHeight / 2) * mWorld->inverseTilesize()));
        const int32_t rows = static_cast<int32_t>(std::ceil(stageHeight / 48.0)) + 1;
        std::set<int32_t> chunks;
        for (int32_t r = top; r < top + rows; ++r) {
            const int32_t c = -1 - static_cast<int32_t>(std::floor(r / 20.0));
            if (c >= 0 && c < 55) chunks.insert(c);
        }
        return chunks;
    }
    std::set<int32_t> addedChunks() const {
        std::set<int32_t> chunks;
        for (int32_t slot = 0; slot < 55; ++slot)
            if (mWorld->mapChunk(slot)->isAdded()) chunks.insert(slot);
        return chunks;
    }
};

engine::geom::Rectangle quadBounds(const engine::display::QuadBatch& batch, int32_t quad) {
    engine::geom::Rectangle bounds;
    batch.getQuadBounds(quad, nullptr, &bounds);
    return bounds;
}

}  // namespace

TEST_F(WorldDrawTest, SmallStageDrawsTheVisibleRowsAndAddsTheirChunk) {
    // 320 x 480: 8 columns, 11 rows; the camera at (160, -240) shows rows
    // 10..19 of chunk 0 and one row of default tiles below the world.
    kel::core::Camera camera(160, -240);
    platform::TraceCapture trace;
    mWorld->drawMap(camera, true);
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"MapChunk.addEntities(): chunk 0"});
    EXPECT_TRUE(mWorld->mapChunk(0)->isAdded());
    EXPECT_FALSE(mWorld->mapChunk(1)->isAdded());
    EXPECT_GT(mPool->numChildren(), 0);

    const MapChunk& chunk = *mWorld->mapChunk(0);
    struct Cell {
        double x, y;
        engine::textures::Texture* texture;
    };
    std::vector<Cell> expected;
    for (int32_t row = 10; row < 20; ++row)
        for (int32_t col = 0; col < 8; ++col)
            if (const int32_t id = chunk.tileIdAt(col, row); id >= 1)
                expected.push_back({col * 48.0, (row - 20) * 48.0, mTileset->tiles()[id].get()});
    for (int32_t col = 0; col < 8; ++col)
        expected.push_back({col * 48.0, 0.0, mTileset->tiles()[1].get()});

    const auto& batch = *mWorld->quadBatch();
    ASSERT_EQ(batch.numQuads(), static_cast<int32_t>(expected.size()));
    const auto& raw = batch.vertexData().rawData();
    for (std::size_t q = 0; q < expected.size(); ++q) {
        const auto bounds = quadBounds(batch, static_cast<int32_t>(q));
        EXPECT_EQ(bounds.x, expected[q].x) << q;
        EXPECT_EQ(bounds.y, expected[q].y) << q;
        EXPECT_EQ(bounds.width, 48);
        // The quad's first texture coordinate is its tile's corner.
        std::vector<double> corner = {0, 0};
        expected[q].texture->adjustTexCoords(corner);
        EXPECT_DOUBLE_EQ(raw[q * 32 + 6], corner[0]) << q;
        EXPECT_DOUBLE_EQ(raw[q * 32 + 7], corner[1]) << q;
    }
}

TEST_F(WorldDrawTest, TheBatchIsRebuiltOnlyWhenTheTopLeftCellChanges) {
    kel::core::Camera camera(160, -240);
    mWorld->drawMap(camera, true);
    const auto picture = mWorld->quadBatch()->vertexData().rawData();
    mWorld->quadBatch()->reset();
    camera.setXY(170, -230);  // the same top-left cell
    mWorld->drawMap(camera);
    EXPECT_EQ(mWorld->quadBatch()->numQuads(), 0);
    camera.setXY(160, -240);
    mWorld->drawMap(camera, true);
    EXPECT_EQ(mWorld->quadBatch()->vertexData().rawData(), picture);
    camera.setXY(160 + 48, -240);
    mWorld->drawMap(camera);
    EXPECT_NE(mWorld->quadBatch()->vertexData().rawData(), picture);
}

TEST_F(WorldDrawTest, TileQueriesInsideOutsideAboveAndBelowTheWorld) {
    const MapChunk& bottom = *mWorld->mapChunk(0);
    const MapChunk& top = *mWorld->mapChunk(54);
    const auto type = [](const MapChunk& c, int32_t x, int32_t y) {
        return c.tileDataAt(x, y).tileType();
    };
    EXPECT_EQ(mWorld->tileTypeAtPosition(5, 0), 1u);  // below the world
    EXPECT_EQ(mWorld->tileTypeAtPosition(5, -1), type(bottom, 5, 19));
    EXPECT_EQ(mWorld->tileTypeAtPosition(2, -10), type(bottom, 2, 10));
    EXPECT_EQ(mWorld->tileTypeAtPosition(5, -1100), type(top, 5, 0));
    EXPECT_EQ(mWorld->tileTypeAtPosition(5, -1101), 1u);  // above the world
    EXPECT_EQ(mWorld->tileTypeAtPosition(-1, -5), 1u);
    EXPECT_EQ(mWorld->tileTypeAtPosition(20, -5), 1u);
    EXPECT_EQ(mWorld->tileTypeAtPosition(5, -21), type(*mWorld->mapChunk(1), 5, 19));
    EXPECT_EQ(&mWorld->tileDataAtPosition(5, 3), &mTileset->getTileData(1));
    EXPECT_EQ(&mWorld->tileDataAtPosition(5, -1200), &mTileset->getTileData(1));
    // The spiked cell of the fixture maps (column 17 or, mirrored, 2; row 12).
    const int32_t spikedColumn = bottom.isMirrored() ? 2 : 17;
    EXPECT_EQ(mWorld->tileDataAtPosition(spikedColumn, 12 - 20).getNamedProperty("spikes"), 1);
    // Background tiles collide like tile 0.
    const int32_t backgroundColumn = bottom.isMirrored() ? 14 : 5;
    EXPECT_EQ(mWorld->tileTypeAtPosition(backgroundColumn, 5 - 20), 0u);

    EXPECT_EQ(mWorld->getChunkID(0), bottom.getMapID());
    EXPECT_EQ(mWorld->getChunkLevel(54), 5u);
    EXPECT_TRUE(mWorld->chunkIsTransition(21));
    EXPECT_FALSE(mWorld->chunkIsTransition(20));
    EXPECT_THROW(mWorld->getChunkLevel(55), platform::RangeError);
}

TEST_F(WorldDrawTest, NearestFuelPadWithinRange) {
    // Seed 1: the start pad in chunk 0 has no fuel; chunk 1 holds a pad with
    // fuel at (480, -1020), chunk 3 one at (600, -3140).
    kel::utils::Vector2D ship(480, -113);
    auto& result = mWorld->getNearestFuelPadPosition(ship, 0);
    EXPECT_EQ(result.x(), 0);
    EXPECT_EQ(result.y(), 0);
    EXPECT_EQ(&mWorld->getNearestFuelPadPosition(ship, 1), &result);
    EXPECT_EQ(result.toString(), "(480.0000, -1020.0000)");
    mWorld->getNearestFuelPadPosition(ship);
    EXPECT_EQ(result.toString(), "(480.0000, -1020.0000)");
    mWorld->mapChunk(1)->pad()->setNamedProperty("hasFuel", 0);
    mWorld->getNearestFuelPadPosition(ship);
    EXPECT_EQ(result.toString(), "(600.0000, -3140.0000)");
    // A pad right under the position is the nearest, not replaced by a
    // farther one.
    kel::utils::Vector2D onPad(600, -3140);
    mWorld->getNearestFuelPadPosition(onPad);
    EXPECT_EQ(result.toString(), "(600.0000, -3140.0000)");
}

TEST_F(WorldDrawTest, ChunkBelowLeavesOnceTheFirstRowBelowIsHighInTheNextChunk) {
    // The first row below the drawn area is top + 11; chunk 0 leaves when it
    // is local row 6 of chunk 1 (world row -34), not before.
    kel::core::Camera camera(160, -240);
    mWorld->drawMap(camera, true);
    platform::TraceCapture trace;
    int32_t leftAt = 0;
    for (int32_t y = -240; y > -3000 && !leftAt; --y) {
        camera.setY(y);
        mWorld->drawMap(camera);
        if (trace.contains("MapChunk.removeEntities(): chunk 0")) leftAt = y;
    }
    const auto top = [&](int32_t y) {
        return static_cast<int32_t>(std::floor((y - 240) * mWorld->inverseTilesize()));
    };
    ASSERT_NE(leftAt, 0);
    EXPECT_EQ(top(leftAt) + 11, -34);
    EXPECT_EQ(top(leftAt + 1) + 11, -33);
}

TEST_F(WorldDrawTest, OnScreenChunksKeepTheirEntitiesOnEveryStage) {
    // Up through the world and back down again: every chunk with a drawn row
    // is added, and at most one chunk beyond each end of the screen stays
    // added. Stages taller than 672 points draw rows of three chunks.
    for (const int height : {480, 672, 720, 1000, 1500}) {
        SCOPED_TRACE(height);
        TearDown();
        SetUpWorld(320, height);
        createWorld(1);
        kel::core::Camera camera(480, -height / 2);
        mWorld->drawMap(camera, true);
        int removals = 0;
        platform::TraceCapture trace;
        const auto check = [&] {
            mWorld->drawMap(camera);
            const auto drawn = drawnChunks(camera, height);
            const auto added = addedChunks();
            for (const int32_t c : drawn) ASSERT_TRUE(added.count(c)) << "chunk " << c;
            ASSERT_LE(added.size(), drawn.size() + 2);
        };
        for (int32_t y = -height / 2; y > -52800; y -= 20) {
            camera.setY(y);
            check();
            if (HasFatalFailure()) return;
        }
        for (int32_t y = -52800; y < 0; y += 20) {
            camera.setY(y);
            check();
            if (HasFatalFailure()) return;
        }
        for (const auto& line : trace.lines())
            if (line.rfind("MapChunk.removeEntities()", 0) == 0) ++removals;
        // Each chunk leaves once on the way up and once on the way down.
        EXPECT_GE(removals, 2 * 50);
        EXPECT_LE(removals, 2 * 55);
    }
}

namespace {

// The world drawn through OpenGL on the 64 x 64 stage of the process's
// shared GL engine, the camera's point at the stage's centre as the session
// places it.
class WorldPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!worldtest::spriteAssets()) GTEST_SKIP() << "no GL context";
        kel::core::AssetManager::getInstance().clearForTesting();
        mTileset = worldtest::registerTileset(
            mDir.path(), worldtest::readFile(worldtest::fixtureDir() / "tileset.txt"));
        auto maps = std::make_shared<kel::tilemap::MapCollection>(
            worldtest::readFile(worldtest::fixtureDir() / "maps.txt"));
        mPool = std::make_shared<delvaroon::EntityManager>(mServices, worldtest::testFactory());
        mServices.entities = mPool.get();
        mWorld = std::make_shared<WorldMap>(mServices, maps, 48, 64, 64);
        mServices.world = mWorld.get();
        tornhelm::utils::SeededRandom::instance().setSeed(1);
        mWorld->create(true);
    }
    void TearDown() override {
        if (mWorld) mWorld->dispose();
        mWorld.reset();
        mPool.reset();
        kel::core::AssetManager::getInstance().clearForTesting();
    }

    // The colour of the stage's centre pixel with the camera at (x, y).
    rendertest::Rgba centreAt(double x, double y) {
        kel::core::Camera camera(x, y);
        mWorld->drawMap(camera, true);
        mWorld->x(32 - x);
        mWorld->y(32 - y);
        return rendertest::pixel(worldtest::renderOnStage(mWorld), 32, 32);
    }
    static rendertest::Rgba tileColour(int id) { return {id, 255 - id, 0x80, 255}; }

    testsupport::TempDir mDir;
    worldtest::FakeGameServices mServices;
    std::shared_ptr<kel::tilemap::Tileset> mTileset;
    std::shared_ptr<delvaroon::EntityManager> mPool;
    std::shared_ptr<WorldMap> mWorld;
};

}  // namespace

TEST_F(WorldPixelTest, TilesShowTheirOwnPicturesAtTheirWorldPositions) {
    const MapChunk& bottom = *mWorld->mapChunk(0);
    // A wall cell of chunk 0, a cell below the world (default tile 1), the
    // map's signature tile in the top row of chunk 0, and an empty cell.
    EXPECT_TRUE(rendertest::near(centreAt(24, -500), tileColour(bottom.tileIdAt(0, 9))));
    EXPECT_TRUE(rendertest::near(centreAt(500, 30), tileColour(1)));
    const int32_t signature = bottom.tileIdAt(bottom.isMirrored() ? 9 : 10, 0);
    ASSERT_GE(signature, 27);
    EXPECT_TRUE(rendertest::near(centreAt(bottom.isMirrored() ? 9 * 48 + 24 : 10 * 48 + 24, -940),
                                 tileColour(signature)));
    EXPECT_TRUE(rendertest::near(centreAt(480, -500), {0, 0, 0, 255}));  // the clear colour
}
