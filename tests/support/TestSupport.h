#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/NativeStage.h"

namespace testsupport {

// A hidden window with a real GL 3.3 core context (offscreen under test).
// Skips the test when no context can be had at all.
class GlStageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    platform::NativeStage mStage;
};

// A fresh empty folder, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return mPath; }

private:
    std::filesystem::path mPath;
};

// The source tree (for fixtures) and the build tree (generated assets).
std::filesystem::path sourceDir();
std::filesystem::path binaryDir();

// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// Makes `folder` (emptied first) the data folder: unusable from the start,
// a file "in the way" standing in its place, or usable until the test takes
// it away. Answers whether the start-up check found it unusable.
bool useDataFolder(const std::filesystem::path& folder, bool unusableFromTheStart);

// A memory figure of a process's status, "VmRSS:" (resident now) or
// "VmHWM:" (the peak so far), in MB; -1 when it cannot be read. `pid` 0 is
// this process.
long processMemoryMb(int pid, const std::string& field);

// Runs the main loop's timers and sound completions (in real time) until
// `done` answers true; false when `seconds` pass first. The sounds waited
// for last a fraction of a second: the default leaves a busy machine room
// many times over, and a wait that ends early costs nothing.
bool pumpSoundsUntil(const std::function<bool()>& done, double seconds = 60.0);

// A touch-screen event of one finger as SDL reports it (window-relative
// position 0..1), for pushing into the window's queue.
SDL_Event fingerEvent(Uint32 type, SDL_FingerID finger, float x, float y, float pressure);

// Writes a mono 16-bit WAV file of a sine tone (sounds for tests).
void writeToneWav(const std::filesystem::path& path, double milliseconds, double frequency = 440.0);
// Writes a 16-bit WAV file of interleaved samples.
void writePcmWav(const std::filesystem::path& path, int channels, int rate,
                 const std::vector<int16_t>& samples);

}  // namespace testsupport
