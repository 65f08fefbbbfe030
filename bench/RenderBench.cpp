// The engine's frame over N moving, rotating images of one texture
// (N = 1,000, 10,000, 50,000):
// - EngineCpu: advance (every image moved and turned) + render traversal +
//   batching, on a recording context, so the driver's work is left out.
//   Read "ns_per_image" (target: at most 50 at N = 10,000) and
//   "draw_calls" (one per 16,383 images).
// - EngineFrameGl: the whole frame through OpenGL on the offscreen renderer.
// - PlainGlLoop: the practical limit on the same renderer: the same quads
//   computed straight into one float array, uploaded and drawn with one
//   call through the GPU layer. Compare EngineFrameGl with it as a ratio.
//   Both report "page_faults": the process's minor faults per frame.
// - EngineVsPlainGl: the two frames above in one run, alternating blocks of
//   frames; "engine_vs_plain" (target: at least 1.0) is the plain loop's time
//   per frame over the engine's.
// - StaticTreeCpu: a still tree of 10,000 images (100 sprites of 100) on a
//   recording context, drawn live (0) and flattened (1): the flattened
//   sprite draws its compiled batches without visiting the tree. Compare
//   the two "ns_per_image" as a ratio.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "bench/BenchEngine.h"
#include "engine/assets/textures/Texture.h"
#include "engine/render/core/Engine.h"
#include "engine/render/core/RenderSupport.h"
#include "engine/render/display/Image.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/display/Stage.h"
#include "platform/Clock.h"
#include "platform/Gl.h"
#include "platform/NativeStage.h"
#include "platform/Timers.h"
#include "platform/display/BitmapData.h"
#include "platform/gpu/Context3D.h"
#include "platform/gpu/FakeContext3D.h"
#include "platform/gpu/Stage3D.h"

namespace {

using engine::core::Engine;
using engine::display::Image;

constexpr int kWidth = 640, kHeight = 480;

// An engine with a valid context: OpenGL on the open stage, or a recording
// fake on a stage that is never opened.
struct World {
    explicit World(bool gl, int count) {
        engine =
            benchsupport::startEngine(gl, fakeNative, stage3D, kWidth, kHeight, "standardExtended");
        auto data = std::make_shared<platform::BitmapData>(16, 16, true, 0xFFFF8040);
        texture = engine::textures::Texture::fromBitmapData(data, false);
        for (int i = 0; i < count; ++i) {
            auto image = std::make_shared<Image>(texture);
            image->pivotX(8);
            image->pivotY(8);
            image->x(i * 7 % kWidth);
            image->y(i * 13 % kHeight);
            images.push_back(image);
            engine->stage().addChild(image);
        }
        engine->start();
    }
    ~World() {
        images.clear();
        engine->dispose();
        platform::clearAllTimers();
    }
    // What the game's enterFrame listeners would do.
    void move() {
        ++frame;
        for (std::size_t i = 0; i < images.size(); ++i) {
            Image& image = *images[i];
            image.rotation(frame * 0.01 + static_cast<double>(i));
            image.x(std::fmod(image.x() + 1.0, kWidth));
        }
    }
    void oneFrame() {
        move();
        platform::Clock::advance(16);
        engine->advanceTime(0.016);
        engine->render();
    }

    platform::NativeStage fakeNative;
    std::shared_ptr<platform::gpu::Stage3D> stage3D = std::make_shared<platform::gpu::Stage3D>();
    std::unique_ptr<Engine> engine;
    std::shared_ptr<engine::textures::Texture> texture;
    std::vector<std::shared_ptr<Image>> images;
    int frame = 0;
};

// Minor page faults of the whole process (the driver's threads included)
// per frame.
struct PageFaults {
    PageFaults() : start(count()) {}
    static long count() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    }
    void report(benchmark::State& state) const {
        state.counters["page_faults"] = benchmark::Counter(static_cast<double>(count() - start),
                                                           benchmark::Counter::kAvgIterations);
    }
    long start;
};

void report(benchmark::State& state, World& world) {
    const double n = static_cast<double>(state.range(0));
    state.counters["draw_calls"] = world.engine->support().drawCount();
    state.counters["ns_per_image"] = benchmark::Counter(
        n * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void EngineCpu(benchmark::State& state) {
    World world(false, static_cast<int>(state.range(0)));
    auto& fake = static_cast<platform::gpu::FakeContext3D&>(*world.engine->context());
    for (auto _ : state) {
        world.oneFrame();
        fake.clearCalls();
    }
    report(state, world);
}

void EngineFrameGl(benchmark::State& state) {
    World world(true, static_cast<int>(state.range(0)));
    const PageFaults faults;
    for (auto _ : state) world.oneFrame();
    faults.report(state);
    report(state, world);
}

// The same quads with no engine at all: positions computed straight into
// floats, one upload and one draw per 16,383 quads.
struct PlainLoop {
    PlainLoop(World& world, int count) : world(world), n(count) {
        auto context = world.engine->context();
        // 16-bit indices: at most 16,383 quads per buffer, as in the engine.
        for (int first = 0; first < n; first += perCall)
            buffers.push_back(context->createVertexBuffer(std::min(perCall, n - first) * 4, 8));
        const int indexed = std::min(n, perCall);
        indices = context->createIndexBuffer(indexed * 6);
        std::vector<uint32_t> indexData(static_cast<std::size_t>(indexed) * 6);
        for (int i = 0; i < indexed; ++i) {
            const uint32_t v = static_cast<uint32_t>(i) * 4;
            const uint32_t quad[6] = {v, v + 1, v + 2, v + 1, v + 3, v + 2};
            std::copy(quad, quad + 6, indexData.begin() + i * 6);
        }
        indices->uploadFromVector(indexData, 0, indexed * 6);
        program = engine::core::RenderSupport::assembleAgal(
            "m44 op, va0, vc1 \nmov v1, va2      \n",
            "tex  oc,  v1, fs0 <2d,clamp,linear,mipnone> \n");
        data.resize(static_cast<std::size_t>(n) * 32);
        x.resize(n);
        y.resize(n);
        for (int i = 0; i < n; ++i) x[i] = i * 7 % kWidth, y[i] = i * 13 % kHeight;
        projection[0] = 2.0 / kWidth;
        projection[5] = -2.0 / kHeight;
        projection[10] = 1;
        projection[12] = -1;
        projection[13] = 1;
        projection[15] = 1;
    }
    void oneFrame() {
        static constexpr double corners[4][2] = {{-8, -8}, {8, -8}, {-8, 8}, {8, 8}};
        static constexpr double uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        ++frame;
        for (int i = 0; i < n; ++i) {
            x[i] = std::fmod(x[i] + 1.0, kWidth);
            const double angle = frame * 0.01 + i, c = std::cos(angle), s = std::sin(angle);
            float* q = data.data() + static_cast<std::size_t>(i) * 32;
            for (int k = 0; k < 4; ++k, q += 8) {
                q[0] = static_cast<float>(x[i] + c * corners[k][0] - s * corners[k][1]);
                q[1] = static_cast<float>(y[i] + s * corners[k][0] + c * corners[k][1]);
                q[2] = q[3] = q[4] = q[5] = 1.0f;
                q[6] = static_cast<float>(uv[k][0]);
                q[7] = static_cast<float>(uv[k][1]);
            }
        }
        auto& context = *world.engine->context();
        context.clear(0, 0, 0, 1);
        context.setBlendFactors("one", "oneMinusSourceAlpha");
        context.setProgram(program);
        context.setProgramConstantsFromMatrix("vertex", 1, projection, true);
        context.setTextureAt(0, world.texture->base());
        for (std::size_t b = 0; b < buffers.size(); ++b) {
            const int first = static_cast<int>(b) * perCall, count = std::min(perCall, n - first);
            buffers[b]->uploadFromFloats(
                std::span<const float>(data.data() + static_cast<std::size_t>(first) * 32,
                                       static_cast<std::size_t>(count) * 32),
                0, count * 4);
            context.setVertexBufferAt(0, buffers[b], 0, "float2");
            context.setVertexBufferAt(2, buffers[b], 6, "float2");
            context.drawTriangles(indices, 0, count * 2);
        }
        context.present();
    }

    static constexpr int perCall = 16383;
    World& world;
    int n;
    std::vector<std::shared_ptr<platform::gpu::VertexBuffer3D>> buffers;
    std::shared_ptr<platform::gpu::IndexBuffer3D> indices;
    std::shared_ptr<platform::gpu::Program3D> program;
    std::vector<float> data;
    std::vector<double> x, y;
    std::array<double, 16> projection{};
    int frame = 0;
};

void PlainGlLoop(benchmark::State& state) {
    World world(true, 0);  // for the context and the texture only
    PlainLoop plain(world, static_cast<int>(state.range(0)));
    const PageFaults faults;
    for (auto _ : state) plain.oneFrame();
    faults.report(state);
    state.counters["ns_per_image"] =
        benchmark::Counter(plain.n * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
    state.counters["draw_calls"] = static_cast<double>(plain.buffers.size());
}

// The engine's frame and the plain loop in one run, in alternating blocks of
// frames so that both see the same machine load. "engine_vs_plain" is the
// plain loop's time per frame over the engine's: 1.0 or more means the
// engine is at least as fast.
void EngineVsPlainGl(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    World world(true, n);
    PlainLoop plain(world, n);
    constexpr int kBlock = 8;
    using Clock = std::chrono::steady_clock;
    Clock::duration engineTime{}, plainTime{};
    for (int i = 0; i < kBlock; ++i) world.oneFrame(), plain.oneFrame();  // warm both
    // Each block starts with nothing pending and ends when its frames are
    // finished, so neither pays for the other's rendering.
    glFinish();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBlock; ++i) world.oneFrame();
        glFinish();
        const auto t1 = Clock::now();
        for (int i = 0; i < kBlock; ++i) plain.oneFrame();
        glFinish();
        const auto t2 = Clock::now();
        engineTime += t1 - t0;
        plainTime += t2 - t1;
    }
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["engine_ms"] =
        std::chrono::duration<double, std::milli>(engineTime).count() / frames;
    state.counters["plain_ms"] =
        std::chrono::duration<double, std::milli>(plainTime).count() / frames;
    state.counters["engine_vs_plain"] = std::chrono::duration<double>(plainTime).count() /
                                        std::chrono::duration<double>(engineTime).count();
    state.counters["draw_calls"] = world.engine->support().drawCount();
}

void StaticTreeCpu(benchmark::State& state) {
    World world(false, 0);
    auto& fake = static_cast<platform::gpu::FakeContext3D&>(*world.engine->context());
    auto tree = std::make_shared<engine::display::Sprite>();
    for (int g = 0; g < 100; ++g) {
        auto group = std::make_shared<engine::display::Sprite>();
        group->y(g * 4.0);
        for (int i = 0; i < 100; ++i) {
            auto image = std::make_shared<Image>(world.texture);
            image->x(i * 6.0);
            group->addChild(image);
        }
        tree->addChild(group);
    }
    world.engine->stage().addChild(tree);
    if (state.range(0) == 1) tree->flatten();
    for (auto _ : state) {
        platform::Clock::advance(16);
        world.engine->advanceTime(0.016);
        world.engine->render();
        fake.clearCalls();
    }
    state.counters["draw_calls"] = world.engine->support().drawCount();
    state.counters["ns_per_image"] = benchmark::Counter(
        1e4 * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(StaticTreeCpu)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineCpu)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineFrameGl)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainGlLoop)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineVsPlainGl)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
