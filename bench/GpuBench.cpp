// Costs of the GPU layer: assembling, translating and uploading a program
// (done once per program, never per frame) and uploading vertex data per
// quad (done every frame by the batches). Under llvmpipe everything runs on
// the CPU: compare the rates with each other, not with a real GPU.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/render/utils/ShaderAssembler.h"
#include "engine/render/utils/VertexData.h"
#include "platform/NativeStage.h"
#include "platform/gpu/AgalTranslator.h"
#include "platform/gpu/GlContext3D.h"

namespace {

// The same vertex and fragment source pair feeds every benchmark below, so their rates describe
// one program at each stage: assembly, translation and upload.
const char* kVertex = "m44 op, va0, vc1 \nmul v0, va1, vc0 \nmov v1, va2      \n";
const char* kFragment =
    "tex ft1,  v1, fs0 <2d, linear, mipnone, clamp> \nmul  oc, ft1,  v0       \n";

// The static headless 64 by 64 stage is shared by the upload benchmarks. Each call that finds it
// closed tries to open it again, so a failed open makes those benchmarks skip instead of using a
// closed stage.
platform::NativeStage& stage() {
    static platform::NativeStage s;
    if (!s.isOpen()) {
        // The last argument 0 keeps an SDL_VIDEODRIVER that is already set in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        platform::StageOptions options;
        options.width = 64;
        options.height = 64;
        options.headless = true;
        s.open(options);
    }
    return s;
}

// Each iteration assembles both programs, so one item is a pair.
void BM_AssembleProgram(benchmark::State& state) {
    engine::utils::ShaderAssembler assembler;
    for (auto _ : state) {
        benchmark::DoNotOptimize(assembler.assemble("vertex", kVertex));
        benchmark::DoNotOptimize(assembler.assemble("fragment", kFragment));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AssembleProgram);

// Both programs are assembled once before the loop, so only the translation of the pair is timed.
void BM_TranslateProgram(benchmark::State& state) {
    engine::utils::ShaderAssembler assembler;
    auto vertex = assembler.assemble("vertex", kVertex);
    auto fragment = assembler.assemble("fragment", kFragment);
    for (auto _ : state) benchmark::DoNotOptimize(platform::gpu::translateAgal(vertex, fragment));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TranslateProgram);

// Each iteration creates, uploads and disposes a program, so the time includes the program's
// creation and release, not only the upload.
void BM_UploadProgram(benchmark::State& state) {
    if (!stage().isOpen()) return state.SkipWithError("no GL context");
    auto context = platform::gpu::GlContext3D::create(stage(), "standard");
    engine::utils::ShaderAssembler assembler;
    auto vertex = assembler.assemble("vertex", kVertex);
    auto fragment = assembler.assemble("fragment", kFragment);
    for (auto _ : state) {
        auto program = context->createProgram();
        program->upload(vertex, fragment);
        program->dispose();
    }
    state.SetItemsProcessed(state.iterations());
    context->dispose(false);
}
BENCHMARK(BM_UploadProgram)->Unit(benchmark::kMicrosecond);

// range(0) is the quad count, at 4 vertices of 8 values each per quad: 1024 quads make one upload
// of 4096 vertices, or 32,768 values. Items are quads, so the rates of different sizes compare per
// quad.
void BM_UploadVerticesPerQuad(benchmark::State& state) {
    if (!stage().isOpen()) return state.SkipWithError("no GL context");
    const int quads = static_cast<int>(state.range(0));
    auto context = platform::gpu::GlContext3D::create(stage(), "standard");
    engine::utils::VertexData data(quads * 4, true);
    auto buffer = context->createVertexBuffer(quads * 4, 8, "dynamicDraw");
    // The data never changes, so every iteration uploads the same bytes to the same buffer.
    for (auto _ : state) buffer->uploadFromVector(data.rawData(), 0, quads * 4);
    state.SetItemsProcessed(state.iterations() * quads);
    state.SetLabel("items = quads");
    context->dispose(false);
}
BENCHMARK(BM_UploadVerticesPerQuad)->Arg(16)->Arg(1024)->Arg(16383);

}  // namespace
