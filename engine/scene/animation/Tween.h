#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/animation/IAnimatable.h"
#include "engine/scene/animation/Transitions.h"
#include "engine/scene/events/EventDispatcher.h"
#include "platform/Function.h"
#include "platform/NamedProperties.h"

namespace engine::animation {

// Moves numeric properties of a target, by name, from the values they have
// when the tween starts to given end values, along an easing function. Offers
// a start delay, repetitions (optionally alternating direction) with a pause
// between them, rounding, colour ("#rgb", or any name containing "color") and
// angle ("#rad", "#deg") hints, callbacks and a successor tween. When the
// last cycle ends it dispatches "removeFromJuggler", then calls onComplete.
//
// The tween keeps its target alive until it is pooled or re-armed.
class Tween : public events::EventDispatcher,
              public IAnimatable,
              public std::enable_shared_from_this<Tween> {
public:
    using Target = std::shared_ptr<platform::NamedProperties>;
    using Args = std::vector<std::any>;

    static constexpr const char* HINT_MARKER = "#";

    Tween(Target target, double time, const std::string& transition = Transitions::LINEAR);
    Tween(Target target, double time, const char* transition);
    Tween(Target target, double time, const platform::Function& transition);

    Tween* reset(Target target, double time, const std::string& transition = Transitions::LINEAR);
    Tween* reset(Target target, double time, const char* transition);
    Tween* reset(Target target, double time, const platform::Function& transition);

    // Adds a property to animate towards endValue; nothing without a target.
    void animate(std::string_view property, double endValue);
    void scaleTo(double factor);
    void moveTo(double x, double y);
    void fadeTo(double alpha);
    // Takes the shorter way round for "rad" and "deg".
    void rotateTo(double angle, std::string_view type = "rad");

    void advanceTime(double time) override;
    // The end value of the first entry of that name (hint removed).
    double getEndValue(std::string_view property) const;

    bool isComplete() const { return mCurrentTime >= mTotalTime && mRepeatCount == 1; }
    const Target& target() const { return mTarget; }
    // The easing function's name; "custom" for a function given directly.
    const std::string& transition() const { return mTransitionName; }
    void transition(const std::string& value);
    const platform::Function& transitionFunc() const { return mTransitionFunc; }
    void transitionFunc(const platform::Function& value);
    double totalTime() const { return mTotalTime; }
    double currentTime() const { return mCurrentTime; }
    double progress() const { return mProgress; }
    double delay() const { return mDelay; }
    void delay(double value);
    int32_t repeatCount() const { return mRepeatCount; }
    // 0 repeats without end; a negative count is taken as 1.
    void repeatCount(int32_t value) { mRepeatCount = value < 0 ? 1 : value; }
    double repeatDelay() const { return mRepeatDelay; }
    void repeatDelay(double value) { mRepeatDelay = value; }
    bool reverse() const { return mReverse; }
    void reverse(bool value) { mReverse = value; }
    bool roundToInt() const { return mRoundToInt; }
    void roundToInt(bool value) { mRoundToInt = value; }
    const platform::Function& onStart() const { return mOnStart; }
    void onStart(platform::Function value) { mOnStart = std::move(value); }
    const platform::Function& onUpdate() const { return mOnUpdate; }
    void onUpdate(platform::Function value) { mOnUpdate = std::move(value); }
    const platform::Function& onRepeat() const { return mOnRepeat; }
    void onRepeat(platform::Function value) { mOnRepeat = std::move(value); }
    const platform::Function& onComplete() const { return mOnComplete; }
    void onComplete(platform::Function value) { mOnComplete = std::move(value); }
    const Args& onStartArgs() const { return mOnStartArgs; }
    void onStartArgs(Args value) { mOnStartArgs = std::move(value); }
    const Args& onUpdateArgs() const { return mOnUpdateArgs; }
    void onUpdateArgs(Args value) { mOnUpdateArgs = std::move(value); }
    const Args& onRepeatArgs() const { return mOnRepeatArgs; }
    void onRepeatArgs(Args value) { mOnRepeatArgs = std::move(value); }
    const Args& onCompleteArgs() const { return mOnCompleteArgs; }
    void onCompleteArgs(Args value) { mOnCompleteArgs = std::move(value); }
    const std::shared_ptr<Tween>& nextTween() const { return mNextTween; }
    void nextTween(std::shared_ptr<Tween> value) { mNextTween = std::move(value); }

    // For the juggler: assigns one of the tween's own writable properties by
    // name; answers false when the tween has no property of that name.
    bool setTweenProperty(std::string_view name, const std::any& value);

    // "rgb" for names containing "color"/"Color", else the text after the
    // first "#" (possibly empty), else absent.
    static std::optional<std::string_view> getPropertyHint(std::string_view property);
    // The text before the first "#".
    static std::string_view getPropertyName(std::string_view property);
    static std::shared_ptr<Tween> fromPool(Target target, double time,
                                           const std::string& transition = Transitions::LINEAR);
    // Drops callbacks, arguments, target, easing function and listeners, and
    // keeps the tween for reuse.
    static void toPool(const std::shared_ptr<Tween>& tween);

    static std::vector<std::shared_ptr<Tween>> sTweenPool;

private:
    using UpdateFunc = void (Tween::*)(const std::string& property, double startValue,
                                       double endValue);

    void resetCommon(Target target, double time);
    void clearProperties();
    double ease(double ratio) const;
    void updateStandard(const std::string& property, double startValue, double endValue);
    void updateRgb(const std::string& property, double startValue, double endValue);
    void updateRad(const std::string& property, double startValue, double endValue);
    void updateDeg(const std::string& property, double startValue, double endValue);
    void updateAngle(double pi, const std::string& property, double startValue, double endValue);

    Target mTarget;
    platform::Function mTransitionFunc;
    Transitions::EasingFunction mTransitionNative = nullptr;
    std::string mTransitionName;
    std::vector<std::string> mProperties;
    std::vector<double> mStartValues;
    std::vector<double> mEndValues;
    std::vector<UpdateFunc> mUpdateFuncs;
    platform::Function mOnStart;
    platform::Function mOnUpdate;
    platform::Function mOnRepeat;
    platform::Function mOnComplete;
    Args mOnStartArgs;
    Args mOnUpdateArgs;
    Args mOnRepeatArgs;
    Args mOnCompleteArgs;
    double mTotalTime = 0.0;
    double mCurrentTime = 0.0;
    double mProgress = 0.0;
    double mDelay = 0.0;
    bool mRoundToInt = false;
    std::shared_ptr<Tween> mNextTween;
    int32_t mRepeatCount = 1;
    double mRepeatDelay = 0.0;
    bool mReverse = false;
    int32_t mCurrentCycle = -1;
};

}  // namespace engine::animation
