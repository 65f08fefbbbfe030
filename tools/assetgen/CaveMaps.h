#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

// The cave's map chunks, composed from rules with fixed seeds: each map is a
// carved passage from the bottom opening to the top opening, a landing-pad
// alcove, and pickups, hazards and scenery placed by the level's rules.
namespace assetgen::cave {

constexpr int MAP_TILES = 20;
constexpr int MAP_POINTS = MAP_TILES * 48;
// The connector: every map opens its top and bottom rows over these columns.
constexpr int CONNECTOR_FIRST = 7;
constexpr int CONNECTOR_LAST = 12;
// The top transition opens its rows 0-2 over these columns to the surface.
constexpr int MOUTH_FIRST = 4;
constexpr int MOUTH_LAST = 15;

struct MapEntity {
    int code = 0;
    double x = 0, y = 0;
    std::vector<std::pair<std::string, std::string>> properties;
};

struct CaveMap {
    int type = 0;  // 1-5 ordinary, 11 start, 21-25 transitions
    std::string name;
    bool enabled = true;
    bool dontMirror = false;
    int rarity = 0;  // 0 common, 1 rare, 2 singularity
    std::array<int, MAP_TILES * MAP_TILES> tiles{};
    std::vector<MapEntity> entities;
};

// Every map of the cave, in file order. Deterministic.
std::vector<CaveMap> composeMaps();

// The map file: six lines per map, line feeds only, no final line feed.
std::string mapFileText(const std::vector<CaveMap>& maps);

// The collision shape of a map's tile id (background ids collide as empty).
int shapeOfId(int id);

}  // namespace assetgen::cave
