// Ten minutes of scripted play through the real game binary, as fast as it
// runs: round after round of launch, flight, crash, the game-over panel, the
// menu or play again, now and then a pause and a tour of the menu screens.
// The child's resident memory is read from /proc at the start of every round;
// after the first minute it has to stay flat.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 36000;       // ten minutes at 60 frames a second
constexpr int kFirstMinute = 3600;   // frames
constexpr long kGrowthBoundMb = 24;  // allowed growth after the first minute

// Places on the 320 x 480 stage (one pixel per point) that the script touches.
struct Place {
    int x, y;
};
constexpr Place kPlayfield{160, 300};    // launch, then the thruster while held
constexpr Place kTopOfStage{160, 40};    // skips the panel's count-up
constexpr Place kResume{160, 200};       // the pause panel: touch to resume
constexpr Place kNameDone{210, 181};     // DONE of the name dialog
constexpr Place kBottomLeft{87, 416};    // MENU of the panel, BACK of the menu screens
constexpr Place kBottomRight{233, 416};  // PLAY of the panel, ABOUT of the options
constexpr Place kMenuPlay{160, 146};
constexpr Place kMenuHighscores{160, 225};
constexpr Place kMenuUpgrades{160, 302};
constexpr Place kMenuOptions{87, 373};
constexpr Place kMenuCollection{233, 373};
constexpr Place kAboutClose{160, 418};
constexpr Place kChangeName{160, 342};  // CHANGE PLAYER NAME of the options

struct Script {
    std::string text;
    std::vector<int> roundStarts;  // the frame of each scripted launch
    int playAgain = 0, pauses = 0, menuTours = 0;
    std::string lastName = "Soak";  // the name the player has at the end
};

// Every round is given far more time than a crash takes, whatever the cave:
// the thruster is held for six seconds, the ship falls, and the panel is
// touched fifteen seconds after the launch. A touch that comes while the game
// is elsewhere lands on the playfield, where it only fires the thruster.
Script soakScript() {
    Script s;
    std::ostringstream out;
    const auto tap = [&](int frame, Place p) {
        out << frame << " down " << p.x << ' ' << p.y << '\n'
            << frame + 2 << " up " << p.x << ' ' << p.y << '\n';
    };
    int c = 250;  // the title view is up
    for (int round = 0; c + 1700 < kFrames; ++round) {
        s.roundStarts.push_back(c);
        out << "# round " << round << '\n';
        out << c << " down " << kPlayfield.x << ' ' << kPlayfield.y << '\n';
        out << c + 360 << " up " << kPlayfield.x << ' ' << kPlayfield.y << '\n';
        if (round % 4 == 1) {
            out << c + 420 << " deactivate\n" << c + 440 << " activate\n";
            tap(c + 470, kResume);
            ++s.pauses;
        }
        tap(c + 900, kTopOfStage);
        if (round == 0) {
            for (int i = 0; i < 6; ++i) out << c + 910 + 2 * i << " key backspace\n";
            out << c + 925 << " text Soak\n";
        }
        tap(c + 930, kNameDone);
        if (round % 3 == 2) {
            tap(c + 960, kBottomRight);
            ++s.playAgain;
            c += 1000;
        } else if (round % 6 == 3) {
            // The menu screens in turn; on the options screen the player
            // renames themself.
            tap(c + 960, kBottomLeft);
            int f = c + 1000;
            for (Place p : {kMenuHighscores, kBottomLeft, kMenuUpgrades, kBottomLeft, kMenuOptions,
                            kChangeName}) {
                tap(f, p);
                f += 60;
            }
            s.lastName = "Tour" + std::to_string(++s.menuTours);
            for (int i = 0; i < 8; ++i) out << f - 40 + 2 * i << " key backspace\n";
            out << f - 20 << " text " << s.lastName << '\n';
            for (Place p : {kNameDone, kBottomRight, kAboutClose, kBottomLeft, kMenuCollection,
                            kBottomLeft, kMenuPlay}) {
                tap(f, p);
                f += 60;
            }
            c = f + 60;
        } else {
            tap(c + 960, kBottomLeft);
            tap(c + 1000, kMenuPlay);
            c += 1060;
        }
    }
    s.text = out.str();
    return s;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(Soak, TenMinutesOfPlayKeepMemoryFlatAndTheLogClean) {
    testsupport::TempDir dir;
    const Script script = soakScript();
    std::ofstream(dir.path() / "soak.txt", std::ios::binary) << script.text;
    const fs::path binary = testsupport::binaryDir() / "delvaroon";
    const fs::path data = dir.path() / "data", scriptFile = dir.path() / "soak.txt";

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The software rasterizer draws on the game's thread: its worker
        // threads keep a pool of queued scenes whose size follows the
        // machine's load, and that memory would hide the game's own.
        setenv("LP_NUM_THREADS", "0", 1);
        const std::string frames = std::to_string(kFrames);
        execl(binary.c_str(), binary.c_str(), "--headless", "--fixed-step", "--size", "320x480",
              "--seed", "25", "--frames", frames.c_str(), "--data-dir", data.c_str(),
              "--input-script", scriptFile.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    close(pipeFds[1]);

    // Memory is read when a round begins (a fresh cave is made), so that
    // every sample is taken at the same point of play.
    std::string log;
    std::vector<long> roundMb;
    FILE* out = fdopen(pipeFds[0], "r");
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, out)) {
        log += buffer;
        if (std::string(buffer).find("DelvaroonGame.initGame(): random seed=") != std::string::npos)
            roundMb.push_back(testsupport::processMemoryMb(pid, "VmRSS:"));
    }
    fclose(out);
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);

    // Rounds really happen: one cave at the start and one per round played.
    const std::size_t caves = count(log, "DelvaroonGame.initGame(): random seed=");
    const std::size_t planned = script.roundStarts.size();
    ASSERT_GE(caves, planned) << "rounds fell behind the script";
    EXPECT_GE(count(log, "GameOver(): Constructor"), planned - 1);
    EXPECT_GE(count(log, "DelvaroonGame.firstLaunch()"), planned - 1);
    EXPECT_GE(count(log, "  -> Play Again"), static_cast<std::size_t>(script.playAgain) - 1);
    EXPECT_GE(count(log, "  -> Resume"), static_cast<std::size_t>(script.pauses) - 1);
    EXPECT_GE(count(log, "Main.mainMenuPlayHandler()"), planned - script.playAgain - 1);

    // Nothing dropped, nothing failed. A new player's empty relic list is the
    // one line that names an error, once.
    EXPECT_NE(log.find("Delvaroon.preloadLoop(): STARTING MAIN"), std::string::npos);
    const std::string newPlayer =
        "RelicsManager.setFoundCountsFromList(): ERROR - wrong file format. Ignoring.";
    EXPECT_EQ(count(log, newPlayer), 1u);
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line == newPlayer) continue;
        for (const char* bad : {"Uncaught", "ERROR", "rror:", "could not start", "cannot",
                                "Missing character", "is missing"})
            EXPECT_EQ(line.find(bad), std::string::npos) << line;
    }

    // The menu tours happened: the name given on the last one was saved.
    std::ifstream progress(data / "playerdata.txt");
    std::string name;
    std::getline(progress, name, ';');
    EXPECT_EQ(name, script.lastName);

    // Memory after the first minute: the sample of the first round scripted
    // to begin after it, against every later one.
    ASSERT_EQ(roundMb.size(), caves);
    std::size_t firstAfterMinute = 0;
    while (firstAfterMinute < planned && script.roundStarts[firstAfterMinute] < kFirstMinute)
        ++firstAfterMinute;
    // roundMb[i] is read when the cave of scripted round i is made (round
    // 0's at start-up).
    const long atMinute = roundMb.at(firstAfterMinute);
    const long highest = *std::max_element(roundMb.begin() + firstAfterMinute, roundMb.end());
    std::ostringstream numbers;
    numbers << "soak: " << caves - 1 << " rounds in " << kFrames << " frames, " << seconds
            << " s; resident MB at each round:";
    for (long mb : roundMb) numbers << ' ' << mb;
    numbers << "; after the first minute " << atMinute << ", highest later " << highest
            << ", at the end " << roundMb.back();
    std::cout << numbers.str() << std::endl;
    RecordProperty("resident_mb_after_first_minute", static_cast<int>(atMinute));
    RecordProperty("resident_mb_highest_later", static_cast<int>(highest));
    EXPECT_LE(highest - atMinute, kGrowthBoundMb) << numbers.str();
}
