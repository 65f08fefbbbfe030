// The session between the ship and the entities: mines and their chain
// reactions, linked gates, the nearest relic part, lasers, and what the
// ship's callbacks show.

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "engine/assets/particles/EmitterParticleSystem.h"
#include "engine/render/display/MovieClip.h"
#include "engine/scene/animation/Juggler.h"
#include "foundation/tilemap/EntityData.h"
#include "game/MessageWindow.h"
#include "game/world/EntityManager.h"
#include "game/world/EntityType.h"
#include "game/world/WorldMap.h"
#include "game/world/entities/GateTrigger.h"
#include "game/world/entities/Landingpad.h"
#include "game/world/entities/Mine.h"
#include "game/world/entities/MiningLaser.h"
#include "platform/Trace.h"
#include "tests/game/SessionFixture.h"
#include "tests/game/ShipFixture.h"

namespace sessiontest {
namespace {

using delvaroon::EntityType;
using delvaroon::PlayerShip;
using delvaroon::PlayerShipTestAccess;

// Far above the cave's start, where the world has lent nothing.
constexpr double FAR_X = 400;
// Entities from place() sit around (FAR_X, FAR_Y), so the tests below expect none of the world's
// own entities near them.
constexpr double FAR_Y = -60000;

// Each test starts from the same seeded session, already flown past lift-off. place() then puts
// pooled entities wherever the test needs them.
class SessionWorldTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        if (HasFatalFailure()) return;
        // The manual clock is reset before initGame, and every test passes the same seed, so each
        // test builds its session from the same starting time.
        platform::Clock::resetManual(1000);
        mGame->initGame(4458739);
        launch();
        // 70 frames of 16 ms give 1120 ms of game time before the test body runs.
        for (int i = 0; i < 70; ++i) frame(16);  // past the lift-off
    }

    // Lends a free entity of the kind from the session's pool, placed at
    // (x, y) with the record's properties, as a chunk would.
    template <class T = entities::GameEntity>
    T* place(uint32_t type, double x, double y, const std::map<std::string, int>& props = {}) {
        // Only entities already in the session's pool can be placed. If the pool holds too few of
        // a kind, the later calls fail.
        auto& pool = mGame->entityManager();
        for (const auto& entity : pool.pool()) {
            // Entities already in play are skipped, so three calls for MINE need three free mines
            // in the pool.
            if (entity->type() != type || entity->isAdded()) continue;
            auto record = std::make_shared<kel::tilemap::EntityData>();
            record->setType(type);
            record->position.setXY(x, y);
            // Named properties such as linkID or subtype reach the entity through its record, just
            // as they would from a chunk.
            for (const auto& [name, value] : props) record->setNamedProperty(name, value);
            // The entity is set up from its record before it becomes a child of the pool.
            entity->addToGame(nullptr, record);
            pool.addChild(entity);
            // dynamic_cast yields null if the entity is not a T, and the callers' ASSERT_TRUE
            // catches that.
            return dynamic_cast<T*>(entity.get());
        }
        // The failure is not fatal, so callers must ASSERT on the returned pointer before using
        // it.
        ADD_FAILURE() << "no free entity of type " << type;
        return nullptr;
    }
    // Hull and shield are summed, so a loss of either one lowers the value.
    int32_t damage() { return ship().hullIntegrity() + ship().shieldCapacity(); }
};

TEST_F(SessionWorldTest, AMineBlastReachesEightyPointsAndSetsOffTheMinesNearIt) {
    PlayerShipTestAccess ship(this->ship());
    // The mines sit 60 points apart, so the middle one is inside the 80-point radius of both
    // neighbours, while the outer two are 120 apart and out of each other's reach.
    auto* a = place<entities::Mine>(EntityType::MINE, FAR_X, FAR_Y);
    auto* b = place<entities::Mine>(EntityType::MINE, FAR_X + 60, FAR_Y);
    auto* c = place<entities::Mine>(EntityType::MINE, FAR_X + 120, FAR_Y);
    ASSERT_TRUE(a && b && c);

    // At FAR_X - 81 the ship is one point beyond the 80-point radius of mine a.
    ship.placeAt(FAR_X - 81, FAR_Y);
    const int32_t before = damage();
    {
        platform::TraceCapture capture;
        a->explode();
        // No trace output is expected while the ship is just outside the blast.
        EXPECT_EQ(capture.lines().size(), 0u) << "81 points away: only the camera shakes";
    }
    EXPECT_EQ(damage(), before);
    EXPECT_TRUE(b->triggered()) << "60 points from the blast";
    EXPECT_FALSE(c->triggered()) << "120 points from the blast";

    // FAR_X + 60 - 79 = FAR_X - 19, which is 79 points from mine b and one point inside its
    // radius.
    ship.placeAt(FAR_X + 60 - 79, FAR_Y);
    b->explode();
    EXPECT_LT(damage(), before) << "79 points away: damaged";
    // c was out of a's reach, so only b's blast can have set it off.
    EXPECT_TRUE(c->triggered()) << "the chain goes on";
}

// Two triggers and two gateways share link 7. One trigger and one gateway use link 8 and act as a
// control group.
TEST_F(SessionWorldTest, AGateTriggerOpensItsWholeLinkGroupAndAClosingGateResetsItsTriggers) {
    auto* t7 =
        place<entities::GateTrigger>(EntityType::GATE_TRIGGER, FAR_X, FAR_Y, {{"linkID", 7}});
    auto* u7 =
        place<entities::GateTrigger>(EntityType::GATE_TRIGGER, FAR_X + 300, FAR_Y, {{"linkID", 7}});
    auto* t8 =
        place<entities::GateTrigger>(EntityType::GATE_TRIGGER, FAR_X, FAR_Y - 300, {{"linkID", 8}});
    auto* g7 = place(EntityType::GATEWAY, FAR_X, FAR_Y - 600, {{"linkID", 7}});
    auto* h7 = place(EntityType::GATEWAY, FAR_X, FAR_Y - 900, {{"linkID", 7}});
    auto* g8 = place(EntityType::GATEWAY, FAR_X, FAR_Y - 1200, {{"linkID", 8}});
    ASSERT_TRUE(t7 && u7 && t8 && g7 && h7 && g8);
    // Placing triggers and gateways opens nothing by itself.
    ASSERT_EQ(mGame->openGates(), 0);

    // The event bubbles and carries link 7, so every trigger of that link opens, including the
    // sender, and only the gateways with linkID 7 count as open.
    t7->dispatchEventWith(entities::GateTrigger::TRIGGER_EVENT, true, 7);
    EXPECT_TRUE(t7->isOpen()) << "itself included";
    EXPECT_TRUE(u7->isOpen());
    EXPECT_FALSE(t8->isOpen());
    EXPECT_EQ(mGame->openGates(), 2) << "both gates of link 7 and no other";

    // t8 is opened directly so the test can see whether closing link 7 wrongly resets it.
    t8->trigger();
    // The closing event comes from a gateway, not a trigger, and its link number picks which
    // triggers reset.
    g7->dispatchEventWith("GateClosing", true, 7);
    EXPECT_FALSE(t7->isOpen());
    EXPECT_FALSE(u7->isOpen());
    EXPECT_TRUE(t8->isOpen()) << "another link's trigger stays";
}

TEST_F(SessionWorldTest, TheNearestRelicPartInPlayIsReportedOrZero) {
    PlayerShipTestAccess(ship()).placeAt(FAR_X, FAR_Y);
    // Only subtype 9 counts. The subtype-2 item is 400 points away, closer than both others, yet
    // it is not reported. The near part is sqrt(600² + 300²) ≈ 671 away, against 900 for the far
    // one.
    auto* far = place(EntityType::SPECIAL_ITEM, FAR_X + 900, FAR_Y, {{"subtype", 9}});
    auto* near = place(EntityType::SPECIAL_ITEM, FAR_X - 600, FAR_Y - 300, {{"subtype", 9}});
    auto* other = place(EntityType::SPECIAL_ITEM, FAR_X + 400, FAR_Y, {{"subtype", 2}});
    ASSERT_TRUE(far && near && other);
    // The nearest relic position is read after a collision pass, which is where the session
    // refreshes it.
    mGame->checkEntityCollisions();
    EXPECT_EQ(mGame->nearestRelicPosition().x(), FAR_X - 600);
    EXPECT_EQ(mGame->nearestRelicPosition().y(), FAR_Y - 300);
    far->removeFromGame();
    near->removeFromGame();
    mGame->checkEntityCollisions();
    // With no subtype-9 part left, (0, 0) is reported, even though the subtype-2 item is still in
    // play.
    EXPECT_EQ(mGame->nearestRelicPosition().x(), 0);
    EXPECT_EQ(mGame->nearestRelicPosition().y(), 0);
}

TEST_F(SessionWorldTest, AnIdleLaserBeamDoesNotZapButItsBodyBlocks) {
    PlayerShipTestAccess ship(this->ship());
    ship.placeAt(FAR_X, FAR_Y);
    // The ship is at rest, so any movement comes only from the push out of the laser's body.
    ship.velocity().zero();
    auto* laser = place<entities::MiningLaser>(EntityType::MINING_LASER, FAR_X + 200, FAR_Y);
    ASSERT_TRUE(laser);
    // The beam box is put right on the ship while the laser is idle, to show that an idle beam is
    // ignored.
    laser->firing = false;
    laser->beamBoundingBox.moveTo(FAR_X, FAR_Y);
    // The body's left edge lands at FAR_X + 10, only 10 points right of the ship's centre. The
    // boxes overlap, and the ship must move left.
    laser->laserBoundingBox.moveTo(FAR_X + 10 + laser->laserBoundingBox.hw(), FAR_Y);
    mGame->checkEntityCollisions();
    EXPECT_NE(this->ship().flightState(), PlayerShip::SHIP_EXPLODING);
    EXPECT_LT(this->ship().position().x(), FAR_X) << "pushed out of the laser's body";

    laser->firing = true;
    // The body is moved 500 points away, so only the firing beam touches the ship this time.
    laser->laserBoundingBox.moveTo(FAR_X + 500, FAR_Y);
    ship.placeAt(FAR_X, FAR_Y);
    mGame->checkEntityCollisions();
    EXPECT_EQ(this->ship().flightState(), PlayerShip::SHIP_EXPLODING);
    EXPECT_EQ(this->ship().causeOfDeath(), "");  // decided when the wreck comes to rest
    // The debris burst is both made visible and added to the session's juggler, so it animates.
    EXPECT_TRUE(mGame->debrisParticles()->visible()) << "the session's debris burst";
    EXPECT_TRUE(mGame->juggler()->contains(mGame->debrisParticles()));
}

TEST_F(SessionWorldTest, TheShipsCallbacksShowTheSmokeAndTheFuelMessages) {
    EXPECT_FALSE(mGame->smokeMovie().visible()) << "the lift-off smoke has played out";
    // After the 70 setup frames the smoke clip is hidden and no longer in the juggler.
    EXPECT_FALSE(mGame->juggler()->contains(&mGame->smokeMovie()));
    mGame->liftoffCallback();
    EXPECT_TRUE(mGame->smokeMovie().visible());
    EXPECT_TRUE(mGame->juggler()->contains(&mGame->smokeMovie()));
    // The smoke is placed at the ship's x position when the callback runs.
    EXPECT_EQ(mGame->smokeMovie().x(), ship().position().x());

    PlayerShipTestAccess ship(this->ship());
    auto& window = mGame->messageWindow();
    // The fuel message comes from the ship's own state-change callback, not from a direct call.
    ship.changeFlightState(PlayerShip::SHIP_DRIFTING);
    EXPECT_EQ(window.currentMessage(), "OUT OF FUEL");
    EXPECT_EQ(window.displayTimer(), 1800);
    ship.changeFlightState(PlayerShip::SHIP_FLYING);
    // Here the session's stateCallback is called directly. Each message sets its own display time:
    // 1800 for drifting, 1200 for refuelling.
    mGame->stateCallback(PlayerShip::SHIP_REFUELING);
    EXPECT_EQ(window.currentMessage(), "REFUELING");
    EXPECT_EQ(window.displayTimer(), 1200);
}

}  // namespace
}  // namespace sessiontest

namespace sessiontest {
namespace {

TEST_F(SessionWorldTest, TheShipLandsOnAFuelPadRefuelsTakesOffAndCollectsACrystal) {
    PlayerShipTestAccess ship(this->ship());
    const auto start = mGame->worldMap().startPosition();
    kel::utils::Vector2D above(start.x(), start.y() - 960);
    // The search starts 960 points above the start. A y of 0 means no pad was found, and the
    // second check rules out the start's own pad.
    const auto pad = mGame->nearestFuelPadPosition(above, -1);
    ASSERT_NE(pad.y(), 0) << "the world has a fuel pad";
    ASSERT_LT(pad.y(), start.y() - 200) << "another pad than the start's";

    // The view moves there, which lends the pad to the session's pool.
    ship.placeAt(pad.x(), pad.y() - 70);
    mGame->camera().setTo(ship.position());
    // The map is drawn for the new camera position before the pool is searched, so the pad's
    // entity must already be added by this call.
    mGame->worldMap().drawMap(mGame->camera(), true);
    entities::Landingpad* landingpad = nullptr;
    // The pad entity is matched by type and by being within 100 points of the pad's height. If
    // several match, the last one found is used.
    for (const auto& entity : mGame->entityManager().pool())
        if (entity->isAdded() && entity->type() == EntityType::LANDINGPAD &&
            std::abs(entity->position().y() - pad.y()) < 100)
            landingpad = dynamic_cast<entities::Landingpad*>(entity.get());
    ASSERT_NE(landingpad, nullptr);

    // Dropped gently onto the pad's middle with little fuel, thrust off.
    const auto& top = landingpad->topBoundingBox;
    // The ship sits centred on the pad's top box, 20 points above its top edge.
    ship.placeAt(top.x(), top.y() - top.hh() - 20);
    ship.velocity().zero();
    // Fuel starts at 100, so the later EXPECT_GT shows that refuelling actually added some.
    ship.setFuel(100);
    std::vector<std::string> states;
    // The loop runs for at most 400 frames (6.4 s) and stops early at READY_FOR_TAKEOFF. Each
    // state is recorded once per change, so the list holds the sequence without repeats.
    for (int i = 0; i < 400 && this->ship().flightState() != PlayerShip::SHIP_READY_FOR_TAKEOFF;
         ++i) {
        frame(16);
        if (states.empty() || states.back() != this->ship().flightState())
            states.push_back(this->ship().flightState());
    }
    EXPECT_EQ(states, (std::vector<std::string>{PlayerShip::SHIP_FLYING, PlayerShip::SHIP_LANDED,
                                                PlayerShip::SHIP_REFUELING,
                                                PlayerShip::SHIP_READY_FOR_TAKEOFF}));
    EXPECT_GT(this->ship().fuel(), 100);

    // Holding the touch for 80 frames (1280 ms) of thrust lifts the ship off the pad.
    touch("began");
    for (int i = 0; i < 80; ++i) frame(16);
    touch("ended");
    EXPECT_EQ(this->ship().flightState(), PlayerShip::SHIP_FLYING);
    EXPECT_LT(this->ship().position().y(), pad.y() - 30) << "it took off";

    // The nearest crystal in play is pulled in and collected.
    entities::GameEntity* crystal = nullptr;
    // The starting value is above any squared distance near the pad, so the first crystal found
    // always replaces it.
    double best = 1e18;
    for (const auto& entity : mGame->entityManager().pool()) {
        if (!entity->isAdded() || entity->type() != EntityType::CRYSTAL) continue;
        const double dx = entity->position().x() - pad.x(), dy = entity->position().y() - pad.y();
        // Squared distances are compared, since the smallest one also picks the smallest distance.
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            crystal = entity.get();
        }
    }
    ASSERT_NE(crystal, nullptr) << "crystals near the pad are in play";
    const int32_t crystals = mGame->crystals();
    // For up to 60 frames the ship is put back on the crystal each frame with zero velocity. The
    // loop ends as soon as the crystal count changes.
    for (int i = 0; i < 60 && mGame->crystals() == crystals; ++i) {
        ship.placeAt(crystal->position().x(), crystal->position().y());
        ship.velocity().zero();
        frame(16);
    }
    EXPECT_GT(mGame->crystals(), crystals);
    EXPECT_GT(mGame->score(), 0);
}

}  // namespace
}  // namespace sessiontest
