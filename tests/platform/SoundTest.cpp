/*
 * Exercises the sound stack end to end with generated WAV files. A Sound either loads in the
 * background, finishing through callbacks that fire only while the test pumps the loop, or loads
 * at once with loadNow. Its play call hands back a SoundChannel, or an empty pointer when it
 * cannot play. Channel completions are delivered by SoundMixer::dispatchCompletions or the pump
 * helper, never straight from the device, so each test drives them itself. One test runs channels
 * off the fixed-step manual clock and turns both clock flags off again at its end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Timers.h"
#include "platform/media/Sound.h"
#include "platform/media/SoundChannel.h"
#include "platform/media/SoundMixer.h"
#include "tests/support/TestSupport.h"

using platform::Sound;
using platform::SoundChannel;
using platform::SoundMixer;

TEST(SoundTest, PlaysAGeneratedToneToCompletion) {
    testsupport::TempDir dir;
    const auto path = dir.path() / "tone.wav";
    // A tone of about 120 ms, which the length check below expects. The mixer is opened before
    // anything plays.
    testsupport::writeToneWav(path, 120);
    ASSERT_TRUE(SoundMixer::open());

    auto sound = std::make_shared<Sound>();
    bool loaded = false;
    // The flag is only set on a pump pass, so pumpSoundsUntil polls it until the load finishes or
    // the helper gives up.
    sound->setOnComplete([&] { loaded = true; });
    sound->load(path.string());
    EXPECT_FALSE(sound->isLoaded());  // completes on a later pass of the loop
    ASSERT_TRUE(testsupport::pumpSoundsUntil([&] { return loaded; }));
    EXPECT_NEAR(sound->length(), 120.0, 1.0);
    EXPECT_EQ(sound->bytesLoaded(), sound->bytesTotal());

    // A pan of 2.0 lies past full right: the channel keeps the value it was given while the mixer
    // plays it at the right edge.
    auto channel = sound->play(0, 0, {0.5, 2.0});
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->soundTransform().pan, 2.0);  // held at full right by the mixer
    int completions = 0;
    double positionAtEnd = -1;
    channel->setOnSoundComplete([&](SoundChannel& c) {
        ++completions;
        positionAtEnd = c.position();
    });
    ASSERT_TRUE(testsupport::pumpSoundsUntil([&] { return completions > 0; }));
    EXPECT_EQ(completions, 1);
    // Exact equality: a finished channel reports the sound's full length, not wherever the device
    // happened to stop.
    EXPECT_EQ(positionAtEnd, sound->length());
    EXPECT_FALSE(channel->isPlaying());
}

TEST(SoundTest, StoppedChannelReportsNoCompletion) {
    testsupport::TempDir dir;
    const auto path = dir.path() / "tone.wav";
    testsupport::writeToneWav(path, 40);
    auto sound = std::make_shared<Sound>();
    ASSERT_TRUE(sound->loadNow(path.string()));
    // A loop count of 2147483647 keeps this 40 ms tone repeating far beyond this test's span.
    auto looping = sound->play(0, 2147483647);
    auto once = sound->play();
    ASSERT_TRUE(looping && once);
    bool completed = false;
    once->setOnSoundComplete([&](SoundChannel&) { completed = true; });
    // Stopped before anything could finish, so its callback must never run.
    once->stop();
    looping->setOnSoundComplete([&](SoundChannel&) { completed = true; });
    // 150 ms covers more than three 40 ms lengths, so a once-only channel would long be over.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    SoundMixer::dispatchCompletions();
    EXPECT_TRUE(looping->isPlaying());  // still looping after three lengths
    // Stopping a looping channel also produces no completion, even after a dispatch.
    looping->stop();
    SoundMixer::dispatchCompletions();
    EXPECT_FALSE(completed);
    EXPECT_FALSE(looping->isPlaying());
}

TEST(SoundTest, FileThatFailsToLoadIsReported) {
    testsupport::TempDir dir;
    const auto path = dir.path() / "broken.wav";
    // Plain text rather than WAV data, so decoding fails and the error reaches onError on a pump
    // pass.
    std::ofstream(path) << "not a sound";
    auto sound = std::make_shared<Sound>();
    std::string error;
    sound->setOnError([&](const std::string& message) { error = message; });
    sound->load(path.string());
    ASSERT_TRUE(testsupport::pumpSoundsUntil([&] { return !error.empty(); }));
    EXPECT_FALSE(sound->isLoaded());
    // An unloaded sound cannot play and returns an empty pointer.
    EXPECT_FALSE(sound->play());
}

// In a fixed-step run the manual clock, not the device, says where a channel
// is, when it ends and when its mixer channel is free again: however slow or
// fast the machine is between frames, the same completions come on the same
// frames, in the order their sounds started.
TEST(SoundTest, FixedStepChannelsFollowTheManualClock) {
    testsupport::TempDir dir;
    const auto path = dir.path() / "tone.wav";
    testsupport::writeToneWav(path, 40);
    auto sound = std::make_shared<Sound>();
    ASSERT_TRUE(sound->loadNow(path.string()));
    const double length = sound->length();
    // From here channel positions and completions follow Clock::advance, not the device.
    platform::Clock::setFixedStep(true);
    std::vector<std::string> heard;
    const auto listen = [&](const std::shared_ptr<SoundChannel>& channel, std::string name) {
        channel->setOnSoundComplete([&heard, name](SoundChannel&) { heard.push_back(name); });
    };
    // One loop means two plays, 2 × length in all. At 1.5 × length "once" has ended and "twice"
    // sits 0.5 × length into its second play; 0.5 × length later "twice" ends.
    auto twice = sound->play(0, 1);
    auto once = sound->play();
    ASSERT_TRUE(twice && once);
    listen(twice, "twice");
    listen(once, "once");

    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the device is done
    // The device has finished, but the clock has not moved, so nothing completes and the position
    // is still 0.
    EXPECT_EQ(SoundMixer::dispatchCompletions(), 0);
    EXPECT_TRUE(once->isPlaying());
    EXPECT_EQ(once->position(), 0.0);
    platform::Clock::advance(length * 1.5);
    EXPECT_DOUBLE_EQ(twice->position(), length * 0.5);
    EXPECT_EQ(SoundMixer::dispatchCompletions(), 1);
    // A finished channel's position stays at the sound's length.
    EXPECT_EQ(once->position(), length);
    platform::Clock::advance(length * 0.5);
    EXPECT_EQ(SoundMixer::dispatchCompletions(), 1);
    EXPECT_EQ(heard, (std::vector<std::string>{"once", "twice"}));
    EXPECT_FALSE(twice->isPlaying());

    // Every channel taken stays taken until the clock ends its sound.
    heard.clear();
    std::vector<std::shared_ptr<SoundChannel>> all;
    // Takes mixer channels until play returns empty because none is free.
    while (auto channel = sound->play()) {
        listen(channel, std::to_string(all.size()));
        all.push_back(channel);
    }
    ASSERT_GT(all.size(), 2u);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    SoundMixer::dispatchCompletions();
    // The device finished long ago, yet every channel stays taken until the clock passes the
    // sound's length.
    EXPECT_FALSE(sound->play()) << "free by the device's pace, not by the clock's";
    platform::Clock::advance(length);
    // One advance of a full length ends every channel at once. The check after it requires the
    // completions in the order the channels were started.
    EXPECT_EQ(SoundMixer::dispatchCompletions(), static_cast<int>(all.size()));
    ASSERT_EQ(heard.size(), all.size());
    for (std::size_t i = 0; i < heard.size(); ++i) EXPECT_EQ(heard[i], std::to_string(i));
    auto again = sound->play();
    EXPECT_TRUE(again);
    if (again) again->stop();

    platform::Clock::setFixedStep(false);
    platform::Clock::setManual(false);
}

// A long file already in the mixer's format is played from the file: it is
// mapped, not decoded, and holds the file's samples as they are. Shorter
// files and files in another format are read into memory.
TEST(SoundTest, LongFileInTheMixersFormatIsPlayedFromTheFile) {
    testsupport::TempDir dir;
    ASSERT_TRUE(SoundMixer::open());
    // With four bytes per frame, as two 16-bit samples take, the long file's data is 1000 frames
    // past STREAM_BYTES. The short file stays well under it.
    const std::size_t frames = Sound::STREAM_BYTES / 4 + 1000;
    std::vector<int16_t> samples(frames * SoundMixer::CHANNELS);
    // A ramp of distinct values, so any reordered or converted sample breaks the equality check.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 7);
    const struct {
        const char* file;
        int channels;
        std::size_t count;
        bool streamed;
    } cases[] = {
        {"long.wav", SoundMixer::CHANNELS, samples.size(), true},
        {"short.wav", SoundMixer::CHANNELS, 4000, false},
        {"mono.wav", 1, samples.size(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<int16_t> written(samples.begin(), samples.begin() + c.count);
        testsupport::writePcmWav(dir.path() / c.file, c.channels, SoundMixer::FREQUENCY, written);
        auto sound = std::make_shared<Sound>();
        ASSERT_TRUE(sound->loadNow((dir.path() / c.file).string()));
        EXPECT_EQ(sound->isStreamed(), c.streamed);
        const auto decoded = sound->samples();
        // Each input frame becomes one mixer frame, so a mono file yields CHANNELS times as many
        // samples as it holds.
        ASSERT_EQ(decoded.size(), c.count * SoundMixer::CHANNELS / c.channels);
        // Only files already in the mixer's format can be compared sample for sample.
        if (c.channels == SoundMixer::CHANNELS) {
            EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), written.begin()));
        }
        // Length in milliseconds counts two samples per frame. For example, FREQUENCY samples per
        // second at 2 per frame give 500 ms.
        EXPECT_NEAR(sound->length(), 1000.0 * decoded.size() / 2 / SoundMixer::FREQUENCY, 0.01);
    }

    // Played 50 ms before its end, the long one completes at its length.
    auto sound = std::make_shared<Sound>();
    ASSERT_TRUE(sound->loadNow((dir.path() / "long.wav").string()));
    // Starts 50 ms before the end of the file-backed data, so completion is reached through the
    // mapped samples.
    auto channel = sound->play(sound->length() - 50);
    ASSERT_TRUE(channel);
    bool completed = false;
    channel->setOnSoundComplete([&](SoundChannel&) { completed = true; });
    ASSERT_TRUE(testsupport::pumpSoundsUntil([&] { return completed; }));
    EXPECT_EQ(channel->position(), sound->length());
}
