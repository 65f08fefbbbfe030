#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since the application started, as the runtime's getTimer:
// truncated to a 32-bit integer.
int32_t getTimer();

// The one clock of the process. Real time by default; tests and
// reproducible runs switch it to manual and advance it themselves.
class Clock {
public:
    // Milliseconds since start, with fractions.
    static double now();

    static void setManual(bool manual);
    static bool isManual();
    // Moves the manual clock forward; ignored for the real clock.
    static void advance(double milliseconds);
    // Back to a manual clock at 0 (tests).
    static void resetManual(double milliseconds = 0.0);

    // A fixed-step run (--fixed-step): the clock is manual and starts at 0,
    // whatever time the process took to get there, and whatever would
    // otherwise arrive when the machine gets to it (sound completions, HTTP
    // results, work finished on other threads) arrives on a frame that the
    // manual clock decides. Off again: the clock stays manual where it is.
    static void setFixedStep(bool fixedStep);
    static bool isFixedStep();
};

}  // namespace platform
