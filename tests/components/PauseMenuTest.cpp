/*
 * Tests the PauseMenu inside a parent sprite that stands for the session. It covers the menu's
 * layout once on the stage, that a touch ending on the overlay or its texts resumes, that the quit
 * button quits, and that destroy detaches its handlers. The fixture listens for both menu events
 * on the menu and on the parent, so the tests can check that the events never reach the parent.
 * The menu builds its children only once it is on the stage, which is why it is checked empty
 * before being added.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/PauseMenu.h"
#include "components/UIEvents.h"
#include "engine/assets/text/TextField.h"
#include "engine/render/display/Quad.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/events/TouchPhase.h"
#include "engine/widgets/Button.h"
#include "platform/Trace.h"
#include "tests/components/UiFixture.h"

using engine::events::TouchPhase;
using platform::Function;
using ui::UIEvents;
using ui::components::PauseMenu;

namespace {

// The menu inside a parent (the session), on the 320 × 480 stage.
class PauseMenuTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        if (HasFatalFailure()) return;
        menu = std::make_shared<PauseMenu>(assets());
        for (const char* type : {UIEvents::MENU_RESUME, UIEvents::MENU_QUIT}) {
            // The type is captured by value, so each listener records its own event type.
            menu->addEventListener(type, Function([this, type] { heard.push_back(type); }));
            // heardAbove counts events that reach the parent, and every test expects 0.
            session->addEventListener(type, Function([this] { ++heardAbove; }));
        }
        EXPECT_EQ(menu->numChildren(), 0);  // nothing before the stage
        session->addChild(menu);
        stage().addChild(session);
    }

    std::shared_ptr<engine::display::Sprite> session = std::make_shared<engine::display::Sprite>();
    std::shared_ptr<PauseMenu> menu;
    std::vector<std::string> heard;
    int heardAbove = 0;
};

TEST_F(PauseMenuTest, LaysItselfOutOnTheStage) {
    // The overlay comes first so it is drawn beneath the texts and the button, and the quit button
    // is last.
    ASSERT_EQ(menu->numChildren(), 4);
    EXPECT_EQ(menu->getChildAt(0), menu->overlay());
    EXPECT_EQ(menu->getChildAt(3), menu->buttonQuit());
    EXPECT_DOUBLE_EQ(menu->overlay()->width(), 320);
    EXPECT_DOUBLE_EQ(menu->overlay()->height(), 480);
    EXPECT_EQ(menu->overlay()->color(), 0x000511u);
    EXPECT_DOUBLE_EQ(menu->overlay()->alpha(), 0.7);
    EXPECT_EQ(menu->titleText()->text(), "PAUSED");
    EXPECT_DOUBLE_EQ(menu->titleText()->y(), 200);
    EXPECT_EQ(menu->resumeText()->text(), "Touch to resume");
    EXPECT_EQ(menu->resumeText()->fontName(), "cpix7");
    EXPECT_DOUBLE_EQ(menu->resumeText()->y(), 240);
    // (320 − 180) / 2 = 70, which centres the button on the stage.
    EXPECT_DOUBLE_EQ(menu->buttonQuit()->x(), 70);  // the button is 180 wide
    EXPECT_DOUBLE_EQ(menu->buttonQuit()->y(), 400);
    EXPECT_EQ(menu->buttonQuit()->text(), "QUIT GAME");
}

TEST_F(PauseMenuTest, ATouchEndingOnTheOverlayResumes) {
    // The capture collects the menu's trace lines for this test only.
    platform::TraceCapture trace;
    tap(160, 215);  // on "PAUSED"
    tap(160, 250);  // on "Touch to resume"
    tap(20, 20);    // on the empty overlay
    // Begun on the overlay, ended on the button: the touch is the overlay's.
    touch(TouchPhase::BEGAN, 160, 100);
    touch(TouchPhase::MOVED, 160, 420);
    touch(TouchPhase::ENDED, 160, 420);
    // Three taps plus the dragged touch each resume once, giving four events and four trace lines.
    EXPECT_EQ(heard, std::vector<std::string>(4, UIEvents::MENU_RESUME));
    EXPECT_EQ(trace.lines(), std::vector<std::string>(4, "  -> Resume"));
    EXPECT_EQ(heardAbove, 0);
}

TEST_F(PauseMenuTest, QuitGameQuitsAndATouchDraggedOffItDoesNothing) {
    platform::TraceCapture trace;
    // A touch that begins on the quit button and ends on the overlay neither quits nor resumes.
    touch(TouchPhase::BEGAN, 160, 420);
    touch(TouchPhase::MOVED, 160, 100);
    touch(TouchPhase::ENDED, 160, 100);
    EXPECT_TRUE(heard.empty());

    tap(160, 420);
    EXPECT_EQ(heard, std::vector<std::string>{UIEvents::MENU_QUIT});
    // Quitting traces the handler call and then the action, whereas resuming traces only the
    // action.
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{"PauseMenu.buttonHandler()", "  -> Quit"}));
    EXPECT_EQ(heardAbove, 0);
}

TEST_F(PauseMenuTest, DestroyReleasesTheParts) {
    // The overlay is held before destroy empties the menu, so its listener can still be checked.
    auto overlay = menu->overlay();
    menu->destroy();
    EXPECT_EQ(menu->numChildren(), 0);
    EXPECT_FALSE(overlay->hasEventListener("touch"));
    EXPECT_FALSE(menu->buttonQuit()->hasEventListener("triggered"));
    session->removeChild(menu.get());
    // With the menu destroyed and removed, a tap on the overlay's area is heard by nobody.
    tap(20, 20);
    EXPECT_TRUE(heard.empty());
}

}  // namespace
