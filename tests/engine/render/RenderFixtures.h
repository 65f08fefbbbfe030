/*
 * Shared fixtures for render tests: a GL engine on a hidden 64 × 64 window whose presented frames
 * can be captured, and an engine on a fake recording context with a 320 × 480 stage. Both switch
 * the platform clock to manual and clear timers at set-up and tear-down, so timer work happens
 * only when a test advances the clock. pumpUntil does this until the engine's context is valid.
 * pixel and near read RGBA bytes of a captured image and compare them with a per-channel
 * tolerance.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/render/core/Engine.h"
#include "engine/render/core/RenderSupport.h"
#include "engine/scene/display/Stage.h"
#include "platform/Clock.h"
#include "platform/Timers.h"
#include "platform/gpu/Context3D.h"
#include "platform/gpu/FakeContext3D.h"
#include "platform/gpu/Stage3D.h"
#include "tests/support/TestSupport.h"

namespace rendertest {

// Runs the main loop's timer passes until `done` holds (or gives up).
template <class Done>
bool pumpUntil(Done done, int passes = 50) {
    // Each pass advances the manual clock by 1 and runs the timers that are due; with the default
    // 50 passes the clock moves at most 50. The final done() is returned so callers can assert on
    // it.
    for (int i = 0; i < passes && !done(); ++i) {
        platform::Clock::advance(1.0);
        platform::runDueTimers();
    }
    return done();
}

// An engine on a 64 × 64 hidden window, drawing through OpenGL on its own
// Stage3D surface, with a valid context.
class GlEngineTest : public testsupport::GlStageTest {
protected:
    void SetUp() override {
        GlStageTest::SetUp();
        if (HasFatalFailure()) return;
        // Timers left by an earlier test would otherwise fire during this test's pumping.
        platform::clearAllTimers();
        platform::Clock::setManual(true);
        platform::Clock::resetManual();
        // 0x102030 is the clear colour the pixel tests expect wherever nothing is drawn.
        mStage.setColor(0x102030);
        mStage3D = std::make_shared<platform::gpu::Stage3D>();
        mEngine = std::make_unique<engine::core::Engine>(engine::core::RootClass{}, &mStage,
                                                         engine::geom::Rectangle(0, 0, 64, 64),
                                                         mStage3D, "auto", std::string("auto"));
        // The context becomes valid only through timer passes; on failure the assertion ends
        // SetUp, which is why subclasses check HasFatalFailure.
        ASSERT_TRUE(pumpUntil([&] { return mEngine->contextValid(); }));
    }
    void TearDown() override {
        // The engine is disposed and released before the clock returns to real time and before the
        // base TearDown, since it was built on mStage.
        if (mEngine) mEngine->dispose();
        mEngine.reset();
        platform::clearAllTimers();
        platform::Clock::setManual(false);
        GlStageTest::TearDown();
    }

    engine::display::Stage& stage() { return mEngine->stage(); }

    // One real render pass of the engine, read back as presented.
    platform::RgbaImage renderFrame() {
        // The capture is requested before rendering so that capture() returns this render's
        // presented frame.
        mStage.requestCapture();
        mEngine->render();
        return mStage.capture();
    }

    std::shared_ptr<platform::gpu::Stage3D> mStage3D;
    std::unique_ptr<engine::core::Engine> mEngine;
};

// An engine whose surface makes recording fake contexts.
class FakeEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::clearAllTimers();
        platform::Clock::setManual(true);
        platform::Clock::resetManual();
        mDevice = std::make_shared<platform::gpu::FakeContext3D::Device>();
        // The profiles the fake device accepts when the engine asks for a context.
        mDevice->accepted = {"baselineConstrained", "baseline", "baselineExtended",
                             "standardConstrained", "standard", "standardExtended"};
        mStage3D = std::make_shared<platform::gpu::Stage3D>();
        mStage3D->setContextFactory(platform::gpu::FakeContext3D::factory(mDevice));
        mNative.setColor(0x336699);
        platform::NativeEvent size;
        // A RESIZE whose stageX and stageY carry width and height gives the never-opened stage the
        // same 320 × 480 as makeEngine's viewport.
        size.type = platform::NativeEventType::RESIZE;
        size.stageX = 320;
        size.stageY = 480;
        mNative.dispatch(size);
    }
    void TearDown() override {
        if (mEngine) mEngine->dispose();
        mEngine.reset();
        platform::clearAllTimers();
        platform::Clock::setManual(false);
        // Sets the engine's static lost-context switch to true after every test, so a test that
        // turns it off does not affect the next one.
        engine::core::Engine::handleLostContext(true);
    }

    void makeEngine(engine::core::RootClass root = {},
                    engine::core::Profile profile = std::string("auto")) {
        mEngine = std::make_unique<engine::core::Engine>(std::move(root), &mNative,
                                                         engine::geom::Rectangle(0, 0, 320, 480),
                                                         mStage3D, "auto", std::move(profile));
    }
    platform::gpu::FakeContext3D& fake() {
        // Valid only once the context exists, and only because the Stage3D's factory makes
        // FakeContext3D objects.
        return static_cast<platform::gpu::FakeContext3D&>(*mEngine->context());
    }
    int countCalls(const std::string& prefix) {
        int n = 0;
        for (const auto& line : fake().calls())
            if (line.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    // Never opened: the engine needs its size, colour, frame rate and events.
    platform::NativeStage mNative;
    std::shared_ptr<platform::gpu::FakeContext3D::Device> mDevice;
    std::shared_ptr<platform::gpu::Stage3D> mStage3D;
    std::unique_ptr<engine::core::Engine> mEngine;
};

struct Rgba {
    int r, g, b, a;
};

inline Rgba pixel(const platform::RgbaImage& image, int x, int y) {
    // Rows are width pixels of 4 bytes, in R, G, B, A order; x and y must lie inside the image.
    // The offset is computed in size_t so large images do not overflow int.
    const uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

inline ::testing::AssertionResult near(const Rgba& actual, const Rgba& expected,
                                       int tolerance = 3) {
    // Each channel may differ by up to tolerance, inclusive; on failure both colours are printed.
    if (std::abs(actual.r - expected.r) <= tolerance &&
        std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance &&
        std::abs(actual.a - expected.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << actual.r << ", " << actual.g << ", " << actual.b << ", " << actual.a
           << "), expected (" << expected.r << ", " << expected.g << ", " << expected.b << ", "
           << expected.a << ")";
}

}  // namespace rendertest
