/*
 * Tests the runner's command-line parsing and headless runs of the Runner. Parsed options fill the
 * stage size, frame count, fixed step, output files and seed, and bad arguments leave an error
 * message. Runs check the frame count, the fixed-step clock, the screenshot and per-frame hash
 * file, and timers firing between paced frames. The Clock is shared process state, so tests that
 * drive it turn the manual clock off with setManual(false) once their run is over.
 */
#include "platform/Runner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/Clock.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "tests/support/TestSupport.h"

using platform::RunnerOptions;

// "--size 320x480" splits into the stage width and height. The directory and script options are
// paths compared through string(). frameSleep stays 0 when no "--frame-sleep" is given.
TEST(RunnerOptions, ParsesEveryOption) {
    std::string error;
    auto options = RunnerOptions::parse(
        {"--headless", "--frames", "3", "--screenshot", "out.png", "--fixed-step", "--size",
         "320x480", "--data-dir", "/tmp/d", "--assets-dir", "/tmp/a", "--input-script", "play.txt",
         "--seed", "42", "--frame-hashes", "hashes.txt"},
        error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->stage.headless);
    EXPECT_EQ(options->frames, 3);
    EXPECT_EQ(options->screenshot, "out.png");
    EXPECT_TRUE(options->fixedStep);
    EXPECT_EQ(options->stage.width, 320);
    EXPECT_EQ(options->stage.height, 480);
    EXPECT_EQ(options->dataDir->string(), "/tmp/d");
    EXPECT_EQ(options->assetsDir->string(), "/tmp/a");
    EXPECT_EQ(options->inputScript->string(), "play.txt");
    EXPECT_EQ(options->seed, 42u);
    EXPECT_EQ(options->frameHashes, "hashes.txt");
    EXPECT_EQ(options->frameSleep, 0);
    // value() throws if the parse failed, so this line also checks that "--frame-sleep" alone is
    // accepted.
    EXPECT_EQ(RunnerOptions::parse({"--frame-sleep", "20"}, error).value().frameSleep, 20);
}

TEST(RunnerOptions, RejectsBadInput) {
    // Each list fails differently. Some lack the value after a flag, some give a negative,
    // non-numeric or fractional number, "100" lacks the x, "0x5" has a zero width and "--bogus" is
    // unknown.
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"},       {"--frames", "-1"}, {"--frames", "ten"},     {"--size", "100"},
        {"--size", "0x5"},  {"--bogus"},        {"--seed", "-3"},        {"--seed", "1.5"},
        {"--input-script"}, {"--frame-hashes"}, {"--frame-sleep", "-1"}, {"--frame-sleep"}};
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(RunnerOptions::parse(args, error)) << args[0];
        // Every refusal has to explain itself through the error string.
        EXPECT_FALSE(error.empty());
    }
}

TEST(Runner, HeadlessRunStopsAfterFramesAndWritesScreenshot) {
    testsupport::TempDir dir;
    RunnerOptions options;
    options.stage.headless = true;
    options.stage.width = 32;
    options.stage.height = 24;
    options.frames = 4;
    options.fixedStep = true;
    options.screenshot = dir.path() / "shot.png";

    int enterFrames = 0;
    platform::Runner runner(options);
    // Starting a manual clock at 0 makes elapsed measure only what the run advanced, not real
    // time.
    platform::Clock::resetManual(0.0);
    const double before = platform::Clock::now();
    const int code = runner.run([&](platform::NativeStage& stage) {
        // The RGB colour becomes the opaque ARGB 0xFF336699 read back from the capture below.
        stage.setColor(0x336699);
        stage.addEventListener(platform::NativeEventType::ENTER_FRAME,
                               [&](const platform::NativeEvent&) { ++enterFrames; });
    });
    const double elapsed = platform::Clock::now() - before;
    platform::Clock::setManual(false);

    EXPECT_EQ(code, 0);
    EXPECT_EQ(enterFrames, 4);
    // With a fixed step, four frames at 60 per second advance the clock by 4 × 16.667 = 66.667 ms.
    EXPECT_NEAR(elapsed, 4 * 1000.0 / 60.0, 1e-6);
    ASSERT_TRUE(runner.stage().hasCapture());
    EXPECT_EQ(runner.stage().capture().argbAt(5, 5), 0xFF336699u);
    EXPECT_TRUE(std::filesystem::exists(options.screenshot));
}

// Each frame's line carries its number and the hash of what it showed: the
// same picture hashes alike, another colour or a changed pixel differently.
TEST(Runner, FrameHashesGiveOneLinePerFrame) {
    testsupport::TempDir dir;
    const auto hashes = [&](uint32_t firstColor, uint32_t laterColor, const std::string& name) {
        RunnerOptions options;
        options.stage.headless = true;
        options.stage.width = 33;
        options.stage.height = 24;
        options.frames = 3;
        options.fixedStep = true;
        options.frameHashes = dir.path() / name;
        platform::Runner runner(options);
        int frame = 0;
        EXPECT_EQ(runner.run([&](platform::NativeStage& stage) {
            stage.setColor(firstColor);
            stage.addEventListener(platform::NativeEventType::ENTER_FRAME,
                                   [&, &s = stage](const platform::NativeEvent&) {
                                       if (frame++ == 1) s.setColor(laterColor);
                                   });
        }),
                  0);
        platform::Clock::setManual(false);
        std::ifstream in(options.frameHashes);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    const auto a = hashes(0x336699, 0x336699, "a.txt");
    ASSERT_EQ(a.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a[i].substr(0, 2), std::to_string(i) + " ");
        // Each line is the frame number, a space and 16 characters of hash: 2 + 16 for
        // single-digit frames.
        EXPECT_EQ(a[i].size(), 2u + 16u) << a[i];
    }
    EXPECT_EQ(a[0].substr(2), a[2].substr(2));
    const auto b = hashes(0x336699, 0x336698, "b.txt");
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0], a[0]);
    EXPECT_NE(b[2].substr(2), a[2].substr(2)) << "one bit of blue differs";

    // A file that cannot be written stops the run before it starts.
    RunnerOptions options;
    options.stage.headless = true;
    options.frames = 1;
    options.frameHashes = dir.path() / "no-such-folder" / "hashes.txt";
    platform::Runner runner(options);
    bool started = false;
    // Exit code 2 means the hash file could not be opened, and the setup callback is never called.
    EXPECT_EQ(runner.run([&](platform::NativeStage&) { started = true; }), 2);
    EXPECT_FALSE(started);
}

// However long the process took to reach its first frame, and however long
// each frame takes, a fixed-step run reads the same clock on every frame:
// frame times and getTimer() come out alike from run to run.
TEST(Runner, FixedStepRunsStartTheirClockAtZero) {
    platform::Clock::setManual(false);
    RunnerOptions options;
    options.stage.headless = true;
    options.stage.width = 16;
    options.stage.height = 16;
    options.frames = 3;
    options.fixedStep = true;
    // Five milliseconds of real sleep per frame must not show in the fixed-step clock.
    options.frameSleep = 5;
    std::vector<double> times;
    bool fixedStep = false;
    platform::Runner runner(options);
    EXPECT_EQ(runner.run([&](platform::NativeStage& stage) {
        fixedStep = platform::Clock::isFixedStep();
        times.push_back(platform::Clock::now());
        stage.addEventListener(
            platform::NativeEventType::ENTER_FRAME,
            [&](const platform::NativeEvent&) { times.push_back(platform::Clock::now()); });
    }),
              0);
    EXPECT_TRUE(fixedStep);
    EXPECT_FALSE(platform::Clock::isFixedStep()) << "for the run only";
    platform::Clock::setManual(false);
    const double frame = 1000.0 / 60.0;
    // The setup callback and the first frame both read 0, then each frame adds 1000/60 ms: 0, 0,
    // 16.667, 33.333.
    EXPECT_EQ(times, (std::vector<double>{0.0, 0.0, frame, frame + frame}));
}

// Between paced frames, timers run as they come due: a chain of 1 ms timers
// takes several steps per frame, where a step a frame would take one.
TEST(Runner, TimersComeDueBetweenPacedFrames) {
    RunnerOptions options;
    options.stage.headless = true;
    options.stage.width = 32;
    options.stage.height = 24;
    options.frames = 4;

    int enterFrames = 0, steps = 0;
    // The step re-arms itself every 1 ms, so the chain never ends on its own. clearAllTimers after
    // the run leaves no timer pending.
    std::function<void()> step = [&] {
        ++steps;
        platform::setTimeout(step, 1);
    };
    platform::Runner runner(options);
    const int code = runner.run([&](platform::NativeStage& stage) {
        // At 10 frames per second a frame spans 100 ms, room for many 1 ms timers.
        stage.setFrameRate(10);  // 100 ms a frame: room for many steps
        stage.addEventListener(platform::NativeEventType::ENTER_FRAME,
                               [&](const platform::NativeEvent&) { ++enterFrames; });
        platform::setTimeout(step, 1);
    });
    platform::clearAllTimers();

    EXPECT_EQ(code, 0);
    EXPECT_EQ(enterFrames, 4);  // frames keep their count and pace
    // One step per frame would give about enterFrames steps, so more than three per frame shows
    // that timers ran between frames.
    EXPECT_GT(steps, 3 * enterFrames);
}
