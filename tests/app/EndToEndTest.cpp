#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/media/ImageFile.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::vector<std::string> fields(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string field; std::getline(in, field, separator);) out.push_back(field);
    return out;
}

// A player's first session: the title is up by frame 250, a press on the
// playfield launches the ship and keeps the thruster on, and the ship flies
// straight up until it meets the cave wall.
constexpr const char* kFirstFlight =
    "# launch and hold the thruster\n"
    "250 down 160 300\n"
    "600 up 160 300\n";

struct GameRun {
    int exitCode = -1;
    std::string log;
};

// Runs the real game binary headless on a manual clock, 320 x 480 (one pixel
// per point), with the input script and seed given.
GameRun runGame(const fs::path& dir, const std::string& script, int frames, const std::string& seed,
                const fs::path& shot) {
    std::ofstream(dir / "play.txt", std::ios::binary) << script;
    const fs::path log = dir / "log.txt";
    const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \"" +
                                (testsupport::binaryDir() / "delvaroon").string() +
                                "\" --headless --fixed-step --size 320x480 --seed " + seed +
                                " --frames " + std::to_string(frames) + " --data-dir \"" +
                                (dir / "data").string() + "\" --input-script \"" +
                                (dir / "play.txt").string() + "\" --screenshot \"" + shot.string() +
                                "\" > \"" + log.string() + "\" 2>&1";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(log)};
}

}  // namespace

// ... then, on the game-over panel, clears the offered name, types one and
// confirms it, goes to the menu and plays again.
constexpr const char* kAfterTheCrash =
    "1480 key backspace\n"
    "1482 key backspace\n"
    "1484 key backspace\n"
    "1486 key backspace\n"
    "1488 key backspace\n"
    "1490 key backspace\n"
    "1500 text Zed\n"
    "# DONE of the name prompt, then MENU of the panel\n"
    "1510 down 210 181\n"
    "1512 up 210 181\n"
    "1540 down 87 416\n"
    "1542 up 87 416\n"
    "# PLAY of the menu, then a second launch\n"
    "1570 down 160 146\n"
    "1572 up 160 146\n"
    "1640 down 160 300\n"
    "1660 up 160 300\n";

TEST(EndToEnd, FirstSessionFromAnEmptyDataFolderToTheMenuAndBack) {
    testsupport::TempDir dir;
    const auto shot = dir.path() / "second-launch.png";
    const GameRun run =
        runGame(dir.path(), std::string(kFirstFlight) + kAfterTheCrash, 1700, "7", shot);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // Every step, in order: loading, title, launch, flight, crash, panel,
    // name, menu, a fresh cave and its launch.
    const std::vector<std::string> steps = {
        "Delvaroon.preloadLoop(): STARTING MAIN",
        "PlayerData.load(): File not found - creating a new one",
        "DelvaroonGame.initGame(): random seed=",
        "DelvaroonGame.firstTouchHandler(): target=[object Stage]",
        "DelvaroonGame.firstLaunch()",
        "PlayerShip.changeFlightState(): Change to FLYING",
        "PlayerShip.changeFlightState(): Change to EXPLODING",
        "DelvaroonGame.endGame(): total playing time",
        "PlayerData.save(): saving data",
        "[Event] GameOver: {\"type\":\"Regular\",\"death\":\"WallCrash\"",
        "GameOver(): Constructor",
        "GameOver.nameInputDoneHandler(): data=Zed",
        "GameOver.postScore(): score=",
        "  -> Menu",
        "Main.mainMenuPlayHandler(): sameGame=false",
        "DelvaroonGame.initGame(): random seed=",
        "DelvaroonGame.firstTouchHandler(): target=[object Stage]",
        "PlayerShip.changeFlightState(): Change to LIFTOFF",
    };
    std::size_t previous = 0;
    for (const auto& step : steps) {
        const auto at = run.log.find(step, previous);
        ASSERT_NE(at, std::string::npos) << "missing after what came before: " << step << "\n"
                                         << run.log;
        previous = at + 1;
    }
    EXPECT_EQ(run.log.find("Uncaught"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("*** ERROR"), std::string::npos) << run.log;

    // The finished run counts as the first game played, at level 1, under
    // the name typed; its score is in the local table.
    const auto saved = fields(readFile(dir.path() / "data" / "playerdata.txt"), ';');
    ASSERT_EQ(saved.size(), 8u);
    EXPECT_EQ(saved[0], "Zed");
    EXPECT_EQ(saved[4], "1") << "games played";
    EXPECT_EQ(saved[5], "1") << "highest level";
    EXPECT_NE(readFile(dir.path() / "data" / "highscores.txt").find("Zed"), std::string::npos);
    EXPECT_TRUE(fs::exists(shot));
}

TEST(EndToEnd, LosingFocusInFlightPausesUntilATouchResumes) {
    testsupport::TempDir dir;
    const GameRun run = runGame(dir.path(),
                                "250 down 160 300\n"
                                "290 up 160 300\n"
                                "300 deactivate\n"
                                "310 activate\n"
                                "# the pause panel: touch to resume\n"
                                "330 down 160 200\n"
                                "332 up 160 200\n"
                                "340 down 160 300\n"
                                "500 up 160 300\n",
                                560, "7", dir.path() / "resumed.png");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const std::vector<std::string> steps = {
        "DelvaroonGame.firstLaunch()",
        "PlayerShip.changeFlightState(): Change to LIFTOFF",
        "DelvaroonGame.pauseGame(): removing game juggler",
        "DelvaroonGame.continueHandler()",
        "DelvaroonGame.unpauseGame(): adding game juggler",
        "PlayerShip.changeFlightState(): Change to FLYING",
    };
    const auto launch = run.log.find(steps[0]);
    ASSERT_NE(launch, std::string::npos) << run.log;
    std::size_t previous = launch;
    for (std::size_t i = 1; i < steps.size(); ++i) {
        const auto at = run.log.find(steps[i], previous);
        ASSERT_NE(at, std::string::npos) << "missing after the launch: " << steps[i] << "\n"
                                         << run.log;
        previous = at;
    }
    EXPECT_EQ(run.log.find("DelvaroonGame.endGame()"), std::string::npos)
        << "the run goes on after the pause";
}

TEST(EndToEnd, AKillDuringPlayKeepsTheLastFinishedRunsProgress) {
    testsupport::TempDir dir;
    const auto shot = dir.path() / "shot.png";
    const GameRun finished =
        runGame(dir.path(), std::string(kFirstFlight) + kAfterTheCrash, 1560, "7", shot);
    ASSERT_EQ(finished.exitCode, 0) << finished.log;
    const std::string progress = readFile(dir.path() / "data" / "playerdata.txt");
    ASSERT_EQ(fields(progress, ';').at(0), "Zed");

    // The next run is killed outright while the ship is in the air.
    std::ofstream(dir.path() / "play.txt", std::ios::binary) << kFirstFlight;
    const fs::path log = dir.path() / "killed.txt";
    const std::string command =
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \"" +
        (testsupport::binaryDir() / "delvaroon").string() +
        "\" --headless --fixed-step --size 320x480 --seed 9 --frames 100000 --data-dir \"" +
        (dir.path() / "data").string() + "\" --input-script \"" +
        (dir.path() / "play.txt").string() + "\" > \"" + log.string() +
        "\" 2>&1 & pid=$!; for i in $(seq 600); do grep -q 'Change to FLYING' \"" + log.string() +
        "\" && break; sleep 0.02; done; kill -9 $pid; wait $pid";
    std::system(command.c_str());
    const std::string killed = readFile(log);
    ASSERT_NE(killed.find("Change to FLYING"), std::string::npos) << killed;
    ASSERT_EQ(killed.find("DelvaroonGame.endGame()"), std::string::npos)
        << "the run was to be killed in flight";
    EXPECT_EQ(readFile(dir.path() / "data" / "playerdata.txt"), progress);

    // A restart reads the progress of the last finished run.
    const GameRun restarted = runGame(dir.path(), "", 150, "11", shot);
    ASSERT_EQ(restarted.exitCode, 0) << restarted.log;
    EXPECT_NE(restarted.log.find("    playerName=Zed"), std::string::npos) << restarted.log;
    EXPECT_NE(restarted.log.find("    gamesPlayed=1"), std::string::npos) << restarted.log;
    EXPECT_EQ(restarted.log.find("unreadable progress file"), std::string::npos);
    EXPECT_EQ(readFile(dir.path() / "data" / "playerdata.txt"), progress);
}
