// One game frame of the session on the CPU: the main loop (ship update and
// tile collisions, the entity walk, camera, background, cave drawing into its
// batches, entity updates) with the camera climbing through a generated
// world. Textures live on a recording context, so no driver work is measured
// and nothing is rendered. One iteration is one frame: read the time per
// iteration.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/BenchEngine.h"
#include "engine/assets/AssetManager.h"
#include "engine/scene/display/Stage.h"
#include "foundation/core/AssetManager.h"
#include "foundation/core/Camera.h"
#include "foundation/core/Maestro.h"
#include "foundation/tilemap/MapCollection.h"
#include "foundation/tilemap/Tileset.h"
#include "foundation/utils/ConfigOptions.h"
#include "game/DelvaroonGame.h"
#include "game/PlayerShip.h"
#include "game/world/WorldMap.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Timers.h"
#include "tests/game/ShipFakes.h"

namespace {

void SessionFrameCpu(benchmark::State& state) {
    platform::NativeStage native;
    auto stage3D = std::make_shared<platform::gpu::Stage3D>();
    auto engine = benchsupport::startEngine(false, native, stage3D, 320, 480, "baseline");
    const auto buildDir = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path();
    platform::Files::setApplicationDirectory(buildDir);
    const auto storage = std::filesystem::temp_directory_path() / "delvaroon_session_bench";
    std::filesystem::create_directories(storage);
    platform::Files::setStorageDirectory(storage);

    auto& maestro = kel::core::Maestro::getInstance();
    for (const auto& name : shiptest::shipSoundNames())
        maestro.loadSound("assets/soundfx/silent.wav", name);
    // Every effect under its own name too, and the music.
    for (const auto& file : std::filesystem::directory_iterator(buildDir / "assets" / "soundfx"))
        maestro.loadSound("assets/soundfx/silent.wav", file.path().stem().string());
    maestro.loadSound("assets/soundfx/silent.wav", "music");
    auto& options = kel::utils::ConfigOptions::instance();
    for (const char* key : {"invertcontrols", "playtestmode"}) options.setOptionBoolean(key, false);
    for (const char* key : {"unlimitedfuel", "indestructible"}) options.setOptionBoolean(key, true);

    auto& registry = kel::core::AssetManager::getInstance();
    registry.loadBitmap("assets/tileset.png", "tilesetImage");
    registry.loadText("assets/tileset.txt", "tilesetData");
    registry.loadText("assets/maps.txt", "maps");
    auto assets = std::make_shared<engine::utils::AssetManager>(1, false);
    assets->verbose(false);
    assets->enqueue("assets/delvaroon_sprites.png", "assets/delvaroon_sprites.xml",
                    "assets/debris2.pex", "assets/explosion.pex", "assets/bg1.png",
                    "assets/bg2.png", "assets/bg3.png", "assets/bg4.png", "assets/bg5.png");
    double progress = 0;
    assets->loadQueue([&](double p) { progress = p; });
    for (int i = 0;
         i < 2000 && (progress < 1.0 || !maestro.loadComplete() || !registry.assetsLoaded()); ++i) {
        platform::Clock::advance(1);
        platform::runDueTimers();
    }
    if (progress < 1.0 || !maestro.loadComplete() || !registry.getString("maps")) {
        state.SkipWithError("the generated assets did not load (build the assets target)");
        return;
    }
    registry.addAsset(
        std::make_shared<kel::tilemap::Tileset>("tilesetImage", "tilesetData", 48, true),
        "tileset");
    registry.addAsset(std::make_shared<kel::tilemap::MapCollection>(*registry.getString("maps")),
                      "mapCollection");

    auto game = std::make_shared<delvaroon::DelvaroonGame>(assets);
    engine->stage().addChild(game);
    game->initGame(4458739);
    game->firstLaunch();  // the thrust flag stays clear: the ship sits on its pad

    // The camera follows a point that climbs the world at 4 points a frame.
    kel::utils::Vector2D climb = game->playerShip().position();
    game->camera().setTarget(&climb);
    const double startY = climb.y();
    const double topY = game->worldMap().worldMinY() + 600;
    int64_t frames = 0;
    for (auto _ : state) {
        climb.setY(climb.y() - 4);
        platform::Clock::advance(16);
        game->mainLoop(0.016);
        game->juggler()->advanceTime(0.016);
        ++frames;
        if (climb.y() < topY) {
            state.PauseTiming();
            climb.setY(startY);
            game->camera().setY(startY);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(frames);
    game->camera().setTarget(nullptr);
    game->removeFromParent();
    game.reset();
    assets.reset();
    registry.clearForTesting();
    maestro.clearForTesting();
    engine->dispose();
    std::filesystem::remove_all(storage);
}
BENCHMARK(SessionFrameCpu)->Unit(benchmark::kMicrosecond);

}  // namespace
