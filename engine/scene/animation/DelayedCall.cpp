/*
 * Counts passed time against one interval and makes a call each time the interval fills. A
 * repeating call restarts the interval and carries the leftover time into the next pass, while the
 * final call dispatches removeFromJuggler before running. Instances are recycled through a shared
 * stack: toPool strips the call, arguments and listeners, and fromPool re-arms the most recent one
 * with reset.
 */
#include "engine/scene/animation/DelayedCall.h"

#include <algorithm>

#include "engine/scene/utils/Functions.h"

namespace engine::animation {

std::vector<std::shared_ptr<DelayedCall>> DelayedCall::sPool;

DelayedCall::DelayedCall(platform::Function call, double delay, Args args) {
    reset(std::move(call), delay, std::move(args));
}

DelayedCall* DelayedCall::reset(platform::Function call, double delay, Args args) {
    mCurrentTime = 0.0;
    // A positive interval lets the crossing test in advanceTime fire and makes each repeat use up
    // time, so its loop ends; a delay of 0 or less becomes 0.0001.
    mTotalTime = std::max(delay, 0.0001);
    mCall = std::move(call);
    mArgs = std::move(args);
    mRepeatCount = 1;
    return this;
}

void DelayedCall::advanceTime(double time) {
    // A loop rather than recursion: one step may span any number of intervals.
    for (;;) {
        const double previousTime = mCurrentTime;
        const double sum = previousTime + time;
        mCurrentTime = sum > mTotalTime ? mTotalTime : sum;
        // Acts only on the step that reaches the end; once the end is reached, further steps
        // change nothing.
        if (!(previousTime < mTotalTime && mCurrentTime >= mTotalTime)) return;

        if (mRepeatCount == 0 || mRepeatCount > 1) {
            // The call may re-arm this object: hold the function while it runs.
            const platform::Function call = mCall;
            utils::executeArgs(call, mArgs);
            if (mRepeatCount > 0) mRepeatCount -= 1;
            mCurrentTime = 0.0;
            // Leftover time: with interval 1, current time 0.5 and a step of 2.3, sum is 2.8, so
            // 1.8 remains and the next pass fires again, leaving 0.8.
            time = sum - mTotalTime;
        } else {
            // Read before the dispatch: the pool's listener clears them.
            const platform::Function call = mCall;
            const Args args = mArgs;
            dispatchEventWith(events::Event::REMOVE_FROM_JUGGLER);
            utils::executeArgs(call, args);
            return;
        }
    }
}

void DelayedCall::complete() {
    // At 0.3 of an interval of 1 it advances by 0.7, landing exactly on the end and making one
    // call; at the end already it does nothing.
    const double restTime = mTotalTime - mCurrentTime;
    if (restTime > 0.0) advanceTime(restTime);
}

std::shared_ptr<DelayedCall> DelayedCall::fromPool(platform::Function call, double delay,
                                                   Args args) {
    if (sPool.empty())
        return std::make_shared<DelayedCall>(std::move(call), delay, std::move(args));
    // Last in, first out: the most recently pooled instance is reused.
    std::shared_ptr<DelayedCall> delayedCall = std::move(sPool.back());
    sPool.pop_back();
    delayedCall->reset(std::move(call), delay, std::move(args));
    return delayedCall;
}

void DelayedCall::toPool(const std::shared_ptr<DelayedCall>& delayedCall) {
    delayedCall->mCall = nullptr;
    delayedCall->mArgs.clear();
    delayedCall->removeEventListeners();
    sPool.push_back(delayedCall);
}

}  // namespace engine::animation
