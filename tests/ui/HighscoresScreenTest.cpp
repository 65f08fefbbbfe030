/*
 * Tests the highscore list and the highscores screen. The list shows fifty numbered rows filled
 * from the local table or from an online score list, and every name is flattened onto its own row.
 * The screen switches between a local page and online pages, which it loads through the backend
 * client from a local test server. Backend answers arrive through the HTTP pump, so the tests wait
 * with pumpUntil rather than the fixture clock. SetUp and TearDown reset the client, so each test
 * starts with an uninitialised client. TearDown first waits until no HTTP request is active.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/Backend.h"
#include "backend/Score.h"
#include "components/UIEvents.h"
#include "engine/assets/text/TextField.h"
#include "engine/widgets/Button.h"
#include "foundation/utils/HighscoreTable.h"
#include "platform/Function.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "platform/net/HttpLoader.h"
#include "tests/backend/TestServer.h"
#include "tests/ui/ScreenFixture.h"
#include "ui/HighscoreList.h"
#include "ui/HighscoresScreen.h"
#include "ui/UIController.h"

using ui::HighscoresScreen;

namespace {

// Splits text into the lines that end in a newline; a final piece without one is dropped. For
// example, a\nb gives only a, so fifty rows count as fifty only if each row ends in \n.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        result.push_back(text.substr(start, end - start));
    return result;
}

class HighscoresScreenTest : public screentest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        backend::Backend::resetForRestart();
        platform::HttpLoader::setTimeoutMilliseconds(5000);
        controller = std::make_shared<ui::UIController>(*mEngine, stage());
        screen = std::make_shared<HighscoresScreen>(*mEngine, assets(), table);
        controller->registerScreen(screen, "scores");
        controller->registerScreen(std::make_shared<ui::UIScreen>(*mEngine, assets()), "menu");
    }
    void TearDown() override {
        // Waits for open requests to end before the client is reset and the screen is dropped.
        backendtest::pumpUntil([] { return platform::activeHttpCount() == 0; });
        backend::Backend::resetForRestart();
        controller.reset();
        screen.reset();
        ScreenTest::TearDown();
    }
    // The backend client's answers come through the main loop's HTTP pump;
    // the manual clock of the fixture is not involved.
    bool waitForAnswer() {
        return backendtest::pumpUntil([&] { return !screen->scoresLoading(); });
    }

    kel::utils::HighscoreTable table{50};
    backendtest::TestServer server;
    std::shared_ptr<ui::UIController> controller;
    std::shared_ptr<HighscoresScreen> screen;
};

TEST_F(HighscoresScreenTest, ListsShowFiftyRanksWithLocalOrOnlineScores) {
    ui::HighscoreList list(table);
    list.update();
    auto ranks = lines(list.rankText()->text());
    ASSERT_EQ(ranks.size(), 50u);
    EXPECT_EQ(ranks.front(), "1.");
    EXPECT_EQ(ranks.back(), "50.");
    EXPECT_EQ(lines(list.scoresText()->text()), std::vector<std::string>(50, ""))
        << "empty slots show no score";

    // Thirty scores from 1000 down to 971 fill rows 0 to 29. Row 30 is the first empty slot.
    for (int i = 0; i < 30; ++i) table.registerScore(1000 - i, "P" + std::to_string(i));
    list.update();
    const auto scores = lines(list.scoresText()->text());
    EXPECT_EQ(scores[0], "1000");
    EXPECT_EQ(scores[29], "971");
    EXPECT_EQ(scores[30], "");
    EXPECT_EQ(lines(list.namesText()->text())[29], "P29");

    std::vector<backend::Score> online;
    // 73 online scores are cut to 50 rows. Unlike an empty local slot, an online score of 0 is
    // printed.
    for (int i = 0; i < 73; ++i)
        online.emplace_back(std::nullopt, "N" + std::to_string(i), 0, 0.0, std::nullopt);
    list.update(online);
    EXPECT_EQ(lines(list.namesText()->text()).size(), 50u);
    EXPECT_EQ(lines(list.scoresText()->text())[49], "0") << "online zeros are shown";
    // With three online scores, only three name lines remain. The rank column still counts to 50.
    list.update(std::vector<backend::Score>(online.begin(), online.begin() + 3));
    EXPECT_EQ(lines(list.namesText()->text()), (std::vector<std::string>{"N0", "N1", "N2"}));
    EXPECT_EQ(lines(list.rankText()->text()).size(), 50u);
    list.dispose();
}

TEST_F(HighscoresScreenTest, EveryNameStaysOnItsOwnRow) {
    ui::HighscoreList list(table);
    const std::string longName(300, 'W');
    std::vector<backend::Score> online;
    for (const char* name :
         {"Ann\nEve", "Tab\tX\r", "Nel\u0085Ls\u2028x", longName.c_str(), "Zo\u00eb"})
        online.emplace_back(std::nullopt, name, 10, 0.0, std::nullopt);
    list.update(online);
    const auto names = lines(list.namesText()->text());
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], "Ann Eve");
    EXPECT_EQ(names[1], "Tab X ");
    EXPECT_EQ(names[2], "Nel Ls x");
    EXPECT_FALSE(names[3].empty());
    EXPECT_LT(names[3].size(), longName.size());
    EXPECT_EQ(longName.rfind(names[3], 0), 0u) << "cut, not changed";
    EXPECT_EQ(names[4], "Zo\u00eb");

    // Laid out by the font: as wide as the row and as high as five lines.
    const auto bounds = list.namesText()->textBounds();
    EXPECT_LE(bounds.width, ui::HighscoreList::NAME_WIDTH);
    // Five one-letter lines must measure as high as the five names did, so no name wrapped onto a
    // second line.
    list.namesText()->text("a\nb\nc\nd\ne\n");
    EXPECT_EQ(bounds.height, list.namesText()->textBounds().height);

    // The local table's names go the same way.
    table.registerScore(5, "Line\nBreak");
    list.update();
    EXPECT_EQ(lines(list.namesText()->text())[0], "Line Break");
    list.dispose();
}

TEST_F(HighscoresScreenTest, AClientThatCannotAskLeavesTheButtonsWorking) {
    // The backend client was never initialised: asking it throws.
    controller->showScreen("scores");
    // The daily page fails at once. Loading ends with an error message, and both the page and back
    // buttons keep working afterwards.
    tapOn(*screen->pageButton(HighscoresScreen::SCORES_DAILY));
    EXPECT_FALSE(screen->scoresLoading());
    EXPECT_EQ(screen->message(), "UNABLE TO LOAD SCORES");
    tapOn(*screen->pageButton(HighscoresScreen::SCORES_LOCAL));
    EXPECT_EQ(screen->currentPage(), HighscoresScreen::SCORES_LOCAL);
    tapOn(*screen->buttonBack());
    EXPECT_EQ(controller->currentScreen(), "menu");
    screen->destroy();
}

TEST_F(HighscoresScreenTest, OnlinePagesLoadIgnoringButtonsAndFallBackToTheCache) {
    server.addScore("highscores", "Ada", 900);
    server.addScore("highscores", "Bob", 700, 3);
    // Points the client at the test server, which holds two highscores entries.
    backend::Backend::initWithBaseURL("tarnquistell-delvaroon",
                                      "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", "1.0.0",
                                      server.baseURL());
    table.registerScore(55, "Me");
    controller->showScreen("scores");
    // The screen opens on the local page, showing Me from the local table.
    EXPECT_EQ(screen->currentPage(), HighscoresScreen::SCORES_LOCAL);
    EXPECT_EQ(lines(screen->highscoreList()->namesText()->text())[0], "Me");
    tapOn(*screen->pageButton(HighscoresScreen::SCORES_LOCAL));  // the shown page: nothing
    EXPECT_FALSE(screen->scoresLoading());

    // Choosing ALLTIME starts a load. While it runs, BACK and other page buttons are ignored, so
    // both the screen and the page stay as they were.
    tapOn(*screen->pageButton(HighscoresScreen::SCORES_ALLTIME));
    EXPECT_TRUE(screen->scoresLoading());
    EXPECT_EQ(screen->message(), "LOADING...");
    tapOn(*screen->buttonBack());  // ignored while loading
    tapOn(*screen->pageButton(HighscoresScreen::SCORES_DAILY));
    EXPECT_EQ(controller->currentScreen(), "scores");
    EXPECT_EQ(screen->currentPage(), HighscoresScreen::SCORES_ALLTIME);
    // The wait's result is asserted, so a load that never ends stops the test instead of reading
    // stale text.
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(screen->message(), "");
    EXPECT_EQ(lines(screen->highscoreList()->namesText()->text()),
              (std::vector<std::string>{"Ada", "Bob"}));

    // Offline: the cached answer to the same request, then none for another.
    server.stop();
    controller->showScreen("menu");
    platform::TraceCapture trace;
    // The page is kept while the screen is hidden, so showing it again asks for ALLTIME once more.
    // With the server stopped, that request fails and the screen shows the two cached scores, as
    // the trace reports.
    controller->showScreen("scores");
    EXPECT_EQ(screen->currentPage(), HighscoresScreen::SCORES_ALLTIME) << "kept between showings";
    ASSERT_TRUE(waitForAnswer());
    EXPECT_TRUE(trace.contains("HighscoresScreen.scoreError(): Displaying 2 scores from cache"));
    EXPECT_EQ(screen->message(), "");
    EXPECT_EQ(lines(screen->highscoreList()->namesText()->text())[0], "Ada");

    // WEEKLY was never answered before, so there is no cache, and the error message stays.
    tapOn(*screen->pageButton(HighscoresScreen::SCORES_WEEKLY));
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(screen->message(), "UNABLE TO LOAD SCORES");
    // Called directly with no list, scoresLoaded shows the empty-leaderboard message.
    screen->scoresLoaded(std::nullopt);
    EXPECT_EQ(screen->message(), "LEADERBOARD IS EMPTY");

    std::vector<std::string> plays;
    controller->addEventListener(ui::UIEvents::MENU_PLAY,
                                 platform::Function([&] { plays.push_back("play"); }));
    // Once nothing is loading, PLAY is reported through the controller and BACK returns to the
    // menu.
    tapOn(*screen->buttonPlay());
    EXPECT_EQ(plays.size(), 1u);
    tapOn(*screen->buttonBack());
    EXPECT_EQ(controller->currentScreen(), "menu");
    screen->destroy();
}

}  // namespace
