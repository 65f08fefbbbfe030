// The ship's flight: integration, thrust and heading, the flight states with
// their delays, fuel and the low-fuel alarm, refuelling, the flame.

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/render/display/MovieClip.h"
#include "platform/Trace.h"
#include "tests/game/ShipFixture.h"

namespace shiptest {
namespace {

// The fixture has already reset the ship before each test, so these are the starting values.
TEST_F(ShipTest, ResetStartsOnThePadWithFullTankAndHullAndNoShield) {
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_READY_FOR_TAKEOFF);
    EXPECT_EQ(mShip->fuel(), 2000.0);
    EXPECT_EQ(mShip->hullIntegrity(), 3);
    EXPECT_EQ(mShip->shieldCapacity(), 0);
    EXPECT_EQ(mShip->x(), 240.0);
    EXPECT_EQ(mShip->y(), -100.0);
    // states collects flight-state callbacks; reset sets the pad state directly, so none is
    // recorded.
    EXPECT_TRUE(states.empty()) << "reset sets the state without a callback";
    // A second run hides the finders again.
    mShip->reset(nullptr);
    // Only the three hide calls are recorded, in this order, from the second reset.
    EXPECT_EQ(mListener.calls,
              (std::vector<std::string>{"hideAltimeter", "hideRelicfinder", "hidePadfinder"}));
    EXPECT_EQ(mShip->position().x(), 240.0);
}

TEST_F(ShipTest, IntegrationStepCountsFrameStepsOfASixtiethCappedAtTwoAndAHalf) {
    launch();
    struct Case {
        int32_t ms;
        double steps;
    };
    // Steps are milliseconds over a sixtieth of a second, capped at 2.5: 100 ms is 6 steps capped
    // to 2.5, 10 ms is 0.6, and 1000 ms is also capped.
    for (const Case c : {Case{100, 2.5}, Case{10, 0.6}, Case{1000, 2.5}}) {
        SCOPED_TRACE(c.ms);
        access().velocity().zero();
        access().heading().setXY(0, -1);
        access().position().setXY(0, 0);
        mShip->thrustOn();  // 0.11 upward against 0.043 of gravity
        const double before = mShip->totalDistance();
        mShip->update(c.ms);
        // Thrust 0.11 up minus gravity 0.043 gives 0.067 upward per step; with 2.5 steps velocity
        // is -0.1675 and the ship moves that velocity times 2.5.
        const double vy = -0.067 * c.steps;
        EXPECT_NEAR(access().velocity().y(), vy, 1e-12);
        EXPECT_NEAR(mShip->position().y(), vy * c.steps, 1e-12);
        // The distance counter grows by the length of the move, so it goes up even though the move
        // is upward.
        EXPECT_NEAR(mShip->totalDistance() - before, -vy * c.steps, 1e-12);
        mShip->thrustOff();
    }
    // Drag takes 1 % of the velocity per step.
    access().velocity().setXY(1, 0);
    access().position().setXY(0, 0);
    mShip->update(50);  // 3 steps, capped at 2.5
    // From velocity (1, 0), 2.5 steps give x = 1 - 0.025 = 0.975 and y = 0.043 * 2.5 = 0.1075 from
    // gravity.
    EXPECT_NEAR(access().velocity().x(), 1 - 0.01 * 2.5, 1e-12);
    EXPECT_NEAR(access().velocity().y(), 0.043 * 2.5, 1e-12);
}

TEST_F(ShipTest, SpeedNeverExceedsTheLimit) {
    launch();
    // Starts exactly at the 3.4 limit with thrust on, so each frame must clamp the thrust's gain
    // back to 3.4.
    access().velocity().setXY(0, -3.4);
    mShip->thrustOn();
    for (int i = 0; i < 10; ++i) {
        mShip->update(16);
        EXPECT_LE(access().velocity().length(), 3.4 + 1e-12);
    }
    EXPECT_NEAR(access().velocity().length(), 3.4, 1e-12);
}

TEST_F(ShipTest, StatesRunThroughLiftoffLandingAndRefuellingOnTheirDelays) {
    mShip->thrustOn();
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_LIFTOFF);
    EXPECT_EQ(liftoffs, 1);
    // The first thrust starts the lift-off, which uses its own power and keeps it while the state
    // lasts.
    EXPECT_EQ(access().thrust(), PlayerShip::LIFTOFF_POWER);
    mShip->thrustOff();  // ignored during lift-off
    EXPECT_EQ(access().thrust(), PlayerShip::LIFTOFF_POWER);
    mShip->mapCollision(TileGrid());  // lift-off ignores the tiles

    platform::Clock::advance(1000);
    mShip->update(0);
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_LIFTOFF) << "ends after more than 1000 ms";
    platform::Clock::advance(1);
    mShip->update(0);
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_FLYING);
    EXPECT_EQ(access().thrust(), PlayerShip::LIFTOFF_POWER) << "a held thrust stays at 0.075";
    mShip->thrustOff();
    // Releasing and pressing thrust again while flying switches to the normal power.
    mShip->thrustOn();
    EXPECT_EQ(access().thrust(), PlayerShip::POWER);
    mShip->thrustOff();

    // Settle on a pad with fuel, upright and slow.
    access().setFuel(0);
    auto pad = makePad(mServices, 240, -80);
    pad->showArrows();
    // 13 and 2 put the bounding box's bottom on the pad top at y = -80; adding 1 sinks it one
    // point in, and x = 240.4 tests the rounding.
    access().placeAt(240.4, -80 - 13 - 2 + 1.0);  // bounding box 1 point into the top
    access().velocity().setXY(0.1, 0.5);
    mShip->checkPadCollision(*pad);
    ASSERT_EQ(mShip->flightState(), PlayerShip::SHIP_LANDED);
    EXPECT_LT(pad->getChildIndex(pad->arrows().get()), 0) << "the arrows are hidden";
    EXPECT_EQ(mShip->x(), 240.0) << "rounded to whole points";
    EXPECT_EQ(access().velocity().length(), 0.0);
    // Landing with fuel left or on a pad that has fuel waits 850 ms before the next state.
    EXPECT_EQ(access().delay(), 850);

    platform::Clock::advance(851);
    mShip->update(16);
    ASSERT_EQ(mShip->flightState(), PlayerShip::SHIP_REFUELING);
    // Touching down with an empty tank on a fueled pad submits the achievement, sets the flag and
    // saves once.
    EXPECT_EQ(mServices.achievements,
              (std::vector<std::pair<std::string, double>>{{"delvaroon_fuelefficiency", 100}}));
    EXPECT_TRUE(mServices.mFuelEfficiency);
    EXPECT_EQ(mServices.saves, 1);

    // The tank fills on an ease-out curve over 1.2 s.
    platform::Clock::advance(600);
    mShip->update(16);
    // At half the 1.2 s the ease-out has filled three quarters of the empty tank, 1500 of 2000.
    EXPECT_NEAR(mShip->fuel(), 1500.0, 1e-9);
    platform::Clock::advance(601);
    mShip->update(16);
    EXPECT_EQ(mShip->fuel(), 2000.0);
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_READY_FOR_TAKEOFF);
    EXPECT_FALSE(pad->hasFuel) << "the pad is used up";

    EXPECT_EQ(states, (std::vector<std::string>{"LIFTOFF", "FLYING", "LANDED", "REFUELING",
                                                "READY FOR TAKEOFF"}));
    EXPECT_EQ(std::count(mListener.calls.begin(), mListener.calls.end(), "refuelEvent"), 1);
}

TEST_F(ShipTest, EmptyTankOnAnEmptyPadEndsTheRunAfterTwoSeconds) {
    launch();
    access().setFuel(0);
    auto pad = makePad(mServices, 240, -80, false);
    access().placeAt(240, -80 - 13 - 2 + 1.0);
    access().velocity().setXY(0, 0.5);
    mShip->checkPadCollision(*pad);
    ASSERT_EQ(mShip->flightState(), PlayerShip::SHIP_LANDED);
    // An empty tank on an empty pad waits 2100 ms instead of 850, then ends the run while staying
    // landed.
    EXPECT_EQ(access().delay(), 2100);
    platform::Clock::advance(2101);
    mShip->update(16);
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_LANDED);
    EXPECT_TRUE(mShip->gameOverCondition());
    EXPECT_EQ(mShip->causeOfDeath(), "NoFuel");
}

TEST_F(ShipTest, FuelLeftOnAnEmptyPadMakesTheShipReadyAfterTheTouchdown) {
    launch();
    auto pad = makePad(mServices, 240, -80, false);
    access().placeAt(240, -80 - 13 - 2 + 1.0);
    access().velocity().setXY(0, 0.5);
    mShip->checkPadCollision(*pad);
    EXPECT_EQ(access().delay(), 850);
    platform::Clock::advance(851);
    mShip->update(16);
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_READY_FOR_TAKEOFF);
    EXPECT_FALSE(mShip->gameOverCondition());
}

TEST_F(ShipTest, FuelBurnsSixtyASecondAndTheAlarmStartsBelowSeventyFive) {
    launch();
    mShip->thrustOn();
    for (int i = 0; i < 50; ++i) frame(20);
    // 50 frames of 20 ms are one second, burning 60 fuel; totalFuel counts the same 60.
    EXPECT_NEAR(mShip->fuel(), 2000.0 - 60.0, 1e-9);
    EXPECT_EQ(mShip->totalFuel(), 60);
    EXPECT_FALSE(access().lowFuelWarning());

    access().setFuel(76);
    // One 20 ms frame burns 1.2, taking 76 to 74.8, below the 75 threshold.
    frame(20);  // 74.8
    EXPECT_TRUE(access().lowFuelWarning());
    EXPECT_TRUE(soundPlaying("lowfuelwarning"));

    // Running dry: drifting, alarm off, thrust off.
    for (int i = 0; i < 70 && mShip->flightState() == PlayerShip::SHIP_FLYING; ++i) frame(20);
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_DRIFTING);
    EXPECT_EQ(mShip->fuel(), 0.0);
    EXPECT_FALSE(access().lowFuelWarning());
    EXPECT_FALSE(soundPlaying("lowfuelwarning"));
    EXPECT_TRUE(soundPlaying("powerdown"));
    EXPECT_EQ(access().thrust(), 0.0);
    mShip->thrustOn();
    EXPECT_EQ(access().thrust(), 0.0) << "an empty tank gives no thrust";
}

TEST_F(ShipTest, UnlimitedFuelKeepsTheTankButCountsTheBurn) {
    launch();
    mShip->unlimitedFuel(true);
    mShip->thrustOn();
    for (int i = 0; i < 10; ++i) frame(100);
    EXPECT_EQ(mShip->fuel(), 2000.0);
    // Each 100 ms frame is capped at 2.5 steps, so ten frames count 25 burned, not the 60 a real
    // second would give.
    EXPECT_EQ(mShip->totalFuel(), 25);
}

TEST_F(ShipTest, FuelRunningOutDuringLiftoffDriftsAtOnce) {
    access().setFuel(3);
    mShip->thrustOn();
    // 2.5 steps burn 2.5 of the 3, leaving 0.5; the next frame empties the tank.
    frame(50);  // 2.5 steps
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_LIFTOFF);
    frame(50);
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_DRIFTING);
    EXPECT_EQ(access().delay(), 0) << "the lift-off delay is cleared";
    EXPECT_EQ(access().thrust(), 0.0);
    platform::Clock::advance(2000);
    mShip->update(16);
    // The cleared delay means no later lift-off timeout moves a drifting ship to flying.
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_DRIFTING);
}

TEST_F(ShipTest, HeadingFollowsTheSteeringByState) {
    launch();
    const Vector2D right(1, 0);
    mShip->setHeading(right);
    // (0.37, -0.63) normalised
    EXPECT_NEAR(access().heading().x(), 0.37 / std::hypot(0.37, 0.63), 1e-12);
    EXPECT_NEAR(access().heading().length(), 1.0, 1e-12);

    access().heading().setXY(0, -1);
    access().setState(PlayerShip::SHIP_READY_FOR_TAKEOFF);
    mShip->setHeading(right);
    EXPECT_EQ(access().heading().x(), 0.0) << "no steering on the pad";

    // During lift-off the steering ramps up over the delay.
    mShip->thrustOn();
    platform::Clock::advance(500);
    mShip->setHeading(right);
    // Halfway through the 1000 ms lift-off the steering share is halved: 0.185 against 0.815.
    EXPECT_NEAR(access().heading().x(), 0.185 / std::hypot(0.185, 0.815), 1e-12);

    // A lift-off without a pending delay steers fully instead of dividing by 0.
    access().heading().setXY(0, -1);
    // Moving through flying and back to lift-off without thrustOn leaves no pending delay.
    access().changeFlightState(PlayerShip::SHIP_FLYING);
    access().setState(PlayerShip::SHIP_LIFTOFF);
    ASSERT_EQ(access().delay(), 0);
    mShip->setHeading(right);
    EXPECT_TRUE(std::isfinite(access().heading().x()));
    EXPECT_NEAR(access().heading().x(), 0.37 / std::hypot(0.37, 0.63), 1e-12);
}

TEST_F(ShipTest, ChangingToTheSameStateDoesNothingAndUnknownStatesAreTraced) {
    platform::TraceCapture trace;
    access().changeFlightState(PlayerShip::SHIP_READY_FOR_TAKEOFF);
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(trace.lines().empty());
    access().changeFlightState("HOVERING");
    EXPECT_EQ(mShip->flightState(), "HOVERING");
    // An unknown state is still stored and reported to the callback, after the change line and an
    // error line.
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{
                                 "PlayerShip.changeFlightState(): Change to HOVERING",
                                 "PlayerShip.changeFlightState(): unknown state (HOVERING)"}));
    EXPECT_EQ(states, std::vector<std::string>{"HOVERING"});
}

TEST_F(ShipTest, PauseShiftsTheStateDelay) {
    mShip->thrustOn();
    platform::Clock::advance(900);
    mShip->update(0);
    platform::Clock::advance(5000);  // paused
    // The 5000 ms pause moves the deadline, so lift-off ends after 1001 ms of unpaused time, as
    // without a pause.
    mShip->adjustDelayAfterPause(5000);
    platform::Clock::advance(100);
    mShip->update(0);
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_LIFTOFF);
    platform::Clock::advance(1);
    mShip->update(0);
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_FLYING);
}

TEST_F(ShipTest, FlameKeepsItsFramesAndFlickersAfterIgnition) {
    double r = 0.0;
    // A fixed rising cycle of random values makes the flicker textures chosen repeatable between
    // runs.
    platform::setMathRandomSource([&] { return r = r + 0.13 > 1.0 ? 0.05 : r + 0.13; });
    launch();
    auto& flame = access().flame();
    const int32_t frames = flame.numFrames();
    mShip->thrustOn();
    EXPECT_TRUE(mShip->contains(&flame));
    std::set<const engine::textures::Texture*> shown;
    for (int i = 0; i < 300; ++i) {
        frame(16);
        ASSERT_EQ(flame.numFrames(), frames);
        // The first 31 frames are skipped to let the ignition frames play before flicker is
        // required.
        if (i > 30) {
            bool isFlicker = false;
            for (int k = 0; k < 10; ++k) isFlicker |= flame.texture() == access().flickerTexture(k);
            ASSERT_TRUE(isFlicker) << "frame " << i << " shows no flicker texture";
            shown.insert(flame.texture().get());
        }
    }
    EXPECT_GE(shown.size(), 5u) << "the flicker changes texture";
    mShip->thrustOff();
    EXPECT_FALSE(mShip->contains(&flame));
    // Turning thrust off removes the flame and rewinds it to frame 0 for the next ignition.
    EXPECT_EQ(flame.currentFrame(), 0);
}

TEST_F(ShipTest, DamageFlashingAlternatesRedSixteenStepsOfSixtyMilliseconds) {
    launch();
    TileGrid floor;
    floor.set(5, 0, 1);
    // Hit the floor at 1.5: one hull point, flashing.
    access().placeAt(264, -11 + 2);
    access().velocity().setXY(0, 1.5);
    mShip->mapCollision(floor);
    ASSERT_EQ(mShip->hullIntegrity(), 2);
    ASSERT_EQ(access().flashing(), 16u);
    // Counts 15 down to 0: red on the odd ones, the plain ship at the end.
    std::string seen;
    for (int i = 0; i < 16; ++i) {
        mShip->update(60);
        const auto& texture = access().shipImage().texture();
        // Each 60 ms update counts one step down from 15 to 0: odd counts show the red texture,
        // even ones the plain ship.
        seen += texture == access().redTexture()     ? "R"
                : texture == access().plainTexture() ? "P"
                                                     : "?";
    }
    EXPECT_EQ(access().flashing(), 0u);
    EXPECT_EQ(seen, "RPRPRPRPRPRPRPRP");
}

TEST_F(ShipTest, FindersPointAboveTheNearestPadAndAtTheRelicWhileInstalled) {
    launch();
    access().position().setXY(100, -500);
    mShip->update(0);
    EXPECT_TRUE(mListener.calls.empty()) << "no finder installed";
    access().installFinders();
    mServices.padPosition.setXY(160, -300);
    mServices.relicPosition.setXY(50, -600);
    mShip->update(0);
    mServices.padPosition.setXY(160, -310);
    mShip->update(0);
    mServices.padPosition.setXY(0, 0);
    mServices.relicPosition.setXY(0, 0);
    mShip->update(0);
    mShip->update(0);
    // The fixture's nearest-pad lookup was called with range 3.
    EXPECT_EQ(mServices.padRange, 3);
    // Pad offsets are x 160 - 100 = 60 and y 200 or 190 minus 40; the relic finder shows once
    // without updates, and both hide once despite two updates at the origin.
    EXPECT_EQ(mListener.calls,
              (std::vector<std::string>{"showPadfinder", "updatePadfinder (60.0000, 160.0000)",
                                        "showRelicfinder", "updatePadfinder (60.0000, 150.0000)",
                                        "hidePadfinder", "hideRelicfinder"}));
}

TEST_F(ShipTest, ADelayLeftFromAnAbortedRunDoesNothingOnThePad) {
    mShip->thrustOn();  // lift-off delay pending
    // Resetting while the lift-off delay is pending must clear it, so the later update leaves the
    // ship on the pad.
    mShip->reset(nullptr);
    platform::Clock::advance(1500);
    mShip->update(16);
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_READY_FOR_TAKEOFF);
    EXPECT_EQ(access().delay(), 0);
    mShip->thrustOn();
    EXPECT_EQ(access().delay(), 1000) << "the next state sets its own";
}

}  // namespace
}  // namespace shiptest
