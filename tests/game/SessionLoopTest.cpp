// The session's frame: launch and touch thrust, the tilt filter fed by the
// tilt source, the camera and viewport, chunk and level tracking, the
// surface, and a scripted flight through the real session.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/display/Image.h"
#include "engine/scene/events/KeyboardEvent.h"
#include "engine/scene/utils/Color.h"
#include "engine/widgets/Button.h"
#include "foundation/tilemap/TileTypes.h"
#include "game/PlayerData.h"
#include "game/world/WorldMap.h"
#include "platform/NativeStage.h"
#include "platform/Trace.h"
#include "platform/sensors/Accelerometer.h"
#include "platform/sensors/TiltScript.h"
#include "tests/game/SessionFixture.h"
#include "tests/game/ShipFixture.h"

namespace sessiontest {
namespace {

using delvaroon::DelvaroonGame;
using delvaroon::PlayerShip;

// Counts the captured trace lines that contain the text, so a test can check that a log line or
// achievement appears exactly once.
int countLines(const platform::TraceCapture& capture, const std::string& text) {
    int n = 0;
    for (const auto& line : capture.lines())
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

// The first touch on the playfield launches the ship and also thrusts. The pause button on the top
// right neither thrusts nor launches; it pauses on release. After that no touch thrusts.
TEST_F(SessionTest, AFirstTouchOnThePlayfieldLaunchesAndThePauseButtonNeverThrusts) {
    mGame->initGame(12345);
    EXPECT_EQ(mGame->gameState(), DelvaroonGame::GAME_STATE_PRELAUNCH);
    EXPECT_FALSE(mGame->pauseButton().parent()) << "no pause button while waiting";
    // The main loop already runs before launch.
    EXPECT_TRUE(mGame->hasEventListener("enterFrame")) << "the main loop runs while waiting";

    touch("began");
    EXPECT_EQ(mGame->gameState(), DelvaroonGame::GAME_STATE_RUNNING);
    EXPECT_EQ(dispatched, std::vector<std::string>{"FirstLaunch"});
    EXPECT_TRUE(mGame->keyUp()) << "the launching touch thrusts";
    EXPECT_EQ(mGame->pauseButton().parent(), mGame.get());
    touch("ended");
    EXPECT_FALSE(mGame->keyUp()) << "releasing any touch stops the thrust";

    // (290, 20) lies on the pause button near the top right corner of the 320-point stage.
    touch("began", 320 - 30, 20);  // on the pause button
    EXPECT_FALSE(mGame->keyUp());
    touch("ended", 320 - 30, 20);
    EXPECT_EQ(mGame->gameState(), DelvaroonGame::GAME_STATE_PAUSED) << "the button paused";
    ASSERT_NE(mGame->pauseMenu(), nullptr);
    touch("began");
    EXPECT_FALSE(mGame->keyUp()) << "no thrust while paused";
}

// The accelerometer is asked for a sample every 33 ms. Each sample moves the filtered value three
// quarters of the way to the new one, so after 19 samples of 1.0 it is 1 - 0.25^19, well within
// 1e-6 of 1.
TEST_F(SessionTest, TheTiltSourceFeedsTheSteeringFilterEvery33Milliseconds) {
    ASSERT_NE(mGame->accelerometer(), nullptr);
    EXPECT_EQ(mGame->accelerometer()->requestedUpdateInterval(), 33);
    platform::TiltScript script({1.0});
    mGame->accelerometer()->setSource(script.source());
    for (int i = 0; i < 20; ++i) frame(33);
    // At least 19 of the 20 frames of 33 ms must deliver a sample.
    EXPECT_GE(script.samplesGiven(), 19u);
    EXPECT_NEAR(mGame->accelerationVector().x(), 1.0, 1e-6);
    EXPECT_NEAR(mGame->accelerationVector().y(), 0.0, 1e-6);
}

// The steering vector is unit length. It points up (0, -1) when the device is level, fully
// sideways at a tilt of ±1, and only x changes sign when controls are inverted.
TEST_F(SessionTest, SteeringIsUpWhenLevelSidewaysWhenTiltedAndMirroredWhenInverted) {
    struct Case {
        double tilt;
        bool invert;
        double x, y;
    };
    // Half a g sideways: u = 0.75, w = 0.5, so y = -0.25 * sqrt(0.75).
    const double halfY = -0.25 * std::sqrt(0.75);
    // This length normalises the half-tilt vector. With halfY near -0.2165 the length is
    // sqrt(0.296875), about 0.5449, so x is about 0.9177.
    const double halfLength = std::sqrt(0.25 + halfY * halfY);
    const Case cases[] = {
        {0.0, false, 0.0, -1.0},
        {1.0, false, 1.0, 0.0},
        {-1.0, false, -1.0, 0.0},
        {1.0, true, -1.0, 0.0},
        {0.5, false, 0.5 / halfLength, halfY / halfLength},
        {0.5, true, -0.5 / halfLength, halfY / halfLength},
    };
    for (const auto& c : cases) {
        kel::utils::ConfigOptions::instance().setOptionBoolean("invertcontrols", c.invert);
        mGame->setGameOptions();
        // 40 samples let the filter converge (0.25^40 is negligible) before the vector is
        // compared.
        for (int i = 0; i < 40; ++i) mGame->updateAccel(c.tilt, 0.0);
        EXPECT_NEAR(mGame->accelerationVector().x(), c.x, 1e-9) << c.tilt << " " << c.invert;
        EXPECT_NEAR(mGame->accelerationVector().y(), c.y, 1e-9) << c.tilt << " " << c.invert;
    }
    // The filter weighs a new sample by 0.75.
    for (int i = 0; i < 40; ++i) mGame->updateAccel(0.0, 0.0);
    // The last case left inversion on, so it is switched off again before the single-sample check.
    kel::utils::ConfigOptions::instance().setOptionBoolean("invertcontrols", false);
    mGame->setGameOptions();
    // Starting from a filtered 0, one sample of 0.4 gives 0 + 0.75 * 0.4 = 0.3.
    mGame->updateAccel(0.4, 0.0);  // filtered: 0.3, u = 0.45
    const double y = -0.55 * std::sqrt(1 - 0.09);
    EXPECT_NEAR(mGame->accelerationVector().x(), 0.3 / std::sqrt(0.09 + y * y), 1e-9);
}

// The camera is the centre of the view. Holding its y at half the 480-point stage plus 170 below
// worldMinY keeps the view's top edge 170 points under the world's top.
TEST_F(SessionTest, TheCameraStopsBelowTheWorldsTopAndNoWinWhileDrifting) {
    mGame->initGame(777);
    launch();
    delvaroon::PlayerShipTestAccess ship(this->ship());
    const double top = mGame->worldMap().worldMinY();
    ship.placeAt(ship.position().x(), top + 100);
    // A drifting ship is placed near the top to show that only a flying ship completes the run
    // there.
    ship.setState(PlayerShip::SHIP_DRIFTING);
    mGame->camera().setTo(ship.position());
    frame();
    EXPECT_DOUBLE_EQ(mGame->camera().y(), top + 240 + 170);
    EXPECT_FALSE(mGame->gameCompleted()) << "drifting within 144 of the top does not win";
    EXPECT_EQ(mGame->gameState(), DelvaroonGame::GAME_STATE_RUNNING);
}

// A 160 x 240 point stage on a 320 x 480 pixel view port gives two device pixels per point.
class ScaledSessionTest : public SessionTest {
protected:
    void SetUp() override { SetUpSession(160, 240); }
};

TEST_F(ScaledSessionTest, TheViewportSnapsToWholeDevicePixels) {
    mGame->initGame(777);
    delvaroon::PlayerShipTestAccess ship(this->ship());
    // At x = 100.3 the ship sits 200.6 pixels in. The view port snaps to 201 pixels, or 100.5
    // points, while the camera keeps 100.3.
    ship.placeAt(100.3, ship.position().y());
    mGame->camera().setTo(ship.position());
    frame(0);
    ASSERT_DOUBLE_EQ(mGame->camera().x(), 100.3);
    // The view port's x is half the stage width (80) minus the snapped camera x.
    EXPECT_DOUBLE_EQ(mGame->viewportX(), 80 - 100.5);
}

// At each stage size the background fills the stage exactly. Its texture coordinates span w/512 by
// h/512, so one texture point covers one stage point, and a stage taller than 512 repeats the
// picture.
TEST_F(SessionTest, TheBackgroundCoversEveryStageAtOnePointPerPointAndItsParallaxSpeed) {
    // The pictures are 512 points square: shorter than a phone stage of 568
    // to 667 points, so the picture repeats on the stage.
    const std::pair<int, int> stages[] = {{320, 480}, {360, 640}, {384, 512}, {375, 667}};
    for (const auto& [w, h] : stages) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        mEngine->stage().stageWidth(w);
        mEngine->stage().stageHeight(h);
        // A new session is built after the stage size changes, so the background is laid out for
        // the new size.
        makeSession();
        mGame->initGame(777);
        frame();
        auto& bg = mGame->backgroundImage();
        const auto bounds = bg.getBounds(&mEngine->stage());
        EXPECT_EQ(bounds.x, 0);
        EXPECT_EQ(bounds.y, 0);
        EXPECT_DOUBLE_EQ(bounds.width, w);
        EXPECT_DOUBLE_EQ(bounds.height, h);
        const double size = bg.texture()->width();
        ASSERT_EQ(size, 512);
        const auto corner = bg.getTexCoords(0);
        EXPECT_DOUBLE_EQ((bg.getTexCoords(1).x - corner.x) * size, w);
        EXPECT_DOUBLE_EQ((bg.getTexCoords(2).y - corner.y) * size, h);
        EXPECT_DOUBLE_EQ((bg.getTexCoords(3).x - corner.x) * size, w);
        EXPECT_DOUBLE_EQ((bg.getTexCoords(3).y - corner.y) * size, h);

        // The picture moves 0.8 points for every point the camera moves.
        mGame->camera().setXY(mGame->camera().x() + 100, mGame->camera().y() - 250);
        mGame->updateBackground();
        EXPECT_NEAR((bg.getTexCoords(0).x - corner.x) * size, 80, 1e-9);
        EXPECT_NEAR((bg.getTexCoords(0).y - corner.y) * size, -200, 1e-9);
        // The far corner moves by the same -200, so the span stays the stage height h.
        EXPECT_NEAR((bg.getTexCoords(3).y - corner.y) * size, h - 200, 1e-9);
    }
}

// The first transition chunk of level 1 in the world of the seed.
int32_t firstTransition(DelvaroonGame& game) {
    auto& world = game.worldMap();
    // Only the first 200 chunks are searched; -1 means none was found, and the test asserts
    // against that.
    for (uint32_t c = 0; c < 200; ++c)
        if (world.chunkIsTransition(c) && world.getChunkLevel(c) == 1)
            return static_cast<int32_t>(c);
    return -1;
}

// A transition chunk is 960 points high, with y growing downward. The background darkens linearly
// from 180 to 390 points above the chunk's base, switches to the next picture after 390 and
// brightens by 600. For example, 285 is halfway (105/210), giving grey 127. Above 600 the level
// rises once.
TEST_F(SessionTest, ATransitionChunkFadesTheBackgroundAndRaisesTheLevelOnce) {
    mGame->initGame(4242);
    const int32_t chunk = firstTransition(*mGame);
    ASSERT_GE(chunk, 0);
    delvaroon::PlayerShipTestAccess ship(this->ship());
    auto& bg = mGame->backgroundImage();
    const auto at = [&](int32_t above) {
        ship.placeAt(100, -(chunk * 960.0 + above));
        access().trackChunkAndLevel();
    };
    struct Case {
        int32_t above;
        uint32_t grey;
        int texture;  // 1-based background
    };
    // 200 above is 190 of the 210 points before the dark midpoint, so the grey is 190/210 * 255.
    const Case cases[] = {{200, static_cast<uint32_t>(190.0 / 210 * 255), 1},
                          {285, 127, 1},
                          {390, 0, 1},
                          {495, 127, 2},
                          {600, 255, 2}};
    for (const auto& c : cases) {
        at(c.above);
        EXPECT_EQ(bg.color(), engine::utils::Color::rgb(c.grey, c.grey, c.grey)) << c.above;
        EXPECT_EQ(bg.texture(), mAssets->getTexture("bg" + std::to_string(c.texture))) << c.above;
        EXPECT_EQ(mGame->currentPlayerLevel(), 1);
    }
    platform::TraceCapture capture;
    at(601);
    EXPECT_EQ(mGame->currentPlayerLevel(), 2);
    EXPECT_EQ(bg.color(), 0xFFFFFFu);
    EXPECT_EQ(mGame->playerData().maxLevel(), 2u);
    // Each log line appears once, at the moment the level rises.
    EXPECT_EQ(countLines(capture, "-------- current level: 2"), 1);
    EXPECT_EQ(countLines(capture, "submitAchievement(): delvaroon_area2 "), 1);
    // At 700 the level stays 2.
    at(700);
    EXPECT_EQ(mGame->currentPlayerLevel(), 2) << "a transition fires once";

    // A later run through the same level reports nothing new.
    access().level(1);
    // Crossing again after resetting to level 1 logs no second area achievement.
    at(601);
    EXPECT_EQ(countLines(capture, "delvaroon_area2"), 1);

    // At level 5 there is no fade, but above 600 the surface begins.
    access().level(5);
    // A sentinel colour shows that the level-5 transition never touches the background.
    bg.color(0x123456);
    for (uint32_t c = 0; c < 200; ++c)
        if (mGame->worldMap().chunkIsTransition(c) && mGame->worldMap().getChunkLevel(c) == 5) {
            // At 390 the earlier levels are fully dark, yet the colour here must stay the
            // sentinel.
            ship.placeAt(100, -(c * 960.0 + 390));
            access().trackChunkAndLevel();
            EXPECT_EQ(bg.color(), 0x123456u);
            // At 650, above 600, the level becomes 6 and the surface is logged.
            ship.placeAt(100, -(c * 960.0 + 650));
            access().trackChunkAndLevel();
            EXPECT_EQ(mGame->currentPlayerLevel(), 6);
            EXPECT_EQ(countLines(capture, "-------- current level: surface"), 1);
            EXPECT_EQ(mGame->playerData().maxLevel(), 2u) << "the surface is not an area";
            return;
        }
    // This is reached only when the seed's world has no level-5 transition.
    ADD_FAILURE() << "no level-5 transition";
}

class ScriptedFlightTest : public SessionTest {
protected:
    // A fresh session on a fresh clock: launched by a touch, then thrust
    // held for 1.2 s out of every 1.5 s while the tilt script leans right,
    // then left. Answers the ship's position after every frame.
    std::vector<std::pair<double, double>> fly(int frames) {
        // The clock restarts for each flight, so two flights can produce identical tracks.
        platform::Clock::resetManual(1000);
        makeSession();
        // An indestructible ship keeps collisions from ending the run during the 400 frames.
        kel::utils::ConfigOptions::instance().setOptionBoolean("indestructible", true);
        mGame->initGame(4458739);
        // The script holds 60 samples at 0.35, 60 at -0.3 and 80 at 0.2.
        std::vector<double> tilts(60, 0.35);
        tilts.resize(120, -0.3);
        tilts.resize(200, 0.2);
        platform::TiltScript script(tilts);
        mGame->accelerometer()->setSource(script.source());
        std::vector<std::pair<double, double>> track;
        for (int i = 0; i < frames; ++i) {
            // The touch at frame 0 of the first cycle also launches the ship.
            if (i % 90 == 0) touch("began");
            if (i % 90 == 72) touch("ended");
            frame(16);
            track.emplace_back(ship().position().x(), ship().position().y());
        }
        // The tilt source is cleared before the local script goes out of scope.
        mGame->accelerometer()->setSource({});
        return track;
    }
};

// Every recorded position must lie outside a full tile on the 48-point grid. The ship must end
// more than two tiles above the start, and a second flight must retrace the first exactly.
TEST_F(ScriptedFlightTest, TheShipClimbsFromTheStartPadOutsideSolidTilesAndTheRunRepeats) {
    const auto first = fly(400);
    EXPECT_EQ(mGame->gameState(), DelvaroonGame::GAME_STATE_RUNNING);
    const double startY = mGame->worldMap().startPosition().y();
    auto& world = mGame->worldMap();
    for (std::size_t i = 0; i < first.size(); ++i) {
        // floor keeps negative coordinates in the right tile: -1 falls in row -1, not row 0.
        const auto col = static_cast<int32_t>(std::floor(first[i].first / 48));
        const auto row = static_cast<int32_t>(std::floor(first[i].second / 48));
        ASSERT_NE(world.tileTypeAtPosition(col, row), kel::tilemap::TileTypes::T_FULL)
            << "frame " << i << " at " << first[i].first << ", " << first[i].second;
    }
    EXPECT_LT(first.back().second, startY - 96) << "it climbed";
    // 400 frames of 16 ms are 6400 ms, so more than 6000 ms of game time must have been counted.
    EXPECT_GT(mGame->totalGameTime(), 6000);
    // A second flight on a fresh session and clock must give exactly the same positions.
    EXPECT_EQ(fly(400), first);
}

// Space behaves like a touch on the playfield. It launches and thrusts while held, and it does
// nothing while the pause menu is open.
TEST_F(SessionTest, TheSpaceBarIsATouchOnThePlayfield) {
    // Keys reach every display object of the stage, as the engine sends them.
    const auto key = [this](const char* type) {
        // The event is broadcast to every display object on the stage. A frame of zero length lets
        // the session react to it.
        engine::events::KeyboardEvent event(type, ' ', platform::Keyboard::SPACE);
        mEngine->stage().broadcastEvent(event);
        frame(0);
    };
    mGame->initGame(12345);
    key(engine::events::KeyboardEvent::KEY_DOWN);
    EXPECT_EQ(mGame->gameState(), DelvaroonGame::GAME_STATE_RUNNING) << "space launches";
    EXPECT_TRUE(mGame->keyUp());
    key(engine::events::KeyboardEvent::KEY_UP);
    EXPECT_FALSE(mGame->keyUp());
    key(engine::events::KeyboardEvent::KEY_DOWN);
    EXPECT_TRUE(mGame->keyUp()) << "and thrusts while held";
    key(engine::events::KeyboardEvent::KEY_UP);

    // Under the pause menu the space bar does nothing.
    touch("began", 320 - 30, 20);
    touch("ended", 320 - 30, 20);
    ASSERT_EQ(mGame->gameState(), DelvaroonGame::GAME_STATE_PAUSED);
    // Under the menu, pressing space gives no thrust.
    key(engine::events::KeyboardEvent::KEY_DOWN);
    EXPECT_FALSE(mGame->keyUp());
}

}  // namespace
}  // namespace sessiontest
