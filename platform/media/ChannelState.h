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
    ChannelState() = default;
    ChannelState(const ChannelState&) = delete;
    ChannelState& operator=(const ChannelState&) = delete;
    // Halts a start past the beginning before its audio goes.
    ~ChannelState();

    int index = -1;
    double length = 0.0;
    // Milliseconds into the sound where playback (and every loop) starts.
    double offset = 0.0;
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
    // A start past the beginning plays a view of the sound's audio (a mixer
    // chunk of its own) and keeps that audio alive while it exists.
    void* view = nullptr;
    std::shared_ptr<const void> buffer;

    double elapsedMs() const;
    void setTransform(double volume, double pan);
    // Stops playback without a completion.
    void halt();
};

}  // namespace platform
