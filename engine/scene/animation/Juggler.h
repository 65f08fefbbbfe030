#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/animation/DelayedCall.h"
#include "engine/scene/animation/IAnimatable.h"
#include "engine/scene/animation/Tween.h"
#include "platform/Function.h"
#include "platform/Object.h"

namespace engine::animation {

// An ordered set of animatable objects advanced by the same passed time.
// Jugglers nest (a juggler is animatable). Objects leave when removed or when
// they dispatch "removeFromJuggler"; removal leaves a hole that the next
// advance closes in one pass, so objects, their callbacks and listeners may
// add, remove and purge while the juggler advances them.
class Juggler : public platform::Object, public IAnimatable {
public:
    using PropertyMap = std::vector<std::pair<std::string, std::any>>;

    Juggler();
    ~Juggler() override;
    Juggler(const Juggler&) = delete;
    Juggler& operator=(const Juggler&) = delete;

    void add(std::shared_ptr<IAnimatable> object);
    bool contains(const IAnimatable* object) const;
    void remove(IAnimatable* object);
    // Removes every held tween of that target.
    void removeTweens(const platform::NamedProperties* target);
    bool containsTweens(const platform::NamedProperties* target) const;
    void purge();

    // Calls `call` with `args` once after `delay` seconds; absent without a call.
    template <class... A>
    std::shared_ptr<DelayedCall> delayCall(const platform::Function& call, double delay,
                                           A&&... args) {
        return delayCallArgs(call, delay, {platform::toAny(std::forward<A>(args))...});
    }
    std::shared_ptr<DelayedCall> delayCallArgs(const platform::Function& call, double delay,
                                               DelayedCall::Args args);
    // Calls `call` repeatCount times (0: without end), one interval apart,
    // the first after one interval.
    template <class... A>
    std::shared_ptr<DelayedCall> repeatCall(const platform::Function& call, double interval,
                                            int32_t repeatCount = 0, A&&... args) {
        return repeatCallArgs(call, interval, repeatCount,
                              {platform::toAny(std::forward<A>(args))...});
    }
    std::shared_ptr<DelayedCall> repeatCallArgs(const platform::Function& call, double interval,
                                                int32_t repeatCount, DelayedCall::Args args);
    // A pooled tween of `target` over `time` seconds. Each entry, in order,
    // sets a property of the tween itself (delay, transition, onComplete…)
    // or animates the target's property of that name (hints allowed).
    std::shared_ptr<Tween> tween(Tween::Target target, double time, const PropertyMap& properties);

    void advanceTime(double time) override;
    double elapsedTime() const { return mElapsedTime; }

protected:
    std::vector<std::shared_ptr<IAnimatable>>& objects() { return mObjects; }

private:
    void onRemove(events::Event& event);
    // Removal drops the juggler's reference; during an advance the object may
    // be the one running, so the reference waits here until the advance ends.
    void release(std::shared_ptr<IAnimatable>& slot);

    std::vector<std::shared_ptr<IAnimatable>> mObjects;
    double mElapsedTime = 0.0;
    int mAdvancing = 0;
    std::vector<std::shared_ptr<IAnimatable>> mReleased;
    platform::Function mOnRemove;
    platform::Function mOnPooledDelayedCallComplete;
    platform::Function mOnPooledTweenComplete;
};

}  // namespace engine::animation
