#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "engine/render/core/Engine.h"
#include "platform/Clock.h"
#include "platform/NativeStage.h"
#include "platform/Timers.h"
#include "platform/gpu/FakeContext3D.h"
#include "platform/gpu/Stage3D.h"

namespace benchsupport {

// The offscreen OpenGL stage of a benchmark run, opened once.
inline platform::NativeStage& glStage(int width, int height) {
    static platform::NativeStage stage;
    if (!stage.isOpen()) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        platform::StageOptions options;
        options.width = width;
        options.height = height;
        options.headless = true;
        stage.open(options);
    }
    return stage;
}

// An engine with a valid context, on a manual clock: OpenGL on the open
// stage, or recording fake contexts on `fakeNative`, a stage never opened.
inline std::unique_ptr<engine::core::Engine> startEngine(
    bool gl, platform::NativeStage& fakeNative,
    const std::shared_ptr<platform::gpu::Stage3D>& stage3D, int width, int height,
    const std::string& profile) {
    platform::Clock::setManual(true);
    platform::NativeStage* native = &fakeNative;
    if (gl) {
        native = &glStage(width, height);
    } else {
        platform::NativeEvent size;
        size.type = "resize";
        size.stageX = width;
        size.stageY = height;
        fakeNative.dispatch(size);
        auto device = std::make_shared<platform::gpu::FakeContext3D::Device>();
        device->accepted = {profile, "baselineConstrained"};
        stage3D->setContextFactory(platform::gpu::FakeContext3D::factory(device));
    }
    auto engine = std::make_unique<engine::core::Engine>(engine::core::RootClass{}, native,
                                                         std::nullopt, stage3D, "auto", profile);
    for (int i = 0; i < 20 && !engine->contextValid(); ++i) {
        platform::Clock::advance(1);
        platform::runDueTimers();
    }
    return engine;
}

}  // namespace benchsupport
