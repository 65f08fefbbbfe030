#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The cave's tile set: what each of the 200 tile ids shows and how it
// collides, the tile table text and the tile image at both scales.
namespace assetgen::cave {

constexpr int TILE_COLUMNS = 20;
constexpr int TILE_ROWS = 10;
constexpr int TILE_COUNT = TILE_COLUMNS * TILE_ROWS;
constexpr int TILE_POINTS = 48;

enum class TileKind { Unused, Empty, Rock, Metal, Back };

struct TileDef {
    TileKind kind = TileKind::Unused;
    int shape = 0;
    bool spikes = false;
    // Rock full tiles: the sides that face open space (1 top, 2 right,
    // 4 bottom, 8 left), lit like a slope's surface. Spiked full tiles: the
    // one side that carries the spikes.
    int openSides = 0;
    int variant = 0;  // interior rock variants
    int mirrorX = 0;
    int mirrorY = 0;
};

// Fixed ids the maps are composed with.
namespace ids {
constexpr int EMPTY = 0;
constexpr int FULL = 1;
constexpr int METAL = 6;
constexpr int FULL_EDGED = 26;    // + open-side mask 1..15
constexpr int FULL_VARIANT = 42;  // 42..47: interior rock variants
constexpr int SPIKED = 60;        // 60..83: spiked slopes and halves, in shape order
constexpr int SPIKED_FULL = 84;   // + side 0 top, 1 right, 2 bottom, 3 left
constexpr int BACK = 100;         // background pictures, + shape index in backShapes()
}  // namespace ids

// The shapes in the order of the spiked tiles (every slope and half).
const std::vector<int>& spikedShapes();
// The shapes that have a background picture, in id order from ids::BACK.
const std::vector<int>& backShapes();
int spikedId(int shape);
int backId(int shape);  // -1 when the shape has no background picture

const std::vector<TileDef>& tileCatalogue();

// "shape,mirrorX,mirrorY[,spikes:1]" per id, 200 lines joined by line feeds,
// without a final line feed (the text after one would be a 201st record).
std::string tileTableText();

// tileset.png at `pixelsPerPoint` (1: 960 x 480, 2: 1920 x 960), and beside
// it in `extrudedFile` the same tiles as the game uploads them: each in a cell
// with a one-pixel border repeating its edge pixels (1: 1000 x 500,
// 2: 1960 x 980), so that start-up does not extrude them.
void writeTilesetImage(const std::filesystem::path& file, const std::filesystem::path& extrudedFile,
                       int pixelsPerPoint);

}  // namespace assetgen::cave
