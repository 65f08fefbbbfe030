/*
 * Gathers helpers the tests share. They set up a headless 64 by 64 GL stage, make scratch
 * directories, and read and write files, including generated WAV tones. They also find the source
 * and build trees through environment variables with compiled-in defaults, read a process's memory
 * from /proc, build SDL touch events, and drive the platform's timers and sound completions from
 * the test thread. State is kept only in the stage a fixture holds and the directory a TempDir
 * owns.
 */
#include "tests/support/TestSupport.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/Files.h"
#include "platform/Timers.h"
#include "platform/media/SoundMixer.h"

namespace testsupport {

void GlStageTest::SetUp() {
    // Overwrite is off, so a driver the caller already chose is kept.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    platform::StageOptions options;
    options.width = 64;
    options.height = 64;
    options.headless = true;
    // An assertion failure in SetUp stops the test before its body runs.
    ASSERT_TRUE(mStage.open(options)) << "no GL 3.3 core context";
}

void GlStageTest::TearDown() {
    mStage.close();
}

TempDir::TempDir() {
    std::random_device random;
    // create_directories does not fail on an existing directory, so a repeated random number would
    // share that folder.
    mPath = std::filesystem::temp_directory_path() / ("delv-test-" + std::to_string(random()));
    std::filesystem::create_directories(mPath);
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::error_code ec;
    std::filesystem::remove_all(mPath, ec);
}

std::filesystem::path sourceDir() {
    const char* dir = std::getenv("DELV_SOURCE_DIR");
    return dir ? dir : DELV_SOURCE_DIR_DEFAULT;
}

// Zero reads this process. The field must include its colon, as "VmRSS:", and is matched only at
// the start of a line. /proc gives kB, which is truncated to MB: "VmRSS:   52340 kB" gives 51.
// Returns -1 if the field is absent or the file cannot be read.
long processMemoryMb(int pid, const std::string& field) {
    std::ifstream status(pid == 0 ? std::string("/proc/self/status")
                                  : "/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + field.size(), nullptr, 10) / 1024;
    return -1;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file yields an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

bool useDataFolder(const std::filesystem::path& folder, bool unusableFromTheStart) {
    // Removing the folder first gives every call an empty start.
    std::filesystem::remove_all(folder);
    // A regular file at the path keeps it from being used as a directory.
    if (unusableFromTheStart) std::ofstream(folder) << "in the way";
    platform::Files::setStorageDirectory(folder);
    return platform::Files::checkStorageDirectory().has_value();
}

std::filesystem::path binaryDir() {
    const char* dir = std::getenv("DELV_BINARY_DIR");
    return dir ? dir : DELV_BINARY_DIR_DEFAULT;
}

SDL_Event fingerEvent(Uint32 type, SDL_FingerID finger, float x, float y, float pressure) {
    SDL_Event event{};
    event.tfinger.type = type;
    event.tfinger.touchId = 3;  // a touch screen, not the mouse's stand-in
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    event.tfinger.pressure = pressure;
    return event;
}

// The condition is checked before the deadline, so a condition that already holds returns true
// even with zero seconds. Between checks, due timers and finished sounds are handled on this
// thread, about every 2 ms.
bool pumpSoundsUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        platform::runDueTimers();
        platform::SoundMixer::dispatchCompletions();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void writeToneWav(const std::filesystem::path& path, double milliseconds, double frequency) {
    const uint32_t rate = 22050;
    // At 22050 Hz, 100 ms gives 2205 samples. The amplitude 8000 sits well inside the 16-bit
    // range.
    const auto samples = static_cast<uint32_t>(rate * milliseconds / 1000.0);
    std::vector<int16_t> tone(samples);
    for (uint32_t i = 0; i < samples; ++i)
        tone[i] =
            static_cast<int16_t>(8000.0 * std::sin(2.0 * 3.14159265358979 * frequency * i / rate));
    writePcmWav(path, 1, static_cast<int>(rate), tone);
}

void writePcmWav(const std::filesystem::path& path, int channels, int rate,
                 const std::vector<int16_t>& samples) {
    std::string bytes;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
    };
    // Two bytes per 16-bit value, counted over every channel's values.
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    bytes += "RIFF";
    // The 36 covers what follows this field besides the data: "WAVE" (4), the fmt chunk header
    // (8), its body (16), and the data chunk header (8).
    put32(36 + dataBytes);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1);  // PCM
    put16(static_cast<uint16_t>(channels));
    put32(static_cast<uint32_t>(rate));
    // Byte rate, then block align, both from two bytes per sample per channel.
    put32(static_cast<uint32_t>(rate * channels * 2));
    put16(static_cast<uint16_t>(channels * 2));
    put16(16);
    bytes += "data";
    put32(dataBytes);
    // put16 writes the low byte first, as WAV's little-endian layout requires.
    for (int16_t sample : samples) put16(static_cast<uint16_t>(sample));
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testsupport
