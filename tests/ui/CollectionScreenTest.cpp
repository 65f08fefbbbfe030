/*
 * Drives the collection screen through a UI controller that also knows a plain menu screen. The
 * tests check how relic rows are labelled, coloured and badged. They also check what leaving by
 * BACK or PLAY does to the new flags, the saved player data and the scroll position. SetUp saves
 * the player data once, so each test starts right after a save.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "components/ScrollWindow.h"
#include "components/UIEvents.h"
#include "engine/assets/text/TextField.h"
#include "engine/render/display/Quad.h"
#include "engine/render/display/QuadBatch.h"
#include "engine/widgets/Button.h"
#include "game/PlayerData.h"
#include "game/world/Relic.h"
#include "game/world/RelicsManager.h"
#include "tests/ui/ScreenFixture.h"
#include "ui/CollectionScreen.h"
#include "ui/RelicsList.h"
#include "ui/UIController.h"

namespace {

class CollectionScreenTest : public screentest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        controller = std::make_shared<ui::UIController>(*mEngine, stage());
        screen = std::make_shared<ui::CollectionScreen>(*mEngine, assets(), *relics, *playerData);
        controller->registerScreen(std::make_shared<ui::UIScreen>(*mEngine, assets()), "menu");
        controller->registerScreen(screen, "collection");
        playerData->save();
    }
    void TearDown() override {
        // The screen is destroyed and released before the base fixture's TearDown runs, while the
        // engine it was built with still exists.
        if (screen) screen->destroy();
        controller.reset();
        screen.reset();
        ScreenTest::TearDown();
    }
    delvaroon::Relic& relic(size_t i) { return *relics->relics()[i]; }

    std::shared_ptr<ui::UIController> controller;
    std::shared_ptr<ui::CollectionScreen> screen;
};

TEST_F(CollectionScreenTest, RowsShowCompletedRelicsAndHideTheOthers) {
    ASSERT_GE(relics->relics().size(), 3u);
    relic(0).foundCount(100);
    relic(1).foundCount(101);
    relic(1).isNew(true);
    controller->showScreen("menu");
    controller->showScreen("collection");
    auto& list = *screen->relicsList();
    const auto& texts = list.textFields();
    // Each relic row owns two text fields, a title at 2i and an info line at 2i+1. Relic 0's info
    // is index 1 and relic 1's is index 3. A found count of 100 reads COMPLETED A LOT, while 101
    // prints the count.
    EXPECT_EQ(texts[1]->text(), std::to_string(relic(0).numParts()) + " PARTS / COMPLETED A LOT");
    EXPECT_EQ(texts[3]->text(), std::to_string(relic(1).numParts()) + " PARTS / 101x COMPLETED");
    EXPECT_EQ(texts[4]->text(), "???");
    EXPECT_DOUBLE_EQ(texts[4]->y(), 2 * 59 + 24) << "lower in its row";
    EXPECT_FALSE(texts[5]->parent()) << "no info line";
    EXPECT_EQ(list.bars()[0]->color(), 0x354547u);
    EXPECT_EQ(list.bars()[2]->color(), 0x3F3E3Bu);
    // Only the two found relics get an image, and only the one flagged new gets a badge.
    EXPECT_EQ(list.relicImages()->numQuads(), 2);
    EXPECT_EQ(list.newBadges()->numQuads(), 1);
    uitest::UiTest::saveScreenshot(renderFrame(), "collection");

    // BACK marks the relic as seen and saves once; the next BACK saves nothing.
    tapOn(*screen->buttonBack());
    EXPECT_EQ(controller->currentScreen(), "menu");
    EXPECT_EQ(relics->getNewRelicCount(), 0u);
    EXPECT_EQ(playerData->relics(), relics->foundCountList());
    EXPECT_EQ(playerData->relics().find('*'), std::string::npos);
    EXPECT_FALSE(playerData->dataChanged());
    // Deleting the saved file lets the second BACK prove that it writes nothing, because the file
    // must not reappear.
    std::filesystem::remove(dir.path() / "playerdata.txt");
    controller->showScreen("collection");
    EXPECT_EQ(list.newBadges()->numQuads(), 0);
    tapOn(*screen->buttonBack());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "playerdata.txt"));
}

TEST_F(CollectionScreenTest, PlayAlsoClearsTheNewMarksAndTheScrollPositionStays) {
    relic(4).foundCount(1);
    relic(4).isNew(true);
    std::vector<std::string> plays;
    controller->addEventListener(ui::UIEvents::MENU_PLAY,
                                 platform::Function([&] { plays.push_back("play"); }));
    controller->showScreen("collection");
    // Scrolling 120 moves the list to y = -120. That position must survive PLAY and a fresh
    // showing of the screen.
    screen->scroller()->scrollTo(120);
    tapOn(*screen->buttonPlay());
    EXPECT_EQ(plays.size(), 1u);
    EXPECT_EQ(relics->getNewRelicCount(), 0u);
    controller->showScreen("collection");
    EXPECT_DOUBLE_EQ(screen->relicsList()->y(), -120);
}

}  // namespace
