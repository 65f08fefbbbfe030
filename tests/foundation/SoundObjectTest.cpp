/*
 * Drives SoundObject against the real sound mixer, using a short tone written to a temporary WAV
 * file. The fixture loads the file through fromFile and runs due timers so loading completes
 * before each test; it stops the sound afterwards. Tests cover naming and the one-load rule,
 * looping and older channels, and music playback that keeps its current channel. They also cover
 * completion through dispatchCompletions, the fader's volume curve, and how master volume, mute
 * and pan reach the sound transform.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "foundation/core/SoundObject.h"
#include "platform/Errors.h"
#include "platform/Timers.h"
#include "platform/media/SoundChannel.h"
#include "platform/media/SoundMixer.h"
#include "tests/support/TestSupport.h"

using kel::core::SoundObject;

namespace {

class SoundObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::SoundMixer::open());
        testsupport::writeToneWav(mDir.path() / "laser1.wav", 60);
        mSound = SoundObject::fromFile((mDir.path() / "laser1.wav").string());
        // Loading finishes on a timer; without this run loadComplete would still be false.
        platform::runDueTimers();
        ASSERT_TRUE(mSound->loadComplete());
    }
    // Stops looping channels so they do not outlive the test.
    void TearDown() override { mSound->stop(); }

    testsupport::TempDir mDir;
    std::shared_ptr<SoundObject> mSound;
};

}  // namespace

TEST_F(SoundObjectTest, LoadsUnderItsBaseNameOnce) {
    // The name is the file's base name without its extension.
    EXPECT_EQ(mSound->name(), "laser1");
    EXPECT_EQ(mSound->loadProgress(), 1.0);
    try {
        mSound->load("other.wav");
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "SoundObject.load(): Already loaded a sound (laser1)");
    }
}

TEST_F(SoundObjectTest, ChannelsLoopsAndMusic) {
    mSound->play(true);
    // A looping play asks for the largest int count of repeats.
    EXPECT_EQ(mSound->loops(), 2147483647);
    const auto first = mSound->channel();
    mSound->play();
    EXPECT_EQ(mSound->loops(), 0);
    // A second play keeps the first channel running as an older channel instead of cutting it off.
    EXPECT_EQ(mSound->olderChannelCount(), 1u);
    EXPECT_TRUE(first->isPlaying());

    mSound->setAllowMultiple(false);
    mSound->play();
    EXPECT_FALSE(mSound->channel() == first);

    // Music with a current channel neither restarts nor kills the fade.
    mSound->fadeTo(2.0, 0.5);
    // Playing as music while a channel is current keeps that channel and leaves the running fade
    // active.
    const auto current = mSound->channel();
    mSound->play(true, true);
    EXPECT_EQ(mSound->channel(), current);
    EXPECT_TRUE(mSound->fader().isActive());
    mSound->stop();
    EXPECT_FALSE(mSound->isPlaying());
    EXPECT_FALSE(first->isPlaying());
    EXPECT_FALSE(current->isPlaying());
}

TEST_F(SoundObjectTest, CompletionEndsPlaying) {
    mSound->play();
    // The sound lasts a fraction of a second: a busy machine has room many
    // times over, and the wait ends as soon as the sound does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Completions arrive only when dispatched, so the loop pumps them until the sound ends or the
    // deadline passes.
    while (mSound->isPlaying() && std::chrono::steady_clock::now() < deadline) {
        platform::SoundMixer::dispatchCompletions();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(mSound->isPlaying());
    EXPECT_EQ(mSound->channel(), nullptr);
}

TEST_F(SoundObjectTest, FadeOutLawAndStop) {
    mSound->play(true);
    mSound->fadeOut(2.0);
    // Fading out from volume 1 over 2 seconds follows the square of the remaining fraction: after
    // 0.5 s it is 0.75^2 = 0.5625, then 0.5^2, then 0.25^2.
    const double expected[] = {0.5625, 0.25, 0.0625};
    for (double v : expected) {
        mSound->fader().update(0.5);
        EXPECT_DOUBLE_EQ(mSound->volume(), v);
        EXPECT_DOUBLE_EQ(mSound->soundTransform().volume, v);
    }
    // The last step reaches 0, which stops the sound and ends the fade.
    mSound->fader().update(0.5);
    EXPECT_EQ(mSound->volume(), 0.0);
    EXPECT_FALSE(mSound->isPlaying());
    EXPECT_FALSE(mSound->fader().isActive());

    mSound->setVolume(0.2);
    mSound->play(true);
    mSound->fadeTo(1.0, 0.8);
    // 0.4 + 0.7 s passes the 1 s duration, so the volume lands on the target 0.8. A fade to a
    // non-zero volume keeps the sound playing.
    mSound->fader().update(0.4);
    mSound->fader().update(0.7);
    EXPECT_EQ(mSound->volume(), 0.8);
    EXPECT_TRUE(mSound->isPlaying());

    mSound->fader().init(0.0, 0.3, 0.1);  // duration 0: inactive
    mSound->fader().update(1.0);
    EXPECT_EQ(mSound->volume(), 0.8);
}

TEST_F(SoundObjectTest, MuteMasterVolumeAndPan) {
    mSound->setMasterVolume(0.5);
    mSound->setVolume(0.8);
    // The transform volume is master times volume: 0.5 * 0.8 = 0.4.
    EXPECT_DOUBLE_EQ(mSound->soundTransform().volume, 0.4);
    mSound->play(true);
    mSound->mute();
    mSound->setVolume(0.6);
    // Mute holds the transform at 0 while the volume still changes underneath; unmute then applies
    // 0.5 * 0.6 = 0.3.
    EXPECT_EQ(mSound->soundTransform().volume, 0.0);
    mSound->unmute();
    EXPECT_DOUBLE_EQ(mSound->soundTransform().volume, 0.3);
    mSound->setPan(-0.5);
    // Pan is passed on to the current channel's transform.
    EXPECT_EQ(mSound->channel()->soundTransform().pan, -0.5);
}
