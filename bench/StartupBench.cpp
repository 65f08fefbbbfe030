// Start-up of the real game binary, headless: the time from launch until the
// title view's first frame (the root has started and one more frame ran),
// and the process's peak memory at that moment. "frame_budgets" is the
// start-up time in frames of 16.7 ms (60 frames a second). Run from the build
// tree, as `bench/StartupBench`; the game binary sits in the build tree's
// root.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path gameBinary() {
    // bench/StartupBench → ../delvaroon
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    return self.parent_path().parent_path() / "delvaroon";
}

long peakKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

void BM_StartupToTitle(benchmark::State& state) {
    const auto binary = gameBinary();
    const auto data = std::filesystem::temp_directory_path() / "delv-startup-bench";
    std::filesystem::remove_all(data);
    double peakMb = 0, seconds = 0;
    int runs = 0;
    for (auto _ : state) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(pipeFds[1], STDERR_FILENO);
            dup2(pipeFds[1], STDOUT_FILENO);
            close(pipeFds[0]);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            execl(binary.c_str(), binary.c_str(), "--headless", "--data-dir", data.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        FILE* out = fdopen(pipeFds[0], "r");
        char buffer[4096];
        bool started = false;
        while (fgets(buffer, sizeof buffer, out)) {
            if (std::string(buffer).find("DelvaroonGame.initGame(): random seed=") !=
                std::string::npos) {
                started = true;
                break;
            }
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // One more frame draws the title: give it a frame's time.
        usleep(20000);
        peakMb = peakKilobytes(pid) / 1024.0;
        kill(pid, SIGTERM);
        while (fgets(buffer, sizeof buffer, out)) {
        }
        fclose(out);
        waitpid(pid, nullptr, 0);
        if (!started) {
            state.SkipWithError("the game did not reach its title view");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        seconds += std::chrono::duration<double>(elapsed).count();
        ++runs;
    }
    state.counters["peak_MB"] = peakMb;
    // Start-up against the frame budget: how many 16.7 ms frames it lasts.
    if (runs > 0) state.counters["frame_budgets"] = seconds / runs / (1.0 / 60.0);
    std::filesystem::remove_all(data);
}

}  // namespace

BENCHMARK(BM_StartupToTitle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
