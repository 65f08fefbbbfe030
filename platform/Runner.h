#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/InputScript.h"
#include "platform/NativeStage.h"

namespace platform {

// What the game binary accepts on its command line.
struct RunnerOptions {
    StageOptions stage;
    int frames = -1;  // stop after this many frames; -1: run until closed
    std::filesystem::path screenshot;
    bool fixedStep = false;  // every frame advances the clock by one frame interval
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> assetsDir;
    std::optional<std::filesystem::path> inputScript;  // see InputScript
    std::optional<uint64_t> seed;                      // seeds the process's random numbers
    std::filesystem::path frameHashes;  // one line per frame: its number and its pixels' hash
    int frameSleep =
        0;  // a random 0..frameSleep ms sleep at the start and after each frame (tests)
    bool help = false;

    // Parses argv; on a bad option answers nullopt and fills `error`.
    static std::optional<RunnerOptions> parse(const std::vector<std::string>& args,
                                              std::string& error);
    static std::string usage();
};

// The main loop: one pass per frame interval reads input, runs due timers
// and raises "enterFrame" on the native stage. When nothing presented a
// frame, the stage is cleared to its colour and shown, so a bare stage still
// draws.
class Runner {
public:
    explicit Runner(RunnerOptions options);

    // Opens the stage, calls `start` once, then loops until the window is
    // closed or the frame limit is reached. Answers the process exit code
    // (2 when the input script cannot be read).
    int run(const std::function<void(NativeStage&)>& start);

    NativeStage& stage() { return mStage; }
    const RunnerOptions& options() const { return mOptions; }

private:
    void frame(int frameNumber, bool last);
    // Sleeps until `frameTime` (Clock milliseconds), running timers as they come due.
    void waitForFrame(double frameTime);

    RunnerOptions mOptions;
    NativeStage mStage;
    std::optional<InputScript> mInputScript;
    std::ofstream mFrameHashes;
};

}  // namespace platform
