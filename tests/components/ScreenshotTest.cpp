// Pictures of the dialogs, a scroll window and the pause menu drawn with the
// generated atlases and fonts through the real GL path, written to
// build/<preset>/screenshots/ for people to look at. The checks only make
// sure that the parts landed where they belong.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "components/ConfirmDialog.h"
#include "components/InputDialog.h"
#include "components/PauseMenu.h"
#include "components/ScrollWindow.h"
#include "engine/assets/text/TextField.h"
#include "engine/render/display/Quad.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/events/TouchPhase.h"
#include "platform/NativeStage.h"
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
