/*
 * Constant strings the game hands to the outside world: the web address used in share messages,
 * the store identifiers with the address prefixes they are appended to, the about screen's
 * credits, and each achievement's identifier, title and description. All are constexpr
 * string_views, so they need no start-up work and must stay literals.
 */
#pragma once

#include <array>
#include <string_view>

// The game's configuration values that name things outside the program:
// the web address of the share messages, the stores' identifiers and
// addresses, the credits of the about screen and the achievements' texts.
namespace delvaroon::config {

inline constexpr std::string_view WEB_ADDRESS = "https://tarnquistell.example/delvaroon";

inline constexpr std::string_view APPLE_APP_STORE_ID = "1000000001";
inline constexpr std::string_view GOOGLE_PLAY_STORE_ID = "com.tarnquistell.delvaroon";
// This address ends in an "id=" query parameter, so it is complete only with APPLE_APP_STORE_ID
// appended; GOOGLE_PLAY_STORE_URI takes GOOGLE_PLAY_STORE_ID the same way, and PLAY_STORE_REVIEW
// starts with "&", so it can only follow an identifier.
inline constexpr std::string_view APPLE_APP_STORE_URI =
    "https://itunes.apple.com/WebObjects/MZStore.woa/wa/"
    "viewContentsUserReviews?type=Purple+Software&id=";
inline constexpr std::string_view IOS7_APP_STORE_URI = "https://itunes.apple.com/app/id";
inline constexpr std::string_view GOOGLE_PLAY_STORE_URI =
    "https://play.google.com/store/apps/details?id=";
inline constexpr std::string_view PLAY_STORE_REVIEW = "&reviewId=0";

// Short lines, blocks separated by empty lines.
inline constexpr std::string_view CREDITS =
    "A GAME BY\nTARNQUISTELL\n\n"
    "DESIGN, CODE AND ART\nTHE DELVAROON TEAM\n\n"
    "TARNQUISTELL.EXAMPLE\n@TARNQUISTELL\n\n"
    "THANKS TO:\nOUR PLAYTESTERS\nFRIENDS AND FAMILY\n\n"
    "SOUND EFFECTS\nMADE WITH OUR OWN TOOLS\n\n"
    "BUILT ON OUR OWN\n2D GPU ENGINE";

struct AchievementText {
    std::string_view identifier;
    std::string_view title;
    std::string_view description;
};

// PlayerData and PlayerShip submit the crystal total, fuel efficiency and full upgrade
// achievements by these same identifier strings, and the 50,000 in the crystal description matches
// PlayerData's threshold. The array size must equal the number of entries, since fewer
// initializers would leave empty entries at the end.
inline constexpr std::array<AchievementText, 10> ACHIEVEMENTS{{
    {"delvaroon_area2", "Deeper Down", "You reached the second level of the cave."},
    {"delvaroon_area3", "Into the Dark", "You reached the third level of the cave."},
    {"delvaroon_area4", "Abyss Walker", "You reached the fourth level of the cave."},
    {"delvaroon_area5", "Core Diver", "You reached the deepest level of the cave."},
    {"delvaroon_exit", "Daylight", "You found the way back to the surface."},
    {"delvaroon_fuelefficiency", "Running on Fumes", "You refuelled with an empty tank."},
    {"delvaroon_luminumminer", "Luminum Miner", "You collected 50,000 crystals."},
    {"delvaroon_treasurehunter", "Treasure Hunter", "You completed 10 relics."},
    {"delvaroon_artifactcollector", "Artifact Collector", "You completed all 20 relics."},
    {"delvaroon_fullyupgraded", "Fully Upgraded", "You bought every upgrade level."},
}};

}  // namespace delvaroon::config
