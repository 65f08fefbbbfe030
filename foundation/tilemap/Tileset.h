#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/textures/SubTexture.h"
#include "engine/assets/textures/Texture.h"
#include "engine/scene/geom/Rectangle.h"
#include "foundation/tilemap/TileData.h"
#include "platform/Object.h"
#include "platform/Png.h"

namespace kel::tilemap {

// The cave's tiles: one image of 20 x 10 square tiles and the tile table
// ("tileset.txt", one line per tile id). Every tile is copied into a cell
// with a one-pixel border that repeats its edge pixels, so filtering at a
// tile's edge never samples its neighbour. All tiles are regions of one
// texture, so a screen of tiles draws in one batch.
class Tileset : public platform::Object {
public:
    static constexpr int COLUMNS = 20;
    static constexpr int ROWS = 10;

    // Takes the image and the table from the raw asset registry (its error
    // for an unknown ID) and needs the engine's GPU context.
    Tileset(const std::string& tilesetImageID, const std::string& tilesetDataID, uint32_t tilesize,
            bool multiResolution);

    uint32_t tilesize() const { return mTilesize; }
    // mirrorX of the tile's record; a platform::RangeError beyond the table.
    uint32_t getMirroredTile(uint32_t tileIndex) const;
    const TileData& getTileData(uint32_t tileIndex) const;
    std::size_t tileCount() const { return mTileData.size(); }
    // One record per line; Windows line endings are accepted.
    void initWithStringData(const std::string& data);
    // Uploads the edge-extruded image (extruding it unless the asset tool
    // did) at `pixelFactor` pixels per point and cuts the 200 tiles from it.
    // No copy of the pixels is kept.
    void setupTilesExtruded(const std::string& tilesetImageID, bool multiResolution = true);
    // Uploads the image as it is, at the engine's content scale, and cuts
    // every whole tile from it row by row.
    void setupTiles(const std::string& tilesetImageID);

    // One region of the tile texture per tile id (row * 20 + column); the
    // tiles do not own the texture.
    const std::vector<std::shared_ptr<engine::textures::SubTexture>>& tiles() const {
        return mTiles;
    }
    const std::shared_ptr<engine::textures::Texture>& tilesetTexture() const {
        return mTilesetTexture;
    }

    // Pixels per point of the tile image: 2 with multi-resolution on a
    // screen of scale 1.5 or more, else 1.
    static int pixelFactor(bool multiResolution, double contentScaleFactor);
    // The extruded image: (g + 2) * 20 by (g + 2) * 10 pixels for source tiles
    // of g pixels.
    static platform::RgbaImage extrude(const platform::RgbaImage& image, uint32_t tileEdgePixels);
    // Whether the image is extruded already (its size is the extruded one).
    static bool isExtruded(const platform::RgbaImage& image, uint32_t tileEdgePixels);
    // Where tile `id` lies in the extruded image, in points.
    static engine::geom::Rectangle tileRegion(uint32_t id, uint32_t tilesize, int pixelFactor);

private:
    uint32_t mTilesize;
    std::shared_ptr<engine::textures::Texture> mTilesetTexture;
    std::vector<std::shared_ptr<engine::textures::SubTexture>> mTiles;
    std::vector<std::shared_ptr<TileData>> mTileData;
};

}  // namespace kel::tilemap
