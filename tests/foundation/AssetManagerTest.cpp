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
        AssetManager::getInstance().clearForTesting();
        platform::Files::setApplicationDirectory(mDir.path());
        std::filesystem::create_directories(mDir.path() / "assets");
    }
    void TearDown() override { AssetManager::getInstance().clearForTesting(); }

    testsupport::TempDir mDir;
};

class Thing : public platform::Object {};

}  // namespace

TEST_F(AssetManagerTest, LoadsTextImageAndSoundUnderTheirIds) {
    std::ofstream(mDir.path() / "assets/maps.txt") << "MAP\nrest";
    platform::RgbaImage image;
    image.width = 2;
    image.height = 1;
    image.pixels = {255, 0, 0, 255, 0, 0, 255, 128};
    ASSERT_TRUE(platform::savePng(mDir.path() / "assets/t_end.png", image));
    testsupport::writeToneWav(mDir.path() / "assets/laser1.wav", 30);

    AssetManager& assets = AssetManager::getInstance();
    assets.loadText("assets/maps.txt", "maps");
    assets.loadBitmap("assets/t_end.png");
    assets.loadSound("assets/laser1.wav", "");
    EXPECT_EQ(assets.assetsQueued(), 3u);
    EXPECT_FALSE(assets.assetsLoaded());
    EXPECT_TRUE(assets.assetExists("maps"));
    EXPECT_EQ(assets.getString("maps"), std::nullopt);
    EXPECT_EQ(assets.getBitmap("t_end"), nullptr);
    EXPECT_THROW(assets.getBitmapData("t_end"), platform::TypeError);

    platform::runDueTimers();
    EXPECT_TRUE(assets.assetsLoaded());
    EXPECT_TRUE(assets.loadErrors().empty());
    EXPECT_EQ(assets.getString("maps"), "MAP\nrest");
    const auto& pixels = assets.getBitmapData("t_end");
    EXPECT_EQ(pixels.width, 2);
    EXPECT_EQ(pixels.argbAt(1, 0), 0x800000FFu);
    EXPECT_TRUE(assets.getSound("laser1")->isLoaded());
    EXPECT_THROW(assets.getSound("maps"), platform::TypeError);
    EXPECT_EQ(assets.getBitmap("maps"), nullptr);
    EXPECT_EQ(assets.assetsTotal(), 3u);
}

TEST_F(AssetManagerTest, FailedLoadsAreReportedAndCountedAsFinished) {
    std::ofstream(mDir.path() / "assets/broken.png") << "not an image";
    AssetManager& assets = AssetManager::getInstance();
    platform::TraceCapture trace;
    assets.loadText("assets/missing.txt", "");
    assets.loadBitmap("assets/broken.png");
    assets.loadSound("assets/missing.ogg", "music");
    platform::runDueTimers();
    EXPECT_TRUE(assets.assetsLoaded());
    ASSERT_EQ(assets.loadErrors().size(), 3u);
    EXPECT_TRUE(assets.loadErrors()[0].starts_with("assets/missing.txt: "));
    EXPECT_TRUE(trace.contains("cannot load assets/broken.png"));
    EXPECT_EQ(assets.getString("missing"), std::nullopt);
}

TEST_F(AssetManagerTest, RegisteredObjectsAndErrors) {
    AssetManager& assets = AssetManager::getInstance();
    auto first = std::make_shared<Thing>();
    auto second = std::make_shared<Thing>();
    assets.addAsset(first, "tileset");
    assets.addAsset(second, "tileset");
    EXPECT_EQ(assets.getAsset("tileset"), second);
    EXPECT_EQ(assets.getAssetAs<Thing>("tileset"), second);
    EXPECT_EQ(assets.assetsTotal(), 2u);
    EXPECT_TRUE(assets.assetsLoaded());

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
            ADD_FAILURE() << message;
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}
