// Pictures of the dialogs, a scroll window and the pause menu drawn with the
// generated atlases and fonts through the real GL path, written to
// build/<preset>/screenshots/ for people to look at. The checks only make
// sure that the parts landed where they belong.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "components/ConfirmDialog.h"
#include "components/InputDialog.h"
#include "components/NativeText.h"
#include "components/PauseMenu.h"
#include "components/ScrollWindow.h"
#include "engine/assets/text/TextField.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/Quad.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/events/TouchPhase.h"
#include "platform/NativeStage.h"
#include "platform/display/BitmapData.h"
#include "platform/text/NativeTextField.h"
#include "platform/text/StageText.h"
#include "platform/text/TextFormat.h"
#include "tests/components/UiFixture.h"

using engine::events::TouchPhase;
using namespace ui::components;

namespace {

class ScreenshotTest : public uitest::UiTest {
protected:
    // A plain backdrop with a few stripes, so that dimming and translucency show.
    void backdrop() {
        for (int i = 0; i < 8; ++i) {
            auto stripe = std::make_shared<engine::display::Quad>(320, 30, 0x4A6A8A);
            stripe->y(i * 60);
            stage().addChild(stripe);
        }
    }
    static bool differs(uint32_t a, uint32_t b) {
        auto channel = [](uint32_t c, int s) { return static_cast<int>((c >> s) & 0xFF); };
        for (int s : {0, 8, 16})
            if (std::abs(channel(a, s) - channel(b, s)) > 24) return true;
        return false;
    }
};

TEST_F(ScreenshotTest, ConfirmDialog) {
    backdrop();
    auto dialog = ConfirmDialog::create(
        *mEngine, assets(),
        "LOSE ALL YOUR LUMINUM CRYSTALS, UPGRADES, LOCAL HIGHSCORES, AND ACHIEVEMENTS AND START "
        "OVER? REALLY?",
        "RESET", "CANCEL");
    const auto image = renderFrame();
    saveScreenshot(image, "confirm_dialog");
    // The window stands out from the dimmed stage around it.
    EXPECT_TRUE(differs(image.argbAt(160, 160), image.argbAt(160, 100)));
    EXPECT_TRUE(differs(image.argbAt(100, 262), image.argbAt(100, 300)));
    dialog->destroy();
}

TEST_F(ScreenshotTest, InputDialogWithTypedName) {
    backdrop();
    auto dialog = InputDialog::create(*mEngine, assets(),
                                      "YOU HAVE A NEW HIGHSCORE! ENTER YOUR NAME:", "ACE");
    platform::NativeEvent typed;
    typed.type = platform::NativeEventType::TEXT_INPUT;
    typed.text = " PILOT";
    mNative.post(typed);
    mNative.pumpEvents();
    const auto image = renderFrame();
    saveScreenshot(image, "input_dialog");
    // Dark text on the light frame between its left edge and the middle.
    int dark = 0;
    for (int y = 125; y < 150; ++y)
        for (int x = 65; x < 160; ++x)
            if ((image.argbAt(x, y) & 0xFF) < 0x40) ++dark;
    EXPECT_GT(dark, 30);
    dialog->destroy();
}

// The name prompt at one and two back-buffer pixels per point (SD and HD
// atlases).
class NamePromptScreenshotTest : public uitest::UiTest, public ::testing::WithParamInterface<int> {
protected:
    NamePromptScreenshotTest() { mPixelScale = GetParam(); }

    // The first and last rows (inclusive) with a dark pixel in the given
    // columns and rows of a picture; {-1, -1} when there is none.
    template <class Dark>
    static std::pair<int, int> inkRows(int left, int right, int top, int bottom, Dark dark) {
        std::pair<int, int> rows{-1, -1};
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (dark(x, y)) {
                    if (rows.first < 0) rows.first = y;
                    rows.second = y;
                    break;
                }
        return rows;
    }
};

TEST_P(NamePromptScreenshotTest, TheWholeNameShowsCentredInTheFrame) {
    const int s = GetParam();
    auto dialog = InputDialog::create(*mEngine, assets(), "ENTER YOUR NAME", "Quigley");
    // Past the caret's bright half: only the letters are dark.
    platform::Clock::advance(platform::text::StageText::CARET_BLINK_MILLISECONDS + 10);
    const auto image = renderFrame();
    saveScreenshot(image, s == 1 ? "name_prompt_sd" : "name_prompt_hd");
    ASSERT_EQ(image.width, 320 * s);

    // The frame's light inside, within its outline (two points wide), and
    // clear of its rounded corners.
    auto& frame = *dialog->textFieldFrame();
    const int innerLeft = static_cast<int>(frame.x() + 5) * s;
    const int innerRight = static_cast<int>(frame.x() + frame.width() - 5) * s - 1;
    const int innerTop = static_cast<int>(frame.y() + 2) * s;
    const int innerBottom = static_cast<int>(frame.y() + frame.height() - 2) * s - 1;
    const auto dark = [&](int x, int y) { return (image.argbAt(x, y) & 0xFF) < 0x80; };
    const auto shown = inkRows(innerLeft, innerRight, innerTop, innerBottom, dark);

    // "Quigley" set alone, unclipped, in the prompt's font: the full height
    // of its ink, from the tops of Q and l to the tails of g and y.
    const auto& input = dialog->nativeText()->stageText();
    platform::text::NativeTextField field;
    field.defaultTextFormat(
        platform::text::TextFormat(input.fontFamily(), input.fontSize(), 0x000000));
    field.width(400);
    field.height(200);
    field.text("Quigley");
    platform::BitmapData alone(400, 200, true, 0xFFFFFFFF);
    field.drawTo(alone, 0, 50);
    const auto full = inkRows(0, 399, 0, 199,
                              [&](int x, int y) { return (alone.getPixel32(x, y) & 0xFF) < 0x80; });
    ASSERT_GE(full.first, 0);
    EXPECT_GE(input.fontSize(), 16 * s) << "still a readable size";

    ASSERT_GE(shown.first, 0) << "no name inside the frame";
    // Clear rows between the ink and the outline at the top and the bottom.
    EXPECT_GT(shown.first, innerTop);
    EXPECT_LT(shown.second, innerBottom);
    EXPECT_EQ(shown.second - shown.first, full.second - full.first) << "the name is cut";
    // Centred: the space above and below differ by at most a point.
    EXPECT_LE(std::abs((shown.first - innerTop) - (innerBottom - shown.second)), s)
        << "ink rows " << shown.first << ".." << shown.second << " in " << innerTop << ".."
        << innerBottom;
    dialog->destroy();
}

INSTANTIATE_TEST_SUITE_P(ContentScales, NamePromptScreenshotTest, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "SD" : "HD"; });

TEST_F(ScreenshotTest, ScrollWindowScrolled) {
    backdrop();
    auto list = std::make_shared<engine::display::Sprite>();
    for (int i = 0; i < 30; ++i) {
        auto line = std::make_shared<engine::text::TextField>(
            270, 20, std::to_string(i + 1) + ".  PILOT " + std::to_string(1000 * (30 - i)), "cpix9",
            -1, 0xE0E0E0);
        line->hAlign("left");
        line->y(i * 20);
        list->addChild(line);
    }
    auto window = std::make_shared<ScrollWindow>(mEngine->juggler(), assets(), 0, 266, list);
    window->x(20);
    window->y(100);
    stage().addChild(window);
    // Dragged up by 120 points: the bar shows a third of the way down.
    touch(TouchPhase::BEGAN, 150, 300);
    touch(TouchPhase::MOVED, 150, 240);
    touch(TouchPhase::MOVED, 150, 180);
    const auto image = renderFrame();
    saveScreenshot(image, "scroll_window");
    EXPECT_EQ(list->y(), -120);
    // Nothing of the list is drawn outside the window.
    EXPECT_FALSE(differs(image.argbAt(100, 400), 0xFF203040));
    touch(TouchPhase::ENDED, 150, 180);
    window->dispose();
}

TEST_F(ScreenshotTest, PauseMenu) {
    backdrop();
    auto menu = std::make_shared<ui::components::PauseMenu>(assets());
    stage().addChild(menu);
    const auto image = renderFrame();
    saveScreenshot(image, "pause_menu");
    EXPECT_TRUE(differs(image.argbAt(160, 420), image.argbAt(160, 350)));
    menu->destroy();
}

}  // namespace
