// The cost of one backend log call (Backend::logInfo: a session entry and a
// store marked changed) after 100 and after 10,000 earlier entries. The
// goal is a flat line: the cost must not grow with the log's history. Read
// the time per iteration (microseconds per call, batched writes included). The client is
// initialised against an address where nothing listens; trace lines are off, so the line to
// standard error is left out.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "backend/Backend.h"
#include "backend/GameSession.h"
#include "platform/Files.h"
#include "platform/Timers.h"

namespace {

using backend::Backend;

void BackendLogCall(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("delv-backend-bench-" + std::to_string(::getpid()));
    platform::Files::setStorageDirectory(dir);
    Backend::resetForRestart();
    Backend::initWithBaseURL("bench-game", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", "1.0",
                             "http://127.0.0.1:1/api");
    Backend::setTraceLogs(false);
    const int earlier = static_cast<int>(state.range(0));
    for (int i = 0; i < earlier; ++i) Backend::logInfo("earlier entry {0}", {std::to_string(i)});
    const std::vector<std::string> args{"42"};
    for (auto _ : state) {
        Backend::logInfo("Level reached: {0}", args);
        // The main loop runs due timers every frame: the batched store
        // writes happen here, at most once per interval.
        platform::runDueTimers();
    }
    state.counters["log_entries"] = static_cast<double>(Backend::session()->logSize());
    Backend::setTraceLogs(true);
    Backend::resetForRestart();
    platform::clearAllTimers();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BackendLogCall)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
