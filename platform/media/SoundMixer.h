#pragma once

#include <memory>
#include <string>

namespace platform {

class SoundChannel;

// The audio device, through SDL2_mixer. The mixer runs at the format our
// sound files are written in (FREQUENCY, CHANNELS, 16-bit samples), so that
// loading a sound converts nothing; SDL converts the mixed output to the
// device's own format once, as it plays. Opening falls back to SDL's dummy
// driver when no sound device can be had, so a machine without one plays
// silently instead of failing. Completions arrive on the mixer's thread and
// are delivered on the main thread by dispatchCompletions(), which the main
// loop calls once a frame. A channel started in a fixed-step run
// (Clock::isFixedStep) ends by the manual clock instead: its position runs
// on that clock and its completion is delivered by the first call once the
// clock has reached its length (times its plays); the device's pace is not
// heard.
class SoundMixer {
public:
    // The mixing format: what the asset tool writes.
    static constexpr int FREQUENCY = 22050;
    static constexpr int CHANNELS = 2;

    // Idempotent; answers whether sound can be decoded and played.
    static bool open();
    static bool isOpen();
    static void close();
    // The SDL audio driver in use ("dummy" when headless).
    static std::string driverName();
    // Runs the completion of every channel that has finished since the last
    // call; answers how many completions ran.
    static int dispatchCompletions();

    // For Sound: starts decoded audio `startMs` into it on a free mixer
    // channel (every loop restarts there), or answers none when every channel
    // is busy or sound is unavailable. A start at or past the end plays
    // nothing and completes on the next delivery. `buffer` owns the audio and
    // is kept while a start past its beginning plays.
    static std::shared_ptr<SoundChannel> start(const void* chunk, double lengthMs, double startMs,
                                               int loops, double volume, double pan,
                                               std::shared_ptr<const void> buffer);
    // Output format facts for converting byte counts to milliseconds.
    static double bytesPerMillisecond();
};

}  // namespace platform
