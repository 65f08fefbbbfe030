/*
 * Tests the main menu and the screens it leads to. The badges show affordable upgrades and new
 * relics, and the game services button appears only after a sign-in. Each button switches to its
 * screen through the UI controller. The about screen's text is checked, along with its scroll
 * reset. Achievement banners slide in, stay, and are released once gone. The rate reminder appears
 * only on the third launch and picks a store address per platform. Every screen the menu leads to,
 * apart from about, is registered as a plain UIScreen, so only the switch itself is checked.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/Banner.h"
#include "components/ConfirmDialog.h"
#include "components/NumberFlag.h"
#include "components/ScrollWindow.h"
#include "components/UIEvents.h"
#include "engine/assets/text/TextField.h"
#include "engine/render/display/Image.h"
#include "engine/scene/events/Event.h"
#include "engine/widgets/Button.h"
#include "foundation/utils/DebugTools.h"
#include "game/PlayerData.h"
#include "game/world/Relic.h"
#include "platform/Function.h"
#include "platform/Trace.h"
#include "platform/Url.h"
#include "tests/ui/ScreenFixture.h"
#include "ui/AboutScreen.h"
#include "ui/MenuScreen.h"
#include "ui/RateReminder.h"
#include "ui/UIController.h"

using delvaroon::PlayerData;

namespace {

class MenuScreenTest : public screentest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        controller = std::make_shared<ui::UIController>(*mEngine, stage());
        menu = std::make_shared<ui::MenuScreen>(*mEngine, assets(), *playerData, *relics,
                                                gameCenter());
        controller->registerScreen(menu, "menu");
        for (const char* name : {"options", "scores", "upgrades", "collection"})
            controller->registerScreen(std::make_shared<ui::UIScreen>(*mEngine, assets()), name);
        about = std::make_shared<ui::AboutScreen>(*mEngine, assets());
        controller->registerScreen(about, "about");
    }
    void TearDown() override {
        controller.reset();
        menu.reset();
        about.reset();
        ScreenTest::TearDown();
    }
    // True only for a non-null child whose parent is the menu itself. A badge that is built but
    // not added counts as absent.
    bool hasChild(const std::shared_ptr<engine::display::DisplayObject>& child) {
        return child && child->parent() == menu.get();
    }
    std::shared_ptr<ui::UIController> controller;
    std::shared_ptr<ui::MenuScreen> menu;
    std::shared_ptr<ui::AboutScreen> about;
};

TEST_F(MenuScreenTest, BadgesShowWhatIsAffordableAndNew) {
    controller->showScreen("menu");
    EXPECT_FALSE(hasChild(menu->upgradesFlag())) << "no crystals, nothing to buy";
    EXPECT_FALSE(hasChild(menu->relicsFlag()));
    EXPECT_FALSE(menu->buttonGC()->visible()) << "nobody signed in";

    // With 400 crystals the upgrade badge shows 5. A relic flagged new brings back the relic
    // badge, and a sign-in shows the game services button. Each change appears when the menu is
    // shown again.
    playerData->addCrystals(400);
    relics->relics()[3]->isNew(true);
    gameServices->signIn("Ada");
    controller->showScreen("menu");
    ASSERT_TRUE(hasChild(menu->upgradesFlag()));
    EXPECT_EQ(menu->upgradesFlag()->numberText()->text(), "5");
    EXPECT_TRUE(hasChild(menu->relicsFlag()));
    EXPECT_TRUE(menu->buttonGC()->visible());

    // Raising these five upgrades to level 4 and clearing the new flags hides both badges, even
    // though the 400 crystals remain.
    for (const char* name :
         {PlayerData::FUEL_CAPACITY, PlayerData::HULL_ARMOR, PlayerData::SHIELD_CAPACITY,
          PlayerData::TRACTOR_RANGE, PlayerData::LARGE_CRYSTALS})
        playerData->setLevelForUpgrade(name, 4);
    relics->clearNewFlags();
    controller->showScreen("menu");
    EXPECT_FALSE(hasChild(menu->upgradesFlag())) << "everything at its maximum";
    EXPECT_FALSE(hasChild(menu->relicsFlag()));

    // Layout: PLAY centred, the right-hand button's right edge on the column's.
    EXPECT_DOUBLE_EQ(menu->buttonPlay()->x(), 160);
    EXPECT_DOUBLE_EQ(menu->buttonPlay()->y(), 79);
    EXPECT_DOUBLE_EQ(menu->buttonCollection()->getBounds(menu.get()).right(), 301);
    EXPECT_EQ(menu->titleText()->text(), "MENU");
}

TEST_F(MenuScreenTest, ButtonsLeadToTheirScreensAndPlayIsReported) {
    std::vector<std::string> plays;
    controller->addEventListener(ui::UIEvents::MENU_PLAY,
                                 platform::Function([&] { plays.push_back("play"); }));
    controller->showScreen("menu");
    // Holds references to the button pointers. The menu is shown again before each tap, so every
    // case starts from the menu and lastScreen must read menu.
    const std::pair<const std::shared_ptr<engine::display::Button>&, const char*> cases[] = {
        {menu->buttonHighscores(), "scores"},
        {menu->buttonCollection(), "collection"},
        {menu->buttonOptions(), "options"},
        {menu->buttonUpgrades(), "upgrades"},
    };
    for (const auto& [button, screen] : cases) {
        controller->showScreen("menu");
        tapOn(*button);
        EXPECT_EQ(controller->currentScreen(), screen);
        EXPECT_EQ(controller->lastScreen(), "menu");
    }
    controller->showScreen("menu");
    tapOn(*menu->buttonPlay());
    EXPECT_EQ(plays, std::vector<std::string>{"play"});

    // After a sign-in the button is visible, and tapping it opens the achievements view through
    // the game services.
    gameServices->signIn("Ada");
    controller->showScreen("menu");
    tapOn(*menu->buttonGC());
    EXPECT_EQ(gameServices->calls.back(), "showAchievementsView");
}

TEST_F(MenuScreenTest, AboutShowsNameVersionAndCreditsFromTheTopEachTime) {
    const std::string text = ui::AboutScreen::aboutText();
    // The text must start with a blank line, the name, V and the app version, then an empty line.
    // A ### line appears later, between blank lines.
    EXPECT_EQ(text.rfind("\nDELVAROON\nV " + kel::utils::DebugTools::getAppVersion() + "\n\n", 0),
              0u);
    EXPECT_NE(text.find("\n\n###\n"), std::string::npos);

    controller->showScreen("menu");
    controller->showScreen("about");
    EXPECT_EQ(about->aboutTextField()->text(), text);
    // Scrolling the credits to 200 and closing must not carry over. The next showing puts the text
    // back at y = 0.
    about->creditsScroller()->scrollTo(200);
    tapOn(*about->buttonClose());
    EXPECT_EQ(controller->currentScreen(), "menu");
    controller->showScreen("about");
    EXPECT_DOUBLE_EQ(about->aboutTextField()->y(), 0) << "scrolled back to the top";
}

TEST_F(MenuScreenTest, BannerSlidesInStaysAndIsReleasedOnceGone) {
    // Through the wrapper: only a completed achievement with known texts.
    gameServices->signIn("Ada");
    // The delivered list gives delvaroon_exit a title and a description. 99.5 adds no banner,
    // while 100 adds one showing the title in capitals over the description, as in DAYLIGHT\nOut!.
    gameServices->deliver({"achievementsLoaded", {{"delvaroon_exit", "Daylight", "Out!"}}});
    const int before = stage().numChildren();
    gameCenter().submitAchievement("delvaroon_exit", 99.5);
    EXPECT_EQ(stage().numChildren(), before);
    gameCenter().submitAchievement("delvaroon_exit", 100);
    ASSERT_EQ(stage().numChildren(), before + 1);
    std::weak_ptr<ui::components::Banner> first =
        std::dynamic_pointer_cast<ui::components::Banner>(stage().getChildAt(before));
    ASSERT_FALSE(first.expired());
    EXPECT_EQ(first.lock()->text()->text(), "DAYLIGHT\nOut!");
    EXPECT_DOUBLE_EQ(first.lock()->text()->x(), 80);
    EXPECT_DOUBLE_EQ(first.lock()->icon()->x(), 36);
    // The banner starts 48 above the stage, at y = -48, and reaches y = 0 within 0.5 s.
    EXPECT_DOUBLE_EQ(first.lock()->y(), -48);

    frame(0.5);
    EXPECT_DOUBLE_EQ(first.lock()->y(), 0);
    frame(1.5);  // 2.0 s
    // The local pointer is reset straight away. The weak pointer staying alive shows that
    // something else holds the second banner.
    auto secondPtr = ui::components::Banner::create(*mEngine, assets(), "Two", "Second");
    std::weak_ptr<ui::components::Banner> second = secondPtr;
    secondPtr.reset();
    // Trace: the first banner still sits at 0 at 7.0 s, has moved up by 7.3 s, and is released by
    // 7.61 s. The second, made at 2.0 s, is still held at 9.31 s and gone by 9.62 s.
    frame(5.0);  // 7.0 s: the first starts to leave
    EXPECT_DOUBLE_EQ(first.lock()->y(), 0);
    frame(0.3);
    EXPECT_LT(first.lock()->y(), 0);
    frame(0.3);  // 7.6 s
    frame(0.01);
    EXPECT_TRUE(first.expired()) << "the banner is gone and released";
    EXPECT_FALSE(second.expired());
    frame(1.4);  // 9.01 s: the second leaves
    frame(0.3);
    EXPECT_FALSE(second.expired());
    frame(0.31);  // 9.62 s
    EXPECT_TRUE(second.expired());
    // With both banners gone, the stage is back to its earlier child count.
    EXPECT_EQ(stage().numChildren(), before);
}

TEST_F(MenuScreenTest, RateReminderAsksOnTheThirdLaunchOnly) {
    // RateReminder is used only through its static members, and constructing one throws.
    EXPECT_THROW(ui::RateReminder(), engine::errors::AbstractClassError);
    const int before = stage().numChildren();
    // Launch counts 1, 2, 4 and 30 add nothing to the stage. Only 3 adds the confirm dialog, whose
    // cancel button is the one labelled GO AHEAD.
    for (int launches : {1, 2, 4, 30}) ui::RateReminder::popup(*mEngine, assets(), launches);
    EXPECT_EQ(stage().numChildren(), before);
    ui::RateReminder::popup(*mEngine, assets(), 3);
    ASSERT_EQ(stage().numChildren(), before + 1);
    auto dialog =
        std::dynamic_pointer_cast<ui::components::ConfirmDialog>(stage().getChildAt(before));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->buttonOk()->text(), "NO THANKS");
    EXPECT_EQ(dialog->buttonCancel()->text(), "GO AHEAD");

    std::vector<std::string> opened;
    // A URL opener catches any address the reminder opens. It is reset to empty right after the
    // tap so later tests use the default again.
    platform::setUrlOpener([&](const std::string& url) { opened.push_back(url); });
    platform::TraceCapture trace;
    tapOn(*dialog->buttonCancel());  // GO AHEAD on a desktop: no store to open
    platform::setUrlOpener({});
    EXPECT_TRUE(trace.contains("RateReminder.dialogDoneHandler(): confirmed=false"));
    EXPECT_TRUE(opened.empty());

    using ui::RateReminder;
    // On IOS the address depends on the OS version: 9.3 and 6.1 give different ones. A version
    // string with no digits matches the 6.1 address. Any platform other than IOS and AND gives an
    // empty string.
    const std::string ios = RateReminder::storeAddress("IOS", "iPhone OS 9.3");
    const std::string old = RateReminder::storeAddress("IOS", "iPhone OS 6.1");
    EXPECT_EQ(ios.rfind("https://itunes.apple.com/app/id", 0), 0u);
    EXPECT_NE(old, ios);
    EXPECT_EQ(RateReminder::storeAddress("IOS", "short"), old) << "no digit reads as 0";
    EXPECT_EQ(RateReminder::storeAddress("AND", "Android").rfind("https://play.google.com/", 0),
              0u);
    EXPECT_EQ(RateReminder::storeAddress("LNX", "Linux"), "");
}

}  // namespace
