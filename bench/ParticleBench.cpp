// One emitter-configured particle system kept full of N living particles
// (N = 1,000 and 10,000), the game's kind of system: gravity mode with
// radial and tangential accelerations, growing, turning and fading.
// - ParticleCpu: advance (ageing, emission, vertex update) and render on a
//   recording context, so the driver's work is left out. Read
//   "ns_per_particle" (CPU per particle per frame) and "draw_calls" (per
//   frame; target: 1).
// - ParticleFrameGl: the whole engine frame through OpenGL on the offscreen
//   renderer, the system on the stage and its juggler.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchEngine.h"
#include "engine/assets/particles/EmitterParticleSystem.h"
#include "engine/assets/textures/Texture.h"
#include "engine/render/core/Engine.h"
#include "engine/render/core/RenderSupport.h"
#include "engine/scene/animation/Juggler.h"
#include "engine/scene/display/Stage.h"
#include "platform/Clock.h"
#include "platform/NativeStage.h"
#include "platform/Timers.h"
#include "platform/XmlFile.h"
#include "platform/display/BitmapData.h"
#include "platform/gpu/FakeContext3D.h"
#include "platform/gpu/Stage3D.h"

namespace {

using engine::core::Engine;
using engine::extensions::EmitterParticleSystem;

// The emitter is placed at the centre of this area, at (320, 240).
constexpr int kWidth = 640, kHeight = 480;

// Only maxParticles depends on count. The life span is 2 seconds with no variance, and every other
// value is fixed, so both sizes run the same kind of system.
std::string emitterXml(int count) {
    return "<particleEmitterConfig>"
           "<sourcePositionVariance x='40' y='10'/><gravity x='0' y='120'/>"
           "<emitterType value='0'/><maxParticles value='" +
           std::to_string(count) +
           "'/>"
           "<particleLifeSpan value='2'/><particleLifespanVariance value='0'/>"
           "<startParticleSize value='12'/><startParticleSizeVariance value='4'/>"
           "<finishParticleSize value='2'/><FinishParticleSizeVariance value='1'/>"
           "<angle value='270'/><angleVariance value='60'/>"
           "<rotationStart value='0'/><rotationStartVariance value='180'/>"
           "<rotationEnd value='360'/><rotationEndVariance value='90'/>"
           "<speed value='150'/><speedVariance value='50'/>"
           "<radialAcceleration value='-20'/><radialAccelVariance value='10'/>"
           "<tangentialAcceleration value='15'/><tangentialAccelVariance value='5'/>"
           "<maxRadius value='0'/><maxRadiusVariance value='0'/><minRadius value='0'/>"
           "<rotatePerSecond value='0'/><rotatePerSecondVariance value='0'/>"
           "<startColor red='1' green='0.8' blue='0.3' alpha='1'/>"
           "<startColorVariance red='0' green='0.1' blue='0.1' alpha='0'/>"
           "<finishColor red='0.6' green='0.1' blue='0' alpha='0'/>"
           "<finishColorVariance red='0' green='0' blue='0' alpha='0'/>"
           "<blendFuncSource value='1'/><blendFuncDestination value='771'/>"
           "</particleEmitterConfig>";
}

// An engine with a valid context and one full, emitting system.
struct World {
    // populate(count) runs before start, ahead of any timed frame. The stage child is what the
    // engine's render traversal draws. The juggler entry is what engine->advanceTime uses to
    // advance the system, and ParticleCpu bypasses it by calling the system directly.
    World(bool gl, int count) {
        engine = benchsupport::startEngine(gl, fakeNative, stage3D, kWidth, kHeight, "baseline");
        auto pixels = std::make_shared<platform::BitmapData>(16, 16, true, 0xFFFFFFFF);
        auto texture = engine::textures::Texture::fromBitmapData(pixels, false);
        system = std::make_shared<EmitterParticleSystem>(
            *platform::parseXml(emitterXml(count), "bench.pex"), texture);
        system->emitterX(kWidth / 2.0);
        system->emitterY(kHeight / 2.0);
        system->populate(count);
        system->start();
        engine->stage().addChild(system);
        engine->juggler().add(system);
        engine->start();
    }
    // The system is disposed and released before the engine. Timers are cleared last, so none left
    // by this world fire during the next benchmark.
    ~World() {
        system->dispose();
        system.reset();
        engine->dispose();
        platform::clearAllTimers();
    }

    platform::NativeStage fakeNative;
    // Default member initializers run before the constructor body, so stage3D already exists when
    // startEngine receives it.
    std::shared_ptr<platform::gpu::Stage3D> stage3D = std::make_shared<platform::gpu::Stage3D>();
    std::unique_ptr<Engine> engine;
    std::shared_ptr<EmitterParticleSystem> system;
};

// ns_per_particle starts as N·1e-9. It is multiplied by the iterations, divided by the elapsed
// seconds and then inverted, which gives nanoseconds per particle per frame. With N = 1,000, 1,000
// iterations and 0.5 s, that is 0.5 / (1,000 × 1,000 × 1e-9) = 500. N is the configured count, not
// numParticles.
void report(benchmark::State& state, double drawCalls, int particles) {
    state.counters["draw_calls"] = drawCalls;
    state.counters["particles"] = particles;
    state.counters["ns_per_particle"] = benchmark::Counter(
        static_cast<double>(state.range(0)) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The calls are cleared at the start of each frame, so after the loop draws holds only the last
// frame's drawTriangles calls. rfind at position 0 is a prefix test. The platform clock is not
// advanced here.
void ParticleCpu(benchmark::State& state) {
    World world(false, static_cast<int>(state.range(0)));
    auto& fake = static_cast<platform::gpu::FakeContext3D&>(*world.engine->context());
    auto& support = world.engine->support();
    double draws = 0;
    for (auto _ : state) {
        fake.clearCalls();
        world.system->advanceTime(0.016);
        world.system->render(support, 1.0);
        draws = 0;
        for (const auto& call : fake.calls()) draws += call.rfind("drawTriangles", 0) == 0;
    }
    report(state, draws, world.system->numParticles());
}

// The platform clock and the engine advance by the same 16 ms, so both time sources stay in step.
// The engine's juggler then advances the system.
void ParticleFrameGl(benchmark::State& state) {
    World world(true, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        platform::Clock::advance(16);
        world.engine->advanceTime(0.016);
        world.engine->render();
    }
    report(state, world.engine->support().drawCount(), world.system->numParticles());
}

}  // namespace

// These are registered outside the namespace. The CPU variant reports in microseconds and the
// OpenGL frame in milliseconds.
BENCHMARK(ParticleCpu)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ParticleFrameGl)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
