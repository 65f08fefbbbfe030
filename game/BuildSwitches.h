#pragma once

#include <cstdint>

namespace delvaroon {

// Switches fixed when the game is built. The game's behaviour is that of
// these values; they are read where the game differs by build.
struct BuildSwitches {
    static constexpr bool RELEASEBUILD = true;
    static constexpr bool SHOW_RATE_REMINDER = true;
    static constexpr bool PAUSE_SCREEN_INFO = false;
    static constexpr bool MULTI_RESOLUTION = true;
    static constexpr bool DEBUG = false;
    static constexpr bool USE_EXPERIMENTAL_MAPS = false;
    static constexpr bool ENABLE_MOUSE_CONTROL = false;
    static constexpr bool SHOW_PLAYER_BBOX = false;
    static constexpr bool DISABLE_MIRRORING = false;
    static constexpr bool USE_GAMECENTER = true;
    static constexpr bool RECORDING = false;
    static constexpr bool HIDE_HUD = false;
    static constexpr int32_t START_LEVEL = 1;
    static constexpr uint32_t CHUNKS_PER_LEVEL = 10;
    static constexpr uint32_t MAX_LEVEL = 5;
};

}  // namespace delvaroon
