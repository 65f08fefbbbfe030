#pragma once

#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetManager.h"
#include "engine/assets/text/TextField.h"
#include "engine/render/core/Engine.h"
#include "engine/scene/display/Stage.h"
#include "engine/scene/events/TouchPhase.h"
#include "engine/scene/events/TouchProcessor.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Function.h"
#include "platform/Png.h"
#include "platform/Timers.h"
#include "platform/gpu/Stage3D.h"
#include "tests/support/TestSupport.h"

namespace uitest {

// The game's 320 × 480 point stage on a real GL engine (one pixel per point;
// a fixture that sets mPixelScale to 2 before SetUp gets two, with the HD
// atlases), with the generated interface and sprite atlases and the three
// loaded bitmap fonts, as start-up loads them. The clock is manual; touches go
// through the engine's touch processor as the mouse would send them.
class UiTest : public ::testing::Test {
protected:
    static constexpr int WIDTH = 320;
    static constexpr int HEIGHT = 480;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        platform::StageOptions options;
        options.width = WIDTH * mPixelScale;
        options.height = HEIGHT * mPixelScale;
        options.headless = true;
        ASSERT_TRUE(mNative.open(options)) << "no GL 3.3 core context";
        platform::clearAllTimers();
        platform::Clock::setManual(true);
        platform::Clock::resetManual(1000);
        mNative.setColor(0x203040);
        mStage3D = std::make_shared<platform::gpu::Stage3D>();
        mEngine = std::make_unique<engine::core::Engine>(
            engine::core::RootClass{}, &mNative, engine::geom::Rectangle(0, 0, WIDTH, HEIGHT),
            mStage3D, "auto", std::string("auto"));
        ASSERT_TRUE(pumpUntil([&] { return mEngine->contextValid(); }));
        if (mPixelScale != 1)
            mEngine->viewPort(
                engine::geom::Rectangle(0, 0, WIDTH * mPixelScale, HEIGHT * mPixelScale));
        mEngine->stage().color(0x203040);
        loadAssets();
    }

    void TearDown() override {
        if (mAssets) mAssets->purge();
        mAssets.reset();
        if (mEngine) mEngine->dispose();
        mEngine.reset();
        platform::clearAllTimers();
        platform::Clock::setManual(false);
        mNative.close();
    }

    template <class Done>
    static bool pumpUntil(Done done, int passes = 500) {
        for (int i = 0; i < passes && !done(); ++i) {
            platform::Clock::advance(1.0);
            platform::runDueTimers();
        }
        return done();
    }

    void loadAssets() {
        platform::Files::setApplicationDirectory(testsupport::binaryDir());
        mAssets = std::make_unique<engine::utils::AssetManager>(mPixelScale, false);
        mAssets->verbose(false);
        const std::string atlases = mPixelScale == 1 ? "assets/" : "assets/hd/";
        mAssets->enqueue(atlases + "delvaroon_sprites.png", atlases + "delvaroon_sprites.xml",
                         atlases + "delvaroon_ui.png", atlases + "delvaroon_ui.xml");
        mAssets->scaleFactor(1);
        mAssets->enqueue("assets/fonts/cpix7.png", "assets/fonts/cpix7.fnt",
                         "assets/fonts/cpix9.png", "assets/fonts/cpix9.fnt",
                         "assets/fonts/cpix16.png", "assets/fonts/cpix16.fnt");
        double progress = 0;
        mAssets->loadQueue([&](double p) { progress = p; });
        ASSERT_TRUE(pumpUntil([&] { return progress == 1.0; }))
            << "loading stopped at " << progress;
        ASSERT_EQ(mAssets->failedAssets(), std::vector<std::string>{});
        // The root registers a cpix7 with another line height under this
        // name; the glyphs are the same.
        engine::text::TextField::registerBitmapFont(engine::text::TextField::getBitmapFont("cpix7"),
                                                    "cpix7_9");
    }

    engine::display::Stage& stage() { return mEngine->stage(); }
    engine::utils::AssetManager& assets() { return *mAssets; }

    // One engine frame: touches, "enterFrame", the default juggler.
    void frame(double seconds = 1.0 / 60) { mEngine->advanceTime(seconds); }
    // One touch event of the mouse (touch 0), processed at once.
    void touch(const char* phase, double x, double y) {
        mEngine->touchProcessor()->enqueue(0, phase, x, y);
        frame();
    }
    void tap(double x, double y) {
        touch(engine::events::TouchPhase::BEGAN, x, y);
        touch(engine::events::TouchPhase::ENDED, x, y);
    }

    // The engine's whole frame (stage and native overlay) as presented.
    platform::RgbaImage renderFrame() {
        mNative.requestCapture();
        mEngine->render();
        return mNative.capture();
    }
    // Writes a picture for people to look at: build/<preset>/screenshots/.
    static std::filesystem::path saveScreenshot(const platform::RgbaImage& image,
                                                const std::string& name) {
        const auto dir = testsupport::binaryDir() / "screenshots";
        std::filesystem::create_directories(dir);
        const auto path = dir / (name + ".png");
        EXPECT_TRUE(platform::savePng(path, image)) << path;
        return path;
    }

    int mPixelScale = 1;  // back-buffer pixels per point
    platform::NativeStage mNative;
    std::shared_ptr<platform::gpu::Stage3D> mStage3D;
    std::unique_ptr<engine::core::Engine> mEngine;
    std::unique_ptr<engine::utils::AssetManager> mAssets;
};

// Records the events a dispatcher hands a listener: type and data.
struct Recorded {
    std::string type;
    std::any data;
};

}  // namespace uitest
