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
};

}  // namespace platform
