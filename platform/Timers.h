#pragma once

#include <cstdint>
#include <functional>

namespace platform {

using TimerCallback = std::function<void()>;

// One-shot and repeating timers of the main thread. They never fire on their
// own: the main loop calls runDueTimers() once per pass, and every timer whose
// time has come (by Clock::now) runs then, earliest first.
uint32_t setTimeout(TimerCallback callback, double delayMilliseconds);
void clearTimeout(uint32_t id);
uint32_t setInterval(TimerCallback callback, double delayMilliseconds);
void clearInterval(uint32_t id);

// Runs every due timer; answers how many callbacks ran. A timer added by a
// callback with no delay waits for the next call, so a loop cannot starve.
int runDueTimers();
std::size_t pendingTimerCount();
// Milliseconds until the next timer is due (negative: overdue; -1 when none).
double millisecondsToNextTimer();
// Drops all timers (tests).
void clearAllTimers();

}  // namespace platform
