#include <cstdlib>

#include <gtest/gtest.h>

// Every test runs headless, whoever starts the executable (ctest, a debugger,
// a shell without these variables): the offscreen video driver and the dummy
// audio driver, unless the caller chose others.
int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
