// The player ship's share of a game frame: update (integration, fuel,
// finders, flame, delays) and the tile collisions, flying a scripted climb
// with side-to-side steering up a long shaft with ledges and slopes, bumping
// into its walls. Textures live on a recording context, so no driver work is
// measured. One iteration is one ship frame: read the time per iteration.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "bench/BenchEngine.h"
#include "engine/assets/AssetManager.h"
#include "foundation/core/Maestro.h"
#include "foundation/tilemap/TileTypes.h"
#include "game/PlayerShip.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Timers.h"
#include "tests/game/ShipFakes.h"

namespace {

using kel::tilemap::TileTypes;

constexpr int32_t kRows = 2000;

void buildShaft(shiptest::TileGrid& grid) {
    for (int32_t row = -kRows; row <= 1; ++row) {
        grid.set(0, row, TileTypes::T_FULL);
        grid.set(8, row, TileTypes::T_FULL);
        if (row % 6 == 0) grid.set(1, row, TileTypes::T_45_TR);
        if (row % 6 == 3) grid.set(7, row, TileTypes::T_22L_TL);
        if (row % 12 == 5) grid.set(4, row, TileTypes::T_HALF_B);
    }
    for (int32_t col = 1; col < 8; ++col) grid.set(col, 1, TileTypes::T_FULL);
}

void ShipFrameCpu(benchmark::State& state) {
    platform::NativeStage native;
    auto stage3D = std::make_shared<platform::gpu::Stage3D>();
    auto engine = benchsupport::startEngine(false, native, stage3D, 320, 480, "baseline");
    // The build tree is the installation directory: the benchmark sits in bench/.
    platform::Files::setApplicationDirectory(
        std::filesystem::canonical("/proc/self/exe").parent_path().parent_path());

    auto& maestro = kel::core::Maestro::getInstance();
    for (const auto& name : shiptest::shipSoundNames())
        maestro.loadSound("assets/soundfx/silent.wav", name);
    shiptest::FakeServices services;
    services.upgrades["hullArmor"] = 1e9;
    services.mAssets = std::make_unique<engine::utils::AssetManager>(1, false);
    services.mAssets->verbose(false);
    services.mAssets->enqueue("assets/delvaroon_sprites.png", "assets/delvaroon_sprites.xml",
                              "assets/explosion.pex");
    double progress = 0;
    services.mAssets->loadQueue([&](double p) { progress = p; });
    for (int i = 0; i < 500 && (progress < 1.0 || !maestro.loadComplete()); ++i) {
        platform::Clock::advance(1);
        platform::runDueTimers();
    }
    if (progress < 1.0 || !maestro.loadComplete()) {
        state.SkipWithError("the generated assets did not load (build the assets target)");
        return;
    }

    shiptest::TileGrid grid;
    buildShaft(grid);
    auto ship = std::make_shared<delvaroon::PlayerShip>(services);
    ship->unlimitedFuel(true);
    const kel::utils::Vector2D start(216, 30);
    ship->reset(&start);
    kel::utils::Vector2D steer;
    int64_t frames = 0;
    for (auto _ : state) {
        const double t = static_cast<double>(frames) / 60.0;
        steer.setXY(std::sin(t * 1.5707963) * 1.5, -1);
        steer.normalize();
        ship->setHeading(steer);
        if (frames % 90 < 80)
            ship->thrustOn();
        else
            ship->thrustOff();
        platform::Clock::advance(16);
        ship->update(16);
        ship->mapCollision(grid);
        services.mJuggler->advanceTime(0.016);
        ++frames;
        if (ship->position().y() < -48.0 * (kRows - 10)) {
            state.PauseTiming();
            ship->reset(&start);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(frames);
    ship.reset();
    services.mJuggler->purge();
    services.mAssets.reset();
    maestro.clearForTesting();
    engine->dispose();
}
BENCHMARK(ShipFrameCpu)->Unit(benchmark::kMicrosecond);

}  // namespace
