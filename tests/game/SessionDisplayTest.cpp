/*
 * Plays a run on the game's stage from the generated assets, loaded the way start-up loads them,
 * with storage in a fresh temporary folder. SetUp swaps in the folder, clears the debug options,
 * turns the tutorial on, loads background textures, particle effects and sounds, and only then
 * builds the game and starts it with a fixed seed. TearDown undoes these steps in reverse: it
 * detaches the game, clears the asset and sound singletons and restores the earlier storage folder
 * before the HUD fixture tears down. The test drives time and touches through the fixture and
 * checks the HUD, tutorial texts and message window.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <utility>

#include "engine/assets/text/TextField.h"
#include "engine/render/display/Image.h"
#include "engine/scene/events/TouchPhase.h"
#include "foundation/core/AssetManager.h"
#include "foundation/core/Maestro.h"
#include "foundation/utils/ConfigOptions.h"
#include "game/DelvaroonGame.h"
#include "game/MessageWindow.h"
#include "game/PlayerShip.h"
#include "game/StatusDisplay.h"
#include "game/Tutorial.h"
#include "platform/Files.h"
#include "tests/game/HudFixture.h"
#include "tests/game/world/ShippedCave.h"

namespace {

using delvaroon::DelvaroonGame;

// The whole session on the game's stage, built from the generated assets as
// start-up builds it, in a fresh storage folder.
class SessionDisplayTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        hudtest::HudTest::SetUp();
        // A fatal failure in the base setup leaves no stage to build on, so the rest is skipped.
        if (HasFatalFailure()) return;
        // Kept so TearDown can point storage back where it was, since the storage folder is
        // global.
        mSavedStorage = platform::Files::storageDirectory();
        platform::Files::setStorageDirectory(mStorage.path());
        auto& options = kel::utils::ConfigOptions::instance();
        for (const char* key :
             {"indestructible", "unlimitedfuel", "invertcontrols", "playtestmode"})
            options.setOptionBoolean(key, false);
        options.setOptionBoolean("tutorial", true);

        ASSERT_NO_FATAL_FAILURE(worldtest::registerShippedCave());

        double progress = 0;
        // Texture repeat is on only while the background images load and is turned off before the
        // effect files.
        mAssets->textureRepeat(true);
        mAssets->enqueue("assets/bg1.png", "assets/bg2.png", "assets/bg3.png", "assets/bg4.png",
                         "assets/bg5.png");
        mAssets->loadQueue([&](double p) { progress = p; });
        // Loading is asynchronous; the fixture pumps events until the progress callback reports
        // completion, and fails if it never does.
        ASSERT_TRUE(pumpUntil([&] { return progress == 1.0; }));
        mAssets->textureRepeat(false);
        progress = 0;
        mAssets->enqueue("assets/explosion.pex", "assets/debris2.pex");
        mAssets->loadQueue([&](double p) { progress = p; });
        ASSERT_TRUE(pumpUntil([&] { return progress == 1.0; }));

        // Every effect under its base name, and the names start-up gives.
        auto& maestro = kel::core::Maestro::getInstance();
        for (const auto& file :
             std::filesystem::directory_iterator(testsupport::binaryDir() / "assets/soundfx"))
            maestro.loadSound("assets/soundfx/" + file.path().filename().string());
        for (const auto& [base, name] : {std::pair{"soundfx/explosion1", "explosionSound"},
                                         {"soundfx/engine_ignition", "liftoffSound"},
                                         {"soundfx/engine_thrust", "thrusterSound"},
                                         {"soundfx/repair2", "repair"},
                                         {"soundfx/engine_touchdown", "pad_touchdown"},
                                         {"soundfx/alarm", "lowfuelwarning"},
                                         {"music/cavern_ambience", "music"}})
            maestro.loadSound(std::string("assets/") + base + ".wav", name);
        ASSERT_TRUE(pumpUntil([&] { return maestro.loadComplete(); }));

        mGame = std::make_shared<DelvaroonGame>(
            std::shared_ptr<engine::utils::AssetManager>(mAssets.get(), [](auto*) {}));
        stage().addChildAt(mGame, 0);
        // A fixed seed keeps the generated run the same on every test.
        mGame->initGame(1234);
    }
    void TearDown() override {
        // The game is detached from the stage before its pointer is dropped, while the stage still
        // exists.
        if (mGame) mGame->removeFromParent();
        mGame.reset();
        kel::core::AssetManager::getInstance().clearForTesting();
        kel::core::Maestro::getInstance().clearForTesting();
        platform::Files::setStorageDirectory(mSavedStorage);
        hudtest::HudTest::TearDown();
    }

    testsupport::TempDir mStorage;
    std::filesystem::path mSavedStorage;
    std::shared_ptr<DelvaroonGame> mGame;
};

TEST_F(SessionDisplayTest, ARunShowsTheHudTheTutorialAndMessages) {
    auto& hud = mGame->statusDisplay();
    // The HUD joins the game only when a run is launched.
    EXPECT_EQ(hud.parent(), nullptr);  // added at launch
    engineTime(3.1);
    EXPECT_TRUE(mGame->tutorial().isShowing());
    EXPECT_EQ(mGame->tutorial().text()->text(), "TOUCH TO LAUNCH");

    touch(engine::events::TouchPhase::BEGAN, 160, 300);  // launch, and hold to thrust
    EXPECT_EQ(mGame->gameState(), DelvaroonGame::GAME_STATE_RUNNING);
    EXPECT_EQ(hud.parent(), mGame.get());
    EXPECT_FALSE(mGame->tutorial().isShowing());
    engineTime(1.0);
    EXPECT_EQ(mGame->tutorial().text()->text(), "TOUCH AND HOLD\nTO THRUST");
    const double fuelBar = hud.fuelBar()->width();
    engineTime(1.0);
    EXPECT_LT(hud.fuelBar()->width(), fuelBar);  // burning fuel shows on the bar

    mGame->showMessage("shield up", 2200);
    mGame->showNotice("gate open");
    engineTime(0.6);
    // Texts are shown upper-cased in the message window and the notice line.
    EXPECT_EQ(mGame->messageWindow().currentMessage(), "SHIELD UP");
    EXPECT_EQ(hud.noticeText()->text(), "GATE OPEN");
    uitest::UiTest::saveScreenshot(renderFrame(), "run_hud_message");
    // 0.6 s plus 2.0 s passes the message's 2200 ms, so the window is empty again.
    engineTime(2.0);  // the session counts the message's time down
    EXPECT_EQ(mGame->messageWindow().currentMessage(), "");
}

}  // namespace
