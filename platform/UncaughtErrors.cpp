/*
 * Keeps a process-wide list of error listeners, each under an increasing token, and passes every
 * reported error to all of them after tracing it. reportCurrent first turns whatever exception is
 * being handled into an Error and then hands it to report.
 */
#include "platform/UncaughtErrors.h"

#include <exception>
#include <utility>
#include <vector>

#include "platform/Trace.h"

namespace platform {

namespace {

struct Entry {
    int token;
    UncaughtErrorEvents::Listener listener;
};

std::vector<Entry>& listeners() {
    static std::vector<Entry> list;
    return list;
}
int nextToken = 1;

}  // namespace

int UncaughtErrorEvents::addListener(Listener listener) {
    listeners().push_back({nextToken, std::move(listener)});
    return nextToken++;
}

void UncaughtErrorEvents::removeListener(int token) {
    auto& list = listeners();
    std::erase_if(list, [token](const Entry& e) { return e.token == token; });
}

void UncaughtErrorEvents::reportCurrent() {
    try {
        // Rethrowing sorts the active exception by type; with no exception active, the language
        // calls std::terminate.
        throw;
    } catch (const Error& error) {
        report(error);
    } catch (const std::exception& error) {
        report(Error(error.what()));
    } catch (...) {
        report(Error("unknown error"));
    }
}

void UncaughtErrorEvents::report(const Error& error) {
    trace("Uncaught " + error.toString());
    const auto list = listeners();  // a listener may remove itself
    for (const auto& entry : list) {
        try {
            // A throwing listener is traced and skipped, so the listeners after it still run.
            entry.listener(error);
        } catch (...) {
            trace("UncaughtErrorEvents: a listener failed while reporting an error");
        }
    }
}

}  // namespace platform
