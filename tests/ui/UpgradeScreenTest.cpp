/*
 * Tests the upgrade rows alone and the whole upgrade screen under a controller. A row takes its
 * text, enabled state, font colour and lit level blocks from the player's level and crystals and
 * from the services' playtest switch. The case table builds a fresh row for each set of inputs.
 * The screen test cancels and confirms purchases through the confirm dialog, checks that every row
 * follows the new balance, and checks that BACK announces UPGRADES_CHANGED once and saves the
 * player data only when something was bought.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "components/ConfirmDialog.h"
#include "components/UIEvents.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/display/Image.h"
#include "engine/scene/display/Sprite.h"
#include "engine/widgets/Button.h"
#include "game/PlayerData.h"
#include "platform/Function.h"
#include "platform/Trace.h"
#include "tests/ui/ScreenFixture.h"
#include "ui/UIController.h"
#include "ui/UpgradeButton.h"
#include "ui/UpgradeScreen.h"

using delvaroon::PlayerData;
using ui::UpgradeButton;

namespace {

class UpgradeScreenTest : public screentest::ScreenTest {
protected:
    // Each call builds a new row after the state is set and adds it to the stage, so its bounds
    // are real and it can be tapped.
    std::shared_ptr<UpgradeButton> row(const std::string& name = PlayerData::HULL_ARMOR) {
        auto button = std::make_shared<UpgradeButton>(*mEngine, assets(), *playerData, services,
                                                      "HULL ARMOR", name);
        stage().addChild(button);
        return button;
    }
    // Withdrawing the whole balance first leaves exactly `amount`; the save clears the changed
    // flag, so a later check of dataChanged sees only what the test itself did.
    void setCrystals(int32_t amount) {
        playerData->withdrawCrystals(playerData->crystals());
        playerData->addCrystals(amount);
        playerData->save();
    }
    // The dialog the last tap opened: the stage's top child.
    std::shared_ptr<ui::components::ConfirmDialog> dialog() {
        return std::dynamic_pointer_cast<ui::components::ConfirmDialog>(
            stage().getChildAt(stage().numChildren() - 1));
    }
    // Lit blocks are written as "#" and the others as ".", so a level 2 row reads "##..".
    std::string blocks(const UpgradeButton& b) {
        const auto on = mAssets->getTextureAtlas("delvaroon_ui")->getTexture("upgrade_on");
        std::string text;
        for (const auto& block : b.levelBlocks()) text += block->texture() == on ? "#" : ".";
        return text;
    }
};

TEST_F(UpgradeScreenTest, ButtonStatesFollowLevelCrystalsAndPlaytestMode) {
    struct Case {
        uint32_t level;
        int32_t crystals;
        bool playtest;
        std::string text;
        bool enabled;
        uint32_t colour;
        std::string blocks;
    };
    // Prices are 400, 1000, 2000 and 4000 for the four levels.
    const Case cases[] = {
        {0, 0, false, "UPGRADE   400", false, 0x526369, "...."},
        {0, 399, false, "UPGRADE   400", false, 0x526369, "...."},
        {0, 400, false, "UPGRADE   400", true, 0xE0E0E0, "...."},
        {2, 1999, false, "UPGRADE   2000", false, 0x526369, "##.."},
        {2, 0, true, "UPGRADE   2000", true, 0xE0E0E0, "##.."},
        {4, 99999, false, "MAX", false, 0x00BAFF, "####"},
        {4, 0, true, "MAX", false, 0x00BAFF, "####"},
    };
    // A row is enabled when the crystals reach the price, or in playtest mode, and never at MAX:
    // 399 against 400 is disabled and 400 is enabled, and playtest with 0 crystals is enabled at
    // level 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " level " + std::to_string(c.level));
        playerData->setLevelForUpgrade(PlayerData::HULL_ARMOR, c.level);
        setCrystals(c.crystals);
        services.playtest = c.playtest;
        auto b = row();
        EXPECT_EQ(b->button()->text(), c.text);
        EXPECT_EQ(b->button()->enabled(), c.enabled);
        EXPECT_EQ(b->button()->fontColor(), c.colour);
        // Alpha stays 1 in every case, so a disabled row shows only through its grey font colour.
        EXPECT_EQ(b->button()->alpha(), 1);
        EXPECT_EQ(blocks(*b), c.blocks);
        // Each case removes its row, so rows do not pile up on the stage.
        b->removeFromParent(true);
    }
}

TEST_F(UpgradeScreenTest, BuyingAsksFirstAndRefreshesEveryRow) {
    setCrystals(1100);
    auto controllerPtr = std::make_shared<ui::UIController>(*mEngine, stage());
    auto& controller = *controllerPtr;
    auto screen = std::make_shared<ui::UpgradeScreen>(*mEngine, assets(), *playerData, services);
    controller.registerScreen(screen, "upgrades");
    controller.registerScreen(std::make_shared<ui::UIScreen>(*mEngine, assets()), "menu");
    std::vector<std::string> events;
    // The vector records each UPGRADES_CHANGED, so the count of announcements can be checked.
    controller.addEventListener(ui::UIEvents::UPGRADES_CHANGED,
                                platform::Function([&] { events.push_back("changed"); }));
    controller.showScreen("upgrades");
    EXPECT_EQ(screen->crystalsText()->text(), "$ 1100");
    // The rows come in a fixed order, fuel first and hull second, five in all.
    auto& fuel = *screen->upgradeComponents()[0];
    auto& hull = *screen->upgradeComponents()[1];
    EXPECT_EQ(screen->upgradeComponents().size(), 5u);
    EXPECT_EQ(fuel.label()->text(), "FUEL CAPACITY");
    EXPECT_TRUE(hull.button()->enabled());

    // CANCEL changes nothing.
    tapOn(*fuel.button());
    ASSERT_TRUE(dialog());
    // The dialog names the row's label and its level 0 price of 400.
    EXPECT_EQ(dialog()->textField()->text(),
              "PURCHASE FUEL CAPACITY UPGRADE FOR 400 LUMINUM CRYSTALS ?");
    EXPECT_EQ(dialog()->buttonOk()->text(), "BUY");
    tapOn(*dialog()->buttonCancel());
    EXPECT_EQ(playerData->crystals(), 1100);
    EXPECT_FALSE(playerData->dataChanged());

    // BUY takes the price; the next purchase leaves too little for any row.
    platform::TraceCapture trace;
    tapOn(*fuel.button());
    tapOn(*dialog()->buttonOk());
    EXPECT_TRUE(trace.contains("UpgradeButton.confirmUpgradeHandler(): confirmed=true"));
    // 1100 - 400 = 700; the next fuel level costs 1000, more than 700, so fuel disables while
    // hull, still at 400, stays enabled.
    EXPECT_EQ(playerData->crystals(), 700);
    EXPECT_EQ(playerData->getLevelForUpgrade(PlayerData::FUEL_CAPACITY), 1u);
    EXPECT_EQ(screen->crystalsText()->text(), "$ 700");
    EXPECT_EQ(fuel.button()->text(), "UPGRADE   1000");
    EXPECT_FALSE(fuel.button()->enabled());
    EXPECT_TRUE(hull.button()->enabled());
    tapOn(*hull.button());
    tapOn(*dialog()->buttonOk());
    // 700 - 400 = 300, below the lowest price of 400, so every row, the last one included,
    // disables at once.
    EXPECT_EQ(screen->crystalsText()->text(), "$ 300");
    EXPECT_FALSE(hull.button()->enabled()) << "the other rows follow at once";
    EXPECT_FALSE(screen->upgradeComponents()[4]->button()->enabled());

    // BACK tells the root once and saves.
    EXPECT_TRUE(events.empty());
    tapOn(*screen->buttonBack());
    // BACK announces once for the whole visit, not once per purchase.
    EXPECT_EQ(events, std::vector<std::string>{"changed"});
    EXPECT_EQ(controller.currentScreen(), "menu");
    // The changed flag is down and the file exists, so leaving saved the player data.
    EXPECT_FALSE(playerData->dataChanged());
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "playerdata.txt"));

    // Back again without buying: nothing to tell, nothing written.
    std::filesystem::remove(dir.path() / "playerdata.txt");
    controller.showScreen("upgrades");
    tapOn(*screen->buttonBack());
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "playerdata.txt"));
    screen->destroy();
}

}  // namespace
