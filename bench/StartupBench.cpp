// Start-up and memory of the real game binary, headless, beside the floor:
// StartupFloor (built beside this benchmark) only opens a window, makes the
// GL context and draws one frame. The two are started in turn, so both
// figures come from the same moments of a shared machine; the counters are
// medians.
//
// BM_StartupToTitle: the time from launch until the title view's first frame
// (the root has started and one more frame ran), and the process's peak
// memory at that moment. "frame_budgets" is the start-up in frames of
// 16.7 ms (60 frames a second).
// BM_MinuteOfPlay: the peak memory of a scripted minute of play (3,600 fixed
// steps as fast as they run) with the software GL driver's worker threads off
// (LP_NUM_THREADS=0), so that its pool of queued scenes, which follows the
// machine's load, does not hide the game's own memory.
//
// Run from the build tree, as `bench/StartupBench`; the game binary sits in
// the build tree's root.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path buildDir() {
    // bench/StartupBench → ..
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

long peakKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Launch {
    double seconds = 0;  // until the marker line (or the exit)
    double peakMb = 0;   // at the marker, or over the whole run
};

// Starts `args` headless and reads its output until a line holds `marker`;
// then stops it, one frame's time later. With an empty marker it runs to its
// end and the peak is the whole run's. None when the marker never came.
std::optional<Launch> launch(const std::vector<std::string>& args, const std::string& marker,
                             bool driverThreads) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return std::nullopt;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDERR_FILENO);
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!driverThreads) setenv("LP_NUM_THREADS", "0", 1);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    FILE* out = fdopen(pipeFds[0], "r");
    char buffer[4096];
    bool seen = marker.empty();
    Launch result;
    if (!marker.empty()) {
        while (fgets(buffer, sizeof buffer, out)) {
            if (std::string(buffer).find(marker) != std::string::npos) {
                seen = true;
                break;
            }
        }
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // One more frame draws the title: give it a frame's time.
        usleep(20000);
        result.peakMb = peakKilobytes(pid) / 1024.0;
        kill(pid, SIGTERM);
    }
    while (fgets(buffer, sizeof buffer, out)) {
    }
    fclose(out);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (marker.empty()) {
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.peakMb = usage.ru_maxrss / 1024.0;
        seen = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (!seen) return std::nullopt;
    return result;
}

void BM_StartupToTitle(benchmark::State& state) {
    const fs::path dir = buildDir();
    const fs::path data = fs::temp_directory_path() / "delv-startup-bench";
    std::vector<double> floorMs, floorMb, titleMs, titleMb;
    for (auto _ : state) {
        // A fresh player each time, as on a first launch.
        fs::remove_all(data);
        const auto floor = launch({(dir / "bench" / "StartupFloor").string()}, "frame", true);
        const auto title =
            launch({(dir / "delvaroon").string(), "--headless", "--data-dir", data.string()},
                   "DelvaroonGame.initGame(): random seed=", true);
        if (!floor || !title) {
            state.SkipWithError(!floor ? "the floor program did not draw its frame"
                                       : "the game did not reach its title view");
            return;
        }
        state.SetIterationTime(title->seconds);
        floorMs.push_back(floor->seconds * 1000);
        floorMb.push_back(floor->peakMb);
        titleMs.push_back(title->seconds * 1000);
        titleMb.push_back(title->peakMb);
    }
    state.counters["floor_ms"] = median(floorMs);
    state.counters["floor_peak_MB"] = median(floorMb);
    state.counters["title_ms"] = median(titleMs);
    state.counters["title_peak_MB"] = median(titleMb);
    state.counters["title_over_floor_ms"] = median(titleMs) - median(floorMs);
    // Start-up against the frame budget: how many 16.7 ms frames it lasts.
    state.counters["frame_budgets"] = median(titleMs) / (1000.0 / 60.0);
    fs::remove_all(data);
}

// Rounds of launch, flight, crash and the game-over panel, then play again
// (the soak test's rounds, without its tours of the menus).
std::string minuteScript(int frames) {
    std::ostringstream out;
    const auto tap = [&](int frame, int x, int y) {
        out << frame << " down " << x << ' ' << y << '\n'
            << frame + 2 << " up " << x << ' ' << y << '\n';
    };
    for (int c = 250, round = 0; c + 1000 < frames; c += 1000, ++round) {
        out << c << " down 160 300\n" << c + 360 << " up 160 300\n";
        tap(c + 900, 160, 40);  // skips the panel's count-up
        if (round == 0) {
            for (int i = 0; i < 6; ++i) out << c + 910 + 2 * i << " key backspace\n";
            out << c + 925 << " text Bench\n";
        }
        tap(c + 930, 210, 181);  // DONE of the name dialog
        tap(c + 960, 233, 416);  // PLAY of the panel
    }
    return out.str();
}

void BM_MinuteOfPlay(benchmark::State& state) {
    constexpr int kFrames = 3600;
    const fs::path dir = buildDir();
    const fs::path work = fs::temp_directory_path() / "delv-minute-bench";
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path script = work / "minute.txt";
    std::ofstream(script, std::ios::binary) << minuteScript(kFrames);
    std::vector<double> floorMb, peakMb;
    for (auto _ : state) {
        fs::remove_all(work / "data");
        const auto floor = launch({(dir / "bench" / "StartupFloor").string()}, "frame", false);
        const auto run =
            launch({(dir / "delvaroon").string(), "--headless", "--fixed-step", "--size", "320x480",
                    "--seed", "25", "--frames", std::to_string(kFrames), "--data-dir",
                    (work / "data").string(), "--input-script", script.string()},
                   "", false);
        if (!floor || !run) {
            state.SkipWithError(!floor ? "the floor program did not draw its frame"
                                       : "the minute of play did not end cleanly");
            return;
        }
        state.SetIterationTime(run->seconds);
        floorMb.push_back(floor->peakMb);
        peakMb.push_back(run->peakMb);
    }
    state.counters["floor_peak_MB"] = median(floorMb);
    state.counters["peak_MB"] = median(peakMb);
    fs::remove_all(work);
}

}  // namespace

BENCHMARK(BM_StartupToTitle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MinuteOfPlay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
