#pragma once

namespace engine::animation {

// Anything advanced by the passed time: tweens, delayed calls, movie clips,
// jugglers themselves. An animatable object that dispatches events leaves its
// jugglers by dispatching "removeFromJuggler".
class IAnimatable {
public:
    virtual ~IAnimatable() = default;
    // `time`: seconds passed since the previous call.
    virtual void advanceTime(double time) = 0;
};

}  // namespace engine::animation
