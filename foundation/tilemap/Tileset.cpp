/*
 * Turns the tileset image into one GPU texture cut into tile regions, and loads the tile table
 * that getTileData and getMirroredTile read. The constructor first extrudes and uploads the image,
 * then parses the table text from the asset registry. setupTiles is an alternative cut without
 * extrusion. The static helpers hold the geometry: pixelFactor picks the density, extrude and
 * isExtruded produce or recognise the bordered layout, and tileRegion locates each tile within it.
 */
#include "foundation/tilemap/Tileset.h"

#include <cstring>

#include "engine/assets/textures/ConcreteTexture.h"
#include "engine/render/core/Engine.h"
#include "foundation/core/AssetManager.h"
#include "foundation/utils/Numbers.h"
#include "platform/Errors.h"

namespace kel::tilemap {

Tileset::Tileset(const std::string& tilesetImageID, const std::string& tilesetDataID,
                 uint32_t tilesize, bool multiResolution)
    : mTilesize(tilesize) {
    setupTilesExtruded(tilesetImageID, multiResolution);
    initWithStringData(core::AssetManager::getInstance().getString(tilesetDataID).value_or(""));
}

void Tileset::setupTilesExtruded(const std::string& tilesetImageID, bool multiResolution) {
    // Tiles of 16 points with multi-resolution on a 2x screen give b = 2 and source tiles of g =
    // 32 pixels.
    const int b = pixelFactor(multiResolution, engine::core::Engine::currentContentScaleFactor());
    const uint32_t g = b * mTilesize;
    // The pixels as the texture takes them: the asset tool writes the image
    // extruded; another is extruded here.
    const auto extruded = [tilesetImageID, g]() -> std::shared_ptr<const platform::RgbaImage> {
        auto& registry = core::AssetManager::getInstance();
        auto image = registry.getBitmap(tilesetImageID);
        if (!image) registry.getBitmapData(tilesetImageID);  // its error, for an image not there
        if (!image)
            throw platform::Error("Tileset: the image '" + tilesetImageID + "' cannot be decoded");
        if (isExtruded(*image, g)) return image;
        return std::make_shared<const platform::RgbaImage>(extrude(*image, g));
    };
    auto image = extruded();
    // The texture is sized in points (pixels divided by b) at scale b, so tile regions are given
    // in points.
    mTilesetTexture = engine::textures::Texture::empty(image->width / static_cast<double>(b),
                                                       image->height / static_cast<double>(b), true,
                                                       false, false, b);
    auto root = mTilesetTexture->root();
    root->uploadImage(*image);
    image.reset();
    // No copy of the pixels stays here: a lost GPU device has them again
    // from the registry (which decodes the file again when it decodes on
    // demand).
    if (root->onRestore()) {
        // Capturing the raw pointer rather than root keeps the texture's own callback from holding
        // a reference back to it.
        engine::textures::ConcreteTexture* raw = root.get();
        root->onRestore(platform::Function([raw, extruded] { raw->uploadImage(*extruded()); }));
    }
    mTiles.clear();
    mTiles.reserve(COLUMNS * ROWS);
    // Ids run row by row: id 23 lies in row 1, column 3.
    for (uint32_t id = 0; id < COLUMNS * ROWS; ++id)
        mTiles.push_back(std::make_shared<engine::textures::SubTexture>(
            mTilesetTexture, tileRegion(id, mTilesize, b)));
}

void Tileset::setupTiles(const std::string& tilesetImageID) {
    auto bitmap = std::make_shared<platform::BitmapData>(
        core::AssetManager::getInstance().getBitmapData(tilesetImageID));
    mTilesetTexture = engine::textures::Texture::fromBitmapData(
        bitmap, false, false, engine::core::Engine::currentContentScaleFactor());
    mTiles.clear();
    const double s = mTilesize;
    // A zero tile size would never advance the loops below, so no tiles are cut.
    if (s <= 0) return;
    // The <= bounds keep only whole tiles: a texture 100 points wide with 32-point tiles yields
    // three per row.
    for (double y = 0; y <= mTilesetTexture->height() - s; y += s)
        for (double x = 0; x <= mTilesetTexture->width() - s; x += s)
            mTiles.push_back(std::make_shared<engine::textures::SubTexture>(
                mTilesetTexture, engine::geom::Rectangle(x, y, s, s)));
}

int Tileset::pixelFactor(bool multiResolution, double contentScaleFactor) {
    return multiResolution && contentScaleFactor >= 1.5 ? 2 : 1;
}

bool Tileset::isExtruded(const platform::RgbaImage& image, uint32_t tileEdgePixels) {
    // Each cell is the tile plus one pixel on every side. Tiles of 32 pixels need 34 x 20 by 34 x
    // 10, which is 680 by 340.
    const int c = static_cast<int>(tileEdgePixels) + 2;
    return image.width == c * COLUMNS && image.height == c * ROWS;
}

platform::RgbaImage Tileset::extrude(const platform::RgbaImage& image, uint32_t g) {
    const int c = static_cast<int>(g) + 2;
    platform::RgbaImage out;
    out.width = c * COLUMNS;
    out.height = c * ROWS;
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    // The tile lands at (1, 1); the eight shifted copies before it leave a
    // border of its outermost pixels, corners included.
    static const int offsets[9][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 1},
                                      {2, 1}, {1, 0}, {1, 2}, {1, 1}};
    for (int r = 0; r < ROWS; ++r) {
        for (int k = 0; k < COLUMNS; ++k) {
            for (const auto& [dx, dy] : offsets) {
                for (int y = 0; y < static_cast<int>(g); ++y) {
                    const int sy = static_cast<int>(g) * r + y;
                    const int sx = static_cast<int>(g) * k;
                    // Tiles beyond a smaller source image stay transparent zeros. A tile cut off
                    // by the right edge copies only its w available pixels.
                    if (sy >= image.height || sx >= image.width) continue;
                    const int w = std::min(static_cast<int>(g), image.width - sx);
                    const int ty = c * r + dy + y;
                    const int tx = c * k + dx;
                    std::memcpy(
                        &out.pixels[(static_cast<std::size_t>(ty) * out.width + tx) * 4],
                        &image.pixels[(static_cast<std::size_t>(sy) * image.width + sx) * 4],
                        static_cast<std::size_t>(w) * 4);
                }
            }
        }
    }
    return out;
}

engine::geom::Rectangle Tileset::tileRegion(uint32_t id, uint32_t tilesize, int pixelFactor) {
    const double b = pixelFactor;
    const double s = tilesize;
    const double k = id % COLUMNS;
    const double r = id / COLUMNS;
    // Each cell is 2/b + s points wide, with the tile 1/b in. With tilesize 16 and b = 2, id 21
    // (row 1, column 1) starts at (17.5, 17.5).
    return {1.0 / b + k * (2.0 / b + s), 1.0 / b + r * (2.0 / b + s), s, s};
}

uint32_t Tileset::getMirroredTile(uint32_t tileIndex) const {
    return static_cast<uint32_t>(getTileData(tileIndex).mirrorX());
}

const TileData& Tileset::getTileData(uint32_t tileIndex) const {
    // Ids past the table's last line throw a RangeError; getMirroredTile passes this on.
    if (tileIndex >= mTileData.size())
        throw platform::RangeError("Tileset.getTileData(): No tile with id " +
                                   std::to_string(tileIndex));
    return *mTileData[tileIndex];
}

void Tileset::initWithStringData(const std::string& data) {
    for (auto line : utils::split(data, "\n")) {
        // Every line, empty ones included, becomes a record, so a tile id is its line number
        // counted from 0.
        if (line.ends_with('\r')) line.pop_back();
        mTileData.push_back(TileData::fromString(line));
    }
}

}  // namespace kel::tilemap
