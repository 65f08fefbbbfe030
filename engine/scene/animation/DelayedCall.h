#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/scene/animation/IAnimatable.h"
#include "engine/scene/events/EventDispatcher.h"
#include "platform/Function.h"

namespace engine::animation {

// Calls a function once after a delay, or a number of times (0: without end)
// at a fixed interval. When the last call is due it dispatches
// "removeFromJuggler" first and then makes the call.
class DelayedCall : public events::EventDispatcher,
                    public IAnimatable,
                    public std::enable_shared_from_this<DelayedCall> {
public:
    using Args = std::vector<std::any>;

    DelayedCall(platform::Function call, double delay, Args args = {});

    // Re-arms it: time 0, interval max(delay, 0.0001), one call. Listeners stay.
    DelayedCall* reset(platform::Function call, double delay, Args args = {});
    void advanceTime(double time) override;
    // Makes the pending call now, if the interval has time left.
    void complete();

    bool isComplete() const { return mRepeatCount == 1 && mCurrentTime >= mTotalTime; }
    double totalTime() const { return mTotalTime; }
    double currentTime() const { return mCurrentTime; }
    int32_t repeatCount() const { return mRepeatCount; }
    void repeatCount(int32_t value) { mRepeatCount = value; }

    // For the juggler: the most recently pooled call first, re-armed.
    static std::shared_ptr<DelayedCall> fromPool(platform::Function call, double delay,
                                                 Args args = {});
    // Drops the call, its arguments and every listener, and keeps it for reuse.
    static void toPool(const std::shared_ptr<DelayedCall>& delayedCall);

    static std::vector<std::shared_ptr<DelayedCall>> sPool;

private:
    double mCurrentTime = 0.0;
    double mTotalTime = 0.0;
    platform::Function mCall;
    Args mArgs;
    int32_t mRepeatCount = 1;
};

}  // namespace engine::animation
