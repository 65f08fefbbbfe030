// Gateways and gate triggers: the gate state machine with its sounds and
// events, the boxes, and the trigger's beam, hum and lock.
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/render/display/Image.h"
#include "engine/render/display/MovieClip.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/events/Event.h"
#include "foundation/core/Maestro.h"
#include "game/world/EntityType.h"
#include "game/world/entities/GateTrigger.h"
#include "game/world/entities/Gateway.h"
#include "platform/Function.h"
#include "platform/Trace.h"
#include "tests/game/world/EntityTestSupport.h"

using entities::GateTrigger;
using entities::Gateway;
using kel::tilemap::EntityData;
using kel::utils::BoundingBox;
using kel::utils::Vector2D;

namespace worldtest {
namespace {

// Every gate record is placed here and SetUp moves the camera here too; box and centre
// expectations are written as offsets from this point.
constexpr double GX = 1000;
constexpr double GY = -2000;

// Gates are added to one pool sprite whose listeners record the int32 data of each closing and
// trigger event, so tests can check which link id was announced; gates still in the game are taken
// out at teardown.
class GatewayTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        // The base fixture may skip the test; returning here keeps a skipped test from touching
        // the camera or building the pool.
        if (IsSkipped()) return;
        mServices->camera().setXY(GX, GY);
        mPool = std::make_shared<engine::display::Sprite>();
        // One listener per event type on the pool; each pushes the event's data, read as int32,
        // into the matching vector, so only events that reach the pool are recorded.
        for (const char* type : {Gateway::CLOSING_EVENT, GateTrigger::TRIGGER_EVENT}) {
            // The event type is a C string, so it is compared by content through std::string
            // rather than by pointer.
            auto* events =
                type == std::string(Gateway::CLOSING_EVENT) ? &mClosingEvents : &mTriggerEvents;
            mPool->addEventListener(
                type, platform::Function([events](engine::events::Event*, std::any data) {
                    events->push_back(platform::fromAny<int32_t>(data));
                }));
        }
    }
    // Gates a test already removed are skipped; the rest leave the game before the base fixture's
    // teardown runs.
    void TearDown() override {
        for (auto& gate : mGates)
            if (gate->isAdded()) gate->removeFromGame();
        EntityTest::TearDown();
    }

    // Adds the gate to the game with no parent object and the given record, then to the pool so
    // its events reach the listeners, and keeps it for teardown.
    std::shared_ptr<Gateway> addGate(std::shared_ptr<EntityData> data) {
        auto gate = std::make_shared<Gateway>(*mServices);
        gate->addToGame(nullptr, std::move(data));
        mPool->addChild(gate);
        mGates.push_back(gate);
        return gate;
    }
    // A gate record with its closed phase, open phase and starting point in the cycle, all in the
    // milliseconds that update() counts.
    std::shared_ptr<EntityData> timed(double closed, double open, double start) {
        return record(delvaroon::EntityType::GATEWAY, GX, GY,
                      {{"cycleClosed", closed}, {"cycleOpen", open}, {"cycleStart", start}});
    }
    // Door x positions: 16 and 128 when shut, -39 and 184 when fully open, as the tests below
    // check.
    void expectDoors(const Gateway& gate, double left, double right) {
        EXPECT_DOUBLE_EQ(gate.gateLeft()->x(), left);
        EXPECT_DOUBLE_EQ(gate.gateRight()->x(), right);
    }
    void stopSounds() { kel::core::Maestro::getInstance().stopAllSounds(); }

    std::shared_ptr<engine::display::Sprite> mPool;
    std::vector<std::shared_ptr<Gateway>> mGates;
    std::vector<int32_t> mClosingEvents;
    std::vector<int32_t> mTriggerEvents;
};

TEST_F(GatewayTest, TimedGateRunsItsCycleWithDoorSounds) {
    // Period 5000: a start time of 6000 becomes 1000, so the gate starts closed.
    auto gate = addGate(timed(2000, 3000, 6000));
    EXPECT_EQ(gate->gateState(), Gateway::GATE_CLOSED);
    EXPECT_EQ(gate->cycleTime(), 1000u);
    expectDoors(*gate, 16, 128);
    EXPECT_TRUE(gate->contains(gate->frameLeft().get()));
    EXPECT_FALSE(gate->contains(gate->frameLeftBlink().get()));

    // 1000 + 1000 lands exactly on the end of the 2000 ms closed phase; only the next millisecond
    // passes it.
    gate->update(1000);
    EXPECT_EQ(gate->gateState(), Gateway::GATE_CLOSED);  // 2000 is not past 2000
    gate->update(1);
    EXPECT_EQ(gate->gateState(), Gateway::GATE_OPENING);
    EXPECT_TRUE(soundPlaying("door_open"));
    EXPECT_DOUBLE_EQ(soundVolume("door_open"), 0.6);
    gate->update(5000);  // the cycle stands still while the doors move
    EXPECT_EQ(gate->cycleTime(), 2001u);

    advanceJuggler(1.0);
    EXPECT_GT(gate->gateLeft()->x(), -39);
    EXPECT_LT(gate->gateLeft()->x(), 16);
    // 1.85 s in all finishes the opening; the open state restarts the cycle at the 2000 ms
    // boundary, not at 2001.
    advanceJuggler(0.85);
    EXPECT_EQ(gate->gateState(), Gateway::GATE_OPEN);
    EXPECT_EQ(gate->cycleTime(), 2000u);
    expectDoors(*gate, -39, 184);

    // Sounds from the opening are stopped so the checks below see only sounds started by the
    // closing.
    stopSounds();
    gate->update(3000);
    EXPECT_EQ(gate->gateState(), Gateway::GATE_OPEN);
    gate->update(1);
    EXPECT_EQ(gate->gateState(), Gateway::GATE_CLOSING);
    EXPECT_TRUE(soundPlaying("door_closing"));
    EXPECT_FALSE(soundPlaying("door_bang"));
    // A timed gate neither announces its closing nor plays "negative".
    EXPECT_FALSE(soundPlaying("negative"));
    EXPECT_TRUE(mClosingEvents.empty());
    // The bang comes after 1.35 s, before the doors are shut by 1.85 s; the shut gate then starts
    // its cycle again from 0.
    advanceJuggler(1.35);
    EXPECT_TRUE(soundPlaying("door_bang"));
    EXPECT_DOUBLE_EQ(soundVolume("door_bang"), 0.7);
    advanceJuggler(0.5);
    EXPECT_EQ(gate->gateState(), Gateway::GATE_CLOSED);
    EXPECT_EQ(gate->cycleTime(), 0u);
    expectDoors(*gate, 16, 128);
}

TEST_F(GatewayTest, StartTimesAreReducedIntoTheCycleWithoutLooping) {
    struct Case {
        double closed, open, start;
        uint32_t state;
        uint32_t time;
    };
    // Period = closed + open. 2500 and 5000 are not above the 5000 period and stay; 10001 loses
    // two periods to 1, inside the closed phase; with no period nothing is reduced and the gate is
    // open; -1 reaches the unsigned 32-bit field as 4294967295, which modulo 30 is 15, past the 10
    // ms closed phase.
    const Case cases[] = {
        {2000, 3000, 2500, Gateway::GATE_OPEN, 2500},
        {2000, 3000, 5000, Gateway::GATE_OPEN, 5000},    // equal to the period: kept
        {2000, 3000, 10001, Gateway::GATE_CLOSED, 1},    // two periods and one
        {0, 0, 700, Gateway::GATE_OPEN, 700},            // no period: kept, open for good
        {0, 0, 4.0e9, Gateway::GATE_OPEN, 4000000000u},  // stored as unsigned 32-bit
        {10, 20, -1, Gateway::GATE_OPEN, 15},            // 2^32 - 1 into a period of 30
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        auto gate = addGate(timed(c.closed, c.open, c.start));
        EXPECT_EQ(gate->gateState(), c.state);
        EXPECT_EQ(gate->cycleTime(), c.time);
        // A gate that starts open has its doors at the fully open positions straight away.
        if (c.state == Gateway::GATE_OPEN) expectDoors(*gate, -39, 184);
    }
    // A gate that starts open with a period of 2500 closes once past 5000.
    auto gate = addGate(timed(2000, 3000, 2500));
    gate->update(2500);
    EXPECT_EQ(gate->gateState(), Gateway::GATE_OPEN);
    gate->update(1);
    EXPECT_EQ(gate->gateState(), Gateway::GATE_CLOSING);
}

TEST_F(GatewayTest, TimedGateWithoutCycleOpensOnItsFirstUpdateAndStaysOpen) {
    platform::TraceCapture trace;
    auto gate = addGate(record(delvaroon::EntityType::GATEWAY, GX, GY));
    EXPECT_EQ(gate->gateState(), Gateway::GATE_CLOSED);
    gate->update(16);
    EXPECT_EQ(gate->gateState(), Gateway::GATE_OPENING);
    advanceJuggler(2.0);
    // With a zero period no amount of update time ever starts a closing.
    for (int i = 0; i < 100; ++i) gate->update(1000);
    EXPECT_EQ(gate->gateState(), Gateway::GATE_OPEN);
}

TEST_F(GatewayTest, TriggeredGateOpensCountsAndAnnouncesItsClosing) {
    // Link 20003; the second gate gets 30003, so the two links differ.
    const int32_t link = 3 + 2 * 10000;
    auto data = record(delvaroon::EntityType::GATEWAY, GX, GY,
                       {{"linkID", double(link)}, {"cycleClosed", 0.0}, {"cycleOpen", 4000.0}});
    auto gate = addGate(data);
    // A second triggered gate, used to show that the open-gate count and the gate_timer sound are
    // shared between gates.
    auto other =
        addGate(record(delvaroon::EntityType::GATEWAY, GX, GY, {{"linkID", double(link + 10000)}}));
    EXPECT_EQ(gate->linkID(), link);
    // Closed and blinking, with the green frames underneath.
    EXPECT_TRUE(gate->contains(gate->frameLeftBlink().get()));
    EXPECT_FALSE(gate->contains(gate->frameLeft().get()));
    // The blinking frames run on the session juggler while the gate waits for its trigger.
    EXPECT_TRUE(mServices->juggler()->contains(gate->frameLeftBlink().get()));
    // Frames are drawn over the doors.
    EXPECT_GT(gate->getChildIndex(gate->frameLeftBlink().get()),
              gate->getChildIndex(gate->gate().get()));
    gate->update(100000);  // no cycle while closed
    EXPECT_EQ(gate->gateState(), Gateway::GATE_CLOSED);

    // Triggering swaps the blinking frames for the static ones, raises the game's open-gate count
    // and starts the shared gate_timer sound.
    gate->trigger();
    EXPECT_EQ(gate->gateState(), Gateway::GATE_OPENING);
    EXPECT_TRUE(gate->contains(gate->frameLeft().get()));
    EXPECT_FALSE(gate->contains(gate->frameLeftBlink().get()));
    EXPECT_TRUE(soundPlaying("confirm_blip"));
    EXPECT_DOUBLE_EQ(soundVolume("confirm_blip"), 0.35);
    EXPECT_EQ(mServices->gates, 1);
    EXPECT_TRUE(soundPlaying("gate_timer"));
    EXPECT_DOUBLE_EQ(soundVolume("gate_timer"), 0.2);
    gate->trigger();  // opening already: nothing
    EXPECT_EQ(mServices->gates, 1);

    other->trigger();
    EXPECT_EQ(mServices->gates, 2);

    advanceJuggler(1.85);
    EXPECT_EQ(gate->gateState(), Gateway::GATE_OPEN);
    // Once open, the 4000 ms open phase runs: 4000 is not past it, 4001 is.
    gate->update(4000);
    EXPECT_EQ(gate->gateState(), Gateway::GATE_OPEN);
    gate->update(1);
    EXPECT_EQ(gate->gateState(), Gateway::GATE_CLOSING);
    // Only a triggered gate announces its closing, with its link id as the event data; the count
    // drops as the closing starts, not when the doors shut.
    EXPECT_EQ(mClosingEvents, std::vector<int32_t>{link});
    EXPECT_TRUE(soundPlaying("negative"));
    EXPECT_DOUBLE_EQ(soundVolume("negative"), 0.6);
    EXPECT_TRUE(gate->contains(gate->frameLeftBlink().get()));
    EXPECT_EQ(mServices->gates, 1);
    EXPECT_TRUE(soundPlaying("gate_timer"));  // the other gate is still open

    // Triggered while closing: it reopens from where its doors are.
    advanceJuggler(0.9);
    // 0.9 s into the 1.85 s closing, the doors stand between shut and open.
    const double leftDoor = gate->gateLeft()->x();
    EXPECT_GT(leftDoor, -39);
    EXPECT_LT(leftDoor, 16);
    stopSounds();
    // Reopening counts the gate again, so the count is back to 2.
    gate->trigger();
    EXPECT_EQ(gate->gateState(), Gateway::GATE_OPENING);
    EXPECT_DOUBLE_EQ(gate->gateLeft()->x(), leftDoor);
    EXPECT_TRUE(soundPlaying("confirm_blip"));
    EXPECT_EQ(mServices->gates, 2);
    // The bang of the interrupted closing never comes.
    advanceJuggler(1.85);
    EXPECT_FALSE(soundPlaying("door_bang"));
    // The reopened doors still end at the full open positions even though they started midway.
    expectDoors(*gate, -39, 184);

    // The timer stops with the last open gate.
    gate->update(4001);
    other->removeFromGame();
    EXPECT_EQ(mServices->gates, 0);
    EXPECT_FALSE(soundPlaying("gate_timer"));
}

TEST_F(GatewayTest, OnlyCountedGatesLowerTheOpenGateCount) {
    // A triggered gate that starts open was never counted: closing it or
    // taking it away leaves the count of the other open gates alone.
    auto counted = addGate(record(delvaroon::EntityType::GATEWAY, GX, GY, {{"linkID", 7.0}}));
    counted->trigger();
    // Period 200 and start 150 put this gate 50 ms into its 100 ms open phase; 51 more passes 200
    // and it starts closing.
    auto uncounted = addGate(record(
        delvaroon::EntityType::GATEWAY, GX, GY,
        {{"linkID", 8.0}, {"cycleClosed", 100.0}, {"cycleOpen", 100.0}, {"cycleStart", 150.0}}));
    ASSERT_EQ(uncounted->gateState(), Gateway::GATE_OPEN);
    uncounted->update(51);
    EXPECT_EQ(uncounted->gateState(), Gateway::GATE_CLOSING);
    uncounted->removeFromGame();
    // Neither the closing nor the removal of the uncounted gate changed the count of 1 left by the
    // counted one.
    EXPECT_EQ(mServices->gates, 1);
    EXPECT_TRUE(soundPlaying("gate_timer"));
}

TEST_F(GatewayTest, OneWayGateOpensOnApproachAndLocksShutForGood) {
    auto data = record(delvaroon::EntityType::GATEWAY, GX, GY,
                       {{"isOneWay", true}, {"linkID", 990004.0}, {"cycleStart", 3000.0}});
    auto gate = addGate(data);
    EXPECT_TRUE(gate->isOneWay());
    // A one-way gate does not take cycleStart: its cycle time stays 0.
    EXPECT_EQ(gate->cycleTime(), 0u);
    EXPECT_EQ(gate->gateState(), Gateway::GATE_CLOSED);
    // Measured from the left door's end: x + 16 + 56.
    EXPECT_EQ(gate->centerPosition().x(), GX + 72);
    EXPECT_EQ(gate->centerPosition().y(), GY);
    // Not triggered by link: static frames.
    EXPECT_TRUE(gate->contains(gate->frameLeft().get()));

    // The approach check uses the squared distance from the centre: 60² + 180² = 36000 does not
    // open the gate, while 0² + 35999 does, so the bound lies just below 36000.
    gate->checkApproach(Vector2D(GX + 72 + 60, GY + 180));  // 36000 apart
    EXPECT_EQ(gate->gateState(), Gateway::GATE_CLOSED);
    gate->checkApproach(Vector2D(GX + 72, GY + std::sqrt(35999.0)));
    EXPECT_EQ(gate->gateState(), Gateway::GATE_OPENING);
    EXPECT_TRUE(soundPlaying("confirm_blip"));
    // The open state is written back into the record as savedState 2, and a one-way gate is not
    // counted among open gates.
    EXPECT_EQ(data->getNamedPropertyAsInteger("savedState"), 2);
    EXPECT_EQ(mServices->gates, 0);
    advanceJuggler(1.85);
    for (int i = 0; i < 10; ++i) gate->update(10000);
    EXPECT_EQ(gate->gateState(), Gateway::GATE_OPEN);

    // Streamed out and in: open.
    gate->removeFromGame();
    // Re-added from the same record, the gate reads its saved state and comes back open with its
    // doors already open.
    gate->addToGame(nullptr, data);
    EXPECT_EQ(gate->gateState(), Gateway::GATE_OPEN);
    expectDoors(*gate, -39, 184);

    // lockShut closes the gate for good: it is blocked, no longer one-way, and sends no closing
    // event.
    gate->lockShut();
    EXPECT_EQ(gate->gateState(), Gateway::GATE_CLOSING);
    EXPECT_TRUE(gate->isBlocked());
    EXPECT_FALSE(gate->isOneWay());
    EXPECT_TRUE(mClosingEvents.empty());
    advanceJuggler(1.85);
    EXPECT_EQ(gate->gateState(), Gateway::GATE_CLOSED);
    // Neither time nor an approach at its very centre reopens a locked gate.
    gate->update(100000);
    gate->checkApproach(Vector2D(GX + 72, GY));
    EXPECT_EQ(gate->gateState(), Gateway::GATE_CLOSED);

    gate->removeFromGame();
    // Re-added from the record, the locked gate stays closed and is not one-way, so a second
    // lockShut has nothing to do and leaves it unblocked.
    gate->addToGame(nullptr, data);
    EXPECT_EQ(gate->gateState(), Gateway::GATE_CLOSED);
    EXPECT_FALSE(gate->isOneWay());
    gate->lockShut();  // no longer one-way: nothing
    EXPECT_FALSE(gate->isBlocked());
}

TEST_F(GatewayTest, StopClosingLeavesTheDoorsWhereTheyAre) {
    // Period 3000 with a start of 2500 is 500 ms into the 1000 ms open phase; 501 more passes 3000
    // and the closing starts.
    auto gate = addGate(timed(2000, 1000, 2500));
    gate->update(501);
    ASSERT_TRUE(gate->isClosing());
    advanceJuggler(0.9);
    const double left = gate->gateLeft()->x();
    // stopClosing silences the closing sound, marks the gate closed where its doors stand and sets
    // the cycle to the closed phase minus 800: 2000 - 800 = 1200.
    gate->stopClosing();
    EXPECT_FALSE(soundPlaying("door_closing"));
    EXPECT_EQ(gate->gateState(), Gateway::GATE_CLOSED);
    EXPECT_EQ(gate->cycleTime(), 1200u);
    // The closing animation is gone: more juggler time moves no door and brings no bang.
    advanceJuggler(2.0);
    EXPECT_DOUBLE_EQ(gate->gateLeft()->x(), left);
    EXPECT_FALSE(soundPlaying("door_bang"));
    // 1200 + 800 = 2000 is not past the closed phase; one more millisecond opens the gate.
    gate->update(800);
    EXPECT_EQ(gate->gateState(), Gateway::GATE_CLOSED);
    gate->update(1);
    EXPECT_EQ(gate->gateState(), Gateway::GATE_OPENING);

    // A closed phase under 800 ms wraps: the gate opens on the next update.
    auto quick = addGate(timed(500, 1000, 1000));
    quick->update(501);
    ASSERT_TRUE(quick->isClosing());
    quick->stopClosing();
    // 500 - 800 wraps in the unsigned cycle time to 2^32 - 300, far past the 500 ms closed phase.
    EXPECT_EQ(quick->cycleTime(), 500u - 800u);
    quick->update(0);
    EXPECT_EQ(quick->gateState(), Gateway::GATE_OPENING);
}

// Checks a box by its centre and half sizes.
void expectBox(const BoundingBox& box, double x, double y, double hw, double hh) {
    EXPECT_DOUBLE_EQ(box.x(), x);
    EXPECT_DOUBLE_EQ(box.y(), y);
    EXPECT_DOUBLE_EQ(box.hw(), hw);
    EXPECT_DOUBLE_EQ(box.hh(), hh);
}

TEST_F(GatewayTest, BoxesOfHorizontalAndVerticalGatesFollowTheDoors) {
    // Frames 16 x 56, doors 56 x 40.
    auto gate = addGate(timed(1000, 1000, 0));
    // The box expectations below depend on these atlas sizes.
    ASSERT_EQ(gate->frameLeft()->width(), 16);
    ASSERT_EQ(gate->gateLeft()->width(), 56);
    EXPECT_EQ(gate->rotation(), 0);
    // Frame boxes have half sizes 4 x 24, centred 4 units in from each outer end: the right end is
    // 16 + 56 + 56 + 16 = 144, so its box sits at 140. Door boxes sit half a door (28) in from the
    // frames' inner edges at 16 and 128.
    expectBox(gate->frameBoundingBoxL, GX + 4, GY, 4, 24);
    expectBox(gate->frameBoundingBoxR, GX + 140, GY, 4, 24);
    expectBox(gate->gateBoundingBoxL, GX + 16 + 28, GY, 28, 16);
    expectBox(gate->gateBoundingBoxR, GX + 128 - 28, GY, 28, 16);
    // The doors show only in the opening, 2 units under each frame.
    const auto* clip = gate->gate()->clipRect();
    ASSERT_NE(clip, nullptr);
    // Clip x = 16 - 2 = 14 and width 112 + 2 + 2 = 116.
    EXPECT_EQ(*clip, engine::geom::Rectangle(14, -28, 116, 56));

    // 1001 passes the 1000 ms closed phase of a cycle starting at 0; after the opening, an update
    // that adds no time leaves the door boxes on the open doors: -39 + 28 and 184 - 28.
    gate->update(1001);
    advanceJuggler(1.85);
    gate->update(0);
    expectBox(gate->gateBoundingBoxL, GX - 39 + 28, GY, 28, 16);
    expectBox(gate->gateBoundingBoxR, GX + 184 - 28, GY, 28, 16);

    // A vertical gate is rotated a quarter turn: every box swaps its axes and the centre moves 72
    // down instead of right.
    auto vertical = addGate(
        record(delvaroon::EntityType::GATEWAY, GX, GY, {{"isVertical", true}, {"linkID", 5.0}}));
    EXPECT_DOUBLE_EQ(vertical->rotation(), M_PI / 2);
    expectBox(vertical->frameBoundingBoxL, GX, GY + 4, 24, 4);
    expectBox(vertical->frameBoundingBoxR, GX, GY + 140, 24, 4);
    expectBox(vertical->gateBoundingBoxL, GX, GY + 16 + 28, 16, 28);
    expectBox(vertical->gateBoundingBoxR, GX, GY + 128 - 28, 16, 28);
    EXPECT_EQ(vertical->centerPosition().y(), GY + 72);
}

// --- gate triggers ---

constexpr double TX = 500;
// The trigger's position; ship() places the ship relative to it.
constexpr double TY = -700;

// Triggers share the gate fixture's pool, so their trigger events land in mTriggerEvents; triggers
// still in the game are removed before the gates' teardown.
class GateTriggerTest : public GatewayTest {
protected:
    // Each trigger gets a record at (TX, TY) with the given link id, which is also the data of its
    // trigger events.
    std::shared_ptr<GateTrigger> addTrigger(double link) {
        auto trigger = std::make_shared<GateTrigger>(*mServices);
        trigger->addToGame(nullptr,
                           record(delvaroon::EntityType::GATE_TRIGGER, TX, TY, {{"linkID", link}}));
        mPool->addChild(trigger);
        mTriggers.push_back(trigger);
        return trigger;
    }
    void TearDown() override {
        for (auto& trigger : mTriggers)
            if (trigger->isAdded()) trigger->removeFromGame();
        GatewayTest::TearDown();
    }
    // The ship at (trigger − relative).
    static Vector2D ship(double rx, double ry) { return Vector2D(TX - rx, TY - ry); }

    std::vector<std::shared_ptr<GateTrigger>> mTriggers;
};

TEST_F(GateTriggerTest, FiresOnlyWhileTheShipIsInsideTheBeam) {
    struct Case {
        double rx, ry;
        bool fires;
    };
    // The trigger fires only with the ship strictly inside a beam above it: |rx| under 18 and ry
    // between 0 and 102, each bound exclusive as the edge cases show.
    const Case cases[] = {{17.9, 101.9, true}, {-17.9, 0.1, true}, {18, 50, false},
                          {0, 102, false},     {0, 0, false},      {-18, 50, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rx << ", " << c.ry);
        auto trigger = addTrigger(20004);
        // A fresh trigger per case, with earlier events cleared so each case sees only its own.
        mTriggerEvents.clear();
        trigger->checkTrigger(ship(c.rx, c.ry));
        EXPECT_EQ(trigger->isOpen(), c.fires);
        EXPECT_EQ(mTriggerEvents, c.fires ? std::vector<int32_t>{20004} : std::vector<int32_t>{});
        trigger->removeFromGame();
    }
}

TEST_F(GateTriggerTest, OpenTriggerShrinksItsBeamAndLocksAfterItsGateCloses) {
    auto trigger = addTrigger(30001);
    // Box: projector 24 x 16 gives half sizes 12 and 6, centred 8 below.
    expectBox(*trigger->boundingBox(), TX, TY + 8, 12, 6);
    // The beam is drawn under the blinking projector, and its animation runs on the session
    // juggler.
    EXPECT_EQ(trigger->getChildAt(0), trigger->beamMovie());
    EXPECT_EQ(trigger->getChildAt(1), trigger->projectorBlink());
    EXPECT_TRUE(mServices->juggler()->contains(trigger->beamMovie().get()));

    trigger->checkTrigger(ship(0, 50));
    trigger->checkTrigger(ship(0, 50));  // again every frame while inside
    EXPECT_EQ(mTriggerEvents, (std::vector<int32_t>{30001, 30001}));
    // Once open, the static projector image replaces the blinking one.
    EXPECT_TRUE(trigger->contains(trigger->projectorImage().get()));
    EXPECT_FALSE(trigger->contains(trigger->projectorBlink().get()));
    // The beam moves on the engine's juggler, which runs during a pause.
    advanceJuggler(1.0);
    // The session juggler leaves the beam alone; 21 engine frames halve its height and move it
    // down 50.
    EXPECT_EQ(trigger->beamMovie()->scaleY(), 1);
    for (int i = 0; i < 21; ++i) mServices->engineJuggler().advanceTime(1.0 / 60);
    EXPECT_DOUBLE_EQ(trigger->beamMovie()->scaleY(), 0.5);
    EXPECT_DOUBLE_EQ(trigger->beamMovie()->y(), 50);

    // gateClosing closes the trigger and brings back the blinking projector; 16 engine frames
    // restore the full beam at y 0.
    trigger->gateClosing();
    EXPECT_FALSE(trigger->isOpen());
    EXPECT_TRUE(trigger->contains(trigger->projectorBlink().get()));
    for (int i = 0; i < 16; ++i) mServices->engineJuggler().advanceTime(1.0 / 60);
    EXPECT_DOUBLE_EQ(trigger->beamMovie()->scaleY(), 1);
    EXPECT_DOUBLE_EQ(trigger->beamMovie()->y(), 0);

    // After its gate closes the trigger is locked: 300 ms later the ship still fires nothing, and
    // by 550 ms in all the lock has run out and the next check fires again.
    mTriggerEvents.clear();
    trigger->update(300);
    trigger->checkTrigger(ship(0, 50));
    EXPECT_TRUE(mTriggerEvents.empty());
    trigger->update(250);
    EXPECT_EQ(trigger->triggerLocked(), 0);
    trigger->checkTrigger(ship(0, 50));
    EXPECT_EQ(mTriggerEvents, std::vector<int32_t>{30001});
}

TEST_F(GateTriggerTest, HumsLouderNearerAndStopsWhenOpenFarOrPaused) {
    auto trigger = addTrigger(1);
    // Distances are squared: 30² + 60² = 4500, half the 9000 at which the hum stops, gives volume
    // 0.5; 30² + 90² = 9000 is out of range.
    trigger->checkTrigger(ship(30, 60));  // 4500 apart
    EXPECT_TRUE(trigger->isActive());
    EXPECT_TRUE(soundPlaying("energy_hum"));
    EXPECT_DOUBLE_EQ(soundVolume("energy_hum"), 0.5);
    trigger->checkTrigger(ship(30, 90));  // 9000 apart
    EXPECT_FALSE(trigger->isActive());
    EXPECT_FALSE(soundPlaying("energy_hum"));

    trigger->checkTrigger(ship(30, 30));
    EXPECT_TRUE(soundPlaying("energy_hum"));
    // Pausing writes one trace line and stops the hum; the next check in range starts it again.
    platform::TraceCapture trace;
    trigger->pause();
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"GateTrigger.pause()"});
    EXPECT_FALSE(soundPlaying("energy_hum"));
    trigger->checkTrigger(ship(30, 30));  // resumes at the next check
    EXPECT_TRUE(soundPlaying("energy_hum"));

    // An open trigger is silent even with the ship in range.
    trigger->trigger();  // open: silent
    trigger->checkTrigger(ship(30, 30));
    EXPECT_FALSE(soundPlaying("energy_hum"));

    // Leaving the game while humming stops the hum.
    trigger->gateClosing();
    // Closed again by gateClosing, the trigger hums once more at the next check in range.
    trigger->checkTrigger(ship(30, 30));
    ASSERT_TRUE(soundPlaying("energy_hum"));
    // Removal stops the hum, takes the beam off the session juggler and empties the trigger's
    // children.
    trigger->removeFromGame();
    EXPECT_FALSE(soundPlaying("energy_hum"));
    EXPECT_FALSE(mServices->juggler()->contains(trigger->beamMovie().get()));
    EXPECT_EQ(trigger->numChildren(), 0);
}

}  // namespace
}  // namespace worldtest
