#pragma once

#include <functional>

#include "platform/Errors.h"

namespace platform {

// Errors that nothing caught on their way to the main loop (a frame, a timer,
// an event listener, a loader's completion). The main loop hands each one to
// the listeners and carries on; without a listener the error is logged.
class UncaughtErrorEvents {
public:
    using Listener = std::function<void(const Error& error)>;

    UncaughtErrorEvents() = delete;

    static int addListener(Listener listener);
    static void removeListener(int token);
    // Reports the exception currently being handled (call from a catch block).
    static void reportCurrent();
    static void report(const Error& error);
};

}  // namespace platform
