// Pausing and resuming a run, the pause menu and deactivation, and the end of
// a run: the fades, the altitude bonus, saved progress, the "GameOver"
// analytics event and the texts of the game-over panel.

#include <cmath>
#include <string>
#include <vector>

#include "components/PauseMenu.h"
#include "engine/render/core/Engine.h"
#include "engine/render/display/Quad.h"
#include "engine/scene/animation/Juggler.h"
#include "engine/widgets/Button.h"
#include "foundation/core/Maestro.h"
#include "game/EndingScene.h"
#include "game/PlayerData.h"
#include "game/world/WorldMap.h"
#include "platform/NativeApplication.h"
#include "platform/Trace.h"
#include "platform/sensors/Accelerometer.h"
#include "platform/sensors/TiltScript.h"
#include "tests/game/SessionFixture.h"
#include "tests/game/ShipFixture.h"

namespace sessiontest {
namespace {

using delvaroon::DelvaroonGame;
using delvaroon::PlayerShip;
using delvaroon::PlayerShipTestAccess;

// Fixture for the ends of runs. Before each test it sets the manual clock to 1000 ms and starts a
// game on one fixed seed, so playing times, scores and saved progress all begin from the same
// point.
class SessionEndTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // A fatal failure in the base setup returns before makeSession, which leaves mGame empty,
        // so initGame must not be called.
        if (HasFatalFailure()) return;
        // The clock restarts here so that the playingTime of a run is counted from a known start:
        // 150 frames of 16 ms later it reads 2.
        platform::Clock::resetManual(1000);
        mGame->initGame(4458739);
    }
    engine::animation::Juggler& engineJuggler() { return mEngine->juggler(); }
    // True while the session's own juggler is attached to the engine's juggler. Pausing detaches
    // it, so the run's animations and delayed calls stop advancing.
    bool sessionJugglerRuns() { return engineJuggler().contains(mGame->juggler().get()); }
    // Joins the event's keys in insertion order, each followed by a space. Because ordered_json
    // keeps that order, a test can compare the exact field layout, e.g. "type death playingTime
    // altitude mileage score crystals ".
    std::string keys(const nlohmann::ordered_json& event) {
        std::string text;
        for (const auto& item : event.items()) text += item.key() + " ";
        return text;
    }
};

// The lift-off delay must ignore the time spent paused, and a resume with no pause pending must
// hand nothing on. Otherwise the 10 s jump would finish the lift-off at once, or be discounted a
// second time.
TEST_F(SessionEndTest, PausingFreezesTheSessionAndResumingHandsTheShipThePauseOnce) {
    launch();  // the ship lifts off: one second of lift-off delay
    ASSERT_EQ(ship().flightState(), PlayerShip::SHIP_LIFTOFF);
    ASSERT_TRUE(sessionJugglerRuns());

    mGame->pauseGame();
    mGame->pauseGame();  // harmless
    EXPECT_EQ(mGame->gameState(), DelvaroonGame::GAME_STATE_PAUSED);
    EXPECT_FALSE(sessionJugglerRuns());
    // Pausing removes the main loop listener, so no game logic runs on paused frames.
    EXPECT_FALSE(mGame->hasEventListener("enterFrame"));
    EXPECT_FALSE(mGame->pauseButton().parent());

    // The clock moves 10 s while paused. Resume passes that span on to the ship once, so a single
    // 16 ms frame afterwards still finds it lifting off.
    platform::Clock::advance(10000);
    access().resume();
    EXPECT_EQ(mGame->gameState(), DelvaroonGame::GAME_STATE_RUNNING);
    EXPECT_TRUE(sessionJugglerRuns());
    EXPECT_EQ(mGame->pauseButton().parent(), mGame.get());
    frame(16);
    EXPECT_EQ(ship().flightState(), PlayerShip::SHIP_LIFTOFF) << "the 10 s pause did not count";
    access().resume();  // no pause: nothing to hand on
    // 70 frames of 16 ms are 1120 ms, more than the one-second lift-off delay, so the ship must
    // now be flying. It would not be if the second resume had discounted the pause again.
    for (int i = 0; i < 70; ++i) frame(16);
    EXPECT_EQ(ship().flightState(), PlayerShip::SHIP_FLYING);
}

// Losing focus before launch does nothing and builds no menu. During a run it pauses, puts the
// menu on top and mutes the music. Regaining focus does not resume; only the menu's resume event
// does, and that restores the music volume to 1.
TEST_F(SessionEndTest, DeactivationOpensThePauseMenuOnlyDuringARunAndReactivationLeavesItPaused) {
    auto& app = platform::NativeApplication::nativeApplication();
    app.dispatchEvent("deactivate");
    EXPECT_EQ(mGame->gameState(), DelvaroonGame::GAME_STATE_PRELAUNCH) << "nothing while waiting";
    EXPECT_EQ(mGame->pauseMenu(), nullptr);

    launch();
    app.dispatchEvent("deactivate");
    EXPECT_EQ(mGame->gameState(), DelvaroonGame::GAME_STATE_PAUSED);
    ASSERT_NE(mGame->pauseMenu(), nullptr);
    // The last child index is the topmost child, so the menu covers the playfield and the pause
    // button.
    EXPECT_EQ(mGame->getChildIndex(mGame->pauseMenu()), mGame->numChildren() - 1) << "on top";
    EXPECT_EQ(kel::core::Maestro::getInstance().musicVolume(), 0);
    app.dispatchEvent("activate");
    // One frame after activation shows that nothing resumed the run on its own.
    frame(16);
    EXPECT_EQ(mGame->gameState(), DelvaroonGame::GAME_STATE_PAUSED);

    mGame->pauseMenu()->dispatchEventWith("UIMenuResume");
    EXPECT_EQ(mGame->pauseMenu(), nullptr);
    EXPECT_EQ(mGame->gameState(), DelvaroonGame::GAME_STATE_RUNNING);
    EXPECT_EQ(kel::core::Maestro::getInstance().musicVolume(), 1.0);
}

// A quit from the pause menu ends the run as an abort. It dispatches "GameAbort" after
// "FirstLaunch", logs one "GameOver" event of type Abort, and leaves games played and crystals
// unsaved even though 7 crystals were collected.
TEST_F(SessionEndTest, QuittingFromThePauseMenuSavesNothingAndReportsAnAbort) {
    launch();
    mGame->addCrystals(7);
    for (int i = 0; i < 150; ++i) frame(16);  // 2.4 s of play
    const auto games = mGame->playerData().gamesPlayed();
    const auto crystals = mGame->playerData().crystals();
    mGame->showPauseMenu();
    ASSERT_NE(mGame->pauseMenu(), nullptr);
    mGame->pauseMenu()->dispatchEventWith("UIMenuQuit");

    EXPECT_EQ(mGame->pauseMenu(), nullptr);
    EXPECT_EQ(mGame->gameState(), DelvaroonGame::GAME_STATE_ENDED);
    // "FirstLaunch" comes from the launch; "GameAbort" is the only event the quit dispatches.
    EXPECT_EQ(dispatched, (std::vector<std::string>{"FirstLaunch", "GameAbort"}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "GameOver");
    // The 2.4 s of play are reported as 2, so only whole seconds appear.
    EXPECT_EQ(events[0].second.dump(), R"({"type":"Abort","playingTime":2})");
    EXPECT_EQ(mGame->playerData().gamesPlayed(), games);
    EXPECT_EQ(mGame->playerData().crystals(), crystals);
    EXPECT_FALSE(mGame->stage()->hasEventListener("touch")) << "thrust no longer listened to";
}

// A laser death does not end the run at once. The ship falls until it rests, then flashFrames
// becomes -1 and the dark fade begins. The loop is capped at 2000 frames, so a ship that never
// rests fails the assert instead of hanging the test.
TEST_F(SessionEndTest, AShipDestroyedInFlightEndsTheRunAfterTheDarkFade) {
    launch();
    for (int i = 0; i < 40; ++i) frame(16);
    mGame->addCrystals(3);
    ship().zap();
    int frames = 0;
    while (mGame->flashFrames() != -1 && frames++ < 2000) frame(16);
    // A flashFrames of -1 marks the fade-out rather than a timed flash. The state is already ENDED
    // while it runs.
    ASSERT_EQ(mGame->flashFrames(), -1) << "the ship came to rest and the fade began";
    EXPECT_EQ(mGame->gameState(), DelvaroonGame::GAME_STATE_ENDED);
    auto& quad = mGame->flashQuad();
    EXPECT_EQ(quad.color(), 0x1D2123u);

    // While the fade runs, neither a flash nor a second fade changes it.
    mGame->flashScreen(5, 0xFF0000);
    mGame->fadeOutAndEnd(true, 0.3);
    EXPECT_EQ(quad.color(), 0x1D2123u);
    EXPECT_EQ(mGame->flashFrames(), -1);

    // Progress is read only now, because it is saved when the fade finishes and "GameOver" is
    // dispatched, not when the ship dies.
    const auto games = mGame->playerData().gamesPlayed();
    const auto crystals = mGame->playerData().crystals();
    // The loop allows up to 70 frames (1.12 s) for the fade and stops at the first "GameOver".
    for (int i = 0; i < 70 && dispatched.back() != "GameOver"; ++i) frame(16);
    ASSERT_EQ(dispatched.back(), "GameOver");
    EXPECT_NEAR(quad.alpha(), 0.65, 1e-9) << "the dimming stays behind the panel";
    EXPECT_DOUBLE_EQ(quad.y(), 0);
    EXPECT_EQ(mGame->gameState(), DelvaroonGame::GAME_STATE_ENDED);
    EXPECT_FALSE(mGame->hasEventListener("enterFrame"));
    // The run counts as one more game, and the 3 crystals picked up before the zap are added to
    // the saved total.
    EXPECT_EQ(mGame->playerData().gamesPlayed(), games + 1);
    EXPECT_EQ(mGame->playerData().crystals(), crystals + 3);
    // After the save there are no pending changes, which is why dataChanged reads false.
    EXPECT_FALSE(mGame->playerData().dataChanged()) << "saved";

    ASSERT_EQ(events.size(), 1u);
    // In a death the "death" field comes right after "type"; a victory run has no such field.
    EXPECT_EQ(keys(events[0].second), "type death playingTime altitude mileage score crystals ");
    EXPECT_EQ(events[0].second["type"], "Regular");
    EXPECT_EQ(events[0].second["death"], "Laser");
    EXPECT_EQ(events[0].second["crystals"], 3);
    EXPECT_EQ(mGame->getDeathDescription(), "You were fried\nby a mining laser.");

    // removeOverlay detaches the quad and resets flashFrames to 0, ready for the next run's
    // flashes and fades.
    mGame->removeOverlay();
    EXPECT_FALSE(quad.parent());
    EXPECT_EQ(mGame->flashFrames(), 0);
}

// The bonus is 5 points for each whole 100 climbed: 1999 gives 95 and 2000 gives 100. Mileage is
// the climb times 1000 over the fuel burnt, rounded: 1000 * 1000 / 3 gives 333333, and 5 * 1000 /
// 2000 = 2.5 gives 3. When no fuel was burnt the mileage is 0.
TEST_F(SessionEndTest, TheAltitudeBonusAndTheMileageOfARun) {
    struct Case {
        int32_t traveled;
        double fuel;
        int32_t bonus;
        int64_t mileage;
    };
    const Case cases[] = {
        {1999, 1000, 95, 1999}, {2000, 1000, 100, 2000},
        {1000, 3, 50, 333333},  {5, 2000, 0, 3},  // 2.5 rounds up
        {700, 0, 35, 0},                          // no fuel burnt: no mileage, never an infinity
        {0, 0, 0, 0},                             // nor a NaN
    };
    for (const auto& c : cases) {
        // Each case starts a new run on the same seed, so the score and the event come from this
        // case alone.
        mGame->initGame(4458739);
        launch();
        mGame->addScore(40);
        // The second value is reported as the altitude. The bonus and mileage follow from its
        // distance above the first value, 300.
        PlayerShipTestAccess(ship()).setRecord(300, 300 + c.traveled, c.fuel);
        events.clear();
        // This ends the run without waiting for a fade, since the event must already be logged
        // when the call returns.
        mGame->endGame(false, false);
        // baseScore keeps only the 40 points added during play; the bonus is counted in score() on
        // top of it.
        EXPECT_EQ(mGame->baseScore(), 40) << c.traveled;
        EXPECT_EQ(mGame->altitudeBonus(), c.bonus) << c.traveled;
        EXPECT_EQ(mGame->score(), 40 + c.bonus) << c.traveled;
        ASSERT_EQ(events.size(), 1u);
        const auto& mileage = events[0].second["mileage"];
        // Mileage must be a JSON integer even when the division is inexact or the fuel is zero.
        EXPECT_TRUE(mileage.is_number_integer()) << mileage.dump();
        EXPECT_EQ(mileage.get<int64_t>(), c.mileage) << c.traveled << " / " << c.fuel;
        EXPECT_EQ(events[0].second["score"], 40 + c.bonus);
        EXPECT_EQ(events[0].second["altitude"], 300 + c.traveled);
    }
}

// There are two runs in one session. Both reach the surface and end with a single "GameOver" event
// of type Victory, but only the first logs the exit achievement.
TEST_F(SessionEndTest, ReachingTheSurfaceFadesToWhiteAndReportsTheExitOnce) {
    launch();
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            mGame->initGame(4458739);
            launch();
        }
        // A new capture each round lets the exit achievements be counted per run.
        platform::TraceCapture capture;
        PlayerShipTestAccess ship(this->ship());
        // This puts the ship 100 points below the world's top while it is still flying, so the
        // next frame completes the run.
        ship.placeAt(ship.position().x(), mGame->worldMap().worldMinY() + 100);
        events.clear();
        dispatched.clear();
        frame(16);
        EXPECT_TRUE(mGame->gameCompleted());
        EXPECT_FALSE(this->ship().visible());
        // While the white fade and the ending film play, the state is PAUSED, not ENDED.
        EXPECT_EQ(mGame->gameState(), DelvaroonGame::GAME_STATE_PAUSED);
        EXPECT_EQ(mGame->flashQuad().color(), 0xFFFFFFu);
        // The white fade, then the ending film; "GameOver" when it completes.
        for (int i = 0; i < 30 && !mGame->ending(); ++i) frame(16);
        ASSERT_NE(mGame->ending(), nullptr);
        EXPECT_EQ(mGame->ending()->parent(), mGame.get());
        // The loop allows up to 10000 frames (160 s) for the film and stops at the first dispatch.
        for (int i = 0; i < 10000 && dispatched.empty(); ++i) frame(16);
        ASSERT_EQ(dispatched, std::vector<std::string>{"GameOver"}) << round;
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(keys(events[0].second), "type playingTime altitude mileage score crystals ");
        EXPECT_EQ(events[0].second["type"], "Victory");
        // A completed run records level 6, although entering the surface alone leaves the saved
        // maximum unchanged (see the transition test).
        EXPECT_EQ(mGame->playerData().maxLevel(), 6u);
        int exits = 0;
        for (const auto& line : capture.lines())
            if (line.find("submitAchievement(): delvaroon_exit") != std::string::npos) ++exits;
        EXPECT_EQ(exits, round == 0 ? 1 : 0) << round;
    }
}

// Each cause of death maps to its own two-line text, and an unlisted cause gets "You died.". An
// empty cause means the surface was reached, and the text then gives the total game time as
// h:mm:ss.
TEST_F(SessionEndTest, TheGameOverPanelDescribesEachCauseAndTheSurfaceTime) {
    const std::pair<const char*, const char*> causes[] = {
        {"EntityCrash", "You crashed into a structure\nand exploded."},
        {"GateCrash", "You crashed into\na gate and exploded."},
        {"GateCrush", "You were crushed\nby a closing gate."},
        {"Laser", "You were fried\nby a mining laser."},
        {"Mine", "You were blown to pieces\n by an exploding mine."},
        {"MineCrash", "You crashed into\na mine and exploded."},
        {"NoFuel", "You ran out of fuel."},
        {"NoFuelCrash", "Your ship blew up\nafter running out of fuel."},
        {"PadCrash", "You hit the landing pad\ntoo fast and crashed."},
        {"WallCrash", "You crashed into\nthe cave wall."},
        {"Spikes", "You crashed into spikes."},
        {"Unknown", "You died."},
    };
    launch();
    PlayerShipTestAccess ship(this->ship());
    for (const auto& [cause, text] : causes) {
        ship.setCauseOfDeath(cause);
        EXPECT_EQ(mGame->getDeathDescription(), text) << cause;
    }
    ship.setCauseOfDeath("");
    // 3725999 ms are 1 h 2 min 5.999 s. They show as 1:02:05, so the partial second is dropped,
    // not rounded up.
    access().totalGameTime(3725000 + 999);
    EXPECT_EQ(mGame->getDeathDescription(), "You made it to the surface\nin 1:02:05.");
    // 59000 ms show as 0:00:59: the hours appear even when zero, and minutes and seconds take two
    // digits.
    access().totalGameTime(59000);
    EXPECT_EQ(mGame->getDeathDescription(), "You made it to the surface\nin 0:00:59.");
}

}  // namespace
}  // namespace sessiontest

namespace sessiontest {
namespace {

TEST_F(SessionEndTest, SwingingIntoTheCaveUntilTheShipExplodesEndsTheRunWithItsCause) {
    // With unlimited fuel the run cannot end by running out, so only a crash can end it.
    kel::utils::ConfigOptions::instance().setOptionBoolean("unlimitedfuel", true);
    // setGameOptions makes the session read the changed option.
    mGame->setGameOptions();
    // Thrust held while the tilt swings from one side of the cave to the
    // other every two seconds.
    std::vector<double> tilts;
    for (int swing = 0; swing < 40; ++swing)
        tilts.resize(tilts.size() + 60, swing % 2 ? -0.8 : 0.8);
    platform::TiltScript script(tilts);
    mGame->accelerometer()->setSource(script.source());
    // The first touch launches the ship and is then held as thrust.
    touch("began");
    bool flashed = false;
    // The loop allows up to 3000 frames (48 s) and stops at "GameOver".
    for (int i = 0; i < 3000 && (dispatched.empty() || dispatched.back() != "GameOver"); ++i) {
        frame(16);
        // The explosion's flash is short, so it is recorded on any frame where it shows with the
        // 0xFFBB88 colour.
        if (mGame->flashFrames() > 0 && mGame->flashQuad().color() == 0xFFBB88u) flashed = true;
        // Thrust is released once the ship is exploding, and the release is sent again on each
        // frame it explodes.
        if (ship().flightState() == PlayerShip::SHIP_EXPLODING) touch("ended");
    }
    // The tilt source is cleared before the local script goes out of scope.
    mGame->accelerometer()->setSource({});
    ASSERT_EQ(dispatched.back(), "GameOver");
    EXPECT_TRUE(flashed) << "the explosion flashes the screen for a frame";
    ASSERT_EQ(events.size(), 1u);
    const std::string cause = events[0].second["death"];
    EXPECT_EQ(cause, ship().causeOfDeath());
    // The swings meet the start pad's platform before the walls.
    EXPECT_TRUE(cause == "PadCrash" || cause == "WallCrash" || cause == "Spikes") << cause;
    // A death text starts with "You" and never mentions the surface.
    EXPECT_EQ(mGame->getDeathDescription().rfind("You", 0), 0u);
    EXPECT_EQ(mGame->getDeathDescription().find("surface"), std::string::npos);
}

}  // namespace
}  // namespace sessiontest
