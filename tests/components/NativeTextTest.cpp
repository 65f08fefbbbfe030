/*
 * Tests the NativeText wrapper on the fixture's engine. They cover how it sizes and places its
 * native input after it joins the native overlay, and which event listeners it hands to that input
 * and which it keeps. They also cover how freeze swaps the input for a still picture, and that the
 * input is drawn in back-buffer pixels rather than overlay points. Each test starts from the
 * wrapper built in SetUp and adds it to the native overlay when it needs a stage, because the
 * viewport and stage are only set from there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "components/NativeText.h"
#include "engine/render/display/Image.h"
#include "engine/scene/display/Sprite.h"
#include "platform/NativeStage.h"
#include "platform/text/NativeTextField.h"
#include "tests/components/UiFixture.h"

using platform::Function;
using ui::components::NativeText;

namespace {

class NativeTextTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A fatal failure in the fixture's SetUp, such as no GL context or assets that failed to
        // load, leaves mEngine unusable, so the wrapper is not built.
        if (HasFatalFailure()) return;
        text = std::make_shared<NativeText>(*mEngine);
    }
    // ascent + descent of the font at that size, as the wrapper measures it.
    static double fontHeight(double size) {
        // A separate field measures the font, so the expected sizes below come from the same
        // metrics the wrapper uses.
        platform::text::NativeTextField field;
        field.defaultTextFormat(platform::text::TextFormat("Arial", size));
        field.text("QQQ");
        const auto metrics = field.getLineMetrics(0);
        return metrics.ascent + metrics.descent;
    }
    // Pumping right after posting means the focused input has handled the key before the next
    // check runs.
    void postKeyUp(uint32_t code) {
        platform::NativeEvent event;
        event.type = platform::NativeEventType::KEY_UP;
        event.keyCode = code;
        mNative.post(event);
        mNative.pumpEvents();
    }

    std::shared_ptr<NativeText> text;
};

TEST_F(NativeTextTest, ViewportFollowsTheWrapperOnceOnTheStage) {
    text->fontFamily("Arial");
    text->fontSize(20);
    text->x(50);
    text->y(60);
    text->width(100.7);
    // The wrapper keeps whole points: 100.7 is truncated to 100.
    EXPECT_EQ(text->width(), 100u);
    // Off the stage the native viewport is untouched.
    EXPECT_EQ(text->stageText().viewPort(), platform::text::ViewPort{});
    EXPECT_EQ(text->stageText().stage(), nullptr);

    mEngine->nativeOverlay().addChild(text);
    const double h = fontHeight(20);
    EXPECT_EQ(text->stageText().stage(), &mNative);
    // The viewport height is 2h − 20 rounded to the nearest whole number, so for a font height of
    // 23 it would be 26.
    EXPECT_EQ(text->stageText().viewPort(),
              (platform::text::ViewPort{50, 60, 100, std::floor(2 * h - 20 + 0.5)}));
    EXPECT_EQ(text->height(), static_cast<uint32_t>(22 + h));
    // The height comes from the font, so setting it has no effect: for h = 23 it stays 45.
    text->height(500);
    EXPECT_EQ(text->height(), static_cast<uint32_t>(22 + h));
    text->y(70);
    EXPECT_EQ(text->stageText().viewPort().y, 70);

    // The second argument is a line count, and more than one line makes the input multiline. The
    // height then grows by one font height per line, giving 22 + 3h.
    auto lines = std::make_shared<NativeText>(*mEngine, 3);
    EXPECT_TRUE(lines->multiline());
    lines->fontSize(20);
    mEngine->nativeOverlay().addChild(lines);
    EXPECT_EQ(lines->height(), static_cast<uint32_t>(22 + 3 * h));

    // Removal disposes the input for good.
    text->removeFromParent();
    EXPECT_TRUE(text->stageText().disposed());
}

TEST_F(NativeTextTest, InputEventsGoToTheInputOthersToTheWrapper) {
    mEngine->nativeOverlay().addChild(text);
    int keyUps = 0;
    const Function onKeyUp([&] { ++keyUps; });
    // A keyUp listener is handed to the native input and not kept on the wrapper, while complete
    // stays on the wrapper, as the hasEventListener checks show.
    text->addEventListener("keyUp", onKeyUp);
    text->addEventListener("complete", Function([] {}));
    EXPECT_TRUE(text->stageText().hasEventListener("keyUp"));
    EXPECT_FALSE(text->hasEventListener("keyUp"));
    EXPECT_TRUE(text->hasEventListener("complete"));
    EXPECT_FALSE(text->stageText().hasEventListener("complete"));
    // Focus must go to the native input first, or the posted key reaches nothing.
    text->assignFocus();
    postKeyUp(13);
    EXPECT_EQ(keyUps, 1);
    // Removing the listener through the wrapper also removes it from the input, so the second
    // key-up leaves the count at 1.
    text->removeEventListener("keyUp", onKeyUp);
    postKeyUp(13);
    EXPECT_EQ(keyUps, 1);
}

TEST_F(NativeTextTest, FreezeSwapsTheInputForAStillPicture) {
    // An unfreeze with no freeze before it adds no child and keeps the input shown.
    text->unfreeze();  // nothing to undo
    EXPECT_EQ(text->numChildren(), 0);
    EXPECT_TRUE(text->stageText().visible());

    text->fontSize(20);
    text->width(120);
    text->text("FROZEN");
    mEngine->nativeOverlay().addChild(text);
    // Freeze puts the snapshot at child index 0, at x 0 and as wide as the wrapper, and hides the
    // native input. Unfreeze removes the snapshot again.
    text->freeze();
    ASSERT_NE(text->snapshot(), nullptr);
    EXPECT_EQ(text->getChildIndex(text->snapshot().get()), 0);
    EXPECT_DOUBLE_EQ(text->snapshot()->x(), 0);
    EXPECT_DOUBLE_EQ(text->snapshot()->width(), 120);
    EXPECT_FALSE(text->stageText().visible());
    text->unfreeze();
    EXPECT_EQ(text->snapshot(), nullptr);
    EXPECT_EQ(text->numChildren(), 0);
    EXPECT_TRUE(text->stageText().visible());

    // An input of no width (none, or not a number) has no picture to take.
    for (double width : {0.0, std::nan("")}) {
        text->width(width);
        text->freeze();
        EXPECT_EQ(text->snapshot(), nullptr) << width;
        EXPECT_TRUE(text->stageText().visible()) << width;
    }
}

TEST_F(NativeTextTest, DrawsInNativePixelsWhateverTheOverlaysScale) {
    // A stage of 160 × 240 points on 320 × 480 pixels: the overlay is
    // scaled by two, the input is not.
    stage().stageWidth(160);
    stage().stageHeight(240);
    mEngine->updateNativeOverlay();
    text->color(0xFFFFFF);
    text->fontSize(24);
    text->x(10);
    text->y(10);
    text->width(150);
    text->text("MMMMMM");
    mEngine->nativeOverlay().addChild(text);
    const auto image = renderFrame();
    auto white = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (image.argbAt(x, y) == 0xFFFFFFFF) ++n;
        return n;
    };
    // This counts white pixels from x 10 to 160 over the viewport's rows, and more than 100 shows
    // the text was drawn there.
    EXPECT_GT(white(10, 10, 160, 10 + static_cast<int>(text->stageText().viewPort().height)), 100);
    // No white from pixel row 60 down shows the input was not doubled along with the overlay.
    EXPECT_EQ(white(0, 60, 320, 480), 0);
}

}  // namespace
