#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/Timers.h"
#include "platform/media/Sound.h"
#include "platform/media/SoundChannel.h"
#include "platform/media/SoundMixer.h"
#include "tests/support/TestSupport.h"

using platform::Sound;
using platform::SoundChannel;
using platform::SoundMixer;

namespace {

// Pumps the main-thread deliveries until `done` or a generous deadline.
template <class Done>
bool pumpUntil(Done done, double seconds = 5.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        platform::runDueTimers();
        SoundMixer::dispatchCompletions();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

TEST(SoundTest, PlaysAGeneratedToneToCompletion) {
    testsupport::TempDir dir;
    const auto path = dir.path() / "tone.wav";
    testsupport::writeToneWav(path, 120);
    ASSERT_TRUE(SoundMixer::open());

    auto sound = std::make_shared<Sound>();
    bool loaded = false;
    sound->setOnComplete([&] { loaded = true; });
    sound->load(path.string());
    EXPECT_FALSE(sound->isLoaded());  // completes on a later pass of the loop
    ASSERT_TRUE(pumpUntil([&] { return loaded; }));
    EXPECT_NEAR(sound->length(), 120.0, 1.0);
    EXPECT_EQ(sound->bytesLoaded(), sound->bytesTotal());

    auto channel = sound->play(0, {0.5, 2.0});
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->soundTransform().pan, 2.0);  // held at full right by the mixer
    int completions = 0;
    double positionAtEnd = -1;
    channel->setOnSoundComplete([&](SoundChannel& c) {
        ++completions;
        positionAtEnd = c.position();
    });
    ASSERT_TRUE(pumpUntil([&] { return completions > 0; }));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(positionAtEnd, sound->length());
    EXPECT_FALSE(channel->isPlaying());
}

TEST(SoundTest, StoppedChannelReportsNoCompletion) {
    testsupport::TempDir dir;
    const auto path = dir.path() / "tone.wav";
    testsupport::writeToneWav(path, 40);
    auto sound = std::make_shared<Sound>();
    ASSERT_TRUE(sound->loadNow(path.string()));
    auto looping = sound->play(2147483647);
    auto once = sound->play();
    ASSERT_TRUE(looping && once);
    bool completed = false;
    once->setOnSoundComplete([&](SoundChannel&) { completed = true; });
    once->stop();
    looping->setOnSoundComplete([&](SoundChannel&) { completed = true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    SoundMixer::dispatchCompletions();
    EXPECT_TRUE(looping->isPlaying());  // still looping after three lengths
    looping->stop();
    SoundMixer::dispatchCompletions();
    EXPECT_FALSE(completed);
    EXPECT_FALSE(looping->isPlaying());
}

TEST(SoundTest, FileThatFailsToLoadIsReported) {
    testsupport::TempDir dir;
    const auto path = dir.path() / "broken.wav";
    std::ofstream(path) << "not a sound";
    auto sound = std::make_shared<Sound>();
    std::string error;
    sound->setOnError([&](const std::string& message) { error = message; });
    sound->load(path.string());
    ASSERT_TRUE(pumpUntil([&] { return !error.empty(); }));
    EXPECT_FALSE(sound->isLoaded());
    EXPECT_FALSE(sound->play());
}
