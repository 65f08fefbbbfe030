/*
 * Tests TileData parsing and Tileset, which reads one tile-data entry per line of the text asset
 * and cuts the image asset into a 20 x 10 grid of tile textures. The constructor builds one
 * texture in which each tile sits inside a one-pixel border that repeats its edges. Its pixel
 * factor comes from the content scale when multi-resolution is on; setupTiles instead cuts plain
 * tiles straight from the image. PixelContext records the last first-level upload so tests can
 * read pixels back, and TilesetTextureTest registers assets in the shared AssetManager, clearing
 * it around each test. Device loss is checked by restoring onto a fresh context and comparing the
 * single re-upload.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <span>

#include "platform/Timers.h"

#include "engine/assets/textures/ConcreteTexture.h"
#include "foundation/core/AssetManager.h"
#include "foundation/tilemap/TileTypes.h"
#include "foundation/tilemap/Tileset.h"
#include "platform/Errors.h"
#include "platform/gpu/FakeContext3D.h"
#include "tests/engine/assets/TextureFixtures.h"
#include "tests/support/TestSupport.h"

using kel::tilemap::TileData;
using kel::tilemap::Tileset;
using kel::tilemap::TileTypes;

namespace {

// A 20 x 10 tile image whose pixel (x, y) encodes its own coordinates.
platform::RgbaImage numberedImage(int tile) {
    // Red holds x, green y and blue the tile index, each cut to 8 bits, so a read-back pixel shows
    // where in the source it came from.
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
    // Fields are tile type, mirrorX, mirrorY and then name:value properties; toString writes them
    // back in the same form, and absent properties read as 0.
    auto tile = TileData::fromString("3,4,5,spikes:1");
    EXPECT_EQ(tile->tileType(), TileTypes::T_45_BR);
    EXPECT_EQ(tile->mirrorX(), 4);
    EXPECT_EQ(tile->mirrorY(), 5);
    EXPECT_EQ(tile->getNamedProperty("spikes"), 1);
    EXPECT_EQ(tile->toString(), "3,4,5,spikes:1");
    EXPECT_EQ(tile->getNamedProperty("absent"), 0);

    // A single field sets only the tile type. The signs follow from the type alone, as setTileType
    // on the same object shows.
    auto half = TileData::fromString("24");
    EXPECT_EQ(half->signX(), 0);
    EXPECT_EQ(half->signY(), -1);
    half->setTileType(2);
    EXPECT_EQ(half->signX(), 1);
    EXPECT_EQ(half->signY(), -1);
    // Each entry gives a tile type with its expected (signX, signY); types 6 and 27 have no sign
    // on either axis.
    const std::tuple<uint32_t, int, int> signs[] = {{7, 1, -1},   {12, 1, 1}, {17, -1, 1},
                                                    {22, -1, -1}, {23, 0, 1}, {25, 1, 0},
                                                    {26, -1, 0},  {6, 0, 0},  {27, 0, 0}};
    for (const auto& [type, sx, sy] : signs) {
        TileData t;
        t.setTileType(type);
        EXPECT_EQ(t.signX(), sx) << type;
        EXPECT_EQ(t.signY(), sy) << type;
    }
    // Fields that are not numbers read as 0.
    auto junk = TileData::fromString("x,,y");
    EXPECT_EQ(junk->tileType(), 0u);
    EXPECT_EQ(junk->mirrorX(), 0);
}

// A fake GPU context that keeps the pixels of the last first-level texture
// upload (B, G, R, A bytes, premultiplied), standing in for the engine's.
class PixelContext : public platform::gpu::FakeContext3D {
public:
    using FakeContext3D::FakeContext3D;
    // 0xAARRGGBB of the uploaded pixel.
    uint32_t pixel(int x, int y) const {
        // Bytes are stored B, G, R, A, so they are reordered into 0xAARRGGBB to compare with
        // argbAt.
        const uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
        return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
    std::vector<uint8_t> pixels;
    int width = 0, height = 0, uploads = 0;

protected:
    void doUploadTexture(platform::gpu::TextureBase& texture, std::span<const uint8_t> bgra,
                         uint32_t miplevel, int w, int h) override {
        // Only first-level uploads are recorded and counted, so mip levels never overwrite the
        // kept pixels.
        if (miplevel == 0) {
            pixels.assign(bgra.begin(), bgra.end());
            width = w, height = h;
            ++uploads;
        }
        // Forwarding keeps the fake context's own texture handling.
        FakeContext3D::doUploadTexture(texture, bgra, miplevel, w, h);
    }
};

// The registry holding "tilesetImage" and "tilesetData" as start-up leaves
// them, and an engine with a recording context.
class TilesetTextureTest : public ::testing::Test {
protected:
    // The registry is a singleton, so it is emptied before and after each test.
    void SetUp() override { kel::core::AssetManager::getInstance().clearForTesting(); }
    void TearDown() override { kel::core::AssetManager::getInstance().clearForTesting(); }

    void registerAssets(const platform::RgbaImage& image, const std::string& table) {
        auto& assets = kel::core::AssetManager::getInstance();
        const auto tablePath = mDir.path() / "tileset.txt";
        const auto imagePath = mDir.path() / "tileset.png";
        std::ofstream(tablePath, std::ios::binary) << table;
        ASSERT_TRUE(platform::savePng(imagePath, image));
        assets.loadText(tablePath.string(), "tilesetData");
        assets.loadBitmap(imagePath.string(), "tilesetImage");
        // Loads complete on timers; running them makes both assets available before a Tileset asks
        // for them.
        platform::runDueTimers();
        ASSERT_TRUE(assets.loadErrors().empty());
    }
    // Where a tile's top-left and bottom-right corners fall in the uploaded
    // pixels, through every level of sub-texture.
    static std::array<double, 4> pixelRect(engine::textures::Texture& tile) {
        // adjustTexCoords maps the tile's unit square into the root texture's coordinates, and
        // scaling by the root's native size turns them into pixels.
        std::vector<double> corners = {0, 0, 1, 1};
        tile.adjustTexCoords(corners);
        const auto root = tile.root();
        return {corners[0] * root->nativeWidth(), corners[1] * root->nativeHeight(),
                corners[2] * root->nativeWidth(), corners[3] * root->nativeHeight()};
    }

    // Loses `context`'s device, restores the engine on a fresh one and checks
    // that the tile set came back as one upload of the very same pixels.
    static void expectRestoredAsBefore(PixelContext& context, assetstest::TestEngine& engine) {
        // The pixels are copied before the device is lost.
        const auto before = context.pixels;
        context.loseDevice();
        auto fresh = std::make_shared<PixelContext>("baseline");
        engine.restore(fresh);
        EXPECT_EQ(fresh->uploads, 1);
        EXPECT_EQ(fresh->pixels, before);
    }

    testsupport::TempDir mDir;
    std::shared_ptr<PixelContext> mContext;
};

TEST_F(TilesetTextureTest, TableAndExtrudedTilesAtBothScalesAndProfiles) {
    // With multi-resolution, the factor is the rounded content scale (1.5 gives 2, 1.49 gives 1);
    // without it, 2.0 still gives 1.
    EXPECT_EQ(Tileset::pixelFactor(true, 1.5), 2);
    EXPECT_EQ(Tileset::pixelFactor(true, 1.49), 1);
    EXPECT_EQ(Tileset::pixelFactor(false, 2.0), 1);

    struct Case {
        double contentScale;
        bool multiResolution;
        const char* profile;  // "baselineConstrained" pads to powers of two
        // b is the pixel factor the case expects.
        int b;
    };
    const Case cases[] = {{1.0, true, "baseline", 1},
                          {2.0, true, "baseline", 2},
                          {2.0, false, "baseline", 1},
                          {1.5, true, "baselineConstrained", 2}};
    const uint32_t s = 4;  // points
    std::string table;
    // Thirty lines with CRLF endings, tile types 0 to 26 and then 0 to 2 again, each followed by
    // the fields 1 and 2.
    for (int i = 0; i < 30; ++i) table += std::to_string(i % 27) + ",1,2\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.contentScale << " " << c.profile);
        // g is a tile's size in pixels, and cell adds one border pixel on each side; for b = 2, g
        // = 8 and cell = 10.
        const int g = c.b * static_cast<int>(s);
        const int cell = g + 2;
        const auto source = numberedImage(g);
        // Clears the registry again, since every case registers the same ids.
        SetUp();
        registerAssets(source, table);
        auto context = std::make_shared<PixelContext>(c.profile);
        assetstest::TestEngine engine(context);
        engine.mContentScaleFactor = c.contentScale;

        Tileset tiles("tilesetImage", "tilesetData", s, c.multiResolution);
        EXPECT_EQ(tiles.tileCount(), 31u);  // the empty text after the last line feed counts
        EXPECT_EQ(tiles.getTileData(30).tileType(), 0u);
        EXPECT_EQ(tiles.getTileData(3).tileType(), 3u);
        EXPECT_EQ(tiles.getMirroredTile(3), 1u);
        // Id 31 is one past the last entry.
        EXPECT_THROW(tiles.getTileData(31), platform::RangeError);

        // One texture of 20 x 10 extruded cells at b pixels per point.
        const auto& texture = tiles.tilesetTexture();
        EXPECT_EQ(texture->scale(), c.b);
        // For b = 2, the texture is 20 * 10 = 200 by 100 pixels, which is 100 by 50 points.
        EXPECT_DOUBLE_EQ(texture->width() * c.b, 20 * cell);
        EXPECT_DOUBLE_EQ(texture->height() * c.b, 10 * cell);
        EXPECT_FALSE(texture->mipMapping());
        ASSERT_EQ(context->uploads, 1);

        // 200 tiles in a 20 x 10 grid, all views into the one texture, which none of them owns;
        // each is s points wide.
        ASSERT_EQ(tiles.tiles().size(), 200u);
        for (const auto& tile : tiles.tiles()) {
            EXPECT_EQ(tile->base(), texture->base());
            EXPECT_FALSE(tile->ownsParent());
            EXPECT_DOUBLE_EQ(tile->width(), s);
        }
        // Tile 0 starts after its one-pixel border, 1/b points in.
        EXPECT_DOUBLE_EQ(tiles.tiles()[0]->region().x, 1.0 / c.b);
        // Tile 21 is in row 1: one cell, s + 2/b points, plus its own border of 1/b.
        EXPECT_DOUBLE_EQ(tiles.tiles()[21]->region().y, 1.0 / c.b + 2.0 / c.b + s);

        // Each tile shows exactly its own pixels, inside a border that
        // repeats its edges.
        for (const int id : {0, 21, 199}) {
            // k is the column and r the row in the 20-wide grid.
            const int k = id % 20, r = id / 20;
            const auto rect = pixelRect(*tiles.tiles()[id]);
            EXPECT_NEAR(rect[0], cell * k + 1, 1e-9) << id;
            EXPECT_NEAR(rect[1], cell * r + 1, 1e-9) << id;
            EXPECT_NEAR(rect[2], cell * k + 1 + g, 1e-9) << id;
            EXPECT_NEAR(rect[3], cell * r + 1 + g, 1e-9) << id;
            const int x0 = static_cast<int>(std::lround(rect[0]));
            const int y0 = static_cast<int>(std::lround(rect[1]));
            const int x1 = static_cast<int>(std::lround(rect[2])) - 1;
            const int y1 = static_cast<int>(std::lround(rect[3])) - 1;
            // Tile corners match the source tile's corners. For b = 1 and tile 21, cell is 6, so
            // x0 = y0 = 6 + 1 = 7, which maps to source (4, 4).
            EXPECT_EQ(context->pixel(x0, y0), at(source, g * k, g * r)) << id;
            EXPECT_EQ(context->pixel(x1, y1), at(source, g * k + g - 1, g * r + g - 1)) << id;
            // One pixel outside the tile, the border repeats the nearest edge pixel: the corner
            // above-left, the right edge beside the top row, and the bottom edge below the second
            // column.
            EXPECT_EQ(context->pixel(x0 - 1, y0 - 1), at(source, g * k, g * r)) << id;
            EXPECT_EQ(context->pixel(x1 + 1, y0), at(source, g * k + g - 1, g * r)) << id;
            EXPECT_EQ(context->pixel(x0 + 1, y1 + 1), at(source, g * k + 1, g * r + g - 1)) << id;
        }
    }
}

TEST_F(TilesetTextureTest, LostDeviceGetsTheTilesBack) {
    registerAssets(numberedImage(4), "1\n2\n");
    auto context = std::make_shared<PixelContext>("baseline");
    assetstest::TestEngine engine(context);
    Tileset tiles("tilesetImage", "tilesetData", 4, true);

    expectRestoredAsBefore(*context, engine);
    // After the restore, the tiles still point at the tileset's base texture, which is not
    // disposed.
    EXPECT_EQ(tiles.tiles()[5]->base(), tiles.tilesetTexture()->base());
    EXPECT_FALSE(tiles.tiles()[5]->base()->disposed());
}

TEST_F(TilesetTextureTest, PlainTilesCutWholeTilesAtTheContentScale) {
    // 81 x 41.5 points at scale 2: 20 whole tiles across, 10 down.
    platform::RgbaImage image = numberedImage(8);
    // Pads numberedImage(8), 160 x 80 pixels, with two columns and three rows of opaque white, so
    // the right and bottom edges hold only part of a tile.
    platform::RgbaImage ragged;
    ragged.width = image.width + 2;
    ragged.height = image.height + 3;
    ragged.pixels.assign(static_cast<std::size_t>(ragged.width) * ragged.height * 4, 255);
    // Copies each source row to the start of the wider row.
    for (int y = 0; y < image.height; ++y)
        std::copy_n(&image.pixels[static_cast<std::size_t>(y) * image.width * 4], image.width * 4,
                    &ragged.pixels[static_cast<std::size_t>(y) * ragged.width * 4]);
    registerAssets(ragged, "");
    auto context = std::make_shared<PixelContext>("baseline");
    assetstest::TestEngine engine(context);
    engine.mContentScaleFactor = 2.0;
    Tileset tiles("tilesetImage", "tilesetData", 4, false);

    // setupTiles cuts plain tiles from the image asset, with no border.
    tiles.setupTiles("tilesetImage");
    EXPECT_EQ(tiles.tilesetTexture()->scale(), 2.0);
    ASSERT_EQ(tiles.tiles().size(), 200u);
    auto& tile = *tiles.tiles()[21];
    // Tile 21 sits one tile, 4 points, in from both edges with no border offset, and covers pixels
    // 8 to 16 at scale 2.
    EXPECT_EQ(tile.region().x, 4.0);
    EXPECT_EQ(tile.region().y, 4.0);
    const auto rect = pixelRect(tile);
    EXPECT_NEAR(rect[0], 8.0, 1e-9);
    EXPECT_NEAR(rect[3], 16.0, 1e-9);
    // Plain tiles read the uploaded image at the same pixel as the source.
    EXPECT_EQ(context->pixel(8, 8), at(image, 8, 8));
}

// The asset tool's extruded image is uploaded as it is, decoded on demand
// and not kept: a lost device has it decoded again from the file.
TEST_F(TilesetTextureTest, ExtrudedImageIsUploadedAsItIsAndNotKept) {
    const int g = 2 * 4;
    const auto plain = numberedImage(g);
    auto& assets = kel::core::AssetManager::getInstance();
    std::ofstream(mDir.path() / "tileset.txt", std::ios::binary) << "1\n2\n";
    // The file already holds the extruded layout made by Tileset::extrude.
    ASSERT_TRUE(platform::savePng(mDir.path() / "extruded.png", Tileset::extrude(plain, g)));
    assets.loadText((mDir.path() / "tileset.txt").string(), "tilesetData");
    // Deferred decoding leaves the loaded bitmap undecoded until something needs its pixels.
    assets.setDeferredDecoding(true);
    auto loader = assets.loadBitmap((mDir.path() / "extruded.png").string(), "tilesetImage");
    platform::runDueTimers();
    ASSERT_TRUE(assets.assetsLoaded());
    auto context = std::make_shared<PixelContext>("baseline");
    assetstest::TestEngine engine(context);
    engine.mContentScaleFactor = 2.0;

    Tileset tiles("tilesetImage", "tilesetData", 4, true);
    EXPECT_FALSE(loader->decoded());
    EXPECT_EQ(context->uploads, 1);
    // (g + 2) * 20 = 200 pixels is the file's own width, so it is not extruded a second time.
    EXPECT_EQ(context->width, (g + 2) * 20);
    // (0, 0) is tile 0's border and repeats source (0, 0). (g + 1, g + 1) = (9, 9) is its
    // lower-right border and repeats source (7, 7). (g + 3, 1) = (11, 1) is tile 1's first pixel,
    // source (8, 0).
    EXPECT_EQ(context->pixel(0, 0), at(plain, 0, 0));
    EXPECT_EQ(context->pixel(g + 1, g + 1), at(plain, g - 1, g - 1));
    EXPECT_EQ(context->pixel(g + 3, 1), at(plain, g, 0));

    expectRestoredAsBefore(*context, engine);
    EXPECT_FALSE(loader->decoded());
}

TEST(TilesetTest, FullSizeExtrusionForFortyEightPointTiles) {
    // Each 48-pixel tile grows to 50 with its border: 20 * 50 = 1000 by 10 * 50 = 500.
    const auto one = Tileset::extrude(numberedImage(48), 48);
    EXPECT_EQ(one.width, 1000);
    EXPECT_EQ(one.height, 500);
}

TEST_F(TilesetTextureTest, UnknownIdsRaiseTheRegistryError) {
    auto context = std::make_shared<PixelContext>("baseline");
    assetstest::TestEngine engine(context);
    // Ids not in the registry make the constructor throw the registry's error.
    EXPECT_THROW(Tileset("nope", "nope", 48, true), platform::Error);
}
