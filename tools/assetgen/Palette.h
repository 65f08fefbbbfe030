/*
 * 24-bit colours packed as 0xRRGGBB, the layout rgb() unpacks, so each constant passes straight to
 * rgb(), setColor() or the drawing helpers. The pictures use CRYSTAL and CRYSTAL_LARGE for glints
 * and crystals, and a changed value shows up wherever it is used.
 */
#pragma once

#include <cstdint>

// The game's colours: a dark cave, a bright ship, glowing crystals, teal UI.
namespace assetgen::palette {

constexpr uint32_t CAVE_DEEP = 0x0B0D14;
constexpr uint32_t CAVE_DARK = 0x171B26;
constexpr uint32_t ROCK = 0x2C3342;
constexpr uint32_t ROCK_LIGHT = 0x4A5468;
constexpr uint32_t CRYSTAL = 0x2FE6FF;
constexpr uint32_t CRYSTAL_LARGE = 0xB266FF;
constexpr uint32_t HULL = 0xE8ECF2;
constexpr uint32_t HULL_SHADE = 0x9AA4B4;
constexpr uint32_t ACCENT = 0xFFB02E;
constexpr uint32_t GLASS = 0x39C8FF;
constexpr uint32_t FLAME = 0xFF8A1E;
constexpr uint32_t DANGER = 0xFF3B30;
constexpr uint32_t GOOD = 0x3DFF7A;
constexpr uint32_t SHIELD = 0x4FC3FF;
constexpr uint32_t RELIC = 0xFFD24A;
constexpr uint32_t METAL = 0x6B7787;
constexpr uint32_t METAL_DARK = 0x39424F;
constexpr uint32_t UI_PANEL = 0x48595B;
constexpr uint32_t UI_BUTTON = 0x3F5A60;
constexpr uint32_t UI_BLUE = 0x1C86D8;
constexpr uint32_t UI_TITLE = 0x00BAFF;
constexpr uint32_t UI_DARK = 0x1D2123;

}  // namespace assetgen::palette
