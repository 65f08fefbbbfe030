#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <random>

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

std::filesystem::path binaryDir() {
    const char* dir = std::getenv("DELV_BINARY_DIR");
    return dir ? dir : DELV_BINARY_DIR_DEFAULT;
}

}  // namespace testsupport
