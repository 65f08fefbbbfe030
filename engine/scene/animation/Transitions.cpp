/*
 * Keeps a lazily created, process-wide table from names to easing Functions and implements the
 * seventeen built-in easing curves. The first call to getTransition or register_ fills the table
 * with the built-ins. Each is wrapped in a platform::Function and also stored beside its plain
 * function pointer, so nativeOf can map that Function back to the pointer. The in-out and out-in
 * variants come from easeCombined, which squeezes an in curve and an out curve each into one half
 * of the ratio range.
 */
#include "engine/scene/animation/Transitions.h"

#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/scene/errors/AbstractClassError.h"

namespace engine::animation {

namespace {

// Both tables are filled together by registerDefaults. natives holds only the built-ins, so a
// Function registered later is absent from it unless it is one of them.
struct Registry {
    std::map<std::string, platform::Function, std::less<>> functions;
    // The built-in Functions with the plain functions they wrap.
    std::vector<std::pair<platform::Function, Transitions::EasingFunction>> natives;
};

std::unique_ptr<Registry>& registry() {
    static std::unique_ptr<Registry> instance;
    return instance;
}

constexpr double kTwoPi = 6.283185307179586;

}  // namespace

Transitions::Transitions() {
    throw errors::AbstractClassError();
}

platform::Function Transitions::getTransition(std::string_view name) {
    // A lookup before any registration still finds the built-ins.
    if (!registry()) registerDefaults();
    const auto& functions = registry()->functions;
    auto it = functions.find(name);
    return it == functions.end() ? platform::Function() : it->second;
}

void Transitions::register_(std::string_view name, const platform::Function& func) {
    // Defaults go in first. registerDefaults replaces the whole registry, so filling it after a
    // user registration would wipe that registration out.
    if (!registry()) registerDefaults();
    registry()->functions.insert_or_assign(std::string(name), func);
}

Transitions::EasingFunction Transitions::nativeOf(const platform::Function& func) {
    // Before the registry exists no built-in Function has been made, so nothing can match. The
    // search is a linear pass comparing Functions with ==.
    if (!func || !registry()) return nullptr;
    for (const auto& [wrapped, native] : registry()->natives)
        if (wrapped == func) return native;
    return nullptr;
}

void Transitions::registerDefaults() {
    // Created before the loop so register_ finds a registry and does not call back into this
    // function, which would recurse without end.
    registry() = std::make_unique<Registry>();
    const std::pair<const char*, EasingFunction> defaults[] = {
        {LINEAR, &linear},
        {EASE_IN, &easeIn},
        {EASE_OUT, &easeOut},
        {EASE_IN_OUT, &easeInOut},
        {EASE_OUT_IN, &easeOutIn},
        {EASE_IN_BACK, &easeInBack},
        {EASE_OUT_BACK, &easeOutBack},
        {EASE_IN_OUT_BACK, &easeInOutBack},
        {EASE_OUT_IN_BACK, &easeOutInBack},
        {EASE_IN_ELASTIC, &easeInElastic},
        {EASE_OUT_ELASTIC, &easeOutElastic},
        {EASE_IN_OUT_ELASTIC, &easeInOutElastic},
        {EASE_OUT_IN_ELASTIC, &easeOutInElastic},
        {EASE_IN_BOUNCE, &easeInBounce},
        {EASE_OUT_BOUNCE, &easeOutBounce},
        {EASE_IN_OUT_BOUNCE, &easeInOutBounce},
        {EASE_OUT_IN_BOUNCE, &easeOutInBounce},
    };
    for (const auto& [name, native] : defaults) {
        // The same Function object goes into both tables, so nativeOf matches what getTransition
        // hands out.
        platform::Function func(native);
        registry()->natives.emplace_back(func, native);
        register_(name, func);
    }
}

// Every product and sum below is rounded on its own (no fused multiply-add):
// the exact values at the ends depend on it.

double Transitions::linear(double ratio) {
    return ratio;
}

double Transitions::easeIn(double ratio) {
    return ratio * ratio * ratio;
}

double Transitions::easeOut(double ratio) {
    // Mirrors easeIn about the end point: at ratio 0.5, invRatio is -0.5, giving 1 - 0.125 =
    // 0.875.
    const double invRatio = ratio - 1.0;
    return 1.0 + invRatio * (invRatio * invRatio);
}

double Transitions::easeInOut(double ratio) {
    return easeCombined(easeIn, easeOut, ratio);
}

double Transitions::easeOutIn(double ratio) {
    return easeCombined(easeOut, easeIn, ratio);
}

double Transitions::easeInBack(double ratio) {
    const double s = 1.70158;
    // Goes below zero for small ratios before rising, and gives 0 at ratio 0.
    return (ratio * ratio) * (2.70158 * ratio - s);
}

double Transitions::easeOutBack(double ratio) {
    const double invRatio = ratio - 1.0;
    const double s = 1.70158;
    return (invRatio * invRatio) * (2.70158 * invRatio + s) + 1.0;
}

double Transitions::easeInOutBack(double ratio) {
    return easeCombined(easeInBack, easeOutBack, ratio);
}

double Transitions::easeOutInBack(double ratio) {
    return easeCombined(easeOutBack, easeInBack, ratio);
}

double Transitions::easeInElastic(double ratio) {
    // The formula does not land on the ends (at ratio 0 it gives about -0.0005), so both ends are
    // returned unchanged.
    if (ratio == 0.0 || ratio == 1.0) return ratio;
    const double p = 0.3;
    const double s = p / 4.0;
    const double invRatio = ratio - 1.0;
    return -1.0 * std::pow(2.0, 10.0 * invRatio) * std::sin((invRatio - s) * kTwoPi / p);
}

double Transitions::easeOutElastic(double ratio) {
    if (ratio == 0.0 || ratio == 1.0) return ratio;
    const double p = 0.3;
    const double s = p / 4.0;
    return std::pow(2.0, -10.0 * ratio) * std::sin((ratio - s) * kTwoPi / p) + 1.0;
}

double Transitions::easeInOutElastic(double ratio) {
    return easeCombined(easeInElastic, easeOutElastic, ratio);
}

double Transitions::easeOutInElastic(double ratio) {
    return easeCombined(easeOutElastic, easeInElastic, ratio);
}

double Transitions::easeInBounce(double ratio) {
    // Mirrors easeOutBounce: ratio 0.2 reads easeOutBounce(0.8) and subtracts it from 1.
    return 1.0 - easeOutBounce(1.0 - ratio);
}

double Transitions::easeOutBounce(double ratio) {
    const double s = 7.5625;
    const double p = 2.75;
    // Four parabolas of equal curvature, each starting where the previous ends. Ratio 0.2 falls in
    // the first and gives 7.5625 * 0.04 = 0.3025. Ratio 1 falls in the last, where x is about
    // 0.0455 and the sum comes to 1.
    if (ratio < 1.0 / p) return s * (ratio * ratio);
    if (ratio < 2.0 / p) {
        const double x = ratio - 1.5 / p;
        return s * (x * x) + 0.75;
    }
    if (ratio < 2.5 / p) {
        const double x = ratio - 2.25 / p;
        return s * (x * x) + 0.9375;
    }
    const double x = ratio - 2.625 / p;
    return s * (x * x) + 0.984375;
}

double Transitions::easeInOutBounce(double ratio) {
    return easeCombined(easeInBounce, easeOutBounce, ratio);
}

double Transitions::easeOutInBounce(double ratio) {
    return easeCombined(easeOutBounce, easeInBounce, ratio);
}

double Transitions::easeCombined(EasingFunction startFunc, EasingFunction endFunc, double ratio) {
    // Each curve runs at double speed over its half. easeInOut at 0.25 gives 0.5 * easeIn(0.5) =
    // 0.0625, and at 0.75 gives 0.5 + 0.5 * easeOut(0.5) = 0.9375.
    if (ratio < 0.5) return 0.5 * startFunc(ratio * 2.0);
    return 0.5 + 0.5 * endFunc((ratio - 0.5) * 2.0);
}

}  // namespace engine::animation
