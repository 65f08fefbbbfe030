/*
 * Tests simulated multitouch on a stage: a touch processor is fed queued mouse touches, and
 * keyboard events dispatched on the stage turn on a second touch and its marker. The fixture logs
 * only touches whose timestamp matches the event's, so each frame's log holds just the touches
 * that changed in that frame. Control (key 17) mirrors the mouse through the stage centre. With
 * Shift (16) also held, the second touch follows the mouse's moves by the same offset instead.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/display/Stage.h"
#include "engine/scene/events/KeyboardEvent.h"
#include "engine/scene/events/TouchEvent.h"
#include "engine/scene/events/TouchPhase.h"
#include "engine/scene/events/TouchProcessor.h"
#include "platform/Function.h"
#include "tests/engine/assets/TextureFixtures.h"

using engine::display::Stage;
using engine::events::KeyboardEvent;
using engine::events::TouchEvent;
using engine::events::TouchPhase;
using engine::events::TouchProcessor;
using platform::Function;

namespace {

// Simulated multitouch on a 400 × 300 stage (centre (200, 150)); every
// updated touch is written down as "id phase x,y".
class SimulatedMultitouchTest : public assetstest::FakeTextureTest {
protected:
    void SetUp() override {
        processor.simulateMultitouch(true);
        // The timestamp filter drops touches that are still held but were not updated in this
        // dispatch.
        stage->addEventListener(TouchEvent::TOUCH, Function([this](TouchEvent* e) {
                                    for (const auto& t : e->touches())
                                        if (t->timestamp() == e->timestamp())
                                            log.push_back(std::to_string(t->id()) + " " +
                                                          t->phase() + " " +
                                                          std::to_string(int(t->globalX())) + "," +
                                                          std::to_string(int(t->globalY())));
                                }));
    }
    void key(const char* type, uint32_t code) {
        KeyboardEvent event(type, 0, code);
        stage->dispatchEvent(event);
    }
    // Each call advances the processor a tenth of a second, which is what makes queued touches and
    // key changes show up in the log.
    void frame() { processor.advanceTime(0.1); }

    std::shared_ptr<Stage> stage = std::make_shared<Stage>(400, 300);
    TouchProcessor processor{stage};
    std::vector<std::string> log;
};

}  // namespace

TEST_F(SimulatedMultitouchTest, ASecondTouchMirrorsTheMouseWhileControlIsHeld) {
    // Turning simulation on a second time must not add a second marker child.
    processor.simulateMultitouch(true);  // still one marker
    EXPECT_EQ(stage->numChildren(), 1);
    EXPECT_FALSE(stage->getChildAt(0)->visible());

    processor.enqueue(0, TouchPhase::HOVER, 150, 100);
    frame();
    log.clear();
    key(KeyboardEvent::KEY_DOWN, 17);
    EXPECT_TRUE(stage->getChildAt(0)->visible());
    frame();
    // The mirror of (150, 100) through the centre (200, 150) is 2·200 − 150 = 250 and 2·150 − 100
    // = 200.
    EXPECT_EQ(log, (std::vector<std::string>{"1 hover 250,200"}));

    log.clear();
    processor.enqueue(0, TouchPhase::BEGAN, 160, 100);
    frame();
    // Both touches begin in the same frame; (160, 100) mirrors to (240, 200).
    EXPECT_EQ(log, (std::vector<std::string>{"0 began 160,100", "1 began 240,200"}));

    log.clear();
    key(KeyboardEvent::KEY_UP, 17);
    frame();
    // Releasing Control ends touch 1 at its last position and hides the marker again.
    EXPECT_EQ(log, (std::vector<std::string>{"1 ended 240,200"}));
    EXPECT_FALSE(stage->getChildAt(0)->visible());

    processor.simulateMultitouch(false);
    EXPECT_EQ(stage->numChildren(), 0);
    EXPECT_FALSE(processor.simulateMultitouch());
}

TEST_F(SimulatedMultitouchTest, ShiftMovesBothTouchesInParallel) {
    processor.enqueue(0, TouchPhase::HOVER, 150, 100);
    frame();
    key(KeyboardEvent::KEY_DOWN, 17);
    key(KeyboardEvent::KEY_DOWN, 16);
    frame();
    log.clear();
    processor.enqueue(0, TouchPhase::HOVER, 170, 110);
    frame();
    // With Shift held, the mouse moved by (+20, +10), so touch 1 moves the same amount from (250,
    // 200) to (270, 210) instead of mirroring.
    EXPECT_EQ(log, (std::vector<std::string>{"0 hover 170,110", "1 hover 270,210"}));
}
