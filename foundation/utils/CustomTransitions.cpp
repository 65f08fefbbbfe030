/*
 * Five easing curves as static functions of progress t, registered by name with the engine's
 * transition table behind a flag, so repeated calls add nothing twice. Two are quintic polynomials
 * with no constant term, so they start at 0; the other three are odd powers of t or of t - 1.
 */
#include "foundation/utils/CustomTransitions.h"

#include "engine/scene/animation/Transitions.h"
#include "engine/scene/errors/AbstractClassError.h"

namespace kel::utils {

namespace {

// Summed from the highest power down, t² and t³ formed first, so results match
// the curves' designed values to the last bit.
double quintic(double t, double c5, double c4, double c3, double c2, double c1) {
    const double t2 = t * t;
    const double t3 = t2 * t;
    return ((((t2 * (t3 * c5)) + t2 * (t2 * c4)) + t3 * c3) + t2 * c2) + t * c1;
}

// Multiplies n times, so an n of 0 or less gives 1.
double power(double x, int n) {
    double result = 1.0;
    for (int i = 0; i < n; ++i) result *= x;
    return result;
}

}  // namespace

CustomTransitions::CustomTransitions() {
    throw engine::errors::AbstractClassError();
}

void CustomTransitions::registerTransitions() {
    if (sRegistered) return;
    using engine::animation::Transitions;
    Transitions::register_(EASE_OUT_JIGGLE, platform::Function(&easeOutJiggle));
    Transitions::register_(EASE_IN_JIGGLE, platform::Function(&easeInJiggle));
    Transitions::register_(EASE_OUT_CUBIC, platform::Function(&easeOutCubic));
    Transitions::register_(EASE_IN_CUBIC, platform::Function(&easeInCubic));
    Transitions::register_(EASE_OUT_FASTER, platform::Function(&easeOutFaster));
    sRegistered = true;
}

double CustomTransitions::easeOutJiggle(double t) {
    // At t = 1 the result is the sum of these coefficients, close to 1.
    return quintic(t, -4.172638436482085, 12.052117263843648, -10.462540716612375,
                   0.456026058631922, 3.127035830618892);
}

double CustomTransitions::easeInJiggle(double t) {
    return quintic(t, 0.27895981087470384, -3.0575256107171, 6.0914105594956665,
                   -2.4271079590228526, 0.11426319936958236);
}

double CustomTransitions::easeOutCubic(double t) {
    // The in curve mirrored: at t = 0.5 it gives 1 + (-0.5)^7 = 0.9921875, already near the end.
    return 1.0 + power(t - 1.0, 7);
}

double CustomTransitions::easeInCubic(double t) {
    return power(t, 7);
}

double CustomTransitions::easeOutFaster(double t) {
    // Fifth power, so at t = 0.5 it gives 1 - 0.03125 = 0.96875.
    return 1.0 + power(t - 1.0, 5);
}

}  // namespace kel::utils
