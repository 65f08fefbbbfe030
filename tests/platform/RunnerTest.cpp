#include "platform/Runner.h"

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/Trace.h"
#include "tests/support/TestSupport.h"

using platform::RunnerOptions;

TEST(RunnerOptions, ParsesEveryOption) {
    std::string error;
    auto options = RunnerOptions::parse(
        {"--headless", "--frames", "3", "--screenshot", "out.png", "--fixed-step", "--size",
         "320x480", "--data-dir", "/tmp/d", "--assets-dir", "/tmp/a", "--input-script", "play.txt",
         "--seed", "42"},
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
}

TEST(RunnerOptions, RejectsBadInput) {
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"}, {"--frames", "-1"}, {"--frames", "ten"}, {"--size", "100"}, {"--size", "0x5"},
        {"--bogus"},  {"--seed", "-3"},   {"--seed", "1.5"},   {"--input-script"}};
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(RunnerOptions::parse(args, error)) << args[0];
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
    platform::Clock::resetManual(0.0);
    const double before = platform::Clock::now();
    const int code = runner.run([&](platform::NativeStage& stage) {
        stage.setColor(0x336699);
        stage.addEventListener(platform::NativeEventType::ENTER_FRAME,
                               [&](const platform::NativeEvent&) { ++enterFrames; });
    });
    const double elapsed = platform::Clock::now() - before;
    platform::Clock::setManual(false);

    EXPECT_EQ(code, 0);
    EXPECT_EQ(enterFrames, 4);
    EXPECT_NEAR(elapsed, 4 * 1000.0 / 60.0, 1e-6);
    ASSERT_TRUE(runner.stage().hasCapture());
    EXPECT_EQ(runner.stage().capture().argbAt(5, 5), 0xFF336699u);
    EXPECT_TRUE(std::filesystem::exists(options.screenshot));
}
