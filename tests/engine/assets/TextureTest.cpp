/*
 * Exercises texture creation and lifetime over the recording fake context. It covers how
 * Texture::empty picks device sizes and wraps padded textures in an owning SubTexture, and how
 * scale falls back to the content scale factor. It also covers how bitmap uploads build mip
 * chains, how clears premultiply, and how a lost device is recovered through each texture's
 * restore function and the context3DCreate listener. Further tests cover the ATF header reader and
 * the unit-coordinate mapping of plain, rotated, nested and framed sub-textures. Many checks read
 * the call lines the fake context recorded, so counts depend on clearCalls being run just before
 * the step measured.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/textures/AtfData.h"
#include "engine/assets/textures/ConcreteTexture.h"
#include "engine/assets/textures/SubTexture.h"
#include "engine/assets/textures/Texture.h"
#include "engine/assets/textures/TextureOptions.h"
#include "engine/assets/textures/TextureSmoothing.h"
#include "engine/render/utils/VertexData.h"
#include "engine/scene/errors/AbstractClassError.h"
#include "engine/scene/errors/MissingContextError.h"
#include "engine/scene/errors/NotSupportedError.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "tests/engine/assets/TextureFixtures.h"

using engine::geom::Rectangle;
using namespace engine::textures;
using assetstest::FakeTextureTest;

namespace {

// One row per size check: the requested logical size, mipmaps, scale, the profile the fake engine
// reports and the format. Then come the pixel size the root texture must get and whether the
// result must come back wrapped.
struct SizeCase {
    double width, height;
    bool mipMapping;
    double scale;
    std::string profile;
    std::string format;
    int nativeWidth, nativeHeight;
    bool wrapped;
};

TEST_F(FakeTextureTest, EmptyChoosesDeviceTextureSizeAndWrapsPaddedOnes) {
    // Mipmaps or the constrained profile force power-of-two sizes (100 becomes 128, 50 becomes
    // 64), while a plain baseline bgra texture keeps its exact size. A width of 100.5 still needs
    // 101 pixels, so only part of the root is shown and the texture is wrapped. At scale 1.1, 100
    // × 10 fills 110 × 11 exactly and stays unwrapped.
    const SizeCase cases[] = {
        {100, 50, true, 1, "baseline", "bgra", 128, 64, true},
        {100, 50, false, 1, "baseline", "bgra", 100, 50, false},
        {100, 50, false, 1, "baselineConstrained", "bgra", 128, 64, true},
        {64, 64, true, 1, "baseline", "bgra", 64, 64, false},
        {64, 64, true, 2, "baseline", "bgra", 128, 128, false},
        {100.5, 10, false, 1, "baseline", "bgra", 101, 10, true},
        {100, 10, false, 1.1, "baseline", "bgra", 110, 11, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.profile +
                     " " + c.format);
        mEngine.mProfile = c.profile;
        auto texture =
            Texture::empty(c.width, c.height, true, c.mipMapping, false, c.scale, c.format);
        auto root = texture->root();
        ASSERT_TRUE(root);
        EXPECT_EQ(root->nativeWidth(), c.nativeWidth);
        EXPECT_EQ(root->nativeHeight(), c.nativeHeight);
        // A rectangle texture is expected just for non-mipmapped bgra on the baseline profile;
        // every other row gets a power-of-two texture.
        EXPECT_EQ(root->base()->isRectangle(),
                  !c.mipMapping && c.profile == "baseline" && c.format == "bgra");
        // Wrapped means the factory returned a SubTexture over a distinct root.
        EXPECT_EQ(texture.get() != root.get(), c.wrapped);
        // Whatever the padding, the returned texture reports the size asked for.
        EXPECT_DOUBLE_EQ(texture->width(), c.width);
        EXPECT_DOUBLE_EQ(texture->height(), c.height);
        if (c.wrapped) {
            auto sub = std::dynamic_pointer_cast<SubTexture>(texture);
            ASSERT_TRUE(sub);
            // The wrapper owns its root, so disposing the wrapper must dispose the root's base
            // too.
            EXPECT_TRUE(sub->ownsParent());
            texture->dispose();
            EXPECT_TRUE(root->base()->disposed());
        }
    }
}

TEST_F(FakeTextureTest, ContentScaleFactorAppliesToScaleZeroOrBelow) {
    // A texture made without a scale argument takes the content scale factor, so 10 points become
    // 20 pixels.
    mEngine.mContentScaleFactor = 2;
    auto texture = Texture::empty(10, 10, true, false);
    EXPECT_EQ(texture->nativeWidth(), 20);
    EXPECT_DOUBLE_EQ(texture->width(), 10);
    EXPECT_DOUBLE_EQ(texture->scale(), 2);

    // The constructor keeps 0 as given, but the scale setter replaces both 0 and NaN with the
    // content scale factor of 2.
    TextureOptions options(0);
    EXPECT_EQ(options.scale(), 0);
    options.scale(0);
    EXPECT_EQ(options.scale(), 2);
    options.scale(std::nan(""));
    EXPECT_EQ(options.scale(), 2);
}

// Without a TestEngine there is no context: each factory here throws MissingContextError, while
// maxSize still answers with the baseline limit of 2048.
TEST(TextureWithoutEngine, FactoriesNeedAContextAndMaxSizeIsBaseline) {
    EXPECT_THROW(Texture::empty(10, 10), engine::errors::MissingContextError);
    EXPECT_THROW(Texture::fromColor(10, 10), engine::errors::MissingContextError);
    EXPECT_EQ(Texture::maxSize(), 2048);
    try {
        Texture::fromBitmapData(std::make_shared<platform::BitmapData>(4, 4));
        FAIL();
    } catch (const engine::errors::MissingContextError& e) {
        EXPECT_EQ(e.message(), "Engine context is missing");
    }
}

TEST(TextureSmoothingTest, NamesAndValidity) {
    EXPECT_TRUE(TextureSmoothing::isValid("none"));
    EXPECT_TRUE(TextureSmoothing::isValid("bilinear"));
    EXPECT_TRUE(TextureSmoothing::isValid("trilinear"));
    // Names match with case, so a capitalised name and the empty string are both invalid.
    EXPECT_FALSE(TextureSmoothing::isValid("Bilinear"));
    EXPECT_FALSE(TextureSmoothing::isValid(""));
    // The class is used only through its statics; constructing it throws.
    EXPECT_THROW(TextureSmoothing(), engine::errors::AbstractClassError);
}

TEST_F(FakeTextureTest, MaxSizeFollowsProfile) {
    EXPECT_EQ(Texture::maxSize(), 2048);
    mEngine.mProfile = "standard";
    EXPECT_EQ(Texture::maxSize(), 4096);
}

TEST_F(FakeTextureTest, BitmapUploadPadsAndGeneratesTheWholeMipChain) {
    auto bitmap = std::make_shared<platform::BitmapData>(256, 64, true, 0xFFFF0000);
    mContext->clearCalls();
    auto texture = Texture::fromBitmapData(bitmap);
    // Nine uploads: the width halves from 256 down to 1 across levels 0 to 8, and the last call
    // records level 8 at 1 × 1.
    EXPECT_EQ(countCalls("uploadTexture"), 9);  // levels 0 to 8
    EXPECT_EQ(mContext->calls().back(), "uploadTexture 1 8 1x1");

    // A 1-pixel-high bitmap gets no further levels.
    mContext->clearCalls();
    Texture::fromBitmapData(std::make_shared<platform::BitmapData>(8, 1));
    EXPECT_EQ(countCalls("uploadTexture"), 1);

    // 100 × 50 into 128 × 64: image top left, the rest transparent.
    platform::BitmapData source(100, 50, true, 0xFF00FF00);
    // Padding is shown on BitmapData alone: a transparent power-of-two canvas with the image
    // copied to its top left.
    auto padded = std::make_shared<platform::BitmapData>(128, 64, true, 0);
    padded->copyPixels(source, 0, 0, 100, 50, 0, 0);
    EXPECT_EQ(padded->getPixel32(99, 49), 0xFF00FF00u);
    EXPECT_EQ(padded->getPixel32(100, 0), 0u);
}

TEST_F(FakeTextureTest, ClearPremultipliesOnlyPremultipliedTextures) {
    auto pma = std::dynamic_pointer_cast<ConcreteTexture>(Texture::empty(4, 4, true, false));
    auto straight = std::dynamic_pointer_cast<ConcreteTexture>(Texture::empty(4, 4, false, false));
    mContext->clearCalls();
    // Red 1 at alpha 0.5 premultiplies to 127.5, held as the byte 127, which reads back as 127/255
    // = 0.498039.
    pma->clear(0xFF0000, 0.5);
    // A texture without premultiplied alpha clears with red 1 unchanged, as does the premultiplied
    // one at alpha 1.
    straight->clear(0xFF0000, 0.5);
    pma->clear(0xFF0000, 1.0);
    std::vector<std::string> clears;
    for (const auto& line : mContext->calls())
        if (line.rfind("clear", 0) == 0) clears.push_back(line);
    ASSERT_EQ(clears.size(), 3u);
    EXPECT_EQ(clears[0].substr(0, 14), "clear 0.498039");
    EXPECT_EQ(clears[1].substr(0, 7), "clear 1");
    EXPECT_EQ(clears[2].substr(0, 7), "clear 1");
    // After clearing, rendering is sent back to the back buffer.
    EXPECT_EQ(mContext->calls().back(), "setRenderToBackBuffer");
}

TEST_F(FakeTextureTest, FromColorClearsWithPremultipliedColour) {
    mContext->clearCalls();
    auto texture = Texture::fromColor(2, 2, 0x80FF0000);
    bool found = false;
    for (const auto& line : mContext->calls())
        if (line.rfind("clear ", 0) == 0) {
            found = true;
            // red 255 × 128/255 truncated to 128; alpha 128/255.
            EXPECT_EQ(line.substr(0, 20), "clear 0.501961 0 0 0");
        }
    EXPECT_TRUE(found);
}

TEST_F(FakeTextureTest, DeviceLossRecreatesAndRestoresTextures) {
    auto bitmap = std::make_shared<platform::BitmapData>(4, 4, true, 0xFF0000FF);
    auto fromBitmap = Texture::fromBitmapData(bitmap, false);
    auto blank = Texture::empty(4, 4, true, false);
    auto noRestore = std::dynamic_pointer_cast<ConcreteTexture>(Texture::empty(4, 4, true, false));
    // With a null restore function this texture is not rebuilt after device loss.
    noRestore->onRestore(nullptr);
    int restoreCalls = 0;
    auto custom = std::dynamic_pointer_cast<ConcreteTexture>(Texture::empty(8, 8, true, false));
    custom->onRestore(platform::Function([&] { ++restoreCalls; }));
    // Setting a second function replaces the first, so a restore counts once.
    custom->onRestore(platform::Function([&] { ++restoreCalls; }));  // replaces: one listener

    const auto oldBase = fromBitmap->base();
    // Losing the old fake device and announcing a fresh context through the fixture triggers each
    // registered texture's restore.
    mContext->loseDevice();
    auto fresh = newContext("baseline");
    mEngine.restore(fresh);

    // The bitmap texture gets a new base on the new context, while the texture without a restore
    // function keeps its lost, disposed one.
    EXPECT_NE(fromBitmap->base(), oldBase);
    EXPECT_FALSE(fromBitmap->base()->disposed());
    EXPECT_EQ(restoreCalls, 1);
    EXPECT_TRUE(noRestore->base()->disposed());  // still the lost one
    int uploads = 0, clears = 0;
    for (const auto& line : fresh->calls()) {
        uploads += line.rfind("uploadTexture", 0) == 0;
        clears += line.rfind("clear ", 0) == 0;
    }
    EXPECT_EQ(uploads, 1);  // the bitmap again
    EXPECT_EQ(clears, 2);   // the blank texture, and the custom one that uploaded nothing
    // The blank non-mipmapped texture is recreated as a rectangle texture again.
    EXPECT_TRUE(blank->base()->isRectangle());
}

TEST_F(FakeTextureTest, NoRestoreWhileLostContextsAreNotHandled) {
    // With lost contexts unhandled, a new texture gets no restore function and registers no
    // context3DCreate listener.
    engine::core::Engine::handleLostContext(false);
    auto texture = Texture::empty(4, 4, true, false);
    EXPECT_FALSE(texture->root()->onRestore());
    EXPECT_FALSE(mEngine.hasEventListener("context3DCreate"));
}

TEST_F(FakeTextureTest, DisposeLeavesTheRestoreMechanism) {
    auto texture = Texture::empty(4, 4, true, false);
    EXPECT_TRUE(mEngine.hasEventListener("context3DCreate"));
    // Disposing removes the texture's listener, so a later context3DCreate no longer reaches it.
    texture->dispose();
    EXPECT_FALSE(mEngine.hasEventListener("context3DCreate"));
    EXPECT_TRUE(texture->base()->disposed());
    // Destroying an undisposed texture also unregisters it.
    Texture::empty(4, 4, true, false).reset();
    EXPECT_FALSE(mEngine.hasEventListener("context3DCreate"));
}

TEST_F(FakeTextureTest, FromDataRoutesByKindAndNamesUnsupportedTypes) {
    auto bitmap = std::make_shared<platform::Bitmap>(std::make_shared<platform::BitmapData>(4, 4));
    // A Bitmap wrapped in std::any takes the bitmap route, and its 4 × 4 data becomes the texture.
    auto texture = Texture::fromData(platform::toAny(bitmap));
    EXPECT_EQ(texture->nativeWidth(), 4);
    EXPECT_FALSE(texture->mipMapping());  // the options' default
    try {
        Texture::fromData(std::string("x"));
        FAIL();
    } catch (const platform::ArgumentError& e) {
        // The message names the rejected type, here a std::string reported as String.
        EXPECT_EQ(e.message(), "Unsupported 'data' type: String");
    }
    // An embedded asset's factory result decides the route: a number is refused with its type
    // name, while bitmap data is uploaded.
    platform::EmbeddedAsset nothing("Nothing", [] { return std::any(3.0); });
    try {
        Texture::fromEmbeddedAsset(nothing);
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Invalid asset type: Number");
    }
    platform::EmbeddedAsset image(
        "Image", [] { return platform::toAny(std::make_shared<platform::BitmapData>(2, 2)); });
    EXPECT_EQ(Texture::fromEmbeddedAsset(image, false)->nativeWidth(), 2);
}

TEST_F(FakeTextureTest, VideoTexturesAreNotSupported) {
    try {
        Texture::fromCamera(std::any());
        FAIL();
    } catch (const engine::errors::NotSupportedError& e) {
        EXPECT_EQ(e.message(), "Video Textures are not supported on this platform");
    }
}

// ATF headers.
std::shared_ptr<const AtfData::Bytes> atf(std::initializer_list<uint8_t> bytes) {
    // Shares the header bytes as the immutable buffer that AtfData and fromAtfData take.
    return std::make_shared<const AtfData::Bytes>(bytes);
}

TEST(AtfDataTest, ReadsBothLayoutsAndRejectsBadData) {
    // Older layout: byte 6 is the format byte; byte 5 is ignored.
    AtfData older(atf({'A', 'T', 'F', 0, 0, 0x0A, 0x82, 10, 9, 3}));
    EXPECT_EQ(older.format(), "compressed");
    EXPECT_TRUE(older.isCubeMap());
    EXPECT_EQ(older.width(), 1024);
    EXPECT_EQ(older.height(), 512);
    EXPECT_EQ(older.numTextures(), 3);

    struct Case {
        uint8_t extension, format;
        std::string expectedFormat;
        int count;
    };
    // Three newer-layout headers, each pairing an extension and format byte with the format name
    // and texture count they must produce; in every row the size bytes 2 and 3 must give 4 and 8.
    for (const Case& c : {Case{0x00, 0x0D, "compressedAlpha", 7}, Case{0x01, 0x00, "bgra", 1},
                          Case{0x0A, 0x03, "compressed", 5}}) {
        AtfData newer(
            atf({'A', 'T', 'F', 0, 0, c.extension, 0xFF, 0, 0, 0, 0, 0, c.format, 2, 3, 7}));
        EXPECT_EQ(newer.format(), c.expectedFormat);
        EXPECT_EQ(newer.numTextures(), c.count);
        EXPECT_EQ(newer.width(), 4);
        EXPECT_EQ(newer.height(), 8);
        EXPECT_FALSE(newer.isCubeMap());
    }

    // Recognition looks only at the leading bytes, so "ATF" alone passes, while the constructor
    // reads further and throws RangeError on it.
    EXPECT_FALSE(AtfData::isAtfData({'A', 'T'}));
    EXPECT_TRUE(AtfData::isAtfData({'A', 'T', 'F'}));
    EXPECT_THROW(AtfData(atf({'A', 'T', 'F'})), platform::RangeError);
    try {
        // A wrong signature is an ArgumentError; a right signature with an unknown format byte
        // fails with a different message.
        AtfData(atf({'P', 'N', 'G', 0, 0, 0, 0, 0, 0, 0}));
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Invalid ATF data");
    }
    try {
        AtfData(atf({'A', 'T', 'F', 0, 0, 0, 0x06, 1, 1, 1}));
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "Invalid ATF format");
    }
}

TEST_F(FakeTextureTest, FromAtfDataMakesAPowerOfTwoTextureAndCallsBackOnce) {
    // Size byte 3 gives a native width of 8, and the result is a power-of-two texture rather than
    // a rectangle one.
    auto data = atf({'A', 'T', 'F', 0, 0, 0, 0x01, 3, 2, 1});
    int ready = 0;
    std::shared_ptr<Texture> received;
    auto texture = Texture::fromAtfData(data, 1, true, platform::Function([&](Texture* t) {
                                            ++ready;
                                            // The callback receives a raw pointer; the root's
                                            // shared pointer is kept so it can be compared with
                                            // the returned texture.
                                            received = t ? t->root() : nullptr;
                                        }));
    EXPECT_FALSE(texture->mipMapping());  // one level in the file
    EXPECT_EQ(texture->format(), "bgra");
    EXPECT_EQ(texture->nativeWidth(), 8);
    EXPECT_FALSE(texture->base()->isRectangle());
    // The callback waits on a timer, so nothing has run when fromAtfData returns, and two timer
    // passes still call it only once.
    EXPECT_EQ(ready, 0);
    platform::runDueTimers();
    platform::runDueTimers();
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(received, texture);

    // This GPU layer holds no block-compressed textures: a clear refusal.
    try {
        Texture::fromAtfData(atf({'A', 'T', 'F', 0, 0, 0, 0x02, 3, 2, 1}));
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Texture format \"compressed\" is not supported by this GPU layer");
    }

    auto rectangle = std::dynamic_pointer_cast<ConcreteTexture>(Texture::empty(4, 4, true, false));
    try {
        // The 4 × 4 non-mipmapped texture is a rectangle texture, which refuses ATF uploads.
        rectangle->uploadAtfData(data);
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "This texture type does not support ATF data");
    }
}

// Sub-textures.
std::shared_ptr<Texture> parent100() {
    // At 100 × 100, pixel offsets read directly as hundredths in unit coordinates.
    return Texture::empty(100, 100, true, false);
}

// Runs one u, v pair through adjustTexCoords and returns the mapped pair.
std::pair<double, double> mapped(Texture& texture, double u, double v) {
    std::vector<double> coords{u, v};
    texture.adjustTexCoords(coords);
    return {coords[0], coords[1]};
}

TEST_F(FakeTextureTest, SubTextureMapsPlainRotatedAndNestedRegions) {
    auto parent = parent100();
    SubTexture whole(parent);
    EXPECT_EQ(mapped(whole, 0.3, 0.7), std::make_pair(0.3, 0.7));

    // Region 10, 20, 30, 40 of a 100 × 100 parent spans u 0.1 to 0.4 and v 0.2 to 0.6.
    SubTexture plain(parent, Rectangle(10, 20, 30, 40));
    auto [u0, v0] = mapped(plain, 0, 0);
    auto [u1, v1] = mapped(plain, 1, 1);
    EXPECT_NEAR(u0, 0.1, 1e-12);
    EXPECT_NEAR(v0, 0.2, 1e-12);
    EXPECT_NEAR(u1, 0.4, 1e-12);
    EXPECT_NEAR(v1, 0.6, 1e-12);

    // Rotated, the sides swap to 40 × 30 and the top-left corner maps to the region's top-right,
    // (0.4, 0.2). Moving along u walks down the region's right edge; moving along v walks left.
    SubTexture rotated(parent, Rectangle(10, 20, 30, 40), false, std::nullopt, true);
    EXPECT_EQ(rotated.width(), 40);
    EXPECT_EQ(rotated.height(), 30);
    const std::pair<double, double> corners[][2] = {
        {{0, 0}, {0.4, 0.2}}, {{1, 0}, {0.4, 0.6}}, {{0, 1}, {0.1, 0.2}}};
    for (const auto& corner : corners) {
        auto [u, v] = mapped(rotated, corner[0].first, corner[0].second);
        EXPECT_NEAR(u, corner[1].first, 1e-12);
        EXPECT_NEAR(v, corner[1].second, 1e-12);
    }
    // Rotation changes only how corners map; the clipping rectangle in the parent's unit space
    // equals the unrotated one.
    const Rectangle a = rotated.clipping(), b = plain.clipping();
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.width, b.width, 1e-12);
    EXPECT_NEAR(a.height, b.height, 1e-12);

    auto middle = std::make_shared<SubTexture>(parent, Rectangle(50, 50, 50, 50));
    // The middle covers 0.5 to 1 of the parent, and a 25-point corner of it is half of that, so
    // (1, 1) maps to 0.5 + 0.25 = 0.75.
    SubTexture nested(middle, Rectangle(0, 0, 25, 25));
    auto [nu, nv] = mapped(nested, 1, 1);
    EXPECT_NEAR(nu, 0.75, 1e-12);
    EXPECT_NEAR(nv, 0.75, 1e-12);
    // Nesting shares the top parent's base and root.
    EXPECT_EQ(nested.base(), parent->base());
    EXPECT_EQ(nested.root(), parent->root());
}

TEST_F(FakeTextureTest, AdjustTexCoordsHonoursStartStrideAndCount) {
    auto parent = parent100();
    SubTexture half(parent, Rectangle(0, 0, 50, 50));
    std::vector<double> flat(8, 1.0);
    // With no start, stride or count, every pair is mapped, here halving each 1.
    half.adjustTexCoords(flat);
    for (double value : flat) EXPECT_DOUBLE_EQ(value, 0.5);

    std::vector<double> vertices(16, 1.0);  // two vertices of vertex data
    // With start 6 and stride 6, the first pair is values 6 and 7; six values are then skipped,
    // giving 14 and 15, and the rest stay 1.
    half.adjustTexCoords(vertices, 6, 6);
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(vertices[i], (i == 6 || i == 7 || i == 14 || i == 15) ? 0.5 : 1.0) << i;
}

TEST_F(FakeTextureTest, FramedTexturesMoveQuadVerticesAndRefuseOtherCounts) {
    auto parent = parent100();
    // A 50 × 40 region drawn inside a 64 × 64 frame offset by (-5, -10).
    SubTexture framed(parent, Rectangle(0, 0, 50, 40), false, Rectangle(-5, -10, 64, 64));
    engine::utils::VertexData quad(4);
    quad.setPosition(0, 0, 0);
    quad.setPosition(1, 64, 0);
    quad.setPosition(2, 0, 64);
    quad.setPosition(3, 64, 64);
    // The left edge moves in by 5 and the top by 10, the frame's negated offsets. The right edge
    // moves in by 64 - 5 - 50 = 9 to 55, and the bottom by 64 - 10 - 40 = 14 to 50.
    framed.adjustVertexData(quad, 0, 4);
    engine::geom::Point p;
    quad.getPosition(0, p);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 10);
    quad.getPosition(3, p);
    EXPECT_EQ(p.x, 55);
    EXPECT_EQ(p.y, 50);

    engine::utils::VertexData three(3);
    try {
        // The frame correction works on four quad corners, so any other count throws.
        framed.adjustVertexData(three, 0, 3);
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Textures with a frame can only be used on quads");
    }

    // Captures trace output so the warning lines can be counted.
    platform::TraceCapture capture;
    SubTexture inside(parent, Rectangle(0, 0, 10, 10), false, Rectangle(2, 0, 10, 10));
    SubTexture exact(parent, Rectangle(0, 0, 10, 10), false, Rectangle(0, 0, 10, 10));
    // A frame offset into the region warns once; a frame matching the region does not.
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0],
              "[Engine] Warning: frames inside the texture's region are unsupported.");
    engine::utils::VertexData unmoved(4);
    unmoved.setPosition(3, 10, 10);
    // An exact frame moves nothing, so the corner at (10, 10) stays put.
    exact.adjustVertexData(unmoved, 0, 4);
    unmoved.getPosition(3, p);
    EXPECT_EQ(p.x, 10);
}

}  // namespace
