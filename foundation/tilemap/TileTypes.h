#pragma once

#include <cstdint>

namespace kel::tilemap {

// Collision shape codes of tiles. TR, BR, BL, TL name the filled corner; 45,
// 22 and 67 the slope in degrees (S small, L large part); HALF_* half tiles.
struct TileTypes {
    static constexpr uint32_t T_EMPTY = 0;
    static constexpr uint32_t T_FULL = 1;
    static constexpr uint32_t T_45_TR = 2;
    static constexpr uint32_t T_45_BR = 3;
    static constexpr uint32_t T_45_BL = 4;
    static constexpr uint32_t T_45_TL = 5;
    static constexpr uint32_t T_SPECIAL = 6;
    static constexpr uint32_t T_22S_TR = 7;
    static constexpr uint32_t T_22S_BR = 8;
    static constexpr uint32_t T_22S_BL = 9;
    static constexpr uint32_t T_22S_TL = 10;
    static constexpr uint32_t T_22L_TR = 11;
    static constexpr uint32_t T_22L_BR = 12;
    static constexpr uint32_t T_22L_BL = 13;
    static constexpr uint32_t T_22L_TL = 14;
    static constexpr uint32_t T_67S_TR = 15;
    static constexpr uint32_t T_67S_BR = 16;
    static constexpr uint32_t T_67S_BL = 17;
    static constexpr uint32_t T_67S_TL = 18;
    static constexpr uint32_t T_67L_TR = 19;
    static constexpr uint32_t T_67L_BR = 20;
    static constexpr uint32_t T_67L_BL = 21;
    static constexpr uint32_t T_67L_TL = 22;
    static constexpr uint32_t T_HALF_T = 23;
    static constexpr uint32_t T_HALF_B = 24;
    static constexpr uint32_t T_HALF_L = 25;
    static constexpr uint32_t T_HALF_R = 26;
};

}  // namespace kel::tilemap
