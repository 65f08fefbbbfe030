/*
 * Tests the game-over panel: its seven-digit score format, and the timed count-up of the altitude
 * bonus into the score. The crystal summary and the buttons then follow. It also covers the name
 * prompt for a nameless player, and posting scores to the local table, the callback and the game
 * services. Sharing a crop of the run's snapshot is tested too. The fixture's make() builds a
 * panel from a Run, adds it to the stage, and records posted scores and MENU_PLAY/MENU_QUIT events
 * as strings. frames() advances the manual clock in 1/60 s steps.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "components/InputDialog.h"
#include "components/NativeText.h"
#include "components/UIEvents.h"
#include "engine/assets/text/TextField.h"
#include "engine/scene/display/Sprite.h"
#include "engine/widgets/Button.h"
#include "foundation/utils/HighscoreTable.h"
#include "game/PlayerData.h"
#include "platform/Function.h"
#include "platform/Trace.h"
#include "platform/display/BitmapData.h"
#include "platform/services/FakeSharing.h"
#include "tests/ui/ScreenFixture.h"
#include "ui/GameOver.h"

using ui::GameOver;

namespace {

class GameOverTest : public screentest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        table.setHighscoreFile("highscores.txt");
    }
    void TearDown() override {
        if (panel) panel->destroy();
        panel.reset();
        ScreenTest::TearDown();
    }
    // Each call replaces the fixture's panel. The posting callback joins board, score and name
    // with spaces, so 2200 points for Ada on highscores record as highscores 2200 Ada.
    std::shared_ptr<GameOver> make(int32_t base, int32_t bonus, int32_t crystals = 0) {
        GameOver::Run run;
        run.deathDescription = "Crashed into a wall";
        run.baseScore = base;
        run.altitudeBonus = bonus;
        run.crystals = crystals;
        run.snapshot = std::make_shared<platform::BitmapData>(320, 480, false, 0xFF808080);
        panel = std::make_shared<GameOver>(
            *mEngine, assets(), run, *playerData, table, gameCenter(), &sharing,
            [this](const std::string& board, int32_t score, const std::string& name) {
                posted.push_back(board + " " + std::to_string(score) + " " + name);
            });
        stage().addChild(panel);
        panel->addEventListener(ui::UIEvents::MENU_PLAY,
                                platform::Function([this] { events.push_back("play"); }));
        panel->addEventListener(ui::UIEvents::MENU_QUIT,
                                platform::Function([this](engine::events::Event*, std::any data) {
                                    events.push_back("quit " + std::any_cast<std::string>(data));
                                }));
        return panel;
    }
    // The name dialog, when one is open: the stage's top child.
    std::shared_ptr<ui::components::InputDialog> nameDialog() {
        return std::dynamic_pointer_cast<ui::components::InputDialog>(
            stage().getChildAt(stage().numChildren() - 1));
    }
    void frames(double seconds, double step = 1.0 / 60) {
        // The 1e-9 margin stops rounding in the repeated additions from running one extra frame.
        // For example, 0.7 s gives exactly 42 frames.
        for (double t = 0; t < seconds - 1e-9; t += step) frame(step);
    }

    kel::utils::HighscoreTable table{50};
    platform::services::FakeSharing sharing;
    std::shared_ptr<GameOver> panel;
    std::vector<std::string> posted;
    std::vector<std::string> events;
};

TEST_F(GameOverTest, ScoresAreSevenDigits) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0000000"}, {42, "0000042"}, {9999999, "9999999"}, {12345678, "2345678"}};
    for (const auto& [score, text] : cases) EXPECT_EQ(GameOver::zeroPaddedScore(score), text);
}

TEST_F(GameOverTest, TheBonusCountsUpInGrowingStepsThenTheCrystalsAndButtonsFollow) {
    playerData->playerName("Ada");
    playerData->addCrystals(250);
    // Base 1200 plus bonus 1000 makes 2200, the total posted at once. The score text still shows
    // only the base and starts hidden.
    make(1200, 1000, 250);
    EXPECT_EQ(panel->deathTypeText()->text(), "CRASHED INTO A WALL");
    EXPECT_EQ(panel->scoreText()->text(), "0001200");
    EXPECT_EQ(panel->scoreText()->alpha(), 0);
    // A named player's score is posted at once, everywhere, once.
    EXPECT_EQ(posted, std::vector<std::string>{"highscores 2200 Ada"});
    EXPECT_EQ(table.highscores()[0]->value, 2200);

    // Clock so far: 0.7 s shows the score but not the bonus. By 3.1 s the bonus is visible and
    // counting down into the score.
    frames(0.7);
    EXPECT_EQ(panel->scoreText()->alpha(), 1);
    EXPECT_EQ(panel->bonusText()->alpha(), 0);
    frames(2.4);  // 3.1 s: counting
    EXPECT_EQ(panel->bonusText()->alpha(), 1);
    // A frame that spans seven steps moves 1+2+…+k points in one go.
    const int before = std::stoi(panel->bonusText()->text());
    // With steps growing by one point each, seven steps move at least 1+2+…+7 = 28 points, which
    // is the 7 * 4 below.
    frame(0.25);
    const int moved = before - std::stoi(panel->bonusText()->text());
    EXPECT_GE(moved, 7 * 4);  // at least seven steps, each larger than the last
    // Points only move from the bonus to the score, so at this point the two still add up to 2200.
    EXPECT_EQ(std::stoi(panel->scoreText()->text()) + std::stoi(panel->bonusText()->text()), 2200);
    frames(1.5);
    EXPECT_EQ(panel->scoreText()->text(), "0002200");
    EXPECT_EQ(panel->bonusText()->text(), "0000000");
    // At 6.05 s the collected line is shown, but the buttons are not yet added. At 6.85 s the
    // total line joins and the button container becomes the panel's child. The TOTAL of 250 comes
    // from addCrystals before make.
    frames(1.2);
    EXPECT_EQ(panel->crystalsText()->text(), "$ COLLECTED: 250");
    EXPECT_FALSE(panel->buttonContainer()->parent());
    frames(0.8);
    EXPECT_EQ(panel->crystalsText()->text(), "$ COLLECTED: 250\n\n$ TOTAL: 250");
    EXPECT_EQ(panel->buttonContainer()->parent(), panel.get());
    EXPECT_EQ(stage().getChildAt(stage().numChildren() - 1), panel) << "no name dialog";
    frames(1.1);
    EXPECT_DOUBLE_EQ(panel->buttonContainer()->alpha(), 1);
    saveScreenshot(renderFrame(), "gameover");

    // A touch now changes nothing; PLAY answers once.
    tap(20, 20);
    EXPECT_EQ(panel->scoreText()->text(), "0002200");
    tapOn(*panel->buttonPlay());
    tapOn(*panel->buttonMenu());
    EXPECT_EQ(events, std::vector<std::string>{"play"});
    EXPECT_EQ(posted.size(), 1u);
    EXPECT_EQ(gameServices->calls.size(), 1u) << "nobody signed in: only the sign-in ran";
}

TEST_F(GameOverTest, ANamelessPlayerIsAskedAndATouchSkipsToTheSummary) {
    // 500 + 300 makes 800. Nothing is posted while the player has no name.
    make(500, 300, 12);
    EXPECT_TRUE(posted.empty());
    frames(0.2);
    // A tap at 0.2 s skips straight to the end. The score jumps to 800, the bonus drops to zero
    // and stays hidden, and the summary and buttons appear. TOTAL is 0 because this test gave the
    // player data no crystals; the run's 12 appear only as collected.
    tap(10, 10);
    EXPECT_EQ(panel->scoreText()->text(), "0000800");
    EXPECT_EQ(panel->scoreText()->alpha(), 1);
    EXPECT_EQ(panel->bonusText()->text(), "0000000");
    EXPECT_EQ(panel->bonusText()->alpha(), 0);
    EXPECT_EQ(panel->crystalsText()->text(), "$ COLLECTED: 12\n\n$ TOTAL: 0");
    EXPECT_EQ(panel->buttonContainer()->parent(), panel.get());
    auto dialog = nameDialog();
    ASSERT_TRUE(dialog) << "the name prompt opens with the summary";
    saveScreenshot(renderFrame(), "gameover_name");
    frames(4.0);  // nothing scheduled runs after the skip
    EXPECT_EQ(panel->scoreText()->text(), "0000800");

    platform::TraceCapture trace;
    // DONE carries the typed text Zed;, which the trace shows unchanged. The stored name, the
    // posted entry and the table all read Zed.
    dialog->dispatchEventWith(ui::UIEvents::DONE, false, std::string("Zed;"));
    EXPECT_TRUE(trace.contains("GameOver.nameInputDoneHandler(): data=Zed;"));
    EXPECT_EQ(playerData->playerName(), "Zed");
    EXPECT_EQ(posted, std::vector<std::string>{"highscores 800 Zed"});
    EXPECT_EQ(table.highscores()[0]->playerName, "Zed");
    EXPECT_TRUE(panel->scorePosted());
}

TEST_F(GameOverTest, AnAliasNamesThePlayerAndAZeroScoreIsPostedNowhere) {
    // A signed-in alias becomes the player's name, so no prompt opens. A total of 0 reaches
    // neither the callback nor the table.
    gameServices->signIn("GC Ada");
    playerData->addCrystals(25000);
    make(0, 0);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(playerData->playerName(), "GC Ada");
    EXPECT_TRUE(panel->scorePosted()) << "no name prompt follows";
    // The crystals achievement is reported whatever the score.
    EXPECT_EQ(gameServices->calls.back(), "submitAchievement delvaroon_luminumminer 50");
    panel->destroy();

    // The second panel's 15 points are posted under the alias. submitScore is the game services
    // call just before the last one.
    make(10, 5);
    EXPECT_EQ(posted, std::vector<std::string>{"highscores 15 GC Ada"});
    EXPECT_EQ(gameServices->calls[gameServices->calls.size() - 2], "submitScore 15 '' 0");
}

TEST_F(GameOverTest, SharingSendsTheMiddleSquareOfTheSnapshot) {
    playerData->playerName("Ada");
    make(100, 0);
    ASSERT_TRUE(panel->buttonTweet());
    // Two triggered events give two share requests. The 320 x 480 snapshot is sent as 320 x 320,
    // with a message that starts with the score.
    panel->buttonTweet()->dispatchEventWith("triggered", true);
    panel->buttonTweet()->dispatchEventWith("triggered", true);
    ASSERT_EQ(sharing.requests.size(), 2u) << "the share button can be used again";
    EXPECT_EQ(sharing.requests[0].service, "Twitter");
    EXPECT_EQ(sharing.requests[0].width, 320);
    EXPECT_EQ(sharing.requests[0].height, 320);
    EXPECT_EQ(sharing.requests[0].message.rfind("I just scored 100 points in #Delvaroon!\n", 0),
              0u);
}

}  // namespace
