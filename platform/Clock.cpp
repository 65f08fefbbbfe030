#include "platform/Clock.h"

#include <chrono>

namespace platform {

namespace {

using Steady = std::chrono::steady_clock;

struct ClockState {
    Steady::time_point start = Steady::now();
    bool manual = false;
    bool fixedStep = false;
    double manualTime = 0.0;
};

ClockState& state() {
    static ClockState s;
    return s;
}

}  // namespace

double Clock::now() {
    auto& s = state();
    if (s.manual) return s.manualTime;
    return std::chrono::duration<double, std::milli>(Steady::now() - s.start).count();
}

void Clock::setManual(bool manual) {
    auto& s = state();
    if (manual && !s.manual) s.manualTime = now();
    s.manual = manual;
}

bool Clock::isManual() {
    return state().manual;
}

void Clock::advance(double milliseconds) {
    auto& s = state();
    if (s.manual) s.manualTime += milliseconds;
}

void Clock::resetManual(double milliseconds) {
    auto& s = state();
    s.manual = true;
    s.manualTime = milliseconds;
}

void Clock::setFixedStep(bool fixedStep) {
    auto& s = state();
    // Frame times are differences of the clock's readings: from a real-time
    // origin they round differently from run to run, and so does getTimer().
    if (fixedStep && !s.fixedStep) resetManual(0.0);
    s.fixedStep = fixedStep;
}

bool Clock::isFixedStep() {
    return state().fixedStep;
}

int32_t getTimer() {
    return static_cast<int32_t>(static_cast<int64_t>(Clock::now()));
}

}  // namespace platform
