// The ship in a generated cave: launched from the start pad and flown with a
// scripted thrust and tilt, against the world map's own tiles.

#include <cmath>
#include <utility>
#include <vector>

#include "foundation/core/AssetManager.h"
#include "foundation/tilemap/TileTypes.h"
#include "game/world/EntityManager.h"
#include "game/world/WorldMap.h"
#include "tests/game/ShipFixture.h"
#include "tests/game/world/WorldFixture.h"

namespace shiptest {
namespace {

class ShipWorldTest : public ShipTest {
protected:
    void SetUp() override {
        // Setup order matters: the entity manager and world are plugged into the fake services
        // before create runs, and the seed is set just before create so the cave is generated the
        // same way every run.
        ShipTest::SetUp();
        if (HasFatalFailure()) return;
        kel::core::AssetManager::getInstance().clearForTesting();
        worldtest::registerTileset(mDir.path(),
                                   worldtest::readFile(worldtest::fixtureDir() / "tileset.txt"));
        auto maps = std::make_shared<kel::tilemap::MapCollection>(
            worldtest::readFile(worldtest::fixtureDir() / "maps.txt"));
        mPool = std::make_shared<delvaroon::EntityManager>(mServices, worldtest::testFactory());
        mServices.entities = mPool.get();
        mWorld = std::make_shared<delvaroon::WorldMap>(mServices, maps, 48, 320, 480);
        mServices.world = mWorld.get();
        tornhelm::utils::SeededRandom::instance().setSeed(4458739);
        mWorld->create(true);
    }
    void TearDown() override {
        // The ship goes before the world is disposed, and the world before the entity pool it
        // uses.
        mShip.reset();
        if (mWorld) mWorld->dispose();
        mWorld.reset();
        mPool.reset();
        kel::core::AssetManager::getInstance().clearForTesting();
        ShipTest::TearDown();
    }

    // Launches from the start pad and flies `frames` frames of 16 ms: thrust
    // held for 1.2 s out of every 1.5 s, the tilt swept from side to side
    // with a lean to the right.
    std::vector<std::pair<double, double>> fly(int frames) {
        // Resetting the clock and the ship at the start position makes every call begin from the
        // same state, which the repeat check relies on.
        platform::Clock::resetManual(1000);
        mShip->reset(&mWorld->startPosition());
        std::vector<std::pair<double, double>> track;
        Vector2D steer;
        for (int i = 0; i < frames; ++i) {
            // The x part swings through 0.8 ± 1.2 over 240 frames: at i = 60 the heading is (2,
            // -1) leaning right, at i = 180 it is (-0.4, -1); normalising keeps it a unit vector.
            steer.setXY(0.8 + std::sin(i / 60.0 * 1.5707963) * 1.2, -1);
            steer.normalize();
            mShip->setHeading(steer);
            // Thrust is on for the first 72 frames of every 90.
            if (i % 90 < 72)
                mShip->thrustOn();
            else
                mShip->thrustOff();
            platform::Clock::advance(16);
            mShip->update(16);
            // Collision is checked against the real world map after each update, before the
            // session juggler advances.
            mShip->mapCollision(*mWorld);
            mServices.mJuggler->advanceTime(0.016);
            track.emplace_back(mShip->position().x(), mShip->position().y());
        }
        return track;
    }

    testsupport::TempDir mDir;
    std::shared_ptr<delvaroon::EntityManager> mPool;
    std::shared_ptr<delvaroon::WorldMap> mWorld;
};

TEST_F(ShipWorldTest, AScriptedFlightFromTheStartPadClimbsOutsideSolidTilesAndRepeats) {
    // Read at reset, so bumps against the cave cannot destroy the ship during the flight.
    mServices.upgrades["hullArmor"] = 1000;
    const double startY = mWorld->startPosition().y();
    const auto first = fly(600);
    for (std::size_t i = 0; i < first.size(); ++i) {
        // floor(coordinate / 48) maps each recorded point to its tile; any point inside a T_FULL
        // tile stops the test and reports the frame.
        const auto col = static_cast<int32_t>(std::floor(first[i].first / 48));
        const auto row = static_cast<int32_t>(std::floor(first[i].second / 48));
        ASSERT_NE(mWorld->tileTypeAtPosition(col, row), kel::tilemap::TileTypes::T_FULL)
            << "frame " << i << " at " << first[i].first << ", " << first[i].second;
    }
    EXPECT_LT(first.back().second, startY - 48) << "it climbed";
    EXPECT_LT(mShip->hullIntegrity(), 1000) << "it bumped into the cave on the way";
    // A second flight must give exactly the same doubles, frame by frame.
    EXPECT_EQ(fly(600), first);
}

}  // namespace
}  // namespace shiptest
