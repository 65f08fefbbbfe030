#include "tests/support/TestSupport.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace testsupport {

void GlStageTest::SetUp() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    platform::StageOptions options;
    options.width = 64;
    options.height = 64;
    options.headless = true;
    ASSERT_TRUE(mStage.open(options)) << "no GL 3.3 core context";
}

void GlStageTest::TearDown() {
    mStage.close();
}

TempDir::TempDir() {
    std::random_device random;
    mPath = std::filesystem::temp_directory_path() / ("delv-test-" + std::to_string(random()));
    std::filesystem::create_directories(mPath);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(mPath, ec);
}

std::filesystem::path sourceDir() {
    const char* dir = std::getenv("DELV_SOURCE_DIR");
    return dir ? dir : DELV_SOURCE_DIR_DEFAULT;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::filesystem::path binaryDir() {
    const char* dir = std::getenv("DELV_BINARY_DIR");
    return dir ? dir : DELV_BINARY_DIR_DEFAULT;
}

void writeToneWav(const std::filesystem::path& path, double milliseconds, double frequency) {
    const uint32_t rate = 22050;
    const auto samples = static_cast<uint32_t>(rate * milliseconds / 1000.0);
    std::string bytes;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
    };
    bytes += "RIFF";
    put32(36 + samples * 2);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    bytes += "data";
    put32(samples * 2);
    for (uint32_t i = 0; i < samples; ++i)
        put16(static_cast<uint16_t>(static_cast<int16_t>(
            8000.0 * std::sin(2.0 * 3.14159265358979 * frequency * i / rate))));
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testsupport
