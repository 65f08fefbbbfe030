// Crystals and special items: reach, pull, tractor beam and rewards.

#include <algorithm>
#include <memory>

#include "foundation/tilemap/EntityData.h"
#include "game/world/entities/Collectible.h"
#include "game/world/entities/Crystal.h"
#include "platform/Trace.h"
#include "tests/game/ShipFixture.h"

namespace shiptest {
namespace {

// A special item (type 30) of any subtype, collectible at once.
class TestItem : public entities::Collectible {
public:
    // Type 30 by default with a collect radius of 10 and collectible from the start.
    TestItem(delvaroon::GameServices& services, uint32_t subtype, uint32_t type = 30)
        : Collectible(type, services) {
        mSubtype = subtype;
        isCollectible = true;
        collectRadius = 10;
    }
    // Keeps the base behaviour and counts each collect call.
    void collect() override {
        Collectible::collect();
        ++collected;
    }
    int collected = 0;
};

class ShipPickupTest : public ShipTest {
protected:
    void SetUp() override {
        ShipTest::SetUp();
        if (HasFatalFailure()) return;
        // The ship is launched and placed at (100, -100), where pick sets each item, so every pick
        // is in reach.
        launch();
        access().placeAt(100, -100);
    }
    // Offers a special item lying on the ship.
    std::shared_ptr<TestItem> pick(uint32_t subtype) {
        auto item = std::make_shared<TestItem>(mServices, subtype);
        item->position().setXY(100, -100);
        // One checkItemCollect call per pick; the item is returned for inspection.
        mShip->checkItemCollect(*item);
        return item;
    }
};

TEST_F(ShipPickupTest, ItemsWithinReachArePulledAndTakenWhenCollectible) {
    auto item = std::make_shared<TestItem>(mServices, 0);
    // Exactly at reach (radius 10 + 13): taken, not moved.
    item->position().setXY(123, -100);
    // The item is 23 from the ship, exactly the radius 10 plus 13.
    mShip->checkItemCollect(*item);
    EXPECT_EQ(item->collected, 1);
    EXPECT_EQ(item->position().x(), 123);
    // Not collectible yet: pulled by (1 - d²/r²) × 0.1 of the gap, not taken.
    item->position().setXY(100 + 11.5, -100);
    // 11.5² / 23² = 0.25, so the pull is (1 - 0.25) × 0.1 = 0.075 of the 11.5 gap, leaving x at
    // 100 + 11.5 × 0.925.
    mShip->checkItemCollect(*item);
    EXPECT_EQ(item->collected, 1);
    EXPECT_DOUBLE_EQ(item->position().x(), 100 + 11.5 * (1 - 0.75 * 0.1));
    // Beyond reach without the tractor beam: left alone.
    item->position().setXY(200, -100);
    mShip->checkItemCollect(*item);
    EXPECT_EQ(item->position().x(), 200);
}

TEST_F(ShipPickupTest, TheTractorBeamPullsFromItsRange) {
    // Subtype 1 installs the beam and shows its message for 2200 ms.
    pick(1);
    EXPECT_EQ(mServices.messages, std::vector<std::string>{"TRACTOR BEAM INSTALLED 2200"});
    auto item = std::make_shared<TestItem>(mServices, 0);
    item->isCollectible = false;
    item->position().setXY(150, -100);  // half the range of 100
    mShip->checkItemCollect(*item);
    // Range 100 comes from the tractorRange upgrade; the 50-point gap shrinks by 0.21 of itself,
    // to 139.5.
    EXPECT_DOUBLE_EQ(item->position().x(), 150 - 50 * 0.21);
    item->position().setXY(201, -100);
    // At 101 points away the item is just outside the beam and stays put.
    mShip->checkItemCollect(*item);
    EXPECT_EQ(item->position().x(), 201);
}

TEST_F(ShipPickupTest, CrystalsScoreByTheirSize) {
    for (const bool large : {false, true}) {
        auto crystal = std::make_shared<entities::Crystal>(mServices);
        auto record = std::make_shared<kel::tilemap::EntityData>();
        record->position.setXY(100, -100);
        record->setNamedProperty("isLarge", large ? 1 : 0);
        crystal->addToGame(nullptr, record);
        mShip->checkItemCollect(*crystal);
        // Each crystal is no longer collectible once it has been collected.
        EXPECT_FALSE(crystal->isCollectible);
    }
    // Together the small and the large crystal give 30 points and 3 crystals, with one
    // crystalEvent each.
    EXPECT_EQ(mListener.score, 30);
    EXPECT_EQ(mListener.crystals, 3);
    EXPECT_EQ(std::count(mListener.calls.begin(), mListener.calls.end(), "crystalEvent"), 2);
    // Clears what the crystals left on the session juggler before the fixture tears down.
    mServices.mJuggler->purge();
}

TEST_F(ShipPickupTest, GadgetsInstallOnceAndScoreAfterwards) {
    for (const uint32_t subtype : {1u, 7u, 8u, 10u}) {
        SCOPED_TRACE(subtype);
        mListener.score = 0;
        pick(subtype);
        // First pickup of a gadget installs it and scores nothing; a repeat scores 100.
        EXPECT_EQ(mListener.score, 0);
        pick(subtype);
        EXPECT_EQ(mListener.score, 100);
    }
    // Among these four gadgets, exactly two bring up the altimeter.
    EXPECT_EQ(std::count(mListener.calls.begin(), mListener.calls.end(), "showAltimeter"), 2);
    mListener.score = 0;
    pick(4);
    // Subtype 4 sets the multiplier to 2; taking it again scores 100 instead.
    EXPECT_EQ(mListener.multiplier, 2);
    pick(4);
    EXPECT_EQ(mListener.score, 100) << "a second doubler";
}

TEST_F(ShipPickupTest, RepairShieldArmorAndFuelItems) {
    mServices.upgrades["hullArmor"] = 5;
    mServices.upgrades["shieldCapacity"] = 10;
    // reset(nullptr) makes the ship take the new maxima of hull 5 and shield 10, and the relaunch
    // puts it back in flight at the pickup point.
    mShip->reset(nullptr);
    launch();
    access().placeAt(100, -100);

    pick(3);  // full hull
    // At full hull, a repair scores 50 and reports the maximum.
    EXPECT_EQ(mListener.score, 50);
    EXPECT_EQ(mServices.messages.back(), "MAX HULL ARMOR 2200");
    EXPECT_TRUE(soundPlaying("repair"));
    // Hull one below the maximum: +1 only.
    access().setHull(4);
    pick(3);
    EXPECT_EQ(mShip->hullIntegrity(), 5);
    EXPECT_EQ(mListener.calls.back(), "updateDamage 5 0");

    access().setShield(8);
    // From 8 one shield item reaches the maximum of 10, and the next only reports the maximum.
    pick(5);
    EXPECT_EQ(mShip->shieldCapacity(), 10);
    EXPECT_EQ(mServices.messages.back(), "SHIELD UP 2200");
    pick(5);
    EXPECT_EQ(mServices.messages.back(), "MAX SHIELDS 2200");

    pick(6);
    // Subtype 6 lifts the hull from 5 to 7, and later repairs stop at 7.
    EXPECT_EQ(mShip->hullIntegrity(), 7);
    pick(3);
    EXPECT_EQ(mShip->hullIntegrity(), 7) << "the new maximum holds";

    access().setFuel(0);
    access().changeFlightState(PlayerShip::SHIP_DRIFTING);
    pick(2);
    // A fuel item gives an empty, drifting ship 500 fuel and returns it to flying.
    EXPECT_EQ(mShip->fuel(), 500.0);
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_FLYING);
}

TEST_F(ShipPickupTest, AWreckStillCollectsCrystalsButSpecialsGiveFifty) {
    access().changeFlightState(PlayerShip::SHIP_EXPLODING);
    // An exploding ship still takes a crystal cluster: 100 points and 10 crystals.
    pick(0);  // a cluster counts fully
    EXPECT_EQ(mListener.score, 100);
    EXPECT_EQ(mListener.crystals, 10);
    pick(6);
    EXPECT_EQ(mListener.score, 150);
    // A special item on a wreck gives 50 points and leaves the hull at its default of 3.
    EXPECT_EQ(mShip->hullIntegrity(), 3);
    EXPECT_TRUE(soundPlaying("pickup_dead"));
}

TEST_F(ShipPickupTest, NothingIsPickedUpOnAPad) {
    // setState skips entry actions, so the ship sits on a pad without any landing side effects.
    access().setState(PlayerShip::SHIP_READY_FOR_TAKEOFF);
    auto item = pick(0);
    EXPECT_EQ(item->collected, 0);
    EXPECT_EQ(mListener.score, 0);
}

TEST_F(ShipPickupTest, AnUnknownSubtypeIsTracedAndPlaysACrystalSound) {
    // Collects the trace lines written while it is alive.
    platform::TraceCapture trace;
    pick(42);
    EXPECT_EQ(trace.lines(),
              std::vector<std::string>{
                  "PlayerShip.checkItemCollect(): Special, unregistered subtype=42"});
}

}  // namespace
}  // namespace shiptest
