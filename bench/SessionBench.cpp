// One game frame of the session on the CPU: the main loop (ship update and
// tile collisions, the entity walk, camera, background, cave drawing into its
// batches, entity updates) with the camera climbing through a generated
// world. Textures live on a recording context, so no driver work is measured
// and nothing is rendered. One iteration is one frame: read the time per
// iteration.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchEngine.h"
#include "bench/BenchGame.h"
#include "engine/scene/display/Stage.h"
#include "foundation/core/Camera.h"
#include "game/DelvaroonGame.h"
#include "game/PlayerShip.h"
#include "game/world/WorldMap.h"
#include "platform/Clock.h"

namespace {

void SessionFrameCpu(benchmark::State& state) {
    platform::NativeStage native;
    auto stage3D = std::make_shared<platform::gpu::Stage3D>();
    auto engine = benchsupport::startEngine(false, native, stage3D, 320, 480, "baseline");
    auto loaded = benchsupport::loadGameAssets("delvaroon_session_bench");
    if (!loaded) {
        state.SkipWithError("the generated assets did not load (build the assets target)");
        return;
    }
    auto game = std::make_shared<delvaroon::DelvaroonGame>(loaded.assets);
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
    engine->dispose();
}
BENCHMARK(SessionFrameCpu)->Unit(benchmark::kMicrosecond);

}  // namespace
