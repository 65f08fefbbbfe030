#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/geom/Rectangle.h"
#include "foundation/tilemap/TileData.h"
#include "platform/Object.h"
#include "platform/Png.h"

namespace kel::tilemap {

// The cave's tiles: one image of 20 x 10 square tiles and the tile table
// ("tileset.txt", one line per tile id). Every tile is copied into a cell
// with a one-pixel border that repeats its edge pixels, so filtering at a
// tile's edge never samples its neighbour.
class Tileset : public platform::Object {
public:
    static constexpr int COLUMNS = 20;
    static constexpr int ROWS = 10;

    // Takes the image and the table from the raw asset registry (its error
    // for an unknown ID). `contentScaleFactor` is the engine's.
    Tileset(const std::string& tilesetImageID, const std::string& tilesetDataID, uint32_t tilesize,
            bool multiResolution, double contentScaleFactor = 1.0);

    uint32_t tilesize() const { return mTilesize; }
    // mirrorX of the tile's record; a platform::RangeError beyond the table.
    uint32_t getMirroredTile(uint32_t tileIndex) const;
    const TileData& getTileData(uint32_t tileIndex) const;
    std::size_t tileCount() const { return mTileData.size(); }
    // One record per line; Windows line endings are accepted.
    void initWithStringData(const std::string& data);

    // Pixels per point of the tile image: 2 with multi-resolution on a
    // screen of scale 1.5 or more, else 1.
    static int pixelFactor(bool multiResolution, double contentScaleFactor);
    // The extruded image: (g + 2) * 20 by (g + 2) * 10 pixels for source tiles
    // of g pixels.
    static platform::RgbaImage extrude(const platform::RgbaImage& image, uint32_t tileEdgePixels);
    // Where tile `id` lies in the extruded image, in points.
    static engine::geom::Rectangle tileRegion(uint32_t id, uint32_t tilesize, int pixelFactor);

    const platform::RgbaImage& extrudedImage() const { return mExtruded; }
    int scale() const { return mScale; }
    const std::vector<engine::geom::Rectangle>& tileRegions() const { return mRegions; }

private:
    uint32_t mTilesize;
    int mScale = 1;
    platform::RgbaImage mExtruded;
    std::vector<engine::geom::Rectangle> mRegions;
    std::vector<std::shared_ptr<TileData>> mTileData;
};

}  // namespace kel::tilemap
