/*
 * Tests the start-up side of the game: the content scale table and viewport of Delvaroon, the
 * clamping of ProgressBar, and whole launches of the built game binary. runGame starts the binary
 * through the shell with SDL's offscreen video and dummy audio drivers, a fixed frame count and a
 * given data folder, and sends all its output to a log file that the tests then search. The launch
 * tests cover an empty data folder used twice, folders that cannot be used, and a tiny tmpfs that
 * is already full; the last needs mount rights and is skipped without them.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/utsname.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "app/Delvaroon.h"
#include "components/ProgressBar.h"
#include "platform/Files.h"
#include "tests/support/TestSupport.h"

using delvaroon::Delvaroon;

TEST(ContentScale, FollowsTheScreenWidthTable) {
    struct Case {
        int width, height;
        double scale;
    };
    // Rows come in pairs one pixel apart that straddle a step of the table, so 1243 × 700 gives
    // 3.5 but 1242 × 700 gives 3. Height matters too: 1280 × 720 gives 2 where 1280 × 800 gives 4.
    // Beyond the ends of the table the scale is the width over 360 or over 320.
    const Case cases[] = {
        {1280, 720, 2},          {1280, 800, 4},
        {1600, 900, 4},          {1601, 900, 1601 / 360.0},
        {1536, 2048, 4},         {2048, 1536, 2048 / 360.0},
        {1243, 700, 3.5},        {1242, 700, 3},
        {960, 640, 3},           {959, 640, 2.5},
        {801, 600, 2.5},         {800, 600, 2},
        {640, 960, 2},           {639, 960, 1.75},
        {601, 900, 1.75},        {600, 900, 1.5},
        {540, 960, 1.5},         {480, 800, 1.5},
        {479, 800, 1.25},        {401, 800, 1.25},
        {400, 800, 1},           {320, 480, 1},
        {310, 480, 310 / 320.0}, {300, 480, 0.75},
        {240, 320, 0.75},        {239, 320, 239 / 320.0},
    };
    // EXPECT_DOUBLE_EQ allows only a few units in the last place, so the divided widths must match
    // the game's own arithmetic almost exactly.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Delvaroon::contentScale(c.width, c.height), c.scale)
            << c.width << "x" << c.height;
}

TEST(ContentScale, ViewPortFillsTheScreenExceptPixelPerfectOnIOS) {
    // 540 wide: content scale 1.5, stage 360 x 640 points.
    const auto desktop = Delvaroon::viewPortFor(540, 960, 1.5, false);
    EXPECT_DOUBLE_EQ(desktop.width, 540);
    EXPECT_DOUBLE_EQ(desktop.height, 960);
    EXPECT_DOUBLE_EQ(desktop.x, 0);
    const auto iOS = Delvaroon::viewPortFor(540, 960, 1.5, true);
    EXPECT_DOUBLE_EQ(iOS.width, 360);
    EXPECT_DOUBLE_EQ(iOS.height, 640);
    // The viewport is centred: (540 − 360) / 2 = 90 and (960 − 640) / 2 = 160.
    EXPECT_DOUBLE_EQ(iOS.x, 90);
    EXPECT_DOUBLE_EQ(iOS.y, 160);
    const auto whole = Delvaroon::viewPortFor(640, 960, 2, true);
    // With a whole scale of 2, the viewport takes the full 640-pixel width on iOS too.
    EXPECT_DOUBLE_EQ(whole.width, 640);
}

TEST(ProgressBar, ShowsTheClampedRatio) {
    ui::components::ProgressBar bar(200, 4);
    // A new bar starts at 0, and values outside 0..1 are clamped when set, as 1.5 and −0.2 show.
    EXPECT_EQ(bar.ratio(), 0);
    bar.ratio(1.5);
    EXPECT_EQ(bar.ratio(), 1);
    bar.ratio(-0.2);
    EXPECT_EQ(bar.ratio(), 0);
    bar.ratio(0.5);
    EXPECT_EQ(bar.ratio(), 0.5);
}

namespace {

using testsupport::readFile;

// Runs the real game binary headless for a number of frames.
int runGame(const std::filesystem::path& dataDir, const std::filesystem::path& shot, int frames,
            const std::filesystem::path& log) {
    // Paths are quoted so they may hold spaces. Both stdout and stderr go to the log, which each
    // failing assertion prints.
    const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \"" +
                                (testsupport::binaryDir() / "delvaroon").string() +
                                "\" --headless --fixed-step --frames " + std::to_string(frames) +
                                " --data-dir \"" + dataDir.string() + "\" --screenshot \"" +
                                shot.string() + "\" > \"" + log.string() + "\" 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status here. A run killed by a signal counts as −1, so it never
    // passes as a clean 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The system and processor as uname names them: "Linux 6.1" (the kernel's
// major.minor) and "x86_64".
std::pair<std::string, std::string> realSystem() {
    utsname names{};
    // Returns an empty pair on failure, which the launch test's ASSERT_FALSE on the system name
    // catches.
    if (uname(&names) != 0) return {};
    const std::string release = names.release;
    const std::size_t dot = release.find('.');
    // Keeps the digits up to the first non-digit after the first dot, so a release of
    // 5.15.0-generic gives 5.15. With no dot, or with digits running to the end, npos keeps the
    // whole release.
    const std::size_t end =
        dot == std::string::npos ? dot : release.find_first_not_of("0123456789", dot + 1);
    return {std::string(names.sysname) + " " + release.substr(0, end), names.machine};
}

}  // namespace

TEST(GameBinary, StartsWithAnEmptyDataFolderAndCountsLaunches) {
    testsupport::TempDir dir;
    const auto data = dir.path() / "data";
    const auto shot = dir.path() / "title.png";
    const auto log = dir.path() / "log.txt";
    ASSERT_EQ(runGame(data, shot, 150, log), 0) << readFile(log);
    const std::string firstLog = readFile(log);
    EXPECT_NE(firstLog.find("Delvaroon.preloadLoop(): STARTING MAIN"), std::string::npos);
    EXPECT_NE(firstLog.find("DelvaroonGame.initGame(): random seed="), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(shot));
    // The launch report names this machine's system and processor.
    const auto [os, arch] = realSystem();
    ASSERT_FALSE(os.empty());
    EXPECT_NE(firstLog.find("    OS: " + os + "\n"), std::string::npos) << os;
    EXPECT_NE(firstLog.find("    CPU: " + arch + "\n"), std::string::npos) << arch;
    EXPECT_NE(firstLog.find("\"system\":\"" + os + " " + arch + "\""), std::string::npos)
        << firstLog.substr(0, 3000);
    const std::string config = readFile(data / "config.txt");
    EXPECT_NE(config.find("launches"), std::string::npos) << config;

    // A second launch of the same version counts on; earlier saves stay.
    std::ofstream(data / "playerdata.txt", std::ios::binary)
        << "Ann;77;;fuelCapacity:1,hullArmor:0,shieldCapacity:0,tractorRange:0,largeCrystals:0;"
           "3;2;500;false";
    ASSERT_EQ(runGame(data, shot, 150, log), 0) << readFile(log);
    const std::string secondLog = readFile(log);
    EXPECT_NE(secondLog.find("    playerName=Ann"), std::string::npos);
    EXPECT_NE(secondLog.find("\"launchCount\":2"), std::string::npos) << secondLog.substr(0, 3000);
    EXPECT_EQ(readFile(data / "playerdata.txt"),
              "Ann;77;;fuelCapacity:1,hullArmor:0,shieldCapacity:0,tractorRange:0,"
              "largeCrystals:0;3;2;500;false");
}

namespace {

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    // The search resumes one character after each find, so overlapping occurrences count too.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The log of a run whose data folder cannot be used: one line says so and
// names the folder; no save failure is reported on top of it.
void expectOneLineAboutTheFolder(const std::string& log, const std::filesystem::path& folder) {
    EXPECT_EQ(countOf(log, "Data folder "), 1) << log.substr(0, 3000);
    EXPECT_NE(log.find("Data folder " + folder.string() + " cannot be used ("), std::string::npos)
        << log.substr(0, 3000);
    EXPECT_EQ(countOf(log, "could not be written"), 0);
    EXPECT_EQ(countOf(log, "Files.writeAtomic()"), 0);
    EXPECT_NE(log.find("DelvaroonGame.initGame(): random seed="), std::string::npos);
}

}  // namespace

TEST(GameBinary, PlaysOnAndExitsCleanlyWhenTheDataFolderCannotBeUsed) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "a-file";
    std::ofstream(file) << "in the way";
    // One path is an existing plain file and the other lies under /proc, where no folder can be
    // created. The same log file is overwritten on each run.
    const std::filesystem::path folders[] = {file, "/proc/delvaroon-cannot-be-made"};
    for (const auto& data : folders) {
        const auto log = dir.path() / "log.txt";
        EXPECT_EQ(runGame(data, dir.path() / "shot.png", 200, log), 0) << readFile(log);
        expectOneLineAboutTheFolder(readFile(log), data);
    }
    EXPECT_EQ(readFile(file), "in the way");
}

TEST(GameBinary, AFullDiskKeepsThePlayersEarlierFiles) {
    testsupport::TempDir dir;
    const auto disk = dir.path() / "disk";
    std::filesystem::create_directories(disk);
    // Mounting needs privileges, so the test is skipped where mount fails. The 16 KiB size lets a
    // few writes fill the disk.
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a small disk here: " << std::strerror(errno);
    // The destructor detaches the mount even when an assertion returns early.
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};

    const std::string player =
        "Ann;77;;fuelCapacity:1,hullArmor:0,shieldCapacity:0,tractorRange:0,largeCrystals:0;"
        "3;2;500;false";
    std::ofstream(disk / "playerdata.txt", std::ios::binary) << player;
    // The rest of the disk filled up.
    {
        std::ofstream filler(disk / "filler", std::ios::binary);
        const std::string block(512, 'x');
        // 64 blocks of 512 bytes make 32 KiB, more than the 16 KiB disk holds. Flushing each block
        // makes the write failure show on the stream, which ends the loop.
        for (int i = 0; i < 64 && filler; ++i) filler << block << std::flush;
    }
    const auto log = dir.path() / "log.txt";
    EXPECT_EQ(runGame(disk, dir.path() / "shot.png", 200, log), 0) << readFile(log);
    expectOneLineAboutTheFolder(readFile(log), disk);
    EXPECT_EQ(readFile(disk / "playerdata.txt"), player);
    // No temporary file from an interrupted atomic write may be left on the full disk.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(disk))
        EXPECT_FALSE(platform::Files::isTemporaryName(entry.path().filename().string()))
            << entry.path();
}
