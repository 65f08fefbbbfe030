/*
 * Renders an HTML-styled text field with a drop shadow and a glow on a real headless GL stage,
 * then checks the frame by counting pixels in colour classes. SetUp opens a hidden 320 × 96
 * window, puts the clock under manual control and waits until the engine has a valid context.
 * TearDown disposes the engine before closing the window. The frame is also saved as a PNG in the
 * build folder. A last check compares the rows where the ink of two differently sized runs begins.
 */
#include <gtest/gtest.h>

#include "engine/assets/text/TextField.h"
#include "engine/render/core/Engine.h"
#include "platform/Png.h"
#include "platform/Timers.h"
#include "platform/gpu/Stage3D.h"
#include "tests/engine/render/RenderFixtures.h"
#include "tests/support/TestSupport.h"

using engine::text::TextField;
using rendertest::pixel;
using rendertest::Rgba;

namespace {

// An engine on a hidden 320 × 96 window, large enough for a line of text.
class SystemTextPixelTest : public ::testing::Test {
protected:
    static constexpr int WIDTH = 320, HEIGHT = 96;

    void SetUp() override {
        platform::StageOptions options;
        options.width = WIDTH;
        options.height = HEIGHT;
        options.headless = true;
        ASSERT_TRUE(mStage.open(options)) << "no GL 3.3 core context";
        platform::clearAllTimers();
        platform::Clock::setManual(true);
        platform::Clock::resetManual();
        mStage.setColor(0x102030);
        mEngine = std::make_unique<engine::core::Engine>(
            engine::core::RootClass{}, &mStage, engine::geom::Rectangle(0, 0, WIDTH, HEIGHT),
            std::make_shared<platform::gpu::Stage3D>(), "auto", std::string("auto"));
        // The engine's context is not valid straight away, so events are pumped until it is.
        ASSERT_TRUE(rendertest::pumpUntil([&] { return mEngine->contextValid(); }));
    }
    void TearDown() override {
        if (mEngine) mEngine->dispose();
        mEngine.reset();
        platform::clearAllTimers();
        platform::Clock::setManual(false);
        mStage.close();
    }

    platform::RgbaImage renderFrame() {
        // The capture is requested before the render and read after it, so it holds this frame.
        mStage.requestCapture();
        mEngine->render();
        return mStage.capture();
    }

    platform::NativeStage mStage;
    std::unique_ptr<engine::core::Engine> mEngine;
};

// Styled runs with a glow and a drop shadow, on screen. The picture goes to
// the build folder for a look.
TEST_F(SystemTextPixelTest, HtmlRunsWithGlowAndDropShadow) {
    auto field = std::make_shared<TextField>(
        WIDTH - 10, HEIGHT - 10,
        "<b>Bold</b> <i>italic</i> <font color='#ff3030'>red</font> "
        "<font size='34' color='#60a0ff'>Big</font> <font size='11'>small</font><br>"
        "<p align='right'><u>under</u> &lt;right&gt;</p>",
        "Verdana", 18, 0xFFFFFF);
    field->isHtmlText(true);
    field->hAlign("left");
    field->vAlign("top");
    field->nativeFilters({{"dropShadow",
                           {{"color", 0x000000},
                            {"distance", 4},
                            {"angle", 45},
                            {"blurX", 3},
                            {"blurY", 3},
                            {"alpha", 0.9}}},
                          {"glow",
                           {{"color", 0xFFC000},
                            {"alpha", 0.9},
                            {"blurX", 8},
                            {"blurY", 8},
                            {"strength", 2},
                            {"quality", 2}}}});
    field->x(5);
    field->y(5);
    mEngine->stage().addChild(field);
    const platform::RgbaImage frame = renderFrame();
    EXPECT_TRUE(platform::savePng(testsupport::binaryDir() / "text-effects.png", frame));

    // Each counter adds one for every pixel whose test holds. The shadow test needs blue under 20,
    // which the background, 0x102030 or (16, 32, 48), fails.
    int red = 0, blue = 0, white = 0, glow = 0, shadow = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            const Rgba p = pixel(frame, x, y);
            // The red run is #ff3030, so its pixels have high red and low green and blue.
            red += p.r > 220 && p.g < 80 && p.b < 80;
            // The big run is #60a0ff, that is (96, 160, 255): red under 120, green between 130 and
            // 190, blue above 220.
            blue += p.b > 220 && p.r < 120 && p.g > 130 && p.g < 190;
            white += p.r > 240 && p.g > 240 && p.b > 240;
            // Glow pixels lean towards #ffc000: strong red, some green and little blue, with red
            // above green.
            glow += p.r > 120 && p.g > 70 && p.b < 50 && p.r > p.g;
            shadow += p.r < 60 && p.g < 40 && p.b < 20;  // darker than the background
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 60);
    EXPECT_GT(white, 100);
    EXPECT_GT(glow, 300);
    EXPECT_GT(shadow, 20);

    // The large run's ink reaches higher than the line's other text.
    auto topOf = [&](auto match) {
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
                if (match(pixel(frame, x, y))) return y;
        return HEIGHT;
    };
    // The 34-point blue run must start more than 8 rows above the red run, which uses the field's
    // size of 18.
    EXPECT_LT(topOf([](const Rgba& p) { return p.b > 220 && p.r < 120; }),
              topOf([](const Rgba& p) { return p.r > 220 && p.g < 80 && p.b < 80; }) - 8);
}

}  // namespace
