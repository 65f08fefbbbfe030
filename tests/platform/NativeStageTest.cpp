#include "platform/NativeStage.h"

#include "platform/Gl.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

class NativeStageTest : public testsupport::GlStageTest {};

TEST_F(NativeStageTest, ClearsRealContextAndReadsPixelsBack) {
    EXPECT_GE(epoxy_gl_version(), 33);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Mark the top-left pixel to check that rows come back top to bottom.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 63, 1, 1);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const auto image = mStage.readPixels();
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 64);
    EXPECT_EQ(image.argbAt(0, 0), 0xFF0000FFu);
    const uint32_t orange = image.argbAt(10, 10);
    EXPECT_EQ(orange >> 16, 0xFFFFu);
    EXPECT_NEAR(static_cast<int>((orange >> 8) & 0xFF), 128, 1);
    EXPECT_EQ(orange & 0xFF, 0u);
}

TEST_F(NativeStageTest, InjectedInputReachesListenersByPriority) {
    std::vector<std::string> heard;
    mStage.addEventListener("mouseDown", [&](const platform::NativeEvent& e) {
        heard.push_back("low " + std::to_string(static_cast<int>(e.stageX)));
    });
    const int high = mStage.addEventListener(
        "mouseDown", [&](const platform::NativeEvent&) { heard.push_back("high"); }, 10);
    platform::NativeEvent down;
    down.type = "mouseDown";
    down.stageX = 12;
    mStage.post(down);
    EXPECT_TRUE(heard.empty());  // queued until the next pump
    mStage.pumpEvents();
    EXPECT_EQ(heard, (std::vector<std::string>{"high", "low 12"}));

    mStage.removeEventListener(high);
    heard.clear();
    mStage.post(down);
    mStage.pumpEvents();
    EXPECT_EQ(heard, (std::vector<std::string>{"low 12"}));
}

TEST_F(NativeStageTest, ResizeUpdatesStageSize) {
    platform::NativeEvent resize;
    resize.type = "resize";
    resize.stageX = 100;
    resize.stageY = 50;
    mStage.post(resize);
    mStage.pumpEvents();
    EXPECT_EQ(mStage.stageWidth(), 100);
    EXPECT_EQ(mStage.stageHeight(), 50);
}
