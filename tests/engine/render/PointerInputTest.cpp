/*
 * Follows a mouse from native events queued on a fake-context platform stage to a Button's state
 * and its "triggered" event. Events given to post() stay queued until frame() pumps them and
 * dispatches an enterFrame, so several posts before one frame all land in the same engine frame.
 * The button is 100 × 50 at (100, 100), covering stage x 100..200 and y 100..150, and triggered
 * counts how often it fires.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/events/TouchEvent.h"
#include "engine/scene/events/TouchPhase.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ButtonState.h"
#include "tests/engine/render/RenderFixtures.h"
#include "tests/engine/render/WidgetFixtures.h"

using engine::display::Button;
using engine::display::ButtonState;
using engine::events::TouchEvent;
using platform::NativeEvent;

namespace {

// The whole road of a mouse: native events posted to the platform stage's
// queue, the engine's pointer handlers, the touch processor at the next frame
// and the touch events of the tree.
class PointerInputTest : public rendertest::FakeEngineTest {
protected:
    void SetUp() override {
        FakeEngineTest::SetUp();
        makeEngine();
        // Context creation completes through timer passes, so they run until the context is valid,
        // before the engine is started and given content.
        ASSERT_TRUE(rendertest::pumpUntil([&] { return mEngine->contextValid(); }));
        mEngine->start();
        button = std::make_shared<Button>(widgettest::texture(100, 50));
        button->x(100);
        button->y(100);
        button->addEventListener("triggered", platform::Function([this] { ++triggered; }));
        mEngine->stage().addChild(button);
    }
    void post(const char* type, double x, double y) {
        NativeEvent event;
        event.type = type;
        event.stageX = x;
        event.stageY = y;
        // Only queued; nothing reaches the engine until frame() pumps the queue.
        mNative.post(event);
    }
    void frame() {
        mNative.pumpEvents();
        platform::Clock::advance(16);
        NativeEvent enterFrame;
        enterFrame.type = "enterFrame";
        mNative.dispatch(enterFrame);
    }

    std::shared_ptr<Button> button;
    int triggered = 0;
};

}  // namespace

// (150, 120) lies inside the button. Down and up are posted for the same frame, yet the listener
// still hears began and then ended, followed by hover, so a press and release between two frames
// is not lost.
TEST_F(PointerInputTest, AClickBetweenTwoFramesTriggersTheButton) {
    std::vector<std::string> phases;
    button->addEventListener(TouchEvent::TOUCH, platform::Function([&](TouchEvent* e) {
                                 auto touch = e->getTouch(button.get());
                                 phases.push_back(touch ? touch->phase() : "none");
                             }));
    post("mouseMove", 150, 120);
    frame();
    EXPECT_EQ(button->state(), ButtonState::OVER);

    post("mouseDown", 150, 120);
    post("mouseUp", 150, 120);
    frame();
    EXPECT_EQ(triggered, 1);
    // After the release the mouse hovers where it is.
    EXPECT_EQ(phases, (std::vector<std::string>{"hover", "began", "ended", "hover"}));
    EXPECT_EQ(button->state(), ButtonState::OVER);
}

// The move to (300, 400), outside the button, is queued before the release in the same frame, so
// the release happens away from the button and it goes back to UP without firing.
TEST_F(PointerInputTest, ReleasingFarAwayDoesNotTrigger) {
    post("mouseDown", 150, 120);
    frame();
    EXPECT_EQ(button->state(), ButtonState::DOWN);
    post("mouseMove", 300, 400);
    post("mouseUp", 300, 400);
    frame();
    EXPECT_EQ(triggered, 0);
    EXPECT_EQ(button->state(), ButtonState::UP);
}

// (110, 120) is just inside the button's left edge; after mouseLeave the button is no longer
// hovered.
TEST_F(PointerInputTest, TheMouseLeavingTheWindowLeavesTheButton) {
    post("mouseMove", 110, 120);
    frame();
    EXPECT_EQ(button->state(), ButtonState::OVER);
    post("mouseLeave", 0, 0);
    frame();
    EXPECT_EQ(button->state(), ButtonState::UP);
}
