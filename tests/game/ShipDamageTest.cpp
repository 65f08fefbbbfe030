// What a contact does to the ship: landing limits, damage and shield
// charges, the end of a stranded or wrecked run, mines and the laser.

#include <algorithm>
#include <cmath>

#include "engine/render/display/Image.h"
#include "engine/scene/animation/Juggler.h"
#include "foundation/tilemap/TileTypes.h"
#include "game/world/entities/Mine.h"
#include "tests/game/ShipFixture.h"

namespace shiptest {
namespace {

using kel::tilemap::TileTypes;

// Every test starts with a launched ship above a full tile at column 0, row 1. By these tests the
// ship's default hull is 3.
class ShipDamageTest : public ShipTest {
protected:
    void SetUp() override {
        ShipTest::SetUp();
        if (HasFatalFailure()) return;
        launch();
        mGrid.set(0, 1, TileTypes::T_FULL);
    }
    // Touches the floor at y 48 from above, half a point deep, at the speed.
    void touchFloor(double vx, double vy) {
        access().placeAt(24, 37.5);
        access().velocity().setXY(vx, vy);
        // mapCollision is called directly, so one call settles a single contact with no frame
        // update in between.
        mShip->mapCollision(mGrid);
    }
    TileGrid mGrid;
};

TEST_F(ShipDamageTest, LandingNeedsAnUprightSlowShipWithinThePad) {
    struct Case {
        const char* what;
        double tilt, vx, vy, dx;
        bool lands;
        int32_t hull;
    };
    // The cases pair values on each side of a limit: tilt 0.17 against 0.18, a sinking speed of
    // 1.1 against 1.11 (which also costs one hull point), a sideways speed of 0.4 against 0.41,
    // and an offset of 28 against 29 from the pad's centre.
    for (const Case c :
         {Case{"upright and slow", 0, 0, 0.5, 0, true, 3},
          Case{"tilted 0.17", 0.17, 0, 0.5, 0, true, 3},
          Case{"tilted -0.17", -0.17, 0, 0.5, 0, true, 3},
          Case{"tilted 0.18", 0.18, 0, 0.5, 0, false, 3},
          Case{"down at 1.1", 0, 0, 1.1, 0, true, 3}, Case{"down at 1.11", 0, 0, 1.11, 0, false, 2},
          Case{"sideways 0.4", 0, 0.4, 0.5, 0, true, 3},
          Case{"sideways 0.41", 0, 0.41, 0.5, 0, false, 3},
          Case{"within the edge", 0, 0, 0.5, 28, true, 3},
          Case{"half over the edge", 0, 0, 0.5, 29, false, 3}}) {
        SCOPED_TRACE(c.what);
        mShip->reset(nullptr);
        launch();
        auto pad = makePad(mServices, 240, -80);
        // A tilt of 0 gives the heading (0, -1), pointing straight up. Positive and negative tilts
        // lean it right or left by that angle.
        access().heading().setXY(std::sin(c.tilt), -std::cos(c.tilt));
        // The ship's height is fixed at -80 - 13 - 2 + 1 = -94, and only its x offset changes from
        // case to case.
        access().placeAt(240 + c.dx, -80 - 13 - 2 + 1.0);
        access().velocity().setXY(c.vx, c.vy);
        mShip->checkPadCollision(*pad);
        EXPECT_EQ(mShip->flightState(),
                  c.lands ? PlayerShip::SHIP_LANDED : PlayerShip::SHIP_FLYING);
        EXPECT_EQ(mShip->hullIntegrity(), c.hull);
        if (!c.lands) {
            // A failed landing turns into a bounce off the pad, not into a landing.
            EXPECT_LT(access().velocity().y(), 0.0) << "bounced off the pad";
        }
    }
}

TEST_F(ShipDamageTest, AShieldChargeTakesTheHitAndProtectsForASecond) {
    access().setShield(1);
    // At a speed of 1.5 a hit would cost hull, but the single charge takes it instead.
    touchFloor(0, 1.5);
    EXPECT_EQ(mShip->shieldCapacity(), 0);
    EXPECT_EQ(mShip->hullIntegrity(), 3);
    EXPECT_TRUE(soundPlaying("shield_down"));
    touchFloor(0, 1.5);
    EXPECT_EQ(mShip->hullIntegrity(), 3) << "protected while the shield timer runs";
    // Updating for 1000 ms runs out the shield's protection, so the next hit costs hull.
    mShip->update(1000);
    touchFloor(0, 1.5);
    EXPECT_EQ(mShip->hullIntegrity(), 2);
    EXPECT_EQ(access().flashing(), 16u);
    touchFloor(0, 1.5);
    EXPECT_EQ(mShip->hullIntegrity(), 2) << "no hit counts while flashing";
}

TEST_F(ShipDamageTest, TheHullWarningSoundsHalfASecondAfterTheHullReachesOne) {
    mServices.upgrades["hullArmor"] = 2;
    mShip->reset(nullptr);
    launch();
    touchFloor(0, 1.5);
    ASSERT_EQ(mShip->hullIntegrity(), 1);
    // After 0.45 s the warning has not started yet. After another 0.1 s, 0.55 s in all, it has.
    mServices.mJuggler->advanceTime(0.45);
    EXPECT_FALSE(soundPlaying("warning_low_hull"));
    mServices.mJuggler->advanceTime(0.1);
    EXPECT_TRUE(soundPlaying("warning_low_hull"));
    // The listener's last call reports hull 1 and shield 0.
    EXPECT_EQ(mListener.calls.back(), "updateDamage 1 0");
}

TEST_F(ShipDamageTest, AHardHitThroughAWeakHullExplodesAndNamesTheWall) {
    mServices.upgrades["hullArmor"] = 2;
    mShip->reset(nullptr);
    launch();
    // At a speed of 1.7 the hit costs 2, which takes a hull of 2 straight to 0.
    touchFloor(0, 1.7);  // costs 2
    EXPECT_EQ(mShip->hullIntegrity(), 0);
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_EXPLODING);
    EXPECT_EQ(explosions, 1);
    EXPECT_EQ(mShip->fuel(), 0.0);
    mServices.mJuggler->advanceTime(1.0);
    EXPECT_FALSE(soundPlaying("warning_low_hull")) << "no warning when the hull drops past 1";
    // The clock moves 101 ms past the explosion before the update that turns the wreck into
    // SHIP_DEAD.
    platform::Clock::advance(101);
    mShip->update(16);
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_DEAD);
    EXPECT_EQ(mShip->causeOfDeath(), "WallCrash");
}

TEST_F(ShipDamageTest, ADriftingShipEndsTheRunAtItsSecondSlowFloorBounce) {
    access().setFuel(0);
    access().changeFlightState(PlayerShip::SHIP_DRIFTING);
    touchFloor(0, 0.3);
    // A slow 0.3 touch sends the ship back up at 0.9, and the first such bounce does not end the
    // run.
    EXPECT_NEAR(access().velocity().y(), -0.9, 1e-12);
    EXPECT_FALSE(mShip->gameOverCondition());
    touchFloor(0, 0.3);
    EXPECT_TRUE(mShip->gameOverCondition());
    EXPECT_EQ(mShip->causeOfDeath(), "NoFuel");
    // The run ends after the second bounce, and the snapshot is taken exactly once.
    EXPECT_EQ(std::count(mListener.calls.begin(), mListener.calls.end(), "takeSnapshot"), 1);
}

TEST_F(ShipDamageTest, TheWreckFliesItsHeadlessTimeBeforeAContactEndsTheRun) {
    mShip->indestructible(false);
    access().changeFlightState(PlayerShip::SHIP_EXPLODING);
    access().changeFlightState(PlayerShip::SHIP_DEAD);
    // The ship was forced into SHIP_DEAD with no contact, so the cause of death stays "Unknown".
    EXPECT_EQ(mShip->causeOfDeath(), "Unknown");
    touchFloor(0, 0.3);
    EXPECT_FALSE(mShip->gameOverCondition()) << "2300 ms of headless flight first";
    mShip->update(2300);
    touchFloor(0, 0.3);
    EXPECT_TRUE(mShip->gameOverCondition());
}

TEST_F(ShipDamageTest, AMineBumpedIntoIsSetOffAndItsBlastCostsFourWhateverTheShield) {
    mServices.upgrades["hullArmor"] = 10;
    mShip->reset(nullptr);
    launch();
    auto mine = std::make_shared<entities::Mine>(mServices);
    mine->position().setXY(300, -300);
    mine->boundingBox()->moveAndResize(300, -300, 12, 12);
    // The ship sits one point deeper than the two half heights, 11 and 12, so the boxes overlap by
    // one point.
    access().placeAt(300, -300 - 11 - 12 + 1);
    access().velocity().setXY(0, 1.5);
    mShip->checkMineCollision(*mine);
    EXPECT_TRUE(mine->triggered());
    EXPECT_EQ(mShip->hullIntegrity(), 9);
    access().setShield(2);
    // The blast costs 4 hull, from 9 to 5, even with two charges, and it uses none of them.
    mShip->mineDamage();
    EXPECT_EQ(mShip->hullIntegrity(), 5);
    EXPECT_EQ(mShip->shieldCapacity(), 2);
    // A triggered mine is no obstacle any more.
    access().setFlashing(0);
    access().placeAt(300, -300 - 11 - 12 + 1);
    mShip->checkMineCollision(*mine);
    EXPECT_EQ(mShip->position().y(), -300 - 11 - 12 + 1);
    mServices.mJuggler->purge();
}

TEST_F(ShipDamageTest, TheLaserDestroysAnyShipAndItGlowsBeforeGoingBlack) {
    mServices.upgrades["hullArmor"] = 50;
    mShip->reset(nullptr);
    launch();
    access().setShield(2);
    mShip->zap();
    EXPECT_EQ(mShip->hullIntegrity(), 0);
    EXPECT_EQ(mShip->shieldCapacity(), 0);
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_EXPLODING);
    std::string seen;
    // Ten 50 ms frames record the texture each frame: hit and plain alternate, and the tenth frame
    // is black, when the ship is already dead.
    for (int i = 0; i < 10; ++i) {
        frame(50);
        const auto& texture = access().shipImage().texture();
        seen += texture == access().hitTexture()     ? "H"
                : texture == access().blackTexture() ? "B"
                : texture == access().plainTexture() ? "P"
                                                     : "?";
    }
    EXPECT_EQ(seen, "HPHPHPHPHB");
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_DEAD);
    EXPECT_EQ(mShip->causeOfDeath(), "Laser");
}

TEST_F(ShipDamageTest, AnIndestructibleShipBouncesButKeepsItsHull) {
    mShip->indestructible(true);
    // A hit at a speed of 3 followed by a zap still leaves the hull at 3 and the state at flying.
    // Only the bounce takes effect.
    touchFloor(0, 3);
    mShip->zap();
    EXPECT_EQ(mShip->hullIntegrity(), 3);
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_FLYING);
    EXPECT_LT(access().velocity().y(), 0.0);
}

}  // namespace
}  // namespace shiptest
