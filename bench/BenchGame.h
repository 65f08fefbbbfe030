#pragma once

// The game's generated assets loaded as the application loads them, for the
// session benchmarks: sprites, particles, backgrounds, the tile set and the
// map chunks, every sound as a silent one. Uses the build tree's assets/.

#include <filesystem>
#include <memory>

#include "engine/assets/AssetManager.h"
#include "foundation/core/AssetManager.h"
#include "foundation/core/Maestro.h"
#include "foundation/tilemap/MapCollection.h"
#include "foundation/tilemap/Tileset.h"
#include "foundation/utils/ConfigOptions.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Timers.h"
#include "tests/game/ShipFakes.h"

namespace benchsupport {

struct GameAssets {
    std::shared_ptr<engine::utils::AssetManager> assets;
    std::filesystem::path storage;

    explicit operator bool() const { return assets != nullptr; }
    ~GameAssets() {
        assets.reset();
        kel::core::AssetManager::getInstance().clearForTesting();
        kel::core::Maestro::getInstance().clearForTesting();
        if (!storage.empty()) std::filesystem::remove_all(storage);
    }
};

// Loads everything on the current engine's manual clock; answers an empty
// GameAssets when the generated assets are missing.
inline GameAssets loadGameAssets(const std::string& storageName) {
    GameAssets out;
    const auto buildDir = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path();
    platform::Files::setApplicationDirectory(buildDir);
    out.storage = std::filesystem::temp_directory_path() / storageName;
    std::filesystem::create_directories(out.storage);
    platform::Files::setStorageDirectory(out.storage);

    auto& maestro = kel::core::Maestro::getInstance();
    for (const auto& name : shiptest::shipSoundNames())
        maestro.loadSound("assets/soundfx/silent.wav", name);
    // Every effect under its own name too, and the music.
    if (std::filesystem::is_directory(buildDir / "assets" / "soundfx"))
        for (const auto& file :
             std::filesystem::directory_iterator(buildDir / "assets" / "soundfx"))
            maestro.loadSound("assets/soundfx/silent.wav", file.path().stem().string());
    maestro.loadSound("assets/soundfx/silent.wav", "music");
    // The ship neither dies nor runs dry: a benchmark run never ends.
    auto& options = kel::utils::ConfigOptions::instance();
    for (const char* key : {"invertcontrols", "playtestmode"}) options.setOptionBoolean(key, false);
    for (const char* key : {"unlimitedfuel", "indestructible"}) options.setOptionBoolean(key, true);

    auto& registry = kel::core::AssetManager::getInstance();
    registry.loadBitmap("assets/tileset.png", "tilesetImage");
    registry.loadText("assets/tileset.txt", "tilesetData");
    registry.loadText("assets/maps.txt", "maps");
    // The application's queue at one pixel per point: repeating backgrounds,
    // the atlases and particle files, the bitmap fonts of the HUD.
    auto assets = std::make_shared<engine::utils::AssetManager>(1, false);
    assets->verbose(false);
    assets->textureRepeat(true);
    assets->enqueue("assets/bg1.png", "assets/bg2.png", "assets/bg3.png", "assets/bg4.png",
                    "assets/bg5.png");
    assets->textureRepeat(false);
    assets->enqueue("assets/delvaroon_sprites.png", "assets/delvaroon_sprites.xml",
                    "assets/delvaroon_ui.png", "assets/delvaroon_ui.xml", "assets/explosion.pex",
                    "assets/debris2.pex");
    assets->keepFontXmls(true);
    assets->enqueue("assets/fonts/cpix7.png", "assets/fonts/cpix7.fnt", "assets/fonts/cpix9.png",
                    "assets/fonts/cpix9.fnt", "assets/fonts/cpix16.png", "assets/fonts/cpix16.fnt");
    double progress = 0;
    assets->loadQueue([&](double p) { progress = p; });
    for (int i = 0;
         i < 2000 && (progress < 1.0 || !maestro.loadComplete() || !registry.assetsLoaded()); ++i) {
        platform::Clock::advance(1);
        platform::runDueTimers();
    }
    if (progress < 1.0 || !maestro.loadComplete() || !registry.getString("maps")) return out;
    registry.addAsset(
        std::make_shared<kel::tilemap::Tileset>("tilesetImage", "tilesetData", 48, true),
        "tileset");
    registry.addAsset(std::make_shared<kel::tilemap::MapCollection>(*registry.getString("maps")),
                      "mapCollection");
    out.assets = assets;
    return out;
}

}  // namespace benchsupport
