#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

using testsupport::readFile;

namespace fs = std::filesystem;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A whole first session: launch and fly until the cave wall is met, the
// panel with its name prompt, the menu, a fresh cave and its launch; a focus
// loss and a touch to resume on the way.
constexpr const char* kWholeSession =
    "250 down 160 300\n"
    "390 up 160 300\n"
    "400 deactivate\n"
    "410 activate\n"
    "430 down 160 200\n"
    "432 up 160 200\n"
    "440 down 160 300\n"
    "600 up 160 300\n"
    "1480 key backspace\n"
    "1482 key backspace\n"
    "1484 key backspace\n"
    "1486 key backspace\n"
    "1488 key backspace\n"
    "1490 key backspace\n"
    "1500 text Zed\n"
    "# DONE of the name prompt, MENU of the panel, PLAY of the menu\n"
    "1510 down 210 181\n"
    "1512 up 210 181\n"
    "1540 down 87 416\n"
    "1542 up 87 416\n"
    "1570 down 160 146\n"
    "1572 up 160 146\n"
    "1640 down 160 300\n"
    "1700 up 160 300\n";
constexpr int kFrames = 1760;

struct Replay {
    int exitCode = -1;
    std::string log;
    std::vector<std::string> frameHashes;      // "frame hash", one per frame
    std::map<std::string, std::string> saved;  // the data folder's files by name
};

// `frameSleep`: the longest random sleep between frames, a machine that is
// slow and uneven. Both kinds of run talk to the scores service's default
// address, where nothing listens: its refusals come in real time.
Replay play(const fs::path& dir, const std::string& seed, int frameSleep = 0,
            const std::string& script = kWholeSession, int frames = kFrames) {
    std::ofstream(dir / "play.txt", std::ios::binary) << script;
    const fs::path log = dir / "log.txt", hashes = dir / "hashes.txt", data = dir / "data";
    const std::string command =
        "env -u DELVAROON_BACKEND_URL -u DELVAROON_GAME_KEY "
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \"" +
        (testsupport::binaryDir() / "delvaroon").string() +
        "\" --headless --fixed-step --size 320x480 --seed " + seed + " --frame-sleep " +
        std::to_string(frameSleep) + " --frames " + std::to_string(frames) + " --data-dir \"" +
        data.string() + "\" --input-script \"" + (dir / "play.txt").string() +
        "\" --frame-hashes \"" + hashes.string() + "\" > \"" + log.string() + "\" 2>&1";
    const int status = std::system(command.c_str());
    Replay out;
    out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    out.log = readFile(log);
    out.frameHashes = lines(readFile(hashes));
    // The service client's local stores (stores/) hold wall-clock dates and
    // random ids: only the game's own files are compared.
    if (fs::is_directory(data))
        for (const auto& entry : fs::directory_iterator(data))
            if (entry.is_regular_file())
                out.saved[entry.path().filename().string()] = readFile(entry.path());
    return out;
}

}  // namespace

// The runs of a test are processes of their own, started side by side: the
// slow one's sleeps pass while the others draw.
TEST(Replay, TheSameSeedAndScriptGiveTheSameFramesAndFiles) {
    testsupport::TempDir first, second, other;
    auto runA = std::async(std::launch::async, [&] { return play(first.path(), "7"); });
    auto runB = std::async(std::launch::async, [&] { return play(second.path(), "7", 20); });
    auto runC = std::async(std::launch::async, [&] { return play(other.path(), "8"); });
    const Replay a = runA.get(), b = runB.get(), c = runC.get();
    ASSERT_EQ(a.exitCode, 0) << a.log;

    // The script really plays the whole session.
    std::size_t previous = 0;
    for (const std::string step :
         {"DelvaroonGame.firstLaunch()", "DelvaroonGame.pauseGame()", "  -> Resume",
          "PlayerShip.changeFlightState(): Change to EXPLODING", "GameOver(): Constructor",
          "GameOver.nameInputDoneHandler(): data=Zed", "  -> Menu",
          "Main.mainMenuPlayHandler(): sameGame=false",
          "PlayerShip.changeFlightState(): Change to LIFTOFF"}) {
        const auto at = a.log.find(step, previous);
        ASSERT_NE(at, std::string::npos) << "missing after what came before: " << step << "\n"
                                         << a.log;
        previous = at + 1;
    }
    EXPECT_NE(a.log.find("Backend Server not reachable"), std::string::npos)
        << "the scores service refuses the run's requests";
    ASSERT_EQ(a.frameHashes.size(), static_cast<std::size_t>(kFrames));
    EXPECT_EQ(a.frameHashes.front().rfind("0 ", 0), 0u);
    EXPECT_EQ(a.frameHashes.back().rfind(std::to_string(kFrames - 1) + " ", 0), 0u);
    const std::set<std::string> distinct(a.frameHashes.begin(), a.frameHashes.end());
    EXPECT_GT(distinct.size(), static_cast<std::size_t>(kFrames / 2))
        << "the frames are to show a moving game";
    for (const char* file : {"playerdata.txt", "config.txt", "highscores.txt"})
        EXPECT_TRUE(a.saved.count(file)) << file;

    // Sound completions, the scores service's refusals and every other thing
    // that happens in real time land on the same frames however long the
    // frames take.
    ASSERT_EQ(b.exitCode, 0) << b.log;
    ASSERT_EQ(b.frameHashes.size(), a.frameHashes.size());
    for (std::size_t i = 0; i < a.frameHashes.size(); ++i)
        ASSERT_EQ(b.frameHashes[i], a.frameHashes[i]) << "the replay leaves the run here";
    EXPECT_EQ(b.saved, a.saved);

    // Another seed is another cave from the title view on.
    ASSERT_EQ(c.exitCode, 0) << c.log;
    ASSERT_EQ(c.frameHashes.size(), a.frameHashes.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.frameHashes.size(); ++i)
        differing += c.frameHashes[i] != a.frameHashes[i];
    EXPECT_GT(differing, static_cast<std::size_t>(kFrames / 2));
}

// The shipped first flight on its seed: a thruster flame on a frame where the
// flicker's timing is on a knife's edge, the first place a fixed-step run
// that reads the machine's time went its own way.
TEST(Replay, ASlowUnevenMachineFliesTheFirstFlightAlike) {
    const std::string script =
        readFile(testsupport::sourceDir() / "tests/fixtures/app/flight-to-the-first-pad.txt");
    constexpr int kFlightFrames = 990;
    testsupport::TempDir fast, slow;
    auto runA = std::async(std::launch::async,
                           [&] { return play(fast.path(), "44", 0, script, kFlightFrames); });
    auto runB = std::async(std::launch::async,
                           [&] { return play(slow.path(), "44", 20, script, kFlightFrames); });
    const Replay a = runA.get(), b = runB.get();
    ASSERT_EQ(a.exitCode, 0) << a.log;
    ASSERT_NE(a.log.find("PlayerShip.changeFlightState(): Change to FLYING"), std::string::npos)
        << a.log;
    ASSERT_EQ(b.exitCode, 0) << b.log;
    ASSERT_EQ(a.frameHashes.size(), static_cast<std::size_t>(kFlightFrames));
    ASSERT_EQ(b.frameHashes.size(), a.frameHashes.size());
    for (std::size_t i = 0; i < a.frameHashes.size(); ++i)
        ASSERT_EQ(b.frameHashes[i], a.frameHashes[i]) << "the slow run leaves the fast one here";
    EXPECT_FALSE(a.saved.empty());
    EXPECT_EQ(b.saved, a.saved);
}
