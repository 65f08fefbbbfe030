/*
 * Checks MovieClip timing, frame sounds, completion and frame editing without playing audio.
 * RecordingClip replaces sound playback with a record of which frame's sound started and the
 * volume it would get. The fixture builds a four-frame clip at the default 12 fps, so each frame
 * lasts 1/12 s and the whole clip 1/3 s. Each frame holds its own sound, and a "complete" listener
 * counts completions; whether that listener is present changes how a looping clip wraps.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/display/MovieClip.h"
#include "engine/scene/events/Event.h"
#include "platform/Errors.h"
#include "platform/Function.h"
#include "platform/media/Sound.h"
#include "tests/engine/render/WidgetFixtures.h"

using engine::display::MovieClip;
using platform::Function;
using namespace widgettest;

namespace {

// Writes down the sounds it starts (by frame of origin) instead of playing
// them, with the transform each would get.
class RecordingClip : public MovieClip {
public:
    using MovieClip::MovieClip;
    // Indices into sounds, so an entry equals the frame that owns the sound.
    std::vector<int> started;
    // One entry per started sound, parallel to started.
    std::vector<double> volumes;
    std::vector<std::shared_ptr<platform::Sound>> sounds;

protected:
    // Matches by pointer equality against the per-frame sounds; the volume is 1.0 when no sound
    // transform is set.
    void startSound(const SoundRef& sound) override {
        for (std::size_t i = 0; i < sounds.size(); ++i)
            if (sounds[i] == sound) started.push_back(static_cast<int>(i));
        volumes.push_back(soundTransform() ? soundTransform()->volume : 1.0);
    }
};

class MovieClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        clip = std::make_shared<RecordingClip>(frames);
        for (int i = 0; i < 4; ++i) {
            clip->sounds.push_back(std::make_shared<platform::Sound>());
            clip->setFrameSound(i, clip->sounds.back());
        }
        clip->addEventListener("complete", Function([this] { ++completes; }));
    }
    // Without a listener, wrapping past the end replays frame 0's sound; with one, the clip
    // completes and frame 0's sound is not started.
    void withoutCompleteListener() { clip->removeEventListeners("complete"); }

    std::vector<std::shared_ptr<engine::textures::Texture>> frames = textures(4);
    std::shared_ptr<RecordingClip> clip;
    int completes = 0;
};

}  // namespace

TEST_F(MovieClipTest, GivesEveryFrameTheDefaultDuration) {
    EXPECT_EQ(clip->numFrames(), 4);
    EXPECT_EQ(clip->getFrameDuration(2), 1.0 / 12);
    // Four frames of 1/12 s each.
    EXPECT_EQ(clip->totalTime(), 0.3333333333333333);
    EXPECT_EQ(clip->fps(), 12);
    EXPECT_TRUE(clip->isPlaying());
    EXPECT_EQ(clip->texture(), frames[0]);
}

TEST_F(MovieClipTest, PassesSeveralFramesInOneAdvanceAndWraps) {
    withoutCompleteListener();
    // 0.1 s falls in frame 1, which spans 1/12 to 2/12.
    clip->advanceTime(0.1);
    EXPECT_EQ(clip->currentFrame(), 1);
    EXPECT_EQ(clip->texture(), frames[1]);
    EXPECT_EQ(clip->started, (std::vector<int>{0, 1}));  // frame 0 was due at the start

    clip->started.clear();
    // Position 0.35 is past 1/3, so it wraps to about 0.0167 in frame 0, passing frames 2, 3 and 0
    // on the way.
    clip->advanceTime(0.25);
    EXPECT_EQ(clip->currentFrame(), 0);
    EXPECT_NEAR(clip->currentTime(), 0.35 - 1.0 / 3, 1e-12);
    EXPECT_EQ(clip->started, (std::vector<int>{2, 3, 0}));
    EXPECT_EQ(clip->texture(), frames[0]);
}

TEST_F(MovieClipTest, StopsOnTheLastFrameWhenNotLooping) {
    clip->loop(false);
    // Without looping, the time clamps to the total and the clip stops on frame 3; completion
    // fires only once.
    clip->advanceTime(0.5);
    EXPECT_EQ(clip->currentFrame(), 3);
    EXPECT_EQ(clip->currentTime(), 0.3333333333333333);
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(clip->isComplete());
    EXPECT_FALSE(clip->isPlaying());
    clip->advanceTime(0.5);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(clip->currentFrame(), 3);
}

TEST_F(MovieClipTest, ALoopingClipWithAListenerCompletesThenPlaysOnFromTheStart) {
    clip->advanceTime(0.05);
    clip->started.clear();
    clip->advanceTime(0.3);  // position 0.35: past the end by about 0.0167
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(clip->currentFrame(), 0);
    EXPECT_NEAR(clip->currentTime(), 0.35 - 1.0 / 3, 1e-12);
    EXPECT_EQ(clip->started, (std::vector<int>{1, 2, 3}));  // not frame 0's
}

TEST_F(MovieClipTest, RestartsSoundsAfterStopButNotAfterPause) {
    clip->advanceTime(0.01);
    clip->pause();
    // Pause and play keep the position, so the current frame's sound is not due again.
    clip->play();
    clip->started.clear();
    clip->advanceTime(0.01);
    EXPECT_TRUE(clip->started.empty());

    // Stop resets the time to 0, so frame 0's sound is due again on the next advance.
    clip->stop();
    EXPECT_EQ(clip->currentTime(), 0);
    clip->play();
    clip->advanceTime(0.01);
    EXPECT_EQ(clip->started, (std::vector<int>{0}));

    clip->started.clear();
    // Muted, no sound starts even though 0.2 s passes several frames.
    clip->muted(true);
    clip->advanceTime(0.2);
    EXPECT_TRUE(clip->started.empty());
}

TEST_F(MovieClipTest, JumpsToAFrame) {
    clip->advanceTime(0.01);
    clip->started.clear();
    clip->volumes.clear();
    clip->soundTransform(platform::SoundTransform{0.25, 0});
    // Jumping sets the time to the start of frame 2, 2/12 s, and starts that frame's sound with
    // the transform's volume.
    clip->currentFrame(2);
    EXPECT_EQ(clip->currentTime(), 1.0 / 12 + 1.0 / 12);
    EXPECT_EQ(clip->texture(), frames[2]);
    EXPECT_EQ(clip->started, (std::vector<int>{2}));
    EXPECT_EQ(clip->volumes, (std::vector<double>{0.25}));

    // While paused, a jump starts no sound.
    clip->pause();
    clip->currentFrame(1);
    EXPECT_EQ(clip->started.size(), 1u);
}

TEST_F(MovieClipTest, RefusesAFrameOutsideTheClipBeforeStoringIt) {
    clip->advanceTime(0.1);
    for (int bad : {-1, 4, 5}) {
        SCOPED_TRACE(bad);
        // The frame and time must stay at frame 1 and 0.1 after each refusal.
        EXPECT_THROW(clip->currentFrame(bad), platform::RangeError);
        EXPECT_EQ(clip->currentFrame(), 1);
        EXPECT_EQ(clip->currentTime(), 0.1);
    }
    clip->advanceTime(0.01);  // still plays on
    EXPECT_EQ(clip->currentFrame(), 1);
}

TEST_F(MovieClipTest, RescalesDurationsWithTheFrameRate) {
    clip->setFrameDuration(1, 0.2);
    clip->advanceTime(0.2);
    // Durations scale by 12/24: frame 1's 0.2 becomes 0.1, and the current time 0.2 becomes 0.1.
    clip->fps(24);
    EXPECT_EQ(clip->fps(), 24);
    EXPECT_NEAR(clip->currentTime(), 0.1, 1e-12);
    EXPECT_NEAR(clip->getFrameDuration(0), 1.0 / 24, 1e-12);
    EXPECT_NEAR(clip->getFrameDuration(1), 0.1, 1e-12);
    try {
        // A refused rate leaves the previous 24 in place.
        clip->fps(0);
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Invalid fps: 0");
    }
    EXPECT_EQ(clip->fps(), 24);
}

TEST_F(MovieClipTest, EditsFramesWithoutMovingPlayback) {
    clip->advanceTime(0.1);
    auto extra = texture();
    // Appending adds 1/12 s to the total but does not move playback off frame 1.
    clip->addFrame(extra);
    EXPECT_EQ(clip->numFrames(), 5);
    EXPECT_NEAR(clip->totalTime(), 5.0 / 12, 1e-12);
    EXPECT_EQ(clip->currentFrame(), 1);
    EXPECT_EQ(clip->texture(), frames[1]);

    // Inserting at the front moves extra from index 4 to 5; index 7 is past the six frames and is
    // refused.
    clip->addFrameAt(0, texture(), nullptr, 0.5);
    EXPECT_EQ(clip->getFrameDuration(0), 0.5);
    EXPECT_EQ(clip->getFrameTexture(5), extra);
    EXPECT_THROW(clip->addFrameAt(7, texture()), platform::ArgumentError);
    EXPECT_THROW(clip->getFrameSound(6), platform::ArgumentError);

    clip->removeFrameAt(0);
    EXPECT_EQ(clip->numFrames(), 5);
    while (clip->numFrames() > 1) clip->removeFrameAt(0);
    try {
        clip->removeFrameAt(0);
        FAIL();
    } catch (const platform::IllegalOperationError& e) {
        EXPECT_EQ(e.message(), "Movie clip must not be empty");
    }
}

TEST_F(MovieClipTest, ReversesFramesKeepingThePicture) {
    // The frame order is reversed and the position moves to the end, so the clip still shows
    // frames[0].
    clip->reverseFrames();
    EXPECT_EQ(clip->currentFrame(), 3);
    EXPECT_EQ(clip->currentTime(), clip->totalTime());
    EXPECT_EQ(clip->getFrameTexture(3), frames[0]);
    EXPECT_EQ(clip->texture(), frames[0]);
}

TEST(MovieClip, RefusesNoFramesAndBadFrameRates) {
    try {
        // A clip needs at least one frame and a positive frame rate.
        MovieClip clip({});
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Empty texture array");
    }
    try {
        MovieClip clip(textures(2), -1.5);
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Invalid fps: -1.5");
    }
}
