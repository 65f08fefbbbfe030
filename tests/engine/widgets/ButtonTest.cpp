/*
 * Drives a Button through the touch processor's queue, as mouse input would arrive, and checks its
 * states, its trigger rule, its images and its label. The fixture puts the button on a stage and
 * counts its triggered events. input() queues one touch and advances one 1/60 s frame so the
 * processor delivers it. Tests then read the button's state and its first child, the contents
 * sprite that holds the body image, the optional label and the overlay, along with those
 * children's properties.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/display/Image.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/display/Stage.h"
#include "engine/scene/events/Event.h"
#include "engine/scene/events/TouchPhase.h"
#include "engine/scene/events/TouchProcessor.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ButtonState.h"
#include "platform/Errors.h"
#include "platform/Function.h"
#include "platform/Mouse.h"
#include "platform/NativeStage.h"
#include "tests/engine/assets/TextureFixtures.h"
#include "tests/engine/render/WidgetFixtures.h"

using engine::display::Button;
using engine::display::ButtonState;
using engine::display::Stage;
using engine::events::TouchPhase;
using engine::events::TouchProcessor;
using platform::Function;
using namespace widgettest;

namespace {

// A 100 × 50 button at (100, 100) on a 400 × 300 stage, pressed through the
// touch processor's queue as the engine feeds it from the mouse. Labels are
// text fields, which keep their fonts with the engine's (fake) context.
class ButtonTest : public assetstest::FakeTextureTest {
protected:
    void SetUp() override {
        stage->addChild(button);
        button->x(100);
        button->y(100);
        button->addEventListener("triggered", Function([this] { ++triggered; }));
    }

    void input(const char* phase, double x, double y) {
        // Touch ID 0 is used throughout, so each call continues the same touch.
        processor.enqueue(0, phase, x, y);
        processor.advanceTime(1.0 / 60);
    }
    // Presses at the centre, drags to (x, y) and releases there.
    void pressDragRelease(double x, double y) {
        input(TouchPhase::BEGAN, 150, 125);
        input(TouchPhase::MOVED, x, y);
        input(TouchPhase::ENDED, x, y);
    }

    std::shared_ptr<Stage> stage = std::make_shared<Stage>(400, 300);
    std::shared_ptr<engine::textures::Texture> up = texture(100, 50);
    // The button has only an up image and no down image, so pressing it shrinks the contents.
    std::shared_ptr<Button> button = std::make_shared<Button>(up);
    TouchProcessor processor{stage};
    int triggered = 0;
};

}  // namespace

TEST_F(ButtonTest, TriggersOnlyWhenReleasedWithinTheDragMargin) {
    struct Case {
        double x;
        int expected;
    };
    // The right edge is at 200; the margin reaches 50 points beyond it.
    for (const Case& c : {Case{249, 1}, Case{251, 0}, Case{150, 1}}) {
        SCOPED_TRACE(c.x);
        triggered = 0;
        pressDragRelease(c.x, 125);
        EXPECT_EQ(triggered, c.expected);
        // After every release the state is back to UP.
        EXPECT_EQ(button->state(), ButtonState::UP);
    }

    triggered = 0;  // out and back in presses it again
    input(TouchPhase::BEGAN, 150, 125);
    // 260 is past the margin, so the button shows UP while the touch goes on; moving back to 240
    // presses it again.
    input(TouchPhase::MOVED, 260, 125);
    EXPECT_EQ(button->state(), ButtonState::UP);
    input(TouchPhase::MOVED, 240, 125);
    EXPECT_EQ(button->state(), ButtonState::DOWN);
    input(TouchPhase::ENDED, 240, 125);
    EXPECT_EQ(triggered, 1);
}

TEST_F(ButtonTest, ATapBetweenTwoFramesTriggersOnce) {
    processor.enqueue(0, TouchPhase::BEGAN, 150, 125);
    processor.enqueue(0, TouchPhase::ENDED, 150, 125);
    // Both phases are queued before a single frame is advanced; the processor still plays them in
    // order, and the button triggers once.
    processor.advanceTime(1.0 / 60);
    EXPECT_EQ(triggered, 1);
}

TEST_F(ButtonTest, ATouchCancelledByDeactivationDoesNotTrigger) {
    input(TouchPhase::BEGAN, 150, 125);
    EXPECT_EQ(button->state(), ButtonState::DOWN);
    platform::NativeStage native;
    // A deactivate event from the native stage cancels the active touch, and the button returns to
    // UP without triggering.
    native.post({.type = platform::NativeEventType::DEACTIVATE});
    native.pumpEvents();
    EXPECT_EQ(button->state(), ButtonState::UP);
    EXPECT_EQ(triggered, 0);
}

TEST_F(ButtonTest, ShrinksWhenPressedWithoutADownImage) {
    input(TouchPhase::BEGAN, 150, 125);
    auto contents = button->getChildAt(0);
    // Pressed without a down image, the contents scale to 0.9 and move by half the lost size, (100
    // - 90)/2 = 5 and (50 - 45)/2 = 2.5, which keeps the centre in place.
    EXPECT_EQ(contents->scaleX(), 0.9);
    EXPECT_DOUBLE_EQ(contents->x(), 5);
    EXPECT_DOUBLE_EQ(contents->y(), 2.5);

    auto down = texture(100, 50);
    auto withDown = std::make_shared<Button>(up, "", down);
    withDown->state(ButtonState::DOWN);
    auto body = std::dynamic_pointer_cast<engine::display::Image>(
        std::dynamic_pointer_cast<engine::display::Sprite>(withDown->getChildAt(0))->getChildAt(0));
    // With a down image there is no shrink, and the body shows that image.
    EXPECT_EQ(withDown->getChildAt(0)->scaleX(), 1.0);
    EXPECT_EQ(body->texture(), down);
    // Removing the down image makes the body fall back to the up image.
    withDown->downState(nullptr);
    EXPECT_EQ(body->texture(), up);
}

TEST_F(ButtonTest, HoverShowsOverAndLeavingReturnsToUp) {
    input(TouchPhase::HOVER, 150, 125);
    EXPECT_EQ(button->state(), ButtonState::OVER);
    // Hovering also sets the mouse cursor to "button", and leaving resets it to "auto".
    EXPECT_EQ(platform::Mouse::cursor(), "button");
    input(TouchPhase::HOVER, 350, 250);
    EXPECT_EQ(button->state(), ButtonState::UP);
    EXPECT_EQ(platform::Mouse::cursor(), "auto");
}

TEST_F(ButtonTest, IgnoresTouchesWhileDisabled) {
    button->enabled(false);
    EXPECT_EQ(button->state(), ButtonState::DISABLED);
    // While disabled, the contents are drawn at half alpha.
    EXPECT_EQ(button->getChildAt(0)->alpha(), 0.5);
    pressDragRelease(150, 125);
    EXPECT_EQ(triggered, 0);
    EXPECT_EQ(button->state(), ButtonState::DISABLED);
    button->enabled(true);
    EXPECT_EQ(button->state(), ButtonState::UP);
}

TEST_F(ButtonTest, RefusesAMissingUpImageAndUnknownStates) {
    try {
        Button none(nullptr);
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Texture 'upState' cannot be null");
    }
    // The setter refuses null as well, just as the constructor does.
    EXPECT_THROW(button->upState(nullptr), platform::ArgumentError);
    try {
        button->state("pressed");
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Invalid button state: pressed");
    }
    EXPECT_EQ(button->state(), "pressed");
}

TEST_F(ButtonTest, ShowsANewUpImageWhereTheStateHasNoneOfItsOwn) {
    auto contents = std::dynamic_pointer_cast<engine::display::Sprite>(button->getChildAt(0));
    auto body = std::dynamic_pointer_cast<engine::display::Image>(contents->getChildAt(0));
    auto over = texture(100, 50);
    button->overState(over);
    button->state(ButtonState::OVER);
    EXPECT_EQ(body->texture(), over);
    auto newUp = texture(100, 50);
    button->upState(newUp);
    // The over state keeps its own image; only states without one follow the up image.
    EXPECT_EQ(body->texture(), over);  // "over" keeps its own
    button->state(ButtonState::DOWN);  // no down image: the up image, shrunk
    EXPECT_EQ(body->texture(), newUp);

    // The overlay goes on top on every access.
    auto overlay = button->overlay();
    // Index -1 reads the last child, which is the top one.
    EXPECT_EQ(contents->getChildAt(-1), overlay);
    contents->addChild(std::make_shared<engine::display::Sprite>());
    // Reading overlay() moves it back on top, above the sprite added after it; body, extra sprite
    // and overlay make three children.
    EXPECT_EQ(button->overlay(), overlay);
    EXPECT_EQ(contents->getChildAt(-1), overlay);
    EXPECT_EQ(contents->numChildren(), 3);
}

TEST_F(ButtonTest, ShowsItsLabelOnlyWhileItHasText) {
    EXPECT_EQ(button->fontSize(), 12);  // no label yet
    EXPECT_EQ(button->fontName(), "Verdana");
    auto contents = std::dynamic_pointer_cast<engine::display::Sprite>(button->getChildAt(0));

    // fontSize creates the label but does not add it until there is text.
    button->fontSize(20);  // makes the label without showing it
    EXPECT_EQ(button->fontSize(), 20);
    EXPECT_EQ(contents->numChildren(), 1);

    button->text("Play");
    ASSERT_EQ(contents->numChildren(), 2);
    auto label = contents->getChildAt(1);
    // The label takes the button's 100-wide bounds and is not touchable, so touches on it reach
    // the button.
    EXPECT_EQ(label->width(), 100);
    EXPECT_FALSE(label->touchable());

    auto overlay = button->overlay();
    // Empty text removes the label from the contents.
    button->text("");
    EXPECT_EQ(button->text(), "");
    EXPECT_EQ(label->parent(), nullptr);
    button->text("Again");  // the same label, on top of the overlay
    EXPECT_EQ(contents->getChildAt(-1), label);
    button->overlay();
    EXPECT_EQ(contents->getChildAt(-1), overlay);

    // textBounds sets the label's position and size.
    button->textBounds(engine::geom::Rectangle(10, 5, 80, 40));
    EXPECT_EQ(label->x(), 10);
    EXPECT_EQ(label->width(), 80);
    // "middle" is not a valid horizontal alignment, so the setter throws.
    EXPECT_THROW(button->textHAlign("middle"), platform::ArgumentError);
}

TEST_F(ButtonTest, ALabelMadeFromTheConstructorIsTouchedThroughTheButton) {
    auto labelled = std::make_shared<Button>(up, "Go");
    stage->addChild(labelled);
    labelled->y(200);
    int count = 0;
    labelled->addEventListener("triggered", Function([&] { ++count; }));
    // The labelled button sits at (0, 200), so (50, 225) is its centre, where the label lies.
    input(TouchPhase::BEGAN, 50, 225);
    input(TouchPhase::ENDED, 50, 225);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(labelled->text(), "Go");
}
