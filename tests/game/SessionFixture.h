#pragma once

// The real game session on an engine over recording fake contexts: the
// generated sprite atlas, backgrounds, debris emitter, tile set and maps,
// short tones under every sound it plays, a manual clock, a temporary storage
// folder for the player's progress and a recorder of analytics events.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/AssetManager.h"
#include "engine/scene/display/Stage.h"
#include "engine/scene/events/TouchProcessor.h"
#include "foundation/core/AssetManager.h"
#include "foundation/core/Maestro.h"
#include "foundation/utils/ConfigOptions.h"
#include "foundation/utils/CustomTransitions.h"
#include "game/DelvaroonGame.h"
#include "game/GameCenter.h"
#include "game/PlayerShip.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Timers.h"
#include "platform/services/FakeGameServices.h"
#include "tests/engine/render/RenderFixtures.h"
#include "tests/game/ShipFakes.h"
#include "tests/game/world/ShippedCave.h"
#include "tests/support/TestSupport.h"

namespace delvaroon {

// Reads and sets what the session keeps to itself.
class DelvaroonGameTestAccess {
public:
    explicit DelvaroonGameTestAccess(DelvaroonGame& game) : g(game) {}
    void trackChunkAndLevel() { g.trackChunkAndLevel(); }
    void level(int32_t value) { g.mCurrentPlayerLevel = value; }
    void totalGameTime(double ms) { g.mTotalGameTime = ms; }
    void quitGame() { g.quitGameHandler(); }
    void resume() { g.continueHandler(); }

private:
    DelvaroonGame& g;
};

}  // namespace delvaroon

namespace sessiontest {

class SessionTest : public rendertest::FakeEngineTest {
protected:
    void SetUp() override { SetUpSession(320, 480); }

    // The stage in points; the view port stays 320 x 480 pixels. With gl,
    // the engine draws through OpenGL on a hidden 320 x 480 window.
    void SetUpSession(int stageWidth, int stageHeight, bool gl = false) {
        FakeEngineTest::SetUp();
        // The session's achievement reports reach a signed-in player's game
        // services, which write them to the log.
        auto services = std::make_unique<platform::services::FakeGameServices>();
        services->signedIn = true;
        services->alias = "Tester";
        delvaroon::GameCenter::getInstance().setupGameCenter(std::move(services));
        if (gl) {
            platform::StageOptions options;
            options.width = 320;
            options.height = 480;
            options.headless = true;
            ASSERT_TRUE(mNative.open(options)) << "no GL 3.3 core context";
            mStage3D = std::make_shared<platform::gpu::Stage3D>();
        }
        makeEngine();
        ASSERT_TRUE(rendertest::pumpUntil([&] { return mEngine->contextValid(); }));
        mEngine->stage().stageWidth(stageWidth);
        mEngine->stage().stageHeight(stageHeight);
        platform::Files::setApplicationDirectory(testsupport::binaryDir());
        platform::Files::setStorageDirectory(mStorage.path());

        auto& maestro = kel::core::Maestro::getInstance();
        maestro.clearForTesting();
        auto names = shiptest::shipSoundNames();
        // Every effect the game ships under its own name, and the music.
        for (const auto& file :
             std::filesystem::directory_iterator(testsupport::binaryDir() / "assets" / "soundfx"))
            names.push_back(file.path().stem().string());
        names.emplace_back("music");
        for (const auto& name : names) {
            const auto file = mSounds.path() / (name + ".wav");
            testsupport::writeToneWav(file, 30);
            maestro.loadSound(file.string(), name);
        }
        platform::runDueTimers();
        ASSERT_TRUE(maestro.loadComplete());

        auto& options = kel::utils::ConfigOptions::instance();
        for (const char* key :
             {"invertcontrols", "playtestmode", "unlimitedfuel", "indestructible"})
            options.setOptionBoolean(key, false);
        options.setOptionBoolean("music", true);

        ASSERT_NO_FATAL_FAILURE(worldtest::registerShippedCave());

        mAssets = std::make_shared<engine::utils::AssetManager>(1, false);
        mAssets->verbose(false);
        mAssets->enqueue("assets/delvaroon_sprites.png", "assets/delvaroon_sprites.xml",
                         "assets/debris2.pex", "assets/explosion.pex", "assets/bg1.png",
                         "assets/bg2.png", "assets/bg3.png", "assets/bg4.png", "assets/bg5.png",
                         "assets/delvaroon_ui.png", "assets/delvaroon_ui.xml", "assets/ending.png");
        kel::utils::CustomTransitions::registerTransitions();  // the ending scene's
        double progress = 0;
        mAssets->loadQueue([&](double p) { progress = p; });
        ASSERT_TRUE(rendertest::pumpUntil([&] { return progress == 1.0; }, 2000));
        makeSession();
    }

    void makeSession() {
        if (mGame) mGame->removeFromParent();
        mGame.reset();
        events.clear();
        dispatched.clear();
        mGame = std::make_shared<delvaroon::DelvaroonGame>(mAssets);
        mGame->eventLogger([this](const std::string& name, const nlohmann::ordered_json& p) {
            events.emplace_back(name, p);
        });
        for (const char* type :
             {delvaroon::DelvaroonGame::GAME_OVER, delvaroon::DelvaroonGame::GAME_ABORT,
              delvaroon::DelvaroonGame::FIRST_LAUNCH})
            mGame->addEventListener(
                type, platform::Function([this, type] { dispatched.emplace_back(type); }));
        mEngine->stage().addChild(mGame);
    }

    void TearDown() override {
        delvaroon::GameCenter::getInstance().reset();
        if (mGame) mGame->removeFromParent();
        mGame.reset();
        mAssets.reset();
        kel::core::AssetManager::getInstance().clearForTesting();
        kel::core::Maestro::getInstance().clearForTesting();
        FakeEngineTest::TearDown();
        mNative.close();
    }

    // One frame of `ms` milliseconds as the main loop runs it: the clock,
    // the due timers (the tilt samples), then the engine's juggler and
    // "enterFrame".
    void frame(int ms = 16) {
        platform::Clock::advance(ms);
        platform::runDueTimers();
        mEngine->advanceTime(ms / 1000.0);
    }
    void touch(const char* phase, double x = 160, double y = 240) {
        mEngine->touchProcessor()->enqueue(0, phase, x, y);
        frame(0);
    }
    // Launches the waiting ship with a touch on the playfield, released.
    void launch() {
        touch("began");
        touch("ended");
    }
    delvaroon::PlayerShip& ship() { return mGame->playerShip(); }
    delvaroon::DelvaroonGameTestAccess access() {
        return delvaroon::DelvaroonGameTestAccess(*mGame);
    }

    testsupport::TempDir mStorage;
    testsupport::TempDir mSounds;
    std::shared_ptr<engine::utils::AssetManager> mAssets;
    std::shared_ptr<delvaroon::DelvaroonGame> mGame;
    std::vector<std::pair<std::string, nlohmann::ordered_json>> events;
    std::vector<std::string> dispatched;
};

}  // namespace sessiontest
