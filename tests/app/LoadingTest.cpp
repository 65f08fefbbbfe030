/*
 * Runs the application on a real headless 640x960 stage and steps its frames by hand to check
 * start-up. SetUp opens the stage, points the application and storage folders at the test binary
 * folder and a temporary folder, switches the clock to manual and empties both process-wide
 * loaders. TearDown undoes this in reverse. The tests cover three things: the loading bar and when
 * the root starts, whether one seed always rebuilds the same world, and a start-up stopped by a
 * missing file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Delvaroon.h"
#include "app/Main.h"
#include "backend/Backend.h"
#include "components/ProgressBar.h"
#include "engine/assets/AssetManager.h"
#include "engine/render/core/Engine.h"
#include "engine/widgets/Button.h"
#include "foundation/core/AssetManager.h"
#include "foundation/core/Maestro.h"
#include "game/DelvaroonGame.h"
#include "game/PlayerShip.h"
#include "game/world/WorldMap.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/NativeStage.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "platform/display/NativeDisplayObject.h"
#include "platform/media/SoundMixer.h"
#include "tests/support/TestSupport.h"

using delvaroon::Delvaroon;

namespace {

// The application on a real headless stage, its frames stepped by hand as
// the main loop steps them.
class LoadingTest : public ::testing::Test {
protected:
    // Both loaders are emptied here, so a load finished by an earlier test cannot count as done in
    // this one.
    void SetUp() override {
        platform::StageOptions options;
        options.width = 640;
        options.height = 960;
        options.headless = true;
        ASSERT_TRUE(mStage.open(options));
        platform::Files::setApplicationDirectory(testsupport::binaryDir());
        platform::Files::setStorageDirectory(mData.path());
        platform::Clock::setManual(true);
        kel::core::AssetManager::getInstance().clearForTesting();
        kel::core::Maestro::getInstance().clearForTesting();
    }
    // The application is released first. Only then are the backend and loaders it used cleared and
    // the stage it was built on closed.
    void TearDown() override {
        mApp.reset();
        backend::Backend::shutdown();
        kel::core::AssetManager::getInstance().clearForTesting();
        kel::core::Maestro::getInstance().clearForTesting();
        platform::Clock::setManual(false);
        mStage.close();
    }

    // Unlike the main loop, this advances the clock after the enter-frame dispatch. The frame that
    // starts the root therefore leaves the clock one frame, about 16.7 ms, past the start.
    void frame() {
        mStage.pumpEvents();
        platform::runDueTimers();
        platform::NativeEvent enterFrame;
        enterFrame.type = platform::NativeEventType::ENTER_FRAME;
        mStage.dispatch(enterFrame);
        platform::Clock::advance(1000.0 / 60.0);
    }

    // Gives null while the engine's root is not yet a Main, for example during loading, so callers
    // test the result before using it.
    std::shared_ptr<delvaroon::Main> root() const {
        return std::dynamic_pointer_cast<delvaroon::Main>(mApp->engine().root());
    }

    platform::NativeStage mStage;
    testsupport::TempDir mData;
    std::unique_ptr<Delvaroon> mApp;
};

}  // namespace

TEST_F(LoadingTest, RootStartsOnceEverythingLoadedAndTheLoadingScreenGoes150msLater) {
    platform::TraceCapture log;
    mApp = std::make_unique<Delvaroon>(mStage, Delvaroon::Options{"LNX", false});
    ASSERT_TRUE(mApp->loadingScreen());
    ASSERT_TRUE(mApp->progressBar());
    EXPECT_TRUE(mStage.displayList().contains(mApp->loadingScreen().get()));
    EXPECT_EQ(mApp->progressBar()->ratio(), 0);

    std::vector<double> ratios;
    int startedAt = -1;
    // The loop is capped at 600 frames, ten seconds of manual time, and ends on the first frame
    // whose log holds the start line.
    for (int i = 0; i < 600 && startedAt < 0; ++i) {
        frame();
        if (mApp->progressBar()) ratios.push_back(mApp->progressBar()->ratio());
        if (log.contains("Delvaroon.preloadLoop(): STARTING MAIN")) {
            startedAt = i;
            // Only once all three loaders are done.
            EXPECT_TRUE(kel::core::AssetManager::getInstance().assetsLoaded());
            EXPECT_TRUE(kel::core::Maestro::getInstance().loadComplete());
            EXPECT_EQ(Delvaroon::assets()->numQueuedAssets(), 0);
        }
    }
    ASSERT_GE(startedAt, 0) << "the root never started";
    EXPECT_TRUE(mApp->failure().empty()) << mApp->failure();
    // The bar only grows and ends full.
    EXPECT_TRUE(std::is_sorted(ratios.begin(), ratios.end()));
    EXPECT_EQ(ratios.back(), 1.0);
    // Counting exact lines shows the root is started only once, even though the loop ran on after
    // nothing more was loading.
    EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(),
                         std::string("Delvaroon.preloadLoop(): STARTING MAIN")),
              1);

    // The title view: the session waits in "Prelaunch" under the title.
    auto main = root();
    ASSERT_TRUE(main && main->game());
    EXPECT_EQ(main->game()->gameState(), delvaroon::DelvaroonGame::GAME_STATE_PRELAUNCH);
    EXPECT_TRUE(main->menuButton()->parent() != nullptr);

    // The loading image stays for 150 ms after the root started (the frame
    // that started it has already moved the clock on by one frame).
    ASSERT_TRUE(mApp->loadingScreen());
    // The start left the clock 16.7 ms on, so 120 ms more makes 136.7 ms, short of 150. The next
    // 20 ms makes 156.7 ms, and the due timer removes the screen.
    platform::Clock::advance(120);
    platform::runDueTimers();
    EXPECT_TRUE(mApp->loadingScreen());
    platform::Clock::advance(20);
    platform::runDueTimers();
    EXPECT_FALSE(mApp->loadingScreen());
    EXPECT_FALSE(mApp->progressBar());
    // Once the loading screen is gone, nothing is left on the stage's native display list.
    EXPECT_EQ(mStage.displayList().numChildren(), 0u);
}

TEST_F(LoadingTest, TheSameSeedBuildsTheSameWorldAndStartPosition) {
    mApp = std::make_unique<Delvaroon>(mStage, Delvaroon::Options{"LNX", false});
    // Frames run only until the root and its game both exist.
    for (int i = 0; i < 600 && !(root() && root()->game()); ++i) frame();
    auto main = root();
    ASSERT_TRUE(main && main->game());
    auto& game = *main->game();
    const auto worldOf = [&game] {
        std::vector<std::string> ids;
        // The ids of the first 55 chunks act as the world's fingerprint.
        for (uint32_t chunk = 0; chunk < 55; ++chunk)
            ids.push_back(game.worldMap().getChunkID(chunk));
        return ids;
    };
    game.initGame(1234);
    const auto first = worldOf();
    const double x = game.playerShip().position().x(), y = game.playerShip().position().y();
    // A different seed comes between the two 1234 runs. This shows initGame rebuilds from the seed
    // rather than keeping the last world.
    game.initGame(99);
    EXPECT_NE(worldOf(), first);
    game.initGame(1234);
    EXPECT_EQ(worldOf(), first);
    EXPECT_EQ(game.playerShip().position().x(), x);
    EXPECT_EQ(game.playerShip().position().y(), y);
    EXPECT_EQ(game.randomSeed(), 1234u);
}

TEST_F(LoadingTest, AFileThatFailsStopsStartUpNamingIt) {
    // An installation without one of the sounds.
    testsupport::TempDir install;
    // A private copy of the whole assets tree is made so that one sound can be removed without
    // touching the real install.
    std::filesystem::copy(testsupport::binaryDir() / "assets", install.path() / "assets",
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove(install.path() / "assets/soundfx/refuel.wav");
    platform::Files::setApplicationDirectory(install.path());

    mApp = std::make_unique<Delvaroon>(mStage, Delvaroon::Options{"LNX", true});
    // The loop stops as soon as the stage reports a quit, and it gives up after 600 frames.
    for (int i = 0; i < 600 && !mStage.quitRequested(); ++i) frame();
    EXPECT_TRUE(mStage.quitRequested());
    EXPECT_EQ(mStage.exitCode(), 1);
    EXPECT_NE(mApp->failure().find("refuel"), std::string::npos) << mApp->failure();
    EXPECT_FALSE(root() && root()->game());
}
