/*
 * Checks the easing functions that Transitions keeps by name. It pins exact values at quarter
 * steps and at a few rounding-sensitive points. Every built-in must be registered under a stable
 * function that starts near 0 and ends near 1, and must have a native form. Registering a name
 * replaces only that entry, and the class can't be instantiated.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/animation/Transitions.h"
#include "engine/scene/errors/AbstractClassError.h"

using engine::animation::Transitions;

namespace {

// Looks the function up by name, calls it with the ratio and converts the returned value to
// double.
double ease(const char* name, double ratio) {
    return platform::fromAny<double>(Transitions::getTransition(name)(ratio));
}

}  // namespace

// The values are exact, so EXPECT_EQ works: easeIn is the cube, 0.5 giving 0.125, and easeOut is 1
// − easeIn(1 − r), e.g. 1 − 0.125 = 0.875.
TEST(Transitions, ValueTable) {
    struct Row {
        const char* name;
        double values[5];  // at 0, 0.25, 0.5, 0.75, 1
    };
    const Row rows[] = {
        {"linear", {0, 0.25, 0.5, 0.75, 1}},
        {"easeIn", {0, 0.015625, 0.125, 0.421875, 1}},
        {"easeOut", {0, 0.578125, 0.875, 0.984375, 1}},
        {"easeInOut", {0, 0.0625, 0.5, 0.9375, 1}},
        {"easeOutBounce", {0, 0.47265625, 0.765625, 0.97265625, 1}},
        {"easeInBounce", {0, 0.02734375, 0.234375, 0.52734375, 1}},
    };
    const double ratios[] = {0, 0.25, 0.5, 0.75, 1};
    for (const Row& row : rows)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(ease(row.name, ratios[i]), row.values[i]) << row.name << " at " << ratios[i];

    // Points where rounding leaves results just off round numbers; the elastic curves must hit 0
    // and 1 exactly at the ends.
    EXPECT_EQ(ease("easeOutElastic", 0.5), 1.015625);
    EXPECT_EQ(ease("easeInBack", 1), 0.9999999999999998);
    EXPECT_EQ(ease("easeOutBack", 0), 2.220446049250313e-16);
    EXPECT_EQ(ease("easeOutBounce", 1 / 2.75), 0.9999999999999999);
    for (const char* elastic : {"easeInElastic", "easeOutElastic", "easeInOutElastic"}) {
        EXPECT_EQ(ease(elastic, 0), 0) << elastic;
        EXPECT_EQ(ease(elastic, 1), 1) << elastic;
    }
}

TEST(Transitions, EveryBuiltInIsRegisteredAndEndsNearItsEnds) {
    for (const char* name :
         {Transitions::LINEAR, Transitions::EASE_IN, Transitions::EASE_OUT,
          Transitions::EASE_IN_OUT, Transitions::EASE_OUT_IN, Transitions::EASE_IN_BACK,
          Transitions::EASE_OUT_BACK, Transitions::EASE_IN_OUT_BACK, Transitions::EASE_OUT_IN_BACK,
          Transitions::EASE_IN_ELASTIC, Transitions::EASE_OUT_ELASTIC,
          Transitions::EASE_IN_OUT_ELASTIC, Transitions::EASE_OUT_IN_ELASTIC,
          Transitions::EASE_IN_BOUNCE, Transitions::EASE_OUT_BOUNCE,
          Transitions::EASE_IN_OUT_BOUNCE, Transitions::EASE_OUT_IN_BOUNCE}) {
        const auto func = Transitions::getTransition(name);
        ASSERT_TRUE(func) << name;
        EXPECT_EQ(Transitions::getTransition(name), func) << "stable identity for " << name;
        EXPECT_NEAR(ease(name, 0), 0, 1e-12) << name;
        EXPECT_NEAR(ease(name, 1), 1, 1e-12) << name;
        EXPECT_NE(Transitions::nativeOf(func), nullptr) << name;
    }
    EXPECT_FALSE(Transitions::getTransition("custom"));
}

// Registration is global, so the built-in easeIn is put back to keep other tests unaffected.
TEST(Transitions, RegisteringReplacesOnlyTheName) {
    const auto builtIn = Transitions::getTransition("easeIn");
    platform::Function half([](double r) { return r / 2; });
    Transitions::register_("easeIn", half);
    EXPECT_EQ(Transitions::getTransition("easeIn"), half);
    // A plain registered function has no native form.
    EXPECT_EQ(Transitions::nativeOf(half), nullptr);
    EXPECT_EQ(ease("easeInOut", 0.25), 0.0625);  // still the built-in first half
    Transitions::register_("easeIn", builtIn);

    platform::Function own([](double r) { return r * r; });
    Transitions::register_("square", own);
    EXPECT_EQ(ease("square", 0.5), 0.25);
}

TEST(Transitions, CannotBeInstantiated) {
    try {
        Transitions t;
        FAIL() << "expected AbstractClassError";
    } catch (const engine::errors::AbstractClassError& e) {
        EXPECT_STREQ(e.what(), "Cannot instantiate abstract class");
    }
}
