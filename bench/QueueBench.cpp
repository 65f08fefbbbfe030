// The backend client's offline queue against the local scores service of the
// backend's tests (127.0.0.1). Every iteration stands for a whole run, so
// the figures are counters, not the time per iteration:
//
// OfflineScores/10000: 10,000 scores are posted while the service is down,
// then the service comes back and the queue is delivered, one frame of the
// main loop (HTTP pump and timers) after the other.
// - post_us_at_<n>: median main-thread cost of one postScore (queue write,
//   and a send attempt when the queue is idle) over the 50 posts up to the
//   n-th; flat from 100 to 10,000 means a constant cost per operation.
// - deliver_us_at_<n>: median duration of the frame step that takes a
//   score's answer (the score leaves the queue, the next is sent), over the
//   50 deliveries up to the n-th (the queue then holds 10,000 - n).
// - BareQueue/10000: enqueue_us_at_<n> and dequeue_us_at_<n> (peek and
//   dequeue) of the bare queue, without the HTTP client.
// - max_frame_ms, p99_frame_ms: the longest (and 99th-percentile) frame
//   step over both phases, wall time; *_cpu_ms the main thread's own time
//   in it (the machine is shared: the rest is waiting for a core or disk).
// - A run whose scores do not arrive exactly once, in order, is an error.
//
// BombAnswer: five leaderboard answers whose body inflates past the 4 MB
// cap (bomb_), against five normal answers (plain_, the baseline) in the
// same run, a frame every millisecond: the frame steps until each answer is
// handled, and the median time until then (answer_ms).
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "backend/Backend.h"
#include "backend/PersistentQueue.h"
#include "backend/RestService.h"
#include "platform/Files.h"
#include "platform/Function.h"
#include "platform/Timers.h"
#include "platform/net/HttpLoader.h"
#include "tests/backend/TestServer.h"

namespace {

using backend::Backend;
using backendtest::TestServer;
using Clock = std::chrono::steady_clock;

constexpr const char* GAME_ID = "tarnquistell-delvaroon";
constexpr const char* GAME_KEY = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The median of the 50 values up to the n-th (1-based).
double medianUpTo(const std::vector<double>& values, std::size_t n) {
    if (n > values.size()) return 0;
    return median(std::vector<double>(values.begin() + (n > 50 ? n - 50 : 0), values.begin() + n));
}

// A fresh storage folder for one run, removed afterwards.
class Storage {
public:
    Storage()
        : mDir(std::filesystem::temp_directory_path() /
               ("delv-queue-bench-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(mDir);
        platform::Files::setStorageDirectory(mDir);
        Backend::resetForRestart();
        platform::clearAllTimers();
    }
    ~Storage() {
        Backend::resetForRestart();
        platform::clearAllTimers();
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }

private:
    std::filesystem::path mDir;
};

double threadCpuMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// One pass of the main loop: how long it took, and how much of that the
// main thread ran (the machine is shared: the rest is waiting for the disk
// or for a core).
struct Step {
    double wall = 0;
    double cpu = 0;
};
std::vector<double> gCpuSteps;

Step frame() {
    const auto start = Clock::now();
    const double cpu = threadCpuMicroseconds();
    platform::pumpHttp();
    platform::runDueTimers();
    Step step{microseconds(Clock::now() - start), threadCpuMicroseconds() - cpu};
    gCpuSteps.push_back(step.cpu);
    return step;
}

// The longest and the 99th-percentile frame step, wall and main-thread time.
void reportFrames(benchmark::State& state, const std::string& prefix, std::vector<double> walls) {
    std::vector<double> cpus = gCpuSteps;
    gCpuSteps.clear();
    if (walls.empty()) return;
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    state.counters[prefix + "max_frame_ms"] = walls.back() / 1000;
    state.counters[prefix + "p99_frame_ms"] = walls[walls.size() * 99 / 100] / 1000;
    state.counters[prefix + "max_frame_cpu_ms"] = cpus.back() / 1000;
    state.counters[prefix + "p99_frame_cpu_ms"] = cpus[cpus.size() * 99 / 100] / 1000;
    state.counters[prefix + "frames_over_5ms"] =
        static_cast<double>(walls.end() - std::upper_bound(walls.begin(), walls.end(), 5000.0));
    state.counters[prefix + "frames_over_5ms_cpu"] =
        static_cast<double>(cpus.end() - std::upper_bound(cpus.begin(), cpus.end(), 5000.0));
}

void OfflineScores(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        Storage storage;
        TestServer server(GAME_ID);
        Backend::initWithBaseURL(GAME_ID, GAME_KEY, "1.0", server.baseURL());
        Backend::setTraceLogs(false);
        auto service = Backend::service();
        auto& queue = service->queue();
        // The launch record goes first, then the service is gone.
        for (auto end = Clock::now() + std::chrono::seconds(10);
             (queue.length() > 0 || platform::activeHttpCount() > 0) && Clock::now() < end;)
            frame();
        server.stop();
        server.clearReceived();

        gCpuSteps.clear();
        std::vector<double> frames, posts, deliveries, deliveryCpus;
        posts.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto start = Clock::now();
            Backend::postScore("highscores", static_cast<int32_t>(i + 1), "Bench");
            posts.push_back(microseconds(Clock::now() - start));
            frames.push_back(frame().wall);
        }
        // Attempts still in flight fail first.
        for (auto end = Clock::now() + std::chrono::seconds(10);
             platform::activeHttpCount() > 0 && Clock::now() < end;)
            frames.push_back(frame().wall);
        const int queued = queue.length();

        server.start();
        Backend::processQueue();
        const std::size_t queuingFrames = frames.size();
        int left = queue.length();
        for (auto end = Clock::now() + std::chrono::seconds(600); left > 0 && Clock::now() < end;) {
            const Step step = frame();
            frames.push_back(step.wall);
            // The frame that took an answer: the score leaves the queue and
            // the next one is sent.
            for (const int now = queue.length(); left > now; --left) {
                deliveries.push_back(step.wall);
                deliveryCpus.push_back(step.cpu);
            }
        }
        // The last answer's cache and callbacks settle.
        for (auto end = Clock::now() + std::chrono::seconds(5);
             platform::activeHttpCount() > 0 && Clock::now() < end;)
            frames.push_back(frame().wall);

        const auto received = server.received("post", "leaderboards/highscores");
        bool exact = queued == static_cast<int>(count) && received.size() == count;
        for (std::size_t i = 0; exact && i < count; ++i)
            exact = received[i].data["value"] == static_cast<int>(i + 1);
        if (!exact) {
            state.SkipWithError(("scores queued " + std::to_string(queued) + ", received " +
                                 std::to_string(received.size()) + ", not each once in order")
                                    .c_str());
            break;
        }

        for (std::size_t n : {std::size_t{100}, std::size_t{1000}, std::size_t{10000}}) {
            if (n > count) continue;
            const std::string at = "_at_" + std::to_string(n);
            state.counters["post_us" + at] = medianUpTo(posts, n);
            state.counters["deliver_us" + at] = medianUpTo(deliveries, n);
            state.counters["deliver_cpu_us" + at] = medianUpTo(deliveryCpus, n);
        }
        state.counters["frames"] = static_cast<double>(frames.size());
        const auto longest = std::max_element(frames.begin(), frames.end()) - frames.begin();
        state.counters["longest_in_delivery"] = longest >= static_cast<long>(queuingFrames);
        reportFrames(state, "", frames);
        Backend::setTraceLogs(true);
    }
}
BENCHMARK(OfflineScores)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BareQueue(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        Storage storage;
        backend::PersistentQueue queue("Backend.RestService.queue.bench");
        std::vector<double> enqueues, dequeues;
        const nlohmann::ordered_json record = {
            {"method", "post"}, {"path", "leaderboards/highscores"}, {"data", {{"value", 1}}}};
        for (std::size_t i = 0; i < count; ++i) {
            const auto start = Clock::now();
            queue.enqueue(record);
            enqueues.push_back(microseconds(Clock::now() - start));
        }
        for (std::size_t i = 0; i < count; ++i) {
            const auto start = Clock::now();
            queue.peek();
            queue.dequeue();
            dequeues.push_back(microseconds(Clock::now() - start));
        }
        for (std::size_t n : {std::size_t{100}, std::size_t{1000}, std::size_t{10000}}) {
            if (n > count) continue;
            const std::string at = "_at_" + std::to_string(n);
            state.counters["enqueue_us" + at] = medianUpTo(enqueues, n);
            state.counters["dequeue_us" + at] = medianUpTo(dequeues, n);
        }
    }
}
BENCHMARK(BareQueue)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BombAnswer(benchmark::State& state) {
    for (auto _ : state) {
        Storage storage;
        TestServer server(GAME_ID);
        server.addScore("highscores", "Ada", 900);
        Backend::initWithBaseURL(GAME_ID, GAME_KEY, "1.0", server.baseURL());
        Backend::setTraceLogs(false);
        auto& queue = Backend::service()->queue();
        for (auto end = Clock::now() + std::chrono::seconds(10);
             (queue.length() > 0 || platform::activeHttpCount() > 0) && Clock::now() < end;)
            frame();
        // One leaderboard answer at a time, a frame every millisecond as a
        // game would: the frame steps until it has been handled, and the
        // time until then (the reading is done by a worker meanwhile).
        auto answer = [&](TestServer::Fault fault, std::vector<double>& walls, double& took) {
            server.setFault(fault);
            bool done = false;
            Backend::loadScores("highscores", "allTime", platform::Function([&] { done = true; }),
                                platform::Function([&] { done = true; }));
            const auto start = Clock::now();
            for (auto end = start + std::chrono::seconds(30); !done && Clock::now() < end;) {
                walls.push_back(frame().wall);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            took = microseconds(Clock::now() - start) / 1000;
        };
        frame();
        gCpuSteps.clear();
        std::vector<double> bombWalls, bombTook, plainTook;
        std::vector<double> plainWalls;
        std::vector<double> bombCpus, plainCpus;
        for (int i = 0; i < 5; ++i) {
            double took = 0;
            answer(TestServer::Fault::None, plainWalls, took);
            plainTook.push_back(took);
            plainCpus.insert(plainCpus.end(), gCpuSteps.begin(), gCpuSteps.end());
            gCpuSteps.clear();
            answer(TestServer::Fault::BodyBomb, bombWalls, took);
            bombTook.push_back(took);
            bombCpus.insert(bombCpus.end(), gCpuSteps.begin(), gCpuSteps.end());
            gCpuSteps.clear();
        }
        gCpuSteps = bombCpus;
        reportFrames(state, "bomb_", bombWalls);
        gCpuSteps = plainCpus;
        reportFrames(state, "plain_", plainWalls);
        state.counters["bomb_answer_ms"] = median(bombTook);
        state.counters["plain_answer_ms"] = median(plainTook);
        Backend::setTraceLogs(true);
    }
}
BENCHMARK(BombAnswer)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
