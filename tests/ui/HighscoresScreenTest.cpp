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
        backendtest::pumpUntil([] { return platform::activeHttpCount() == 0; }, 3000);
        backend::Backend::resetForRestart();
        controller.reset();
        screen.reset();
        ScreenTest::TearDown();
    }
    // The backend client's answers come through the main loop's HTTP pump;
    // the manual clock of the fixture is not involved.
    bool waitForAnswer() {
        return backendtest::pumpUntil([&] { return !screen->scoresLoading(); }, 5000);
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

    for (int i = 0; i < 30; ++i) table.registerScore(1000 - i, "P" + std::to_string(i));
    list.update();
    const auto scores = lines(list.scoresText()->text());
    EXPECT_EQ(scores[0], "1000");
    EXPECT_EQ(scores[29], "971");
    EXPECT_EQ(scores[30], "");
    EXPECT_EQ(lines(list.namesText()->text())[29], "P29");

    std::vector<backend::Score> online;
    for (int i = 0; i < 73; ++i)
        online.emplace_back(std::nullopt, "N" + std::to_string(i), 0, 0.0, std::nullopt);
    list.update(online);
    EXPECT_EQ(lines(list.namesText()->text()).size(), 50u);
    EXPECT_EQ(lines(list.scoresText()->text())[49], "0") << "online zeros are shown";
    list.update(std::vector<backend::Score>(online.begin(), online.begin() + 3));
    EXPECT_EQ(lines(list.namesText()->text()), (std::vector<std::string>{"N0", "N1", "N2"}));
    EXPECT_EQ(lines(list.rankText()->text()).size(), 50u);
    list.dispose();
}

TEST_F(HighscoresScreenTest, OnlinePagesLoadIgnoringButtonsAndFallBackToTheCache) {
    server.addScore("highscores", "Ada", 900);
    server.addScore("highscores", "Bob", 700, 3);
    backend::Backend::initWithBaseURL("tarnquistell-delvaroon",
                                      "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", "1.0.0",
                                      server.baseURL());
    table.registerScore(55, "Me");
    controller->showScreen("scores");
    EXPECT_EQ(screen->currentPage(), HighscoresScreen::SCORES_LOCAL);
    EXPECT_EQ(lines(screen->highscoreList()->namesText()->text())[0], "Me");
    tapOn(*screen->pageButton(HighscoresScreen::SCORES_LOCAL));  // the shown page: nothing
    EXPECT_FALSE(screen->scoresLoading());

    tapOn(*screen->pageButton(HighscoresScreen::SCORES_ALLTIME));
    EXPECT_TRUE(screen->scoresLoading());
    EXPECT_EQ(screen->message(), "LOADING...");
    tapOn(*screen->buttonBack());  // ignored while loading
    tapOn(*screen->pageButton(HighscoresScreen::SCORES_DAILY));
    EXPECT_EQ(controller->currentScreen(), "scores");
    EXPECT_EQ(screen->currentPage(), HighscoresScreen::SCORES_ALLTIME);
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(screen->message(), "");
    EXPECT_EQ(lines(screen->highscoreList()->namesText()->text()),
              (std::vector<std::string>{"Ada", "Bob"}));

    // Offline: the cached answer to the same request, then none for another.
    server.stop();
    controller->showScreen("menu");
    platform::TraceCapture trace;
    controller->showScreen("scores");
    EXPECT_EQ(screen->currentPage(), HighscoresScreen::SCORES_ALLTIME) << "kept between showings";
    ASSERT_TRUE(waitForAnswer());
    EXPECT_TRUE(trace.contains("HighscoresScreen.scoreError(): Displaying 2 scores from cache"));
    EXPECT_EQ(screen->message(), "");
    EXPECT_EQ(lines(screen->highscoreList()->namesText()->text())[0], "Ada");

    tapOn(*screen->pageButton(HighscoresScreen::SCORES_WEEKLY));
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(screen->message(), "UNABLE TO LOAD SCORES");
    screen->scoresLoaded(std::nullopt);
    EXPECT_EQ(screen->message(), "LEADERBOARD IS EMPTY");

    std::vector<std::string> plays;
    controller->addEventListener(ui::UIEvents::MENU_PLAY,
                                 platform::Function([&] { plays.push_back("play"); }));
    tapOn(*screen->buttonPlay());
    EXPECT_EQ(plays.size(), 1u);
    tapOn(*screen->buttonBack());
    EXPECT_EQ(controller->currentScreen(), "menu");
    screen->destroy();
}

}  // namespace
