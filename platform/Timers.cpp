/*
 * Keeps every timer in one process-wide map keyed by id, created on first use. setTimeout and
 * setInterval add entries with a due time from Clock::now, and clearing extracts one. runDueTimers
 * gathers the due entries, sorts them by due time and then by creation order, and runs them. The
 * main loop reads pendingTimerCount and millisecondsToNextTimer to decide how long it may sleep.
 */
#include "platform/Timers.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/Clock.h"

namespace platform {

namespace {

struct Timer {
    TimerCallback callback;
    double due;
    double interval;  // 0 for one-shot timers
    uint64_t order;   // ties run in creation order
};

struct TimerState {
    std::map<uint32_t, Timer> timers;
    uint32_t nextId = 1;
    uint64_t nextOrder = 0;

    // A callback may own objects that clear their own timers when they go:
    // each timer leaves the map before its callback is destroyed.
    ~TimerState() {
        while (!timers.empty()) timers.extract(timers.begin());
    }
};

TimerState& state() {
    static TimerState s;
    return s;
}

uint32_t add(TimerCallback callback, double delay, bool repeat) {
    auto& s = state();
    delay = std::max(0.0, delay);
    const uint32_t id = s.nextId++;
    s.timers[id] = Timer{std::move(callback), Clock::now() + delay,
                         repeat ? std::max(delay, 1.0) : 0.0, s.nextOrder++};
    return id;
}

}  // namespace

uint32_t setTimeout(TimerCallback callback, double delay) {
    return add(std::move(callback), delay, false);
}
uint32_t setInterval(TimerCallback callback, double delay) {
    return add(std::move(callback), delay, true);
}
void clearTimeout(uint32_t id) {
    // Extracted first: destroying the callback may clear other timers.
    state().timers.extract(id);
}
void clearInterval(uint32_t id) {
    state().timers.extract(id);
}

int runDueTimers() {
    auto& s = state();
    const double now = Clock::now();
    const uint64_t horizon = s.nextOrder;  // timers made while running wait

    std::vector<std::pair<uint32_t, const Timer*>> due;
    for (const auto& [id, timer] : s.timers)
        if (timer.due <= now && timer.order < horizon) due.emplace_back(id, &timer);
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a.second->due != b.second->due ? a.second->due < b.second->due
                                              : a.second->order < b.second->order;
    });
    // The ids are copied out because callbacks may add or erase map entries, which is why each one
    // is looked up again before it runs.
    std::vector<uint32_t> ids;
    for (const auto& entry : due) ids.push_back(entry.first);

    int ran = 0;
    for (uint32_t id : ids) {
        auto it = s.timers.find(id);
        if (it == s.timers.end()) continue;  // cleared by an earlier callback
        // Copied before a one-shot is extracted, so the callback stays alive while it runs even
        // though its stored copy is destroyed.
        TimerCallback callback = it->second.callback;
        if (it->second.interval > 0.0) {
            it->second.due += it->second.interval;
            // A repeating timer more than one interval behind skips the missed runs: due 100,
            // interval 10 and now 135 give 110, which is already past, so it becomes 145.
            if (it->second.due <= now) it->second.due = now + it->second.interval;
            it->second.order = s.nextOrder++;
        } else {
            s.timers.extract(it);
        }
        callback();
        ++ran;
    }
    return ran;
}

std::size_t pendingTimerCount() {
    return state().timers.size();
}

double millisecondsToNextTimer() {
    auto& s = state();
    if (s.timers.empty()) return -1.0;
    double next = s.timers.begin()->second.due;
    // A linear scan, because the map is ordered by id and not by due time.
    for (const auto& [id, timer] : s.timers) next = std::min(next, timer.due);
    return next - Clock::now();
}

void clearAllTimers() {
    state().timers.clear();
}

}  // namespace platform
