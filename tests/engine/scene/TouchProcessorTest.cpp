/*
 * Drives a TouchProcessor by queueing raw touch phases and positions, then advancing time, and
 * checks which objects hear TouchEvent::TOUCH and with what phase. The fixture builds a stage
 * holding one group with boxes a and b, b moved to x 100. Each listener records name:phase for the
 * touch that concerns its object, or none. Queued input turns into events only inside advanceTime,
 * so each test enqueues, advances and then inspects seen. The tests cover batching, bubbling, tap
 * counting, hover exits, the mouse leaving the stage, deactivation, re-entrant queueing and
 * modifier keys.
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
#include "platform/NativeStage.h"
#include "tests/engine/scene/SceneFixtures.h"

using engine::display::Stage;
using engine::events::Event;
using engine::events::KeyboardEvent;
using engine::events::Touch;
using engine::events::TouchEvent;
using engine::events::TouchPhase;
using engine::events::TouchProcessor;
using platform::Function;
using namespace scenetest;

namespace {

// A 320 × 240 stage with two 100 × 100 boxes side by side in one group; every
// touch event that reaches an object is written down as seen there.
class TouchProcessorTest : public ::testing::Test {
protected:
    // The processor is made after the tree is built; a spans x 0–100 and b x 100–200, so x 10 hits
    // a and x 110 hits b.
    void SetUp() override {
        stage = std::make_shared<Stage>(320, 240);
        stage->addChild(holder);
        holder->addChild(a);
        holder->addChild(b);
        b->x(100);
        processor = std::make_unique<TouchProcessor>(stage);
        // Each listener captures its object and name by value, so one lambda serves all three;
        // getTouch gives null when the event has no touch for that object, which is logged as
        // none.
        for (auto [object, name] : {std::pair<DisplayObject*, std::string>{a.get(), "a"},
                                    {b.get(), "b"},
                                    {holder.get(), "holder"}}) {
            object->addEventListener(
                TouchEvent::TOUCH, Function([this, object = object, name = name](TouchEvent* e) {
                    auto touch = e->getTouch(object);
                    seen.push_back(name + ":" + (touch ? touch->phase() : "none"));
                    events.push_back(e);
                }));
        }
    }

    std::shared_ptr<Stage> stage;
    std::shared_ptr<Group> holder = group("holder");
    std::shared_ptr<Box> a = box(100, 100, "a");
    std::shared_ptr<Box> b = box(100, 100, "b");
    std::unique_ptr<TouchProcessor> processor;
    std::vector<std::string> seen;
    std::vector<TouchEvent*> events;  // identities only: the events are gone
};

}  // namespace

// Both phases of touch 0 arrive before the frame, yet each still gives its own event, bubbling
// from a to holder, first for began and then for ended; afterwards no touch is current.
TEST_F(TouchProcessorTest, BeganAndEndedBetweenTwoFramesGiveTwoEventsInOneFrame) {
    processor->enqueue(0, TouchPhase::BEGAN, 10, 10);
    processor->enqueue(0, TouchPhase::ENDED, 12, 10);
    processor->advanceTime(0.016);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"a:began", "holder:began", "a:ended", "holder:ended"}));
    EXPECT_EQ(processor->numCurrentTouches(), 0);

    seen.clear();
    processor->advanceTime(0.016);  // no input: nothing at all
    EXPECT_TRUE(seen.empty());
}

// Touches on a and on b are in one batch, so a single event travels both chains: a and holder for
// touch 0, then b for touch 1, with holder skipped the second time.
TEST_F(TouchProcessorTest, TwoTouchesSharingAnAncestorReachItOnce) {
    processor->enqueue(0, TouchPhase::BEGAN, 10, 10);
    processor->enqueue(1, TouchPhase::BEGAN, 110, 10);
    processor->advanceTime(0.016);
    EXPECT_EQ(seen, (std::vector<std::string>{"a:began", "holder:began", "b:began"}));
    EXPECT_EQ(events[0], events[2]);  // one batch, one event

    seen.clear();
    processor->enqueue(0, TouchPhase::MOVED, 20, 10);
    processor->enqueue(1, TouchPhase::MOVED, 120, 10);
    processor->advanceTime(0.016);
    EXPECT_EQ(seen, (std::vector<std::string>{"a:moved", "holder:moved", "b:moved"}));
}

// Two moves of touch 0 queued in one frame are split into two batches; touch 1 stays current, so
// two touches remain, but b hears nothing.
TEST_F(TouchProcessorTest, ATouchMovedTwiceBetweenFramesGivesTwoBatches) {
    processor->enqueue(0, TouchPhase::BEGAN, 10, 10);
    processor->enqueue(1, TouchPhase::BEGAN, 110, 10);
    processor->advanceTime(0.016);
    seen.clear();

    std::vector<std::pair<double, double>> positions;
    a->addEventListener(TouchEvent::TOUCH, Function([&](TouchEvent* e) {
                            auto touch = e->getTouch(a.get(), TouchPhase::MOVED);
                            if (touch)
                                positions.push_back({touch->previousGlobalX(), touch->globalX()});
                        }));
    processor->enqueue(0, TouchPhase::MOVED, 20, 10);
    processor->enqueue(0, TouchPhase::MOVED, 30, 10);
    processor->advanceTime(0.016);
    // Each pair is the previous and current global x that a saw in one batch: 10 to 20, then 20 to
    // 30.
    EXPECT_EQ(positions, (std::vector<std::pair<double, double>>{{10, 20}, {20, 30}}));
    // The finger held still is stationary in the batches other input causes.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"a:moved", "holder:moved", "a:moved", "holder:moved"}));
    EXPECT_EQ(processor->numCurrentTouches(), 2);
}

// Each case taps once at 150,150, then presses again dx points to the right after c.delay seconds;
// the second press continues the series only within 0.3 s and 25 pt, so 0.35 s or 26 pt starts
// over at 1.
TEST_F(TouchProcessorTest, CountsTapsWithinTheTimeAndDistanceLimits) {
    struct Case {
        double delay;
        double dx;
        int expected;
    };
    // The limits themselves still continue a series.
    for (const Case& c : {Case{0.25, 25, 2}, Case{0.3, 0, 2}, Case{0.35, 25, 1}, Case{0.25, 26, 1},
                          Case{0.1, 15, 2}}) {
        SCOPED_TRACE(std::to_string(c.delay) + " s, " + std::to_string(c.dx) + " pt");
        // A fresh processor per case keeps the tap history of earlier cases and of the fixture's
        // processor out; the listener is removed at the end of each pass so listeners don't pile
        // up on the stage.
        TouchProcessor fresh(stage);
        int lastCount = -1;
        Function listener([&](TouchEvent* e) {
            for (const auto& touch : e->touches())
                if (touch->phase() == TouchPhase::BEGAN) lastCount = touch->tapCount();
        });
        stage->addEventListener(TouchEvent::TOUCH, listener);
        fresh.enqueue(0, TouchPhase::BEGAN, 150, 150);
        fresh.enqueue(0, TouchPhase::ENDED, 150, 150);
        // Advancing by zero delivers the first tap without moving the clock, so the time between
        // the two presses comes from c.delay alone.
        fresh.advanceTime(0.0);
        EXPECT_EQ(lastCount, 1);
        fresh.enqueue(0, TouchPhase::BEGAN, 150 + c.dx, 150);
        fresh.advanceTime(c.delay);
        EXPECT_EQ(lastCount, c.expected);
        stage->removeEventListener(TouchEvent::TOUCH, listener);
    }
}

// Taps 0.2 s and 10 pt apart each stay within the limits of the tap before, so the count rises 1,
// 2, 3 instead of resetting.
TEST_F(TouchProcessorTest, ContinuesATapSeriesWithAThirdTap) {
    std::vector<int> counts;
    stage->addEventListener(TouchEvent::TOUCH, Function([&](TouchEvent* e) {
                                for (const auto& touch : e->touches())
                                    if (touch->phase() == TouchPhase::BEGAN)
                                        counts.push_back(touch->tapCount());
                            }));
    for (int i = 0; i < 3; ++i) {
        processor->enqueue(0, TouchPhase::BEGAN, 150 + i * 10, 150);
        processor->enqueue(0, TouchPhase::ENDED, 150 + i * 10, 150);
        processor->advanceTime(0.2);
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
}

// The pointer hovers over a, then moves over b; a still hears the next event because it held the
// hover before, but that event carries no touch for it.
TEST_F(TouchProcessorTest, TellsAnObjectThatTheHoveringPointerLeftIt) {
    processor->enqueue(0, TouchPhase::HOVER, 50, 50);
    processor->advanceTime(0.016);
    seen.clear();
    processor->enqueue(0, TouchPhase::HOVER, 150, 50);
    processor->advanceTime(0.016);
    // a hears first and finds none of its touches; the holder lies on both
    // chains and hears the event once, where the pointer now is.
    EXPECT_EQ(seen, (std::vector<std::string>{"a:none", "holder:hover", "b:hover"}));
}

// When the mouse leaves the stage, a hover just outside the nearest edge is queued: from 150,10
// the top is 10 away, so y becomes -1; from 20,20 left and top are both 20, left wins, so x
// becomes -1.
TEST_F(TouchProcessorTest, TheMouseLeavingTheStageHoversJustOutsideTheNearestEdge) {
    std::vector<std::pair<double, double>> hovers;
    stage->addEventListener(TouchEvent::TOUCH, Function([&](TouchEvent* e) {
                                for (const auto& touch : e->touches())
                                    hovers.push_back({touch->globalX(), touch->globalY()});
                            }));
    processor->enqueue(0, TouchPhase::HOVER, 150, 10);  // nearest the top
    processor->advanceTime(0.016);
    processor->enqueueMouseLeftStage();
    processor->advanceTime(0.016);
    processor->enqueue(0, TouchPhase::HOVER, 20, 20);  // left and top tie: left
    processor->advanceTime(0.016);
    processor->enqueueMouseLeftStage();
    processor->advanceTime(0.016);
    EXPECT_EQ(hovers,
              (std::vector<std::pair<double, double>>{{150, 10}, {150, -1}, {20, 20}, {-1, 20}}));
    // a and its parent learnt that the pointer went.
    EXPECT_EQ(std::vector(seen.end() - 2, seen.end()),
              (std::vector<std::string>{"a:none", "holder:none"}));

    hovers.clear();
    processor->enqueue(0, TouchPhase::BEGAN, 20, 20);
    processor->advanceTime(0.016);
    processor->enqueueMouseLeftStage();  // pressed: nothing queued
    processor->advanceTime(0.016);
    // Only the press was heard; leaving while pressed added no hover.
    EXPECT_EQ(hovers.size(), 1u);
}

// When the native stage reports deactivation, the touch pressed on a ends as cancelled, and a
// hears that during pumpEvents rather than on the next frame.
TEST_F(TouchProcessorTest, DeactivationWhilePressedCancelsTheTouch) {
    std::vector<std::string> ends;
    a->addEventListener(TouchEvent::TOUCH, Function([&](TouchEvent* e) {
                            if (auto touch = e->getTouch(a.get(), TouchPhase::ENDED))
                                ends.push_back(touch->cancelled() ? "cancelled" : "lifted");
                        }));
    processor->enqueue(0, TouchPhase::BEGAN, 10, 10);
    processor->advanceTime(0.016);
    processor->enqueue(0, TouchPhase::MOVED, 15, 10);  // still queued when the app goes

    platform::NativeStage native;  // the application's events come through the stage
    native.post({.type = platform::NativeEventType::DEACTIVATE});
    native.pumpEvents();
    EXPECT_EQ(ends, (std::vector<std::string>{"cancelled"}));
    EXPECT_EQ(processor->numCurrentTouches(), 0);

    seen.clear();
    processor->advanceTime(0.016);  // the queued move was dropped
    EXPECT_TRUE(seen.empty());

    processor->dispose();  // no longer listening
    processor->enqueue(0, TouchPhase::BEGAN, 10, 10);
    processor->advanceTime(0.016);
    native.post({.type = platform::NativeEventType::DEACTIVATE});
    native.pumpEvents();
    // After dispose the processor ignores deactivation, so the new press is not cancelled and ends
    // keeps its single entry.
    EXPECT_EQ(ends.size(), 1u);
}

// The listener on a queues an ended phase while the began batch is dispatched, and advanceTime
// goes on draining the queue, so the end is heard in the same frame; the flag stops it queueing
// again when it hears that end.
TEST_F(TouchProcessorTest, InputQueuedByAListenerIsProcessedInTheSameFrame) {
    bool queued = false;
    a->addEventListener(TouchEvent::TOUCH, Function([&] {
                            if (!queued) processor->enqueue(0, TouchPhase::ENDED, 10, 10);
                            queued = true;
                        }));
    processor->enqueue(0, TouchPhase::BEGAN, 10, 10);
    processor->advanceTime(0.016);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"a:began", "holder:began", "a:ended", "holder:ended"}));
    EXPECT_EQ(processor->numCurrentTouches(), 0);
}

// Key events dispatched on the stage set the flags later touch events carry: both keys are down
// for the press, and once shift is released only ctrl remains for the end.
TEST_F(TouchProcessorTest, WatchesTheModifierKeysOfTheStage) {
    std::vector<std::pair<bool, bool>> flags;
    a->addEventListener(TouchEvent::TOUCH, Function([&](TouchEvent* e) {
                            flags.push_back({e->shiftKey(), e->ctrlKey()});
                        }));
    KeyboardEvent shift(KeyboardEvent::KEY_DOWN, 0, 16);
    KeyboardEvent ctrl(KeyboardEvent::KEY_DOWN, 0, 17);
    stage->dispatchEvent(shift);
    stage->dispatchEvent(ctrl);
    processor->enqueue(0, TouchPhase::BEGAN, 10, 10);
    processor->advanceTime(0.016);
    KeyboardEvent shiftUp(KeyboardEvent::KEY_UP, 0, 16);
    stage->dispatchEvent(shiftUp);
    processor->enqueue(0, TouchPhase::ENDED, 10, 10);
    processor->advanceTime(0.016);
    EXPECT_EQ(flags, (std::vector<std::pair<bool, bool>>{{true, true}, {false, true}}));
}
