#include <gtest/gtest.h>

#include <fstream>

#include "platform/Timers.h"

#include "foundation/core/AssetManager.h"
#include "foundation/tilemap/TileTypes.h"
#include "foundation/tilemap/Tileset.h"
#include "platform/Errors.h"

using kel::tilemap::TileData;
using kel::tilemap::Tileset;
using kel::tilemap::TileTypes;

namespace {

// A 20 x 10 tile image whose pixel (x, y) encodes its own coordinates.
platform::RgbaImage numberedImage(int tile) {
    platform::RgbaImage image;
    image.width = 20 * tile;
    image.height = 10 * tile;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x / tile + 20 * (y / tile));
            p[3] = 255;
        }
    return image;
}

uint32_t at(const platform::RgbaImage& image, int x, int y) {
    return image.argbAt(x, y);
}

}  // namespace

TEST(TileDataTest, LinesSignsAndProperties) {
    auto tile = TileData::fromString("3,4,5,spikes:1");
    EXPECT_EQ(tile->tileType(), TileTypes::T_45_BR);
    EXPECT_EQ(tile->mirrorX(), 4);
    EXPECT_EQ(tile->mirrorY(), 5);
    EXPECT_EQ(tile->getNamedProperty("spikes"), 1);
    EXPECT_EQ(tile->toString(), "3,4,5,spikes:1");
    EXPECT_EQ(tile->getNamedProperty("absent"), 0);

    auto half = TileData::fromString("24");
    EXPECT_EQ(half->signX(), 0);
    EXPECT_EQ(half->signY(), -1);
    half->setTileType(2);
    EXPECT_EQ(half->signX(), 1);
    EXPECT_EQ(half->signY(), -1);
    const std::tuple<uint32_t, int, int> signs[] = {{7, 1, -1},   {12, 1, 1}, {17, -1, 1},
                                                    {22, -1, -1}, {23, 0, 1}, {25, 1, 0},
                                                    {26, -1, 0},  {6, 0, 0},  {27, 0, 0}};
    for (const auto& [type, sx, sy] : signs) {
        TileData t;
        t.setTileType(type);
        EXPECT_EQ(t.signX(), sx) << type;
        EXPECT_EQ(t.signY(), sy) << type;
    }
    auto junk = TileData::fromString("x,,y");
    EXPECT_EQ(junk->tileType(), 0u);
    EXPECT_EQ(junk->mirrorX(), 0);
}

TEST(TilesetTest, TableAndExtrudedRegionsAtBothScales) {
    EXPECT_EQ(Tileset::pixelFactor(true, 1.5), 2);
    EXPECT_EQ(Tileset::pixelFactor(true, 1.49), 1);
    EXPECT_EQ(Tileset::pixelFactor(false, 2.0), 1);

    for (const int b : {1, 2}) {
        const uint32_t s = 4;  // points
        const int g = b * static_cast<int>(s);
        auto& assets = kel::core::AssetManager::getInstance();
        assets.clearForTesting();
        std::string table;
        for (int i = 0; i < 30; ++i) table += std::to_string(i % 27) + ",1,2\r\n";
        // Register the table and image the way start-up would once loaded.
        std::filesystem::path dir = std::filesystem::temp_directory_path();
        const auto tablePath = dir / ("tileset_test_" + std::to_string(b) + ".txt");
        const auto imagePath = dir / ("tileset_test_" + std::to_string(b) + ".png");
        std::ofstream(tablePath, std::ios::binary) << table;
        ASSERT_TRUE(platform::savePng(imagePath, numberedImage(g)));
        assets.loadText(tablePath.string(), "tilesetData");
        assets.loadBitmap(imagePath.string(), "tilesetImage");
        platform::runDueTimers();
        ASSERT_TRUE(assets.loadErrors().empty());

        Tileset tiles("tilesetImage", "tilesetData", s, true, b == 2 ? 2.0 : 1.0);
        EXPECT_EQ(tiles.scale(), b);
        EXPECT_EQ(tiles.tileCount(), 31u);  // the empty text after the last line feed counts
        EXPECT_EQ(tiles.getTileData(30).tileType(), 0u);
        EXPECT_EQ(tiles.getTileData(3).tileType(), 3u);
        EXPECT_EQ(tiles.getMirroredTile(3), 1u);
        EXPECT_THROW(tiles.getTileData(31), platform::RangeError);

        const auto& out = tiles.extrudedImage();
        const int c = g + 2;
        EXPECT_EQ(out.width, 20 * c);
        EXPECT_EQ(out.height, 10 * c);
        // Tile 21 (row 1, column 1): its pixels at (1, 1) in the cell, a
        // border that repeats its edges, corners included.
        const int cx = c * 1, cy = c * 1;
        EXPECT_EQ(at(out, cx + 1, cy + 1), at(numberedImage(g), g, g));
        EXPECT_EQ(at(out, cx, cy), at(numberedImage(g), g, g));
        EXPECT_EQ(at(out, cx + c - 1, cy + c - 1), at(numberedImage(g), 2 * g - 1, 2 * g - 1));
        EXPECT_EQ(at(out, cx + 2, cy), at(numberedImage(g), g + 1, g));

        const auto region = tiles.tileRegions()[21];
        EXPECT_DOUBLE_EQ(region.x, 1.0 / b + 2.0 / b + s);
        EXPECT_DOUBLE_EQ(region.y, 1.0 / b + 2.0 / b + s);
        EXPECT_EQ(region.width, s);
        EXPECT_DOUBLE_EQ(tiles.tileRegions()[0].x, 1.0 / b);
        // The region in pixels starts exactly where the tile's own pixels do.
        EXPECT_DOUBLE_EQ(region.x * b, cx + 1);
        std::filesystem::remove(tablePath);
        std::filesystem::remove(imagePath);
    }
    kel::core::AssetManager::getInstance().clearForTesting();
}

TEST(TilesetTest, FullSizeExtrusionForFortyEightPointTiles) {
    const auto one = Tileset::extrude(numberedImage(48), 48);
    EXPECT_EQ(one.width, 1000);
    EXPECT_EQ(one.height, 500);
}

TEST(TilesetTest, UnknownIdsRaiseTheRegistryError) {
    kel::core::AssetManager::getInstance().clearForTesting();
    EXPECT_THROW(Tileset("nope", "nope", 48, true), platform::Error);
}
