/*
 * Animates numeric properties of a NamedProperties target over time and keeps a pool of reusable
 * tweens. animate records each property's name, end value and update routine, leaving its start
 * value unread. advanceTime moves the clock, reads any unread start value from the target, eases
 * the time ratio into mProgress and has each update routine write the new value back. A repetition
 * sets the clock to minus the repeat delay; the end of the last cycle dispatches the removal event
 * before onComplete runs. fromPool and toPool move tweens out of and into sTweenPool, and toPool
 * strips a tween's references as it goes in.
 */
#include "engine/scene/animation/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/utils/Functions.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "platform/Trace.h"

namespace engine::animation {

// Used as a stack: toPool pushes, and fromPool takes the last one back.
std::vector<std::shared_ptr<Tween>> Tween::sTweenPool;

namespace {

// Marks a start value not yet read from the target.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Matches anywhere in the name, so "color" and a name such as "fillColor" both count; "COLOR" does
// not.
bool containsColor(std::string_view property) {
    return property.find("color") != std::string_view::npos ||
           property.find("Color") != std::string_view::npos;
}

}  // namespace

Tween::Tween(Target target, double time, const std::string& transition) {
    reset(std::move(target), time, transition);
}
Tween::Tween(Target target, double time, const char* transition) {
    reset(std::move(target), time, transition);
}
Tween::Tween(Target target, double time, const platform::Function& transition) {
    reset(std::move(target), time, transition);
}

void Tween::resetCommon(Target target, double time) {
    mTarget = std::move(target);
    mCurrentTime = 0.0;
    // Clamped so that the ratio mCurrentTime / mTotalTime never divides by zero: a time of 0
    // becomes 0.0001.
    mTotalTime = std::max(0.0001, time);
    mProgress = mDelay = mRepeatDelay = 0.0;
    mOnStart = mOnUpdate = mOnRepeat = mOnComplete = nullptr;
    mOnStartArgs.clear();
    mOnUpdateArgs.clear();
    mOnRepeatArgs.clear();
    mOnCompleteArgs.clear();
    mReverse = mRoundToInt = false;
    mRepeatCount = 1;
    // -1 means onStart has not fired. advanceTime sets it to 0 when the clock first passes zero
    // and adds one per repetition.
    mCurrentCycle = -1;
    mNextTween = nullptr;
}

void Tween::clearProperties() {
    // Emptied, not replaced: their storage is reused by the next animate calls.
    mProperties.clear();
    mStartValues.clear();
    mEndValues.clear();
    mUpdateFuncs.clear();
}

Tween* Tween::reset(Target target, double time, const std::string& transition) {
    resetCommon(std::move(target), time);
    // Throws ArgumentError for a name with no registered function, before the property lists are
    // cleared.
    this->transition(transition);
    clearProperties();
    return this;
}

Tween* Tween::reset(Target target, double time, const char* transition) {
    // A null pointer is looked up as an empty name.
    return reset(std::move(target), time, std::string(transition ? transition : ""));
}

Tween* Tween::reset(Target target, double time, const platform::Function& transition) {
    resetCommon(std::move(target), time);
    // Checked after resetCommon, so a rejected call still leaves the target and times re-armed.
    if (!transition)
        throw platform::ArgumentError("Transition must be either a string or a function");
    transitionFunc(transition);
    clearProperties();
    return this;
}

void Tween::transition(const std::string& value) {
    mTransitionName = value;
    mTransitionFunc = Transitions::getTransition(value);
    mTransitionNative = Transitions::nativeOf(mTransitionFunc);
    // Stored before the check, so transition() then reports the rejected name.
    if (!mTransitionFunc) throw platform::ArgumentError("Invalid transiton: " + value);
}

void Tween::transitionFunc(const platform::Function& value) {
    mTransitionName = "custom";
    mTransitionFunc = value;
    // nativeOf yields a pointer only for a built-in Function, so a custom one always runs through
    // the untyped call.
    mTransitionNative = Transitions::nativeOf(value);
}

void Tween::delay(double value) {
    // A delay is waiting time below zero, so the clock shifts by the change in delay. A fresh
    // tween given delay(2) has currentTime -2; a later delay(0.5) moves it to -2 + 2 - 0.5 = -0.5.
    mCurrentTime = mCurrentTime + mDelay - value;
    mDelay = value;
}

void Tween::animate(std::string_view property, double endValue) {
    if (!mTarget) return;

    UpdateFunc update = &Tween::updateStandard;
    if (const auto hint = getPropertyHint(property)) {
        if (*hint == "rgb")
            update = &Tween::updateRgb;
        else if (*hint == "rad")
            update = &Tween::updateRad;
        else if (*hint == "deg")
            update = &Tween::updateDeg;
        else
            platform::trace("[Engine] Ignoring unknown property hint:", std::string(*hint));
    }
    // Stores the name without its hint. The NaN start value makes advanceTime read the target's
    // value on the first step past zero, not at this call.
    mProperties.emplace_back(getPropertyName(property));
    mStartValues.push_back(kNaN);
    mEndValues.push_back(endValue);
    mUpdateFuncs.push_back(update);
}

void Tween::scaleTo(double factor) {
    animate("scaleX", factor);
    animate("scaleY", factor);
}

void Tween::moveTo(double x, double y) {
    animate("x", x);
    animate("y", y);
}

void Tween::fadeTo(double alpha) {
    animate("alpha", alpha);
}

void Tween::rotateTo(double angle, std::string_view type) {
    animate("rotation#" + std::string(type), angle);
}

double Tween::ease(double ratio) const {
    // Built-ins use the plain pointer. Others go through the Function, whose result fromAny
    // converts to double.
    if (mTransitionNative) return mTransitionNative(ratio);
    // A failed `transition` assignment leaves no function: such a tween must not run.
    if (!mTransitionFunc) throw platform::ArgumentError("Invalid transiton: " + mTransitionName);
    return platform::fromAny<double>(mTransitionFunc(ratio));
}

void Tween::advanceTime(double time) {
    // A loop rather than recursion: the time that a step carries past the end
    // of a cycle goes into the next one.
    for (;;) {
        // At or past the end of its time the tween has nothing left to do. This
        // also holds for a repeat count changed after completion, which would
        // otherwise carry the same time over to itself for ever.
        if (time == 0.0 || mCurrentTime >= mTotalTime) return;

        const double previousTime = mCurrentTime;
        const double restTime = mTotalTime - mCurrentTime;
        // Taken before the clock moves. With totalTime 1, currentTime 0.8 and time 0.5, restTime
        // is 0.2 and 0.3 carries into the next pass.
        const double carryOverTime = restTime < time ? time - restTime : 0.0;

        mCurrentTime += time;
        if (mCurrentTime <= 0.0) return;  // a delay or repeat delay is still running
        if (mCurrentTime > mTotalTime) mCurrentTime = mTotalTime;

        // Fires once per reset: only while the cycle is still -1 and the clock crosses from at or
        // below zero to above it.
        if (mCurrentCycle < 0 && previousTime <= 0.0 && mCurrentTime > 0.0) {
            mCurrentCycle += 1;
            if (mOnStart) utils::executeArgs(platform::Function(mOnStart), mOnStartArgs);
        }

        const double ratio = mCurrentTime / mTotalTime;
        // With reverse on, odd cycles (the second, fourth, ...) ease from 1 - ratio, running
        // backwards.
        const bool reversed = mReverse && mCurrentCycle % 2 == 1;
        const std::size_t numProperties = mStartValues.size();
        mProgress = reversed ? ease(1.0 - ratio) : ease(ratio);

        // Bounded both by the count taken before the loop and by the current size. Entries added
        // during the pass wait for the next step, and a list that shrinks is not indexed past its
        // end.
        for (std::size_t i = 0; i < numProperties && i < mStartValues.size(); ++i) {
            // A target that answers NaN makes the property start from 0.
            if (std::isnan(mStartValues[i])) {
                const double value = mTarget->getProperty(mProperties[i]);
                mStartValues[i] = std::isnan(value) ? 0.0 : value;
            }
            (this->*mUpdateFuncs[i])(mProperties[i], mStartValues[i], mEndValues[i]);
        }

        if (mOnUpdate) utils::executeArgs(platform::Function(mOnUpdate), mOnUpdateArgs);

        // Only the step that reaches a cycle's end acts here. A repeat count of 0 repeats without
        // end; a count above 1 is counted down.
        if (previousTime < mTotalTime && mCurrentTime >= mTotalTime) {
            if (mRepeatCount == 0 || mRepeatCount > 1) {
                // Restarting below zero makes the repeat delay run first. With repeatDelay 0.1 and
                // 0.3 carried over, the next pass moves the clock from -0.1 to 0.2.
                mCurrentTime = -mRepeatDelay;
                mCurrentCycle += 1;
                if (mRepeatCount > 1) mRepeatCount -= 1;
                if (mOnRepeat) utils::executeArgs(platform::Function(mOnRepeat), mOnRepeatArgs);
            } else {
                // Read before the dispatch: a pool's listener clears them.
                const platform::Function onComplete = mOnComplete;
                const Args onCompleteArgs = mOnCompleteArgs;
                dispatchEventWith(events::Event::REMOVE_FROM_JUGGLER);
                if (onComplete) utils::executeArgs(onComplete, onCompleteArgs);
            }
        }

        // After the final cycle the clock stays at mTotalTime, so a carried remainder is dropped
        // by the check at the top of the loop.
        if (carryOverTime == 0.0 || std::isnan(carryOverTime)) return;
        time = carryOverTime;
    }
}

void Tween::updateStandard(const std::string& property, double startValue, double endValue) {
    double value = startValue + (endValue - startValue) * mProgress;
    // Example: 2.5 becomes 3 and -2.5 becomes -2.
    if (mRoundToInt) value = std::floor(value + 0.5);  // halves round up
    mTarget->setProperty(property, value);
}

void Tween::updateRgb(const std::string& property, double startValue, double endValue) {
    // Each of the four 8-bit channels (shifts 24, 16, 8 and 0) is interpolated on its own and
    // shifted back into place. The colour is not treated as one number.
    const auto start = static_cast<uint32_t>(platform::toInt32(startValue));
    const auto end = static_cast<uint32_t>(platform::toInt32(endValue));
    auto channel = [&](int shift) {
        const double from = (start >> shift) & 0xFF;
        const double to = (end >> shift) & 0xFF;
        return static_cast<uint32_t>(platform::toInt32(from + (to - from) * mProgress));
    };
    // Unmasked on purpose: an easing function that overshoots pushes a
    // channel's bits into its neighbours, as the runtime's integer maths does.
    const uint32_t color =
        (channel(24) << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
    // Read back as a signed 32-bit value, so a colour with its top bit set is stored as a negative
    // number.
    mTarget->setProperty(property, static_cast<double>(static_cast<int32_t>(color)));
}

void Tween::updateRad(const std::string& property, double startValue, double endValue) {
    // Passes half a turn in radians.
    updateAngle(3.141592653589793, property, startValue, endValue);
}

void Tween::updateDeg(const std::string& property, double startValue, double endValue) {
    // Passes half a turn in degrees.
    updateAngle(180.0, property, startValue, endValue);
}

void Tween::updateAngle(double pi, const std::string& property, double startValue,
                        double endValue) {
    // Far-apart values are brought near in one step first; turn by turn they
    // could take for ever (or never get there once the turn is below their precision).
    const double difference = endValue - startValue;
    // Example in degrees: start 0 and end 20000 differ by more than 64 * 180, so end becomes
    // fmod(20000, 360) = 200 before the loop.
    if (std::isfinite(difference) && std::fabs(difference) > 64.0 * pi)
        endValue = startValue + std::fmod(difference, 2.0 * pi);
    // Whole turns are then added or removed until the end lies within half a turn of the start.
    // From 170 to -170 degrees the end becomes 190, a 20-degree move; the 200 above becomes -160.
    while (std::fabs(endValue - startValue) > pi) {
        if (startValue < endValue)
            endValue -= 2.0 * pi;
        else
            endValue += 2.0 * pi;
    }
    updateStandard(property, startValue, endValue);
}

double Tween::getEndValue(std::string_view property) const {
    // Linear search; when a property was animated twice, the first entry wins.
    for (std::size_t i = 0; i < mProperties.size(); ++i)
        if (mProperties[i] == property) return mEndValues[i];
    throw platform::ArgumentError("The property '" + std::string(property) + "' is not animated");
}

std::optional<std::string_view> Tween::getPropertyHint(std::string_view property) {
    // A colour name wins over any "#" hint it carries.
    if (containsColor(property)) return std::string_view("rgb");
    const auto marker = property.find(HINT_MARKER);
    if (marker == std::string_view::npos) return std::nullopt;
    // Both this and getPropertyName return views into property, valid only while it is.
    return property.substr(marker + 1);
}

std::string_view Tween::getPropertyName(std::string_view property) {
    const auto marker = property.find(HINT_MARKER);
    return marker == std::string_view::npos ? property : property.substr(0, marker);
}

bool Tween::setTweenProperty(std::string_view name, const std::any& value) {
    using platform::fromAny;
    // Each value is converted by fromAny to the setter's type; a name handled here returns true.
    if (name == "transition") {
        transition(fromAny<std::string>(value));
    } else if (name == "transitionFunc") {
        transitionFunc(fromAny<platform::Function>(value));
    } else if (name == "delay") {
        delay(fromAny<double>(value));
    } else if (name == "repeatCount") {
        repeatCount(fromAny<int32_t>(value));
    } else if (name == "repeatDelay") {
        repeatDelay(fromAny<double>(value));
    } else if (name == "reverse") {
        reverse(fromAny<bool>(value));
    } else if (name == "roundToInt") {
        roundToInt(fromAny<bool>(value));
    } else if (name == "nextTween") {
        nextTween(fromAny<std::shared_ptr<Tween>>(value));
    } else if (name == "onStart") {
        onStart(fromAny<platform::Function>(value));
    } else if (name == "onUpdate") {
        onUpdate(fromAny<platform::Function>(value));
    } else if (name == "onRepeat") {
        onRepeat(fromAny<platform::Function>(value));
    } else if (name == "onComplete") {
        onComplete(fromAny<platform::Function>(value));
    } else if (name == "onStartArgs") {
        onStartArgs(fromAny<Args>(value));
    } else if (name == "onUpdateArgs") {
        onUpdateArgs(fromAny<Args>(value));
    } else if (name == "onRepeatArgs") {
        onRepeatArgs(fromAny<Args>(value));
    } else if (name == "onCompleteArgs") {
        onCompleteArgs(fromAny<Args>(value));
    } else if (name == "target" || name == "totalTime" || name == "currentTime" ||
               name == "progress" || name == "isComplete") {
        // Names that have a getter but no setter are refused with ReferenceError rather than
        // reported as unknown.
        throw platform::ReferenceError("Illegal write to read-only property " + std::string(name) +
                                       " on engine.animation.Tween.");
    } else {
        // Any other name returns false without touching the tween.
        return false;
    }
    return true;
}

std::shared_ptr<Tween> Tween::fromPool(Target target, double time, const std::string& transition) {
    // An empty pool makes a new tween. Otherwise the most recently pooled tween is re-armed by
    // reset, which also clears its old properties.
    if (sTweenPool.empty()) return std::make_shared<Tween>(std::move(target), time, transition);
    std::shared_ptr<Tween> tween = std::move(sTweenPool.back());
    sTweenPool.pop_back();
    tween->reset(std::move(target), time, transition);
    return tween;
}

void Tween::toPool(const std::shared_ptr<Tween>& tween) {
    // The properties, times, successor and transition name stay as they are.
    tween->mOnStart = tween->mOnUpdate = tween->mOnRepeat = tween->mOnComplete = nullptr;
    tween->mOnStartArgs.clear();
    tween->mOnUpdateArgs.clear();
    tween->mOnRepeatArgs.clear();
    tween->mOnCompleteArgs.clear();
    tween->mTarget = nullptr;
    tween->mTransitionFunc = nullptr;
    tween->mTransitionNative = nullptr;
    // Removes every listener, so a reused tween starts with none.
    tween->removeEventListeners();
    // The pool holds a shared_ptr, which keeps the tween alive after its other owners let go.
    sTweenPool.push_back(tween);
}

}  // namespace engine::animation
