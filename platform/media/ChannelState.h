#pragma once

#include <atomic>
#include <chrono>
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
    std::weak_ptr<SoundChannel> owner;

    double elapsedMs() const;
    void setTransform(double volume, double pan);
    // Stops playback without a completion.
    void halt();
};

}  // namespace platform
