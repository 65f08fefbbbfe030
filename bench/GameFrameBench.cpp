// A whole game frame on the CPU in a busy scene, as the engine runs it: the
// touch processor, "enterFrame" (the session's main loop: ship, tile and
// entity collisions, camera, background, cave drawing, entity updates, HUD),
// the jugglers (particles, movie clips, tweens) and the render traversal with
// its batching. The GPU is a recording context, so the driver's work is left
// out. The view sweeps up and down at 4 points a frame over the place of a
// generated world where most entities are on screen (the cave scrolls,
// entities come and go), the ship burns below it with the thruster held
// (indestructible, fuel unlimited), the explosion's debris bursts in the
// middle of the view every quarter second and the HUD's score changes every
// frame.
//
// One iteration is one frame. Read "budget_pct": the frame's time as a
// percentage of the 16.7 ms of a frame at 60 frames a second; "frame_ms" is
// that time in milliseconds. "entities" is the mean number of entities in the
// scene (those of the chunks around the view), "on_screen" of those inside
// the view, "particles" the mean number of live debris particles,
// "draw_calls" the draws of the last frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "bench/BenchEngine.h"
#include "bench/BenchGame.h"
#include "engine/assets/particles/EmitterParticleSystem.h"
#include "engine/render/core/RenderSupport.h"
#include "engine/scene/display/Stage.h"
#include "engine/scene/events/KeyboardEvent.h"
#include "game/DelvaroonGame.h"
#include "game/PlayerShip.h"
#include "game/world/EntityManager.h"
#include "game/world/WorldMap.h"
#include "game/world/entities/GameEntity.h"
#include "platform/Clock.h"
#include "platform/NativeStage.h"
#include "platform/gpu/FakeContext3D.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

void BusyGameFrameCpu(benchmark::State& state) {
    platform::NativeStage native;
    auto stage3D = std::make_shared<platform::gpu::Stage3D>();
    auto engine = benchsupport::startEngine(false, native, stage3D, 320, 480, "baseline");
    auto loaded = benchsupport::loadGameAssets("delvaroon_gameframe_bench");
    if (!loaded) {
        state.SkipWithError("the generated assets did not load (build the assets target)");
        return;
    }
    auto& fake = static_cast<platform::gpu::FakeContext3D&>(*engine->context());
    auto game = std::make_shared<delvaroon::DelvaroonGame>(loaded.assets);
    engine->stage().addChild(game);

    // One frame as the main loop runs it.
    const auto frame = [&] {
        platform::Clock::advance(1000.0 * kFrameSeconds);
        engine->nextFrame();
        fake.clearCalls();
    };

    // A run: a fresh cave, the launch, and the space bar held down.
    game->initGame(4458739);
    game->firstLaunch();
    game->dispatchEvent(std::make_shared<engine::events::KeyboardEvent>(
        engine::events::KeyboardEvent::KEY_DOWN, 0, platform::Keyboard::SPACE));
    for (int i = 0; i < 60; ++i) frame();

    kel::utils::Vector2D view = game->playerShip().position();
    game->camera().setTarget(&view);
    const engine::geom::Rectangle stageRect(0, 0, 320, 480);
    const auto entitiesOnScreen = [&](double* inScene) {
        int n = 0;
        for (const auto& entity : game->entityManager().pool()) {
            if (!entity->isAdded() || !entity->stage()) continue;
            if (inScene) ++*inScene;
            if (!entity->getBounds(entity->stage()).intersection(stageRect).isEmpty()) ++n;
        }
        return n;
    };

    // The busiest place: the view climbs the whole world once and keeps the
    // height where most entities were on screen.
    const double startY = view.y();
    const double topY = game->worldMap().worldMinY() + 600;
    double busiestY = startY;
    int most = -1;
    for (double y = startY; y > topY; y -= 8) {
        view.setY(y);
        game->camera().setY(y);
        frame();
        const int n = entitiesOnScreen(nullptr);
        if (n > most) {
            most = n;
            busiestY = y;
        }
    }
    view.setY(busiestY);
    game->camera().setY(busiestY);
    frame();

    // There the view sweeps up and down 240 points at 4 points a frame, so
    // the cave scrolls and entities come and go; the ship flies on below.
    int64_t frames = 0;
    double step = -4, entities = 0, onScreen = 0, particles = 0, seconds = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        if (std::abs(view.y() + step - busiestY) > 120) step = -step;
        view.setY(view.y() + step);
        if (frames % 15 == 0) {
            game->explodeCallback();
            // ... in the middle of the view.
            game->debrisParticles()->emitterX(game->camera().x());
            game->debrisParticles()->emitterY(game->camera().y());
        }
        game->addScore(1);
        frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        ++frames;

        state.PauseTiming();
        onScreen += entitiesOnScreen(&entities);
        particles += game->debrisParticles()->numParticles();
        state.ResumeTiming();
    }
    const double frameMs = 1000.0 * seconds / static_cast<double>(frames);
    state.counters["frame_ms"] = frameMs;
    state.counters["budget_pct"] = 100.0 * frameMs / (1000.0 * kFrameSeconds);
    state.counters["entities"] = benchmark::Counter(entities, benchmark::Counter::kAvgIterations);
    state.counters["on_screen"] = benchmark::Counter(onScreen, benchmark::Counter::kAvgIterations);
    state.counters["particles"] = benchmark::Counter(particles, benchmark::Counter::kAvgIterations);
    state.counters["draw_calls"] = engine->support().drawCount();

    game->camera().setTarget(nullptr);
    game->removeFromParent();
    game.reset();
    engine->dispose();
}
BENCHMARK(BusyGameFrameCpu)->Unit(benchmark::kMicrosecond);

}  // namespace
