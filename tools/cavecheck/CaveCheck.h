#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/tilemap/MapCollection.h"
#include "foundation/tilemap/Tileset.h"
#include "platform/Png.h"

// The checker of the cave's content: the tile table, the tile pictures and
// the map file, read as the game reads them, against every rule the game
// relies on. Each problem is one line naming the file, the block or tile and
// the line.
namespace cavecheck {

class Report {
public:
    void add(std::string problem) { mProblems.push_back(std::move(problem)); }
    const std::vector<std::string>& problems() const { return mProblems; }
    bool ok() const { return mProblems.empty(); }

private:
    std::vector<std::string> mProblems;
};

// What the game's loaders forgive but the content must not have: Windows
// line ends, stray or missing lines, malformed fields, unknown codes and
// property names.
void checkTileTableText(const std::string& text, Report& report);
void checkMapFileText(const std::string& text, Report& report);

// The tile table as the tile set loaded it: the fixed lines, mirror
// partners whose shapes are the mirror images, spikes only on solid tiles.
void checkTileTable(const kel::tilemap::Tileset& tileset, Report& report);
// The tile image at `pixelsPerPoint`: every tile's opaque pixels are its
// solid geometry, and a tile's mirror partner shows the mirrored outline.
void checkTilePictures(const platform::RgbaImage& image, int pixelsPerPoint,
                       const kel::tilemap::Tileset& tileset, Report& report);
// The maps as the collection loaded them: counts and types for world
// generation, connectors, flight through every map, entities, pools, fuel
// and difficulty.
void checkMaps(const kel::tilemap::MapCollection& maps, const kel::tilemap::Tileset& tileset,
               const platform::RgbaImage& image, Report& report);

// Loads "assets/tileset.png", "assets/hd/tileset.png", "assets/tileset.txt"
// and "assets/maps.txt" of an installation directory through the raw asset
// registry, cuts the tile set at both scales on a recording GPU context,
// parses the maps and runs every check.
Report checkInstallation(const std::filesystem::path& installDir);

// A picture of maps stacked bottom to top (the first one lowest), drawn from
// the tile image as the world draws them, with the entities marked.
void renderColumn(const kel::tilemap::MapCollection& maps, const std::vector<int>& mapIndices,
                  const std::vector<bool>& mirrored, const kel::tilemap::Tileset& tileset,
                  const std::filesystem::path& tileImage, const std::filesystem::path& outPng);

// Loads an installation's tile set and maps as checkInstallation does and
// draws the maps of `mapIndices` (bottom first) to `outPng`.
bool renderInstallation(const std::filesystem::path& installDir, const std::vector<int>& mapIndices,
                        const std::vector<int>& mirrored, const std::filesystem::path& outPng);

}  // namespace cavecheck
