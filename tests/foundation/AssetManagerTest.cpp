/*
 * Tests the asset manager singleton. Loads are queued by path and finished by platform timers,
 * after which each asset is reached by an id that is either given or taken from the file name
 * without folder and extension. Every test resets the singleton and the timers and points the
 * application directory at a fresh temporary folder, so relative "assets/..." paths resolve there.
 * Lookups are typed: a missing id throws an error with a fixed message, while an id of the wrong
 * kind makes a getter return nothing or throw a TypeError, depending on the getter.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "foundation/core/AssetManager.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "tests/support/TestSupport.h"

using kel::core::AssetManager;

namespace {

class AssetManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::clearAllTimers();
        // The manager is process-wide, so anything left by an earlier test must be cleared before
        // loads are counted.
        AssetManager::getInstance().clearForTesting();
        platform::Files::setApplicationDirectory(mDir.path());
        std::filesystem::create_directories(mDir.path() / "assets");
    }
    void TearDown() override { AssetManager::getInstance().clearForTesting(); }

    testsupport::TempDir mDir;
};

// An arbitrary object type, used to register assets that are not loaded from files.
class Thing : public platform::Object {};

}  // namespace

TEST_F(AssetManagerTest, LoadsTextImageAndSoundUnderTheirIds) {
    std::ofstream(mDir.path() / "assets/maps.txt") << "MAP\nrest";
    platform::RgbaImage image;
    image.width = 2;
    image.height = 1;
    // RGBA bytes for two pixels; the second one, (0, 0, 255, 128), reads back below as ARGB
    // 0x800000FF.
    image.pixels = {255, 0, 0, 255, 0, 0, 255, 128};
    ASSERT_TRUE(platform::savePng(mDir.path() / "assets/t_end.png", image));
    testsupport::writeToneWav(mDir.path() / "assets/laser1.wav", 30);

    AssetManager& assets = AssetManager::getInstance();
    assets.loadText("assets/maps.txt", "maps");
    assets.loadBitmap("assets/t_end.png");
    // An empty id makes the id come from the file name, giving "laser1"; loadBitmap without an id
    // gives "t_end" the same way.
    assets.loadSound("assets/laser1.wav", "");
    EXPECT_EQ(assets.assetsQueued(), 3u);
    EXPECT_FALSE(assets.assetsLoaded());
    // The id exists as soon as the load is queued, even though its content does not exist until
    // the timers run.
    EXPECT_TRUE(assets.assetExists("maps"));
    EXPECT_EQ(assets.getString("maps"), std::nullopt);
    EXPECT_EQ(assets.getBitmap("t_end"), nullptr);
    EXPECT_THROW(assets.getBitmapData("t_end"), platform::TypeError);

    // The loads finish only when the platform timers they scheduled are run.
    platform::runDueTimers();
    EXPECT_TRUE(assets.assetsLoaded());
    EXPECT_TRUE(assets.loadErrors().empty());
    EXPECT_EQ(assets.getString("maps"), "MAP\nrest");
    const auto& pixels = assets.getBitmapData("t_end");
    EXPECT_EQ(pixels.width, 2);
    EXPECT_EQ(pixels.argbAt(1, 0), 0x800000FFu);
    EXPECT_TRUE(assets.getSound("laser1")->isLoaded());
    // Getters check the asset's kind: the text asset "maps" is not a sound, so getSound throws,
    // whereas getBitmap only returns null.
    EXPECT_THROW(assets.getSound("maps"), platform::TypeError);
    EXPECT_EQ(assets.getBitmap("maps"), nullptr);
    EXPECT_EQ(assets.assetsTotal(), 3u);
}

TEST_F(AssetManagerTest, FailedLoadsAreReportedAndCountedAsFinished) {
    std::ofstream(mDir.path() / "assets/broken.png") << "not an image";
    AssetManager& assets = AssetManager::getInstance();
    platform::TraceCapture trace;
    // With an empty id the text is named "missing", and that id still yields no string because its
    // load failed.
    assets.loadText("assets/missing.txt", "");
    assets.loadBitmap("assets/broken.png");
    assets.loadSound("assets/missing.ogg", "music");
    platform::runDueTimers();
    // Failed loads still count as finished, so the manager reports everything loaded.
    EXPECT_TRUE(assets.assetsLoaded());
    ASSERT_EQ(assets.loadErrors().size(), 3u);
    // Each error message begins with the path it came from.
    EXPECT_TRUE(assets.loadErrors()[0].starts_with("assets/missing.txt: "));
    EXPECT_TRUE(trace.contains("cannot load assets/broken.png"));
    EXPECT_EQ(assets.getString("missing"), std::nullopt);
}

TEST_F(AssetManagerTest, RegisteredObjectsAndErrors) {
    AssetManager& assets = AssetManager::getInstance();
    auto first = std::make_shared<Thing>();
    auto second = std::make_shared<Thing>();
    assets.addAsset(first, "tileset");
    // Adding under an id already in use replaces the earlier object, yet both additions count
    // toward the total.
    assets.addAsset(second, "tileset");
    EXPECT_EQ(assets.getAsset("tileset"), second);
    EXPECT_EQ(assets.getAssetAs<Thing>("tileset"), second);
    EXPECT_EQ(assets.assetsTotal(), 2u);
    EXPECT_TRUE(assets.assetsLoaded());

    // A null object is not registered at all.
    assets.addAsset(nullptr, "nothing");
    EXPECT_FALSE(assets.assetExists("nothing"));
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { assets.getAsset("nope"); },
         "AssetManager.getResource(): No resource with ID='nope'"},
        {[&] { assets.getString("nothing"); }, "AssetManager.getData(): No text with ID='nothing'"},
        {[&] { assets.getBitmap("nope"); }, "AssetManager.getBitmap(): No image with ID='nope'"},
        {[&] { assets.getBitmapData("nope"); },
         "AssetManager.getBitmapData(): No image with ID='nope'"},
        {[&] { assets.getSound("nope"); }, "AssetManager.getSound(): No sound with ID='nope'"},
    };
    for (const auto& [call, message] : cases) {
        try {
            call();
            // This line is reached only if the call did not throw; the expected message labels the
            // failure.
            ADD_FAILURE() << message;
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

// Deferred decoding sets the policy of the image loads started afterwards:
// "onDemand" loads only read the file and decode the pixels when they are
// first asked for (again after every holder let them go, unless a reference
// was handed out); "onLoad" loads decode at once.
TEST_F(AssetManagerTest, DeferredDecodingDecodesImagesWhenFirstUsed) {
    platform::RgbaImage image{3, 2, {}};
    for (int i = 0; i < 6; ++i) image.pixels.insert(image.pixels.end(), {10, 20, uint8_t(i), 255});
    ASSERT_TRUE(platform::savePng(mDir.path() / "assets/a.png", image));
    // The file can be read but not decoded, so its load succeeds and only its decoding fails.
    std::ofstream(mDir.path() / "assets/broken.png") << "\x89PNG\r\n\x1a\n no image after all";
    AssetManager& assets = AssetManager::getInstance();

    assets.setDeferredDecoding(true);
    auto onDemand = assets.loadBitmap("assets/a.png", "lazy");
    auto broken = assets.loadBitmap("assets/broken.png");
    assets.loadBitmap("assets/missing.png");
    // The policy is fixed when each load starts, so turning deferral off here leaves the three
    // loads above deferred.
    assets.setDeferredDecoding(false);
    auto onLoad = assets.loadBitmap("assets/a.png", "eager");
    EXPECT_EQ(onDemand->decodingPolicy(), "onDemand");
    EXPECT_EQ(onLoad->decodingPolicy(), "onLoad");
    platform::TraceCapture trace;
    platform::runDueTimers();
    EXPECT_TRUE(assets.assetsLoaded());
    // Only the unreadable file fails at load time; the broken one has not been decoded yet, so its
    // problem does not show here.
    ASSERT_EQ(assets.loadErrors().size(), 1u);  // the file that cannot be read
    EXPECT_NE(assets.loadErrors()[0].find("missing.png"), std::string::npos);

    EXPECT_TRUE(onLoad->decoded());
    EXPECT_FALSE(onDemand->decoded());
    {
        // getBitmap returns a shared holder, and the pixels stay decoded while it lives.
        auto pixels = assets.getBitmap("lazy");
        ASSERT_TRUE(pixels);
        EXPECT_EQ(pixels->pixels, image.pixels);
        EXPECT_TRUE(onDemand->decoded());
    }
    EXPECT_FALSE(onDemand->decoded());  // let go with its last holder
    EXPECT_EQ(assets.getBitmapData("lazy").argbAt(2, 1), image.argbAt(2, 1));
    EXPECT_TRUE(onDemand->decoded());  // a reference was handed out: kept

    // A broken file loads; decoding it at its first use fails, logged.
    EXPECT_EQ(assets.getBitmap("broken"), nullptr);
    // The decode failure is recorded in the bitmap's error as well as in the trace.
    EXPECT_FALSE(broken->error().empty());
    EXPECT_TRUE(trace.contains("cannot decode"));
    // Where getBitmap returns null for the image that failed to decode, getBitmapData throws.
    EXPECT_THROW(assets.getBitmapData("broken"), platform::TypeError);
}
