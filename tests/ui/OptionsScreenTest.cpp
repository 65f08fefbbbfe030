/*
 * Tests the options screen by tapping its widgets on the stage, then checking the config options,
 * the music volume, the player data, the highscore table and the config file in the fixture's
 * storage folder. The controller holds two plain screens, "menu" and "about", beside the options
 * screen, and a counter records each OPTIONS_CHANGED the controller raises. The menu is shown
 * before the options, so the menu is the controller's last screen. ConfigOptions and Maestro are
 * process-wide instances, so SetUp rewrites the three options before every test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "components/ConfirmDialog.h"
#include "components/InputDialog.h"
#include "components/ToggleButton.h"
#include "components/UIEvents.h"
#include "engine/widgets/Button.h"
#include "foundation/core/Maestro.h"
#include "foundation/utils/ConfigOptions.h"
#include "foundation/utils/Highscore.h"
#include "foundation/utils/HighscoreTable.h"
#include "game/PlayerData.h"
#include "platform/Files.h"
#include "platform/Function.h"
#include "tests/ui/ScreenFixture.h"
#include "ui/OptionsScreen.h"
#include "ui/UIController.h"

namespace {

class OptionsScreenTest : public screentest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // If the base fixture failed fatally, the engine and stage may be missing, so nothing
        // below may run.
        if (HasFatalFailure()) return;
        auto& options = kel::utils::ConfigOptions::instance();
        options.setOption("music", "1");
        options.setOption("invertcontrols", "0");
        options.setOption("tutorial", "1");
        // The controller puts its screens on the fixture's stage, so dialogs the screen opens land
        // there too and top() can find them.
        controller = std::make_shared<ui::UIController>(*mEngine, stage());
        screen = std::make_shared<ui::OptionsScreen>(*mEngine, assets(), *playerData, table,
                                                     gameCenter());
        controller->registerScreen(std::make_shared<ui::UIScreen>(*mEngine, assets()), "menu");
        controller->registerScreen(std::make_shared<ui::UIScreen>(*mEngine, assets()), "about");
        controller->registerScreen(screen, "options");
        // The tests expect 0 after leaving an unchanged screen and 1 after leaving a changed one.
        controller->addEventListener(ui::UIEvents::OPTIONS_CHANGED,
                                     platform::Function([this] { ++announced; }));
        controller->showScreen("menu");
        controller->showScreen("options");
    }
    void TearDown() override {
        if (screen) screen->destroy();
        controller.reset();
        screen.reset();
        ScreenTest::TearDown();
    }
    // The storage folder is the fixture's fresh temp dir, so the file exists only if the screen
    // wrote options.
    std::filesystem::path configFile() const { return dir.path() / "config.txt"; }
    // A dialog opened by a tap is the stage's last child; the cast yields null if the top child is
    // some other type, which the ASSERT_TRUE calls catch.
    template <class Dialog>
    std::shared_ptr<Dialog> top() {
        return std::dynamic_pointer_cast<Dialog>(stage().getChildAt(stage().numChildren() - 1));
    }

    kel::utils::HighscoreTable table{50};
    std::shared_ptr<ui::UIController> controller;
    std::shared_ptr<ui::OptionsScreen> screen;
    int announced = 0;
};

TEST_F(OptionsScreenTest, TogglesTakeEffectAndAreWrittenOnLeaving) {
    auto& maestro = kel::core::Maestro::getInstance();
    // The volume starts at 1, so a drop to 0 after one tap shows that the music toggle acts at
    // once.
    maestro.setMusicVolume(1);
    saveScreenshot(renderFrame(), "options");
    // BACK on a fresh screen: nothing written, nothing announced.
    tapOn(*screen->buttonBack());
    EXPECT_EQ(announced, 0);
    EXPECT_FALSE(std::filesystem::exists(configFile()));

    controller->showScreen("options");
    tapOn(*screen->toggleMusic()->button());
    EXPECT_EQ(maestro.musicVolume(), 0) << "silenced at once";
    EXPECT_FALSE(std::filesystem::exists(configFile())) << "written only on leaving";
    tapOn(*screen->toggleControls()->button());
    tapOn(*screen->toggleControls()->button());  // on and off again still counts
    tapOn(*screen->buttonBack());
    // There is one announcement for the whole visit, not one per tap.
    EXPECT_EQ(announced, 1);
    const auto text = platform::Files::readText(configFile()).value_or("");
    EXPECT_NE(text.find("music"), std::string::npos) << text;
    // A separate reader of the same file name checks what was stored on disk rather than the live
    // instance.
    kel::utils::ConfigOptions reread("config.txt");
    reread.readFromFile();
    EXPECT_FALSE(reread.getOptionBoolean("music"));
    EXPECT_FALSE(reread.getOptionBoolean("invertcontrols"));

    // The tutorial switched itself off meanwhile: the toggle follows.
    kel::utils::ConfigOptions::instance().setOptionBoolean("tutorial", false);
    // Showing the screen again reads the current options back into the toggles.
    controller->showScreen("options");
    EXPECT_FALSE(screen->toggleTutorial()->state());
    tapOn(*screen->buttonAbout());
    EXPECT_EQ(controller->currentScreen(), "about");
}

TEST_F(OptionsScreenTest, ResetAsksFirstAndEmptiesProgressAndHighscores) {
    // The crystals are saved first, so the reset has stored progress to clear.
    playerData->addCrystals(900);
    playerData->save();
    table.registerScore(500, "Ann");
    tapOn(*screen->buttonReset());
    auto dialog = top<ui::components::ConfirmDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->buttonOk()->text(), "RESET");
    tapOn(*dialog->buttonCancel());
    EXPECT_EQ(playerData->crystals(), 900);
    // Cancel leaves the changed flag down; only a confirmed reset raises it.
    EXPECT_FALSE(screen->optionsChanged());

    tapOn(*screen->buttonReset());
    tapOn(*top<ui::components::ConfirmDialog>()->buttonOk());
    EXPECT_EQ(playerData->crystals(), 0);
    EXPECT_EQ(table.highscores()[0]->value, 0);
    EXPECT_TRUE(screen->optionsChanged());
    // The reset marks the options as changed but writes no config file; as the first test shows,
    // writing waits for leaving.
    EXPECT_FALSE(std::filesystem::exists(configFile()));
}

TEST_F(OptionsScreenTest, NameChangePresetsAndSavesAndCancelKeepsTheName) {
    tapOn(*screen->buttonName());
    auto dialog = top<ui::components::InputDialog>();
    ASSERT_TRUE(dialog);
    // A DONE event with an empty std::any stands for a cancelled input, and the name stays empty.
    dialog->dispatchEventWith(ui::UIEvents::DONE, false, std::any());  // cancelled
    EXPECT_EQ(playerData->playerName(), "");

    tapOn(*screen->buttonName());
    top<ui::components::InputDialog>()->dispatchEventWith(ui::UIEvents::DONE, false,
                                                          std::string("Bo;b"));
    // The semicolon in "Bo;b" is dropped before the name is stored.
    EXPECT_EQ(playerData->playerName(), "Bob");
    EXPECT_FALSE(playerData->dataChanged()) << "saved at once";
    // A name change saves the player data but does not count as an options change.
    EXPECT_FALSE(screen->optionsChanged());
}

}  // namespace
