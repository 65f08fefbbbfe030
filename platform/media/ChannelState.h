#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace platform {

class SoundChannel;

// What the mixer knows of one start of a sound (shared by the channel object
// and the mixer; only the main thread reads or changes its fields).
struct ChannelState {
    int index = -1;
    double length = 0.0;
    int loops = 0;
    bool done = false;
    double endPosition = 0.0;
    std::chrono::steady_clock::time_point started;
    // Started in a fixed-step run: start and end (infinity while it loops
    // until stopped) on the manual clock, which alone decides the position
    // and the completion; what the mixer's thread says is not heard.
    bool fixedStep = false;
    double fixedStart = 0.0;
    double fixedEnd = 0.0;
    uint64_t order = 0;  // starts counted, so that completions due together keep their order
    std::weak_ptr<SoundChannel> owner;

    double elapsedMs() const;
    void setTransform(double volume, double pan);
    // Stops playback without a completion.
    void halt();
};

}  // namespace platform
