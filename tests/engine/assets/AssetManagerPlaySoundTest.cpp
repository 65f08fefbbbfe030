// The queue's playSound through the platform's mixer: the mixed output is
// read back after mixing, where a sound played alone at full volume arrives
// sample for sample.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/assets/AssetManager.h"
#include "platform/Timers.h"
#include "platform/media/Sound.h"
#include "platform/media/SoundChannel.h"
#include "platform/media/SoundMixer.h"
#include "tests/support/TestSupport.h"

using platform::SoundMixer;

namespace {

// Frame i of the ramp holds 1000 + i / 10 in both channels: a sample names
// the place in the sound it came from.
int16_t rampValue(int frame) {
    return static_cast<int16_t>(1000 + frame / 10);
}

// The first sample the mixer put out, and the first one after the output
// went backwards (a loop back to the start time).
std::atomic<int> firstHeard{0};
std::atomic<int> heardAfterLoop{0};
std::atomic<int> lastHeard{0};

void listen(void*, Uint8* stream, int length) {
    const auto* samples = reinterpret_cast<const int16_t*>(stream);
    for (int i = 0; i < length / 2; ++i) {
        const int value = samples[i];
        if (value == 0) continue;
        if (firstHeard == 0) firstHeard = value;
        if (heardAfterLoop == 0 && lastHeard != 0 && value < lastHeard) heardAfterLoop = value;
        lastHeard = value;
    }
}

}  // namespace

TEST(AssetManagerPlaySound, StartsAtTheStartTimeAndLoopsBackToIt) {
    ASSERT_TRUE(SoundMixer::open());
    testsupport::TempDir dir;
    const int frames = SoundMixer::FREQUENCY * 3 / 10;  // 300 ms
    std::vector<int16_t> ramp;
    for (int i = 0; i < frames; ++i) ramp.insert(ramp.end(), 2, rampValue(i));
    testsupport::writePcmWav(dir.path() / "ramp.wav", 2, SoundMixer::FREQUENCY, ramp);
    auto sound = std::make_shared<platform::Sound>();
    ASSERT_TRUE(sound->loadNow((dir.path() / "ramp.wav").string()));
    engine::utils::AssetManager queue;
    queue.verbose(false);
    queue.addSound("ramp", sound);

    firstHeard = heardAfterLoop = lastHeard = 0;
    Mix_SetPostMix(listen, nullptr);
    auto channel = queue.playSound("ramp", 200, 1);
    ASSERT_TRUE(channel);
    EXPECT_GE(channel->position(), 200.0);
    int completions = 0;
    channel->setOnSoundComplete([&](platform::SoundChannel&) { ++completions; });
    ASSERT_TRUE(testsupport::pumpSoundsUntil([&] { return completions > 0; }));
    Mix_SetPostMix(nullptr, nullptr);

    const int startFrame = SoundMixer::FREQUENCY / 5;  // 200 ms in
    EXPECT_EQ(firstHeard, rampValue(startFrame));
    EXPECT_EQ(heardAfterLoop, rampValue(startFrame));  // the loop restarts there too
    EXPECT_EQ(channel->position(), sound->length());

    // A start past the end plays nothing and completes at once.
    auto late = queue.playSound("ramp", 400);
    ASSERT_TRUE(late);
    bool lateDone = false;
    late->setOnSoundComplete([&](platform::SoundChannel&) { lateDone = true; });
    EXPECT_EQ(SoundMixer::dispatchCompletions(), 1);
    EXPECT_TRUE(lateDone);
    EXPECT_EQ(late->position(), sound->length());
}
