#pragma once

#include <cstdint>

namespace kel::tilemap {
class TileData;
}

namespace delvaroon {

// The tile questions the ship's collisions ask of the cave: the tile size and
// the shape record of a tile position. The world map answers them (it derives
// from this interface or is wrapped by a thin adapter); tests hand in small
// hand-made grids.
class TileQuery {
public:
    virtual ~TileQuery() = default;

    // The tile size in points (48 in the game) and its inverse.
    virtual double tilesize() const = 0;
    virtual double inverseTilesize() const = 0;
    // The tile type code at a tile position (0: empty).
    virtual uint32_t tileTypeAtPosition(int32_t tileX, int32_t tileY) const = 0;
    // The tile's shape record; a position outside the cave answers whatever
    // record the map gives such positions (never a dangling one).
    virtual const kel::tilemap::TileData& tileDataAtPosition(int32_t tileX,
                                                             int32_t tileY) const = 0;
};

}  // namespace delvaroon
