#pragma once

#include <string>
#include <string_view>

#include "platform/Function.h"

namespace engine::animation {

// The process-wide registry of easing functions by name: each maps the share
// of a tween's time that has passed (the ratio) to the share of the way (the
// progress). Seventeen built-in functions are registered on first use; more
// may be registered under new names, or replace built-in ones.
class Transitions {
public:
    using EasingFunction = double (*)(double ratio);

    Transitions();  // static members only: always throws AbstractClassError

    static constexpr const char* LINEAR = "linear";
    static constexpr const char* EASE_IN = "easeIn";
    static constexpr const char* EASE_OUT = "easeOut";
    static constexpr const char* EASE_IN_OUT = "easeInOut";
    static constexpr const char* EASE_OUT_IN = "easeOutIn";
    static constexpr const char* EASE_IN_BACK = "easeInBack";
    static constexpr const char* EASE_OUT_BACK = "easeOutBack";
    static constexpr const char* EASE_IN_OUT_BACK = "easeInOutBack";
    static constexpr const char* EASE_OUT_IN_BACK = "easeOutInBack";
    static constexpr const char* EASE_IN_ELASTIC = "easeInElastic";
    static constexpr const char* EASE_OUT_ELASTIC = "easeOutElastic";
    static constexpr const char* EASE_IN_OUT_ELASTIC = "easeInOutElastic";
    static constexpr const char* EASE_OUT_IN_ELASTIC = "easeOutInElastic";
    static constexpr const char* EASE_IN_BOUNCE = "easeInBounce";
    static constexpr const char* EASE_OUT_BOUNCE = "easeOutBounce";
    static constexpr const char* EASE_IN_OUT_BOUNCE = "easeInOutBounce";
    static constexpr const char* EASE_OUT_IN_BOUNCE = "easeOutInBounce";

    // The function registered under `name`; an absent Function when none is.
    static platform::Function getTransition(std::string_view name);
    // Stores `func` under `name`, replacing what was there.
    static void register_(std::string_view name, const platform::Function& func);
    // The plain function behind a built-in easing Function (null for others),
    // so that tweens can skip the untyped call on their per-frame path.
    static EasingFunction nativeOf(const platform::Function& func);

protected:
    static double linear(double ratio);
    static double easeIn(double ratio);
    static double easeOut(double ratio);
    static double easeInOut(double ratio);
    static double easeOutIn(double ratio);
    static double easeInBack(double ratio);
    static double easeOutBack(double ratio);
    static double easeInOutBack(double ratio);
    static double easeOutInBack(double ratio);
    static double easeInElastic(double ratio);
    static double easeOutElastic(double ratio);
    static double easeInOutElastic(double ratio);
    static double easeOutInElastic(double ratio);
    static double easeInBounce(double ratio);
    static double easeOutBounce(double ratio);
    static double easeInOutBounce(double ratio);
    static double easeOutInBounce(double ratio);
    static double easeCombined(EasingFunction startFunc, EasingFunction endFunc, double ratio);

private:
    static void registerDefaults();
};

}  // namespace engine::animation
