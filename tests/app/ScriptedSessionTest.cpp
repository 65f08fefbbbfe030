/*
 * Plays scripted sessions of the whole game in this process through InProcessApp. Each step posts
 * mouse events to the window queue, advances the loop by fixed 1/60 s frames, and then checks the
 * state that the root Main object, its UI controller and the game expose. SetUp seeds the data
 * folder with a saved player before the harness opens it, so both tests begin as a returning
 * player; TearDown closes the harness. Each test first waits for the title's menu button, since
 * root() and its screens are only there once start-up is done. Named frames are captured and saved
 * as PNGs under the build's screenshots folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/Delvaroon.h"
#include "app/Main.h"
#include "backend/Backend.h"
#include "components/ConfirmDialog.h"
#include "components/NumberFlag.h"
#include "engine/assets/text/TextField.h"
#include "engine/render/core/Engine.h"
#include "engine/scene/display/Stage.h"
#include "engine/widgets/Button.h"
#include "foundation/core/AssetManager.h"
#include "foundation/core/Maestro.h"
#include "game/DelvaroonGame.h"
#include "game/PlayerData.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/NativeStage.h"
#include "platform/Png.h"
#include "platform/Timers.h"
#include "platform/media/SoundMixer.h"
#include "platform/net/HttpLoader.h"
#include "tests/app/InProcessApp.h"
#include "tests/support/TestSupport.h"
#include "ui/GameOver.h"
#include "ui/HighscoresScreen.h"
#include "ui/MenuScreen.h"
#include "ui/UIController.h"
#include "ui/UpgradeButton.h"
#include "ui/UpgradeScreen.h"

namespace {

// The whole game in this process on a 320 × 480 window (one pixel per
// point), driven frame by frame on a manual clock, with the mouse posted to
// the window's input queue as a person would click.
class ScriptedSession : public ::testing::Test {
protected:
    // The save is written before the harness opens the folder, so the game starts from this
    // player; the purchase check below relies on its 1500 crystals.
    void SetUp() override {
        // A returning player with crystals to spend.
        std::ofstream(dir.path() / "playerdata.txt", std::ios::binary)
            << "Ann;1500;;fuelCapacity:0,hullArmor:0,shieldCapacity:0,tractorRange:0,"
               "largeCrystals:0;3;2;1500;false";
        ASSERT_TRUE(harness.open(dir.path(), 320, 480, 0));
    }
    void TearDown() override { harness.close(); }

    // One pass of the main loop; with a name, the frame is saved as a
    // screenshot for people to look at.
    void frame(const std::string& shot = "") {
        // Each call advances the manual clock by about 16.7 ms. The frame is read back only when a
        // name asks for a screenshot, and capture() below then returns it.
        harness.frame(1000.0 / 60, !shot.empty());
        if (shot.empty()) return;
        const auto folder = testsupport::binaryDir() / "screenshots";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(platform::savePng(folder / ("session_" + shot + ".png"), native.capture()));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void post(const char* type, double x, double y) { harness.post(type, x, y); }
    void click(engine::display::DisplayObject& target) {
        // The centre of the target's bounds on the stage is posted unscaled, since this window has
        // one pixel per stage point; WholePictureTest scales it for other sizes.
        const auto bounds = target.getBounds(target.stage());
        const double x = bounds.x + bounds.width / 2, y = bounds.y + bounds.height / 2;
        post("mouseMove", x, y);
        post("mouseDown", x, y);
        // A frame between press and release lets the press register before the release arrives.
        // The two frames after it let the release be handled before the caller checks the result.
        frame();
        post("mouseUp", x, y);
        frames(2);
    }
    delvaroon::Main* root() {
        auto* engine = engine::core::Engine::current();
        // Null before the engine runs or while its root is not yet a Main, which the start-up
        // loops poll for.
        return engine ? dynamic_cast<delvaroon::Main*>(engine->root().get()) : nullptr;
    }
    template <class Screen>
    std::shared_ptr<Screen> screen(const std::string& name) {
        return std::dynamic_pointer_cast<Screen>(root()->uiController()->getScreen(name));
    }
    std::shared_ptr<ui::components::ConfirmDialog> topDialog() {
        auto& stage = engine::core::Engine::current()->stage();
        // The last child of the stage is the top-most one; a null result means no confirm dialog
        // is on top.
        return std::dynamic_pointer_cast<ui::components::ConfirmDialog>(
            stage.getChildAt(stage.numChildren() - 1));
    }

    testsupport::TempDir dir;
    apptest::InProcessApp harness;
    platform::NativeStage& native = harness.native;
};

TEST_F(ScriptedSession, TitleMenuUpgradesHighscoresAndBackToPlay) {
    // Waits at most 3000 frames, 50 s of game time, for the title to appear.
    for (int i = 0; i < 3000 && !(root() && root()->menuButton()); ++i) frame();
    ASSERT_TRUE(root() && root()->menuButton()) << "the game did not start";
    frames(90);
    frame("1_title");

    click(*root()->menuButton());
    frames(30);
    frame("2_menu");
    ASSERT_EQ(root()->uiController()->currentScreen(), "menu");
    auto menu = screen<ui::MenuScreen>("menu");
    EXPECT_EQ(menu->upgradesFlag()->parent(), menu.get()) << "1500 crystals buy something";

    click(*menu->buttonUpgrades());
    frames(10);
    frame("3_upgrades");
    ASSERT_EQ(root()->uiController()->currentScreen(), "upgrades");
    auto upgrades = screen<ui::UpgradeScreen>("upgrades");
    // The second upgrade entry is the one checked as hull armour below; 1500 − 1100 puts its first
    // level at 400 crystals.
    click(*upgrades->upgradeComponents()[1]->button());
    auto dialog = topDialog();
    ASSERT_TRUE(dialog) << "buying asks first";
    frame("4_purchase");
    click(*dialog->buttonOk());
    frames(10);
    frame("5_bought");
    auto& data = root()->game()->playerData();
    EXPECT_EQ(data.getLevelForUpgrade(delvaroon::PlayerData::HULL_ARMOR), 1u);
    EXPECT_EQ(data.crystals(), 1100);

    click(*upgrades->buttonBack());
    EXPECT_EQ(root()->uiController()->currentScreen(), "menu");
    EXPECT_TRUE(root()->needsRestart()) << "the waiting world is rebuilt with the upgrade";
    click(*menu->buttonHighscores());
    frames(10);
    frame("6_highscores");
    auto scores = screen<ui::HighscoresScreen>("scores");
    ASSERT_EQ(root()->uiController()->currentScreen(), "scores");
    // Without service settings the online pages find nobody to answer.
    click(*scores->pageButton(ui::HighscoresScreen::SCORES_DAILY));
    EXPECT_TRUE(scores->scoresLoading());
    // Waits up to 600 frames, ten seconds of game time, for the failed request to end its loading
    // state.
    for (int i = 0; i < 600 && scores->scoresLoading(); ++i) frame();
    EXPECT_EQ(scores->message(), "UNABLE TO LOAD SCORES");
    frame("6b_highscores_offline");
    click(*scores->buttonBack());
    frames(10);
    frame("7_menu_again");
    ASSERT_EQ(root()->uiController()->currentScreen(), "menu");

    click(*menu->buttonPlay());
    frames(30);
    frame("8_play");
    EXPECT_FALSE(root()->uiController()->parent()) << "the menus are gone";
    EXPECT_EQ(root()->menuButton()->parent(), root());
    EXPECT_FALSE(root()->needsRestart());
    EXPECT_EQ(root()->game()->gameState(), delvaroon::DelvaroonGame::GAME_STATE_PRELAUNCH);
}

TEST_F(ScriptedSession, ARunEndsInTheGameOverPanelWhichLeadsToTheMenusOrANewWorld) {
    for (int i = 0; i < 3000 && !(root() && root()->menuButton()); ++i) frame();
    ASSERT_TRUE(root() && root()->menuButton()) << "the game did not start";
    frames(60);
    auto& game = *root()->game();
    const uint32_t firstSeed = game.randomSeed();
    // Touching the playfield launches the ship.
    post("mouseDown", 160, 300);
    frame();
    post("mouseUp", 160, 300);
    frames(60);
    ASSERT_EQ(game.gameState(), delvaroon::DelvaroonGame::GAME_STATE_RUNNING);
    EXPECT_FALSE(root()->menuButton()->parent());

    // The run is ended directly instead of being played out, so the panel shows without waiting on
    // the flight.
    game.endGame();
    ASSERT_TRUE(root()->gameOverScreen());
    frames(30);
    frame("9_gameover");
    auto panel = root()->gameOverScreen();
    EXPECT_FALSE(panel->deathTypeText()->text().empty());
    // A touch skips to the summary; MENU leads to the menus.
    post("mouseDown", 160, 100);
    frame();
    post("mouseUp", 160, 100);
    frames(40);
    frame("10_summary");
    click(*panel->buttonMenu());
    EXPECT_FALSE(root()->gameOverScreen());
    EXPECT_EQ(root()->uiController()->currentScreen(), "menu");

    // PLAY after an ended run builds a new world.
    click(*screen<ui::MenuScreen>("menu")->buttonPlay());
    EXPECT_EQ(game.gameState(), delvaroon::DelvaroonGame::GAME_STATE_PRELAUNCH);
    // A changed seed is how the test sees that a new world was built, instead of the ended one
    // being reused.
    EXPECT_NE(game.randomSeed(), firstSeed);
}

}  // namespace
