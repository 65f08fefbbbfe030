#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Png.h"
#include "platform/media/ImageFile.h"
#include "tests/app/ScreenText.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::readFile;

namespace fs = std::filesystem;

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
                const fs::path& shot, const fs::path& assetsDir = {}) {
    std::ofstream(dir / "play.txt", std::ios::binary) << script;
    const fs::path log = dir / "log.txt";
    const std::string command =
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \"" +
        (testsupport::binaryDir() / "delvaroon").string() +
        "\" --headless --fixed-step --size 320x480 --seed " + seed + " --frames " +
        std::to_string(frames) + " --data-dir \"" + (dir / "data").string() +
        "\" --input-script \"" + (dir / "play.txt").string() + "\" --screenshot \"" +
        shot.string() + "\"" +
        (assetsDir.empty() ? "" : " --assets-dir \"" + assetsDir.string() + "\"") + " > \"" +
        log.string() + "\" 2>&1";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(log)};
}

// The lines of `steps` appear in the log in this order.
void expectInOrder(const std::string& log, const std::vector<std::string>& steps) {
    std::size_t previous = 0;
    for (const auto& step : steps) {
        const auto at = log.find(step, previous);
        ASSERT_NE(at, std::string::npos) << "missing after what came before: " << step << "\n"
                                         << log;
        previous = at + 1;
    }
}

// A number the log's "[Event] GameOver" analytics line carries; -1 without.
int gameOverField(const std::string& log, const std::string& name) {
    std::smatch match;
    const std::regex field("\\[Event\\] GameOver: \\{.*\"" + name + "\":(\\d+)");
    return std::regex_search(log, match, field) ? std::stoi(match[1].str()) : -1;
}

// The seven digits the game-over panel shows for a score.
std::string padded(int score) {
    const std::string digits = "0000000" + std::to_string(score);
    return digits.substr(digits.size() - 7);
}

// Runs the same game to several frames at once, one process each, and
// answers each run and its last frame by the step's name. Every picture is
// kept in build/<preset>/screenshots/ ("e2e_<prefix>_<step>.png") for
// people to look at.
struct Shot {
    GameRun run;
    platform::RgbaImage frame;
    std::string playerData, highscores;  // the saved files after the run
};
std::map<std::string, Shot> runToSteps(const std::string& prefix, const std::string& script,
                                       const std::string& seed,
                                       const std::vector<std::pair<std::string, int>>& steps,
                                       const std::function<void(const fs::path&)>& prepare,
                                       const fs::path& assetsDir = {}) {
    const auto folder = testsupport::binaryDir() / "screenshots";
    fs::create_directories(folder);
    std::vector<std::unique_ptr<testsupport::TempDir>> dirs;
    std::vector<std::future<GameRun>> runs;
    for (const auto& [name, frame] : steps) {
        dirs.push_back(std::make_unique<testsupport::TempDir>());
        const fs::path dir = dirs.back()->path();
        fs::create_directories(dir / "data");
        if (prepare) prepare(dir / "data");
        const fs::path shot = folder / ("e2e_" + prefix + "_" + name + ".png");
        runs.push_back(std::async(std::launch::async, [=, frame = frame] {
            return runGame(dir, script, frame, seed, shot, assetsDir);
        }));
    }
    std::map<std::string, Shot> out;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Shot shot;
        shot.run = runs[i].get();
        shot.playerData = readFile(dirs[i]->path() / "data" / "playerdata.txt");
        shot.highscores = readFile(dirs[i]->path() / "data" / "highscores.txt");
        if (auto image =
                platform::readImageFile(folder / ("e2e_" + prefix + "_" + steps[i].first + ".png")))
            shot.frame = *image;
        out[steps[i].first] = std::move(shot);
    }
    return out;
}

// The right end of the heads-up display's fuel bar (its lit row 18 pixels
// from the left edge), or -1 when no bar shows.
int fuelBarEnd(const platform::RgbaImage& frame) {
    int end = -1;
    for (int x = 0; x < 200 && x < frame.width; ++x) {
        const uint8_t* p = &frame.pixels[static_cast<std::size_t>((18 * frame.width + x) * 4)];
        if (std::max({p[0], p[1], p[2]}) >= 160) end = x;
    }
    return end;
}

// Reads the game's pixel fonts back from 320 x 480 screenshots.
struct PanelText {
    std::optional<e2e::ScreenText> large, small;
    PanelText()
        : large(e2e::ScreenText::load(testsupport::binaryDir() / "assets/fonts/cpix16.fnt")),
          small(e2e::ScreenText::load(testsupport::binaryDir() / "assets/fonts/cpix9.fnt")) {}
    // The game-over panel's lines, where a 320 x 480 stage puts them.
    std::string cause(const platform::RgbaImage& f, int line) const {
        return small->read(f, 0, 60 + 18 * line, 320, 16);
    }
    std::string title(const platform::RgbaImage& f) const {
        return large->read(f, 0, 132, 320, 26);
    }
    std::string score(const platform::RgbaImage& f) const {
        return large->read(f, 0, 220, 320, 24);
    }
    std::string bonus(const platform::RgbaImage& f) const {
        return large->read(f, 0, 286, 320, 24);
    }
    std::string collected(const platform::RgbaImage& f) const {
        return small->read(f, 0, 266, 320, 16);
    }
    std::string total(const platform::RgbaImage& f) const {
        return small->read(f, 0, 286, 320, 16);
    }
    // The upgrade screen's title and the crystal balance beside BACK.
    std::string screenTitle(const platform::RgbaImage& f) const {
        return large->read(f, 0, 60, 320, 26);
    }
    std::string balance(const platform::RgbaImage& f) const {
        return small->read(f, 180, 408, 120, 18);
    }
};

}  // namespace

// After the crash of kFirstFlight, on the game-over panel: clears the
// offered name, types one and confirms it, goes to the menu and plays again.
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

// A new player's whole first session, on seed 44. The flight to the first
// fuel pad is kept in tests/fixtures/app/ (tilt and thrust changes every few
// frames); from there on the script is written here.
constexpr const char* kFromThePadOn =
    "# Ready for take-off on frame 1629: lift off up and to the right past a\n"
    "# crystal, then tilt hard right and hold the thruster into the cave wall\n"
    "1640 tilt 0.3\n"
    "1640 down 160 300\n"
    "1710 tilt 0.0\n"
    "1740 tilt 0.9\n"
    "1760 up 160 300\n"
    "# The wreck comes to rest and the game-over panel opens on frame 2106;\n"
    "# after its count-up it asks the nameless player for a name (frame 2412):\n"
    "# clear the offered name, type one, DONE, then MENU of the panel\n"
    "2440 key backspace\n"
    "2442 key backspace\n"
    "2444 key backspace\n"
    "2446 key backspace\n"
    "2448 key backspace\n"
    "2450 key backspace\n"
    "2460 text Zed\n"
    "2470 down 210 181\n"
    "2472 up 210 181\n"
    "2500 down 87 416\n"
    "2502 up 87 416\n"
    "# UPGRADES of the menu; UPGRADE of the fuel capacity (400 crystals: the\n"
    "# run brought 1, so the button is disabled); BACK\n"
    "2540 down 160 302\n"
    "2542 up 160 302\n"
    "2600 down 252 161\n"
    "2602 up 252 161\n"
    "2640 down 87 416\n"
    "2642 up 87 416\n"
    "# PLAY of the menu, then a second launch, the tilt level again\n"
    "2680 down 160 146\n"
    "2682 up 160 146\n"
    "2700 tilt 0.0\n"
    "2750 down 160 300\n"
    "2770 up 160 300\n";

TEST(EndToEnd, FirstSessionLandsRefuelsCrashesAndComesBackThroughTheMenus) {
    const std::string script =
        readFile(testsupport::sourceDir() / "tests/fixtures/app/flight-to-the-first-pad.txt") +
        kFromThePadOn;
    auto shots = runToSteps("first", script, "44",
                            {{"launch", 256},
                             {"approach", 1490},
                             {"refuelled", 1635},
                             {"panel_bonus", 2250},
                             {"panel_counted", 2320},
                             {"panel_summary", 2490},
                             {"upgrades", 2620},
                             {"second_launch", 2800}},
                            nullptr);
    for (const auto& [name, shot] : shots) {
        ASSERT_EQ(shot.run.exitCode, 0) << name << "\n" << shot.run.log;
        ASSERT_FALSE(shot.frame.pixels.empty()) << name;
    }
    const std::string& log = shots["second_launch"].run.log;

    // Every step, in order: loading, title, launch, flight, landing and
    // refuelling, take-off, crash, panel, name, menu, a fresh cave and its
    // launch.
    expectInOrder(log, {
                           "Delvaroon.preloadLoop(): STARTING MAIN",
                           "PlayerData.load(): File not found - creating a new one",
                           "DelvaroonGame.initGame(): random seed=",
                           "DelvaroonGame.firstLaunch()",
                           "PlayerShip.changeFlightState(): Change to LIFTOFF",
                           "PlayerShip.changeFlightState(): Change to FLYING",
                           "PlayerShip.changeFlightState(): Change to LANDED",
                           "PlayerShip.changeFlightState(): Change to REFUELING",
                           "PlayerShip.changeFlightState(): Change to READY FOR TAKEOFF",
                           "PlayerShip.changeFlightState(): Change to LIFTOFF",
                           "PlayerShip.changeFlightState(): Change to FLYING",
                           "PlayerShip.changeFlightState(): Change to EXPLODING",
                           "PlayerShip.checkCauseOfDeath(): mCauseOfDeath=WallCrash",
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
                       });
    EXPECT_EQ(log.find("Uncaught"), std::string::npos) << log;
    EXPECT_EQ(log.find("*** ERROR"), std::string::npos) << log;

    // The pad filled the tank: the fuel bar, shorter on the approach, is as
    // long again as at the launch.
    const int full = fuelBarEnd(shots["launch"].frame);
    ASSERT_GT(full, 100);
    EXPECT_LT(fuelBarEnd(shots["approach"].frame), full - 10);
    EXPECT_NEAR(fuelBarEnd(shots["refuelled"].frame), full, 1);

    // The panel counts the altitude bonus into the score and ends on the
    // run's values: the score the game reports, the crystals of the run and
    // the new balance.
    const PanelText text;
    ASSERT_TRUE(text.large && text.small);
    const int score = gameOverField(log, "score"), crystals = gameOverField(log, "crystals");
    ASSERT_GT(score, 0);
    ASSERT_GT(crystals, 0);
    const auto& counting = shots["panel_bonus"].frame;
    EXPECT_EQ(text.cause(counting, 0), "YOUCRASHEDINTO");
    EXPECT_EQ(text.cause(counting, 1), "THECAVEWALL.");
    EXPECT_EQ(text.title(counting), "GAMEOVER");
    const std::string base = text.score(counting), bonus = text.bonus(counting);
    ASSERT_EQ(base.size(), 7u) << base;
    ASSERT_EQ(bonus.size(), 7u) << bonus;
    EXPECT_GT(std::stoi(bonus), 0);
    EXPECT_EQ(std::stoi(base) + std::stoi(bonus), score);
    EXPECT_EQ(text.score(shots["panel_counted"].frame), padded(score));
    EXPECT_EQ(text.bonus(shots["panel_counted"].frame), "0000000");
    const auto& summary = shots["panel_summary"].frame;
    EXPECT_EQ(text.score(summary), padded(score));
    EXPECT_EQ(text.collected(summary), "$COLLECTED:" + std::to_string(crystals));
    EXPECT_EQ(text.total(summary), "$TOTAL:" + std::to_string(crystals));
    EXPECT_NE(log.find("GameOver.postScore(): score=" + std::to_string(score) + " name=Zed"),
              std::string::npos);

    // The upgrade screen showed the balance; its disabled button sold nothing.
    const auto& upgrades = shots["upgrades"].frame;
    EXPECT_EQ(text.screenTitle(upgrades), "UPGRADES");
    EXPECT_EQ(text.balance(upgrades), "$" + std::to_string(crystals));
    EXPECT_EQ(log.find("UpgradeButton.confirmUpgradeHandler()"), std::string::npos);

    // The finished run counts as the first game played, at level 1, under
    // the name typed, with its crystals and no upgrade; its score is in the
    // local table.
    const auto saved = fields(shots["second_launch"].playerData, ';');
    ASSERT_EQ(saved.size(), 8u);
    EXPECT_EQ(saved[0], "Zed");
    EXPECT_EQ(saved[1], std::to_string(crystals)) << "spendable crystals";
    EXPECT_EQ(saved[3],
              "fuelCapacity:0,hullArmor:0,shieldCapacity:0,tractorRange:0,largeCrystals:0");
    EXPECT_EQ(saved[4], "1") << "games played";
    EXPECT_EQ(saved[5], "1") << "highest level";
    EXPECT_NE(shots["second_launch"].highscores.find("Zed"), std::string::npos);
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

    // The next run is killed outright while the ship is in the air. It is
    // watched for as long as it runs, however slow the machine: the random
    // sleeps between frames keep the flight seconds long whatever the
    // processor's speed, and the frame count ends a run that never flies.
    std::ofstream(dir.path() / "play.txt", std::ios::binary) << kFirstFlight;
    const fs::path log = dir.path() / "killed.txt";
    const std::string command =
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \"" +
        (testsupport::binaryDir() / "delvaroon").string() +
        "\" --headless --fixed-step --size 320x480 --seed 9 --frame-sleep 20 --frames 2000 "
        "--data-dir \"" +
        (dir.path() / "data").string() + "\" --input-script \"" +
        (dir.path() / "play.txt").string() + "\" > \"" + log.string() +
        "\" 2>&1 & pid=$!; while kill -0 $pid 2>/dev/null && ! grep -q 'Change to FLYING' \"" +
        log.string() + "\"; do sleep 0.02; done; kill -9 $pid 2>/dev/null; wait $pid";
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

namespace {

// The lines of `log` that `other` does not hold, each run's folder named
// "<dir>".
std::vector<std::string> linesNotIn(const GameRun& run, const fs::path& dir, const GameRun& other,
                                    const fs::path& otherDir) {
    const auto named = [](std::string log, const std::string& folder) {
        for (auto at = log.find(folder); at != std::string::npos; at = log.find(folder, at))
            log.replace(at, folder.size(), "<dir>");
        return log;
    };
    const auto lines = fields(named(run.log, dir.string()), '\n');
    const auto known = fields(named(other.log, otherDir.string()), '\n');
    std::vector<std::string> extra;
    for (const auto& line : lines)
        if (std::find(known.begin(), known.end(), line) == known.end()) extra.push_back(line);
    return extra;
}

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace

// A game played through a crash, a typed name and a posted score: every save
// of it (progress, highscores, game services, the backend's stores) into a
// data folder that cannot be used from the start is covered by the one line
// that says so, while a folder lost during play is reported once per file.
TEST(EndToEnd, AnUnusableDataFolderIsReportedOnceAndALostOneOncePerFile) {
    const std::string script = std::string(kFirstFlight) + kAfterTheCrash;
    testsupport::TempDir usable, blocked, lost;
    std::ofstream(blocked.path() / "data") << "in the way";
    auto usableRun = std::async(std::launch::async, [&] {
        return runGame(usable.path(), script, 1700, "7", usable.path() / "shot.png");
    });
    auto blockedRun = std::async(std::launch::async, [&] {
        return runGame(blocked.path(), script, 1700, "7", blocked.path() / "shot.png");
    });

    // The folder is replaced by a file once the ship flies, long before the
    // crash is saved (the wait for the flight allows five minutes: a busy
    // machine starts the game slowly).
    const fs::path data = lost.path() / "data";
    std::ofstream(lost.path() / "play.txt", std::ios::binary) << script;
    const fs::path log = lost.path() / "log.txt";
    const std::string command =
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \"" +
        (testsupport::binaryDir() / "delvaroon").string() +
        "\" --headless --fixed-step --size 320x480 --seed 7 --frames 1700 --data-dir \"" +
        data.string() + "\" --input-script \"" + (lost.path() / "play.txt").string() + "\" > \"" +
        log.string() + "\" 2>&1 & pid=$!; for i in $(seq 15000); do grep -q 'Change to FLYING' \"" +
        log.string() + "\" && break; sleep 0.02; done; rm -rf \"" + data.string() +
        "\"; echo lost > \"" + data.string() + "\"; wait $pid";
    const int status = std::system(command.c_str());
    const std::string lostLog = readFile(log);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << lostLog;
    ASSERT_NE(lostLog.find("DelvaroonGame.endGame()"), std::string::npos) << lostLog;
    EXPECT_EQ(countOf(lostLog, "Data folder "), 0) << lostLog;
    for (const char* file : {"playerdata.txt", "highscores.txt", "gameservices.json"})
        EXPECT_EQ(countOf(lostLog, "Files.writeAtomic(): cannot create " + (data / file).string()),
                  1)
            << file << "\n"
            << lostLog;

    const GameRun good = usableRun.get(), bad = blockedRun.get();
    ASSERT_EQ(good.exitCode, 0) << good.log;
    ASSERT_EQ(bad.exitCode, 0) << bad.log;
    expectInOrder(bad.log, {"PlayerData.save(): saving data",
                            "GameOver.postScore(): score=", "GameCenter.submitAchievement(): "});
    EXPECT_EQ(linesNotIn(bad, blocked.path(), good, usable.path()),
              std::vector<std::string>{"Data folder <dir>/data cannot be used (Not a directory): "
                                       "the game plays on without saving"});
    EXPECT_EQ(readFile(blocked.path() / "data"), "in the way");
}

namespace {

// A cave that is one straight shaft: every map has rock in its four outer
// columns on each side and nothing else, so a ship that holds its thruster
// flies from the start pad to the surface. Each map is offered as the start
// map (with the pad), as the maps of every level, as the transitions and as
// the rare maps the world places once; all but the start map hold four
// crystals (one record per crystal variant, of which each chunk keeps one)
// and a luminum cluster on the shaft's centre line.
std::string openShaftMaps() {
    const auto map = [](int type, const std::string& name, int rarity, bool start) {
        std::string tiles;
        for (int row = 0; row < 20; ++row)
            for (int column = 0; column < 20; ++column) {
                int tile = column < 4 || column > 15 ? 1 : 0;
                if (start && row >= 17) tile = 1;                                 // the floor
                if (start && row == 16 && column >= 8 && column <= 11) tile = 6;  // under the pad
                tiles += (tiles.empty() ? "" : ",") + std::to_string(tile);
            }
        std::string entities = start ? "1,480,727" : "32,480,480";
        if (!start)
            for (int y : {120, 360, 600, 840})
                for (int variant : {10, 11, 12})
                    entities += ";" + std::to_string(variant) + ",480," + std::to_string(y);
        return "MAP\n20,20,tileset," + std::to_string(type) + "," + name + ",true,false," +
               std::to_string(rarity) + "\ntiles\n" + tiles + "\nentities\n" + entities;
    };
    std::string maps = map(11, "shaft start", 0, true);
    for (int level = 1; level <= 5; ++level) {
        maps += "\n" + map(level, "shaft " + std::to_string(level), 0, false);
        maps += "\n" + map(20 + level, "shaft top " + std::to_string(level), 0, false);
        if (level > 1) maps += "\n" + map(level, "shaft rare " + std::to_string(level), 2, false);
    }
    return maps;
}

// An installation folder whose assets are the build's, but for the maps.
void installWithMaps(const fs::path& install, const std::string& maps) {
    fs::create_directories(install / "assets");
    for (const auto& entry : fs::directory_iterator(testsupport::binaryDir() / "assets"))
        if (entry.path().filename() != "maps.txt")
            fs::create_directory_symlink(entry.path(),
                                         install / "assets" / entry.path().filename());
    std::ofstream(install / "assets" / "maps.txt", std::ios::binary) << maps;
}

}  // namespace

// The whole climb: with the thruster held the ship rises through all 55
// chunks of the shaft to the surface (a test cave, and the game's own
// "unlimitedfuel" option, so that one long burn reaches the top). The
// ending film plays to its end, the panel shows the victory, and the
// crystals of the climb buy the first fuel-capacity upgrade.
constexpr const char* kToTheSurface =
    "# launch and hold the thruster: the surface is reached on frame 17417\n"
    "250 down 160 300\n"
    "17500 up 160 300\n"
    "# the ending film ends and the game-over panel opens on frame 22904;\n"
    "# after its count-up the name prompt: a name, DONE, then MENU\n"
    "23420 key backspace\n"
    "23422 key backspace\n"
    "23424 key backspace\n"
    "23426 key backspace\n"
    "23428 key backspace\n"
    "23430 key backspace\n"
    "23440 text Ann\n"
    "23450 down 210 181\n"
    "23452 up 210 181\n"
    "23480 down 87 416\n"
    "23482 up 87 416\n"
    "# UPGRADES of the menu, UPGRADE of the fuel capacity, BUY; BACK to the\n"
    "# menu (leaving the screen saves the purchase) and UPGRADES again\n"
    "23520 down 160 302\n"
    "23522 up 160 302\n"
    "23580 down 252 161\n"
    "23582 up 252 161\n"
    "23640 down 108 260\n"
    "23642 up 108 260\n"
    "23700 down 87 416\n"
    "23702 up 87 416\n"
    "23740 down 160 302\n"
    "23742 up 160 302\n";

TEST(EndToEnd, ReachingTheSurfacePlaysTheEndingAndShowsTheVictoryPanel) {
    testsupport::TempDir install;
    installWithMaps(install.path(), openShaftMaps());
    auto shots = runToSteps(
        "surface", kToTheSurface, "7", {{"panel", 23470}, {"upgraded", 23790}},
        [](const fs::path& data) {
            std::ofstream(data / "config.txt", std::ios::binary) << "unlimitedfuel:1";
        },
        install.path());
    for (const auto& [name, shot] : shots) {
        ASSERT_EQ(shot.run.exitCode, 0) << name << "\n" << shot.run.log;
        ASSERT_FALSE(shot.frame.pixels.empty()) << name;
    }
    const std::string& log = shots["upgraded"].run.log;
    expectInOrder(log, {
                           "DelvaroonGame.firstLaunch()",
                           "PlayerShip.changeFlightState(): Change to FLYING",
                           "-------- current level: 2",
                           "-------- current level: 3",
                           "-------- current level: 4",
                           "-------- current level: 5",
                           "-------- current level: surface",
                           "DelvaroonGame.fadeOutAndEnd(): toWhite=true",
                           "DelvaroonGame.endGame(): total playing time",
                           "[Event] GameOver: {\"type\":\"Victory\"",
                           "DelvaroonGame.endingSceneCompleteHandler(): [object EndingScene]",
                           "GameOver(): Constructor",
                           "GameOver.nameInputDoneHandler(): data=Ann",
                           "GameOver.postScore(): score=",
                           "  -> Menu",
                           "UpgradeButton.confirmUpgradeHandler(): confirmed=true",
                       });
    EXPECT_EQ(log.find("Change to EXPLODING"), std::string::npos) << "the climb is clean";
    EXPECT_EQ(log.find("Uncaught"), std::string::npos) << log;
    EXPECT_EQ(log.find("*** ERROR"), std::string::npos) << log;
    // The panel tells of the surface, not of a death, and ends on the run's
    // score and crystals.
    const PanelText text;
    ASSERT_TRUE(text.large && text.small);
    const int score = gameOverField(log, "score"), crystals = gameOverField(log, "crystals");
    ASSERT_GE(crystals, 400);
    const auto& panel = shots["panel"].frame;
    EXPECT_EQ(text.cause(panel, 0), "YOUMADEITTOTHESURFACE");
    const int seconds = gameOverField(log, "playingTime");
    ASSERT_GT(seconds, 0);
    const auto twoDigits = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    EXPECT_EQ(text.cause(panel, 1), "IN" + std::to_string(seconds / 3600) + ":" +
                                        twoDigits(seconds % 3600 / 60) + ":" +
                                        twoDigits(seconds % 60) + ".");
    EXPECT_EQ(text.title(panel), "GAMEOVER");
    EXPECT_EQ(text.score(panel), padded(score));
    EXPECT_EQ(text.collected(panel), "$COLLECTED:" + std::to_string(crystals));
    EXPECT_EQ(text.total(panel), "$TOTAL:" + std::to_string(crystals));

    // The purchase is saved and shown: one fuel-capacity level, 400
    // crystals spent; the surface is the highest level reached.
    const auto& upgraded = shots["upgraded"].frame;
    EXPECT_EQ(text.screenTitle(upgraded), "UPGRADES");
    EXPECT_EQ(text.balance(upgraded), "$" + std::to_string(crystals - 400));
    const auto saved = fields(shots["upgraded"].playerData, ';');
    ASSERT_EQ(saved.size(), 8u);
    EXPECT_EQ(saved[0], "Ann");
    EXPECT_EQ(saved[1], std::to_string(crystals - 400));
    EXPECT_EQ(saved[3],
              "fuelCapacity:1,hullArmor:0,shieldCapacity:0,tractorRange:0,largeCrystals:0");
    EXPECT_EQ(saved[4], "1") << "games played";
    EXPECT_EQ(saved[5], "6") << "the surface";
    EXPECT_EQ(saved[6], std::to_string(crystals)) << "total crystals";
}
