/*
 * Unit tests for Touch and TouchEvent without a processor. They cover a touch's defaults and how
 * its first position also becomes the previous one, and locations and movement in an object's
 * space. They also check that the bubble chain is rebuilt only when the target changes, and that
 * clones keep their values. For TouchEvent they cover filtering touches by object, phase and id,
 * and a batch dispatched along several chains reaching each listener once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/scene/errors/AbstractClassError.h"
#include "engine/scene/events/Touch.h"
#include "engine/scene/events/TouchEvent.h"
#include "engine/scene/events/TouchPhase.h"
#include "tests/engine/scene/SceneFixtures.h"

using engine::events::Event;
using engine::events::Touch;
using engine::events::TouchEvent;
using engine::events::TouchList;
using engine::events::TouchPhase;
using platform::Function;
using namespace scenetest;

namespace {

// Returns a touch already aimed at target with the given phase and timestamp.
std::shared_ptr<Touch> touchOn(int id, const std::shared_ptr<DisplayObject>& target,
                               const char* phase, double timestamp = 0.0) {
    auto touch = std::make_shared<Touch>(id);
    touch->target(target);
    touch->phase(phase);
    touch->timestamp(timestamp);
    return touch;
}

}  // namespace

// A new touch has NaN coordinates and timestamp; the first globalX set also becomes the previous
// x, so a first position shows no movement, while each later set moves the old value into
// previous.
TEST(Touch, StartsEmptyAndShowsNoMovementOnItsFirstPosition) {
    Touch touch(4);
    EXPECT_EQ(touch.phase(), "hover");
    EXPECT_EQ(touch.tapCount(), 0);
    EXPECT_EQ(touch.pressure(), 1.0);
    EXPECT_EQ(touch.width(), 1.0);
    EXPECT_EQ(touch.height(), 1.0);
    EXPECT_TRUE(std::isnan(touch.globalX()) && std::isnan(touch.previousGlobalY()));
    EXPECT_TRUE(std::isnan(touch.timestamp()));
    EXPECT_FALSE(touch.cancelled());
    EXPECT_FALSE(touch.target());
    EXPECT_TRUE(touch.bubbleChain().empty());

    touch.globalX(10);
    EXPECT_EQ(touch.previousGlobalX(), 10);
    touch.globalX(15);
    EXPECT_EQ(touch.previousGlobalX(), 10);
    EXPECT_EQ(touch.globalX(), 15);
}

// The child sits at x 100 with scale 2, so global x 110 maps to local 5 and 130 to 15; y stays 5,
// and the movement is 15 − 5 = 10, written into the given point and returned.
TEST(Touch, MeasuresLocationAndMovementInTheSpaceOfAnObject) {
    auto parent = group();
    auto child = box();
    parent->addChild(child);
    child->x(100);
    child->scaleX(2);
    Touch touch(0);
    touch.globalX(110);
    touch.globalY(5);
    touch.globalX(130);
    EXPECT_EQ(touch.getLocation(child.get()), (Point(15, 5)));
    EXPECT_EQ(touch.getPreviousLocation(child.get()), (Point(5, 5)));
    Point reused(-1, -1);
    EXPECT_EQ(touch.getMovement(child.get(), &reused), &reused);
    EXPECT_EQ(reused, (Point(10, 0)));
}

// The chain follows target assignment, not the tree: setting the same item again after moving it
// keeps the old parent, and only clearing the target and setting it anew picks up the new one.
TEST(Touch, KeepsItsBubbleChainUntilTheTargetChanges) {
    auto oldParent = group("old");
    auto newParent = group("new");
    auto item = box();
    oldParent->addChild(item);
    Touch touch(1);
    touch.target(item);
    EXPECT_TRUE(touch.isTouching(oldParent.get()));

    newParent->addChild(item);
    touch.target(item);  // the same target: the chain is not rebuilt
    EXPECT_TRUE(touch.isTouching(oldParent.get()));
    EXPECT_FALSE(touch.isTouching(newParent.get()));

    touch.target(nullptr);
    EXPECT_FALSE(touch.isTouching(item.get()));
    touch.target(item);
    EXPECT_TRUE(touch.isTouching(newParent.get()));
}

// The clone keeps the state of the moment, tapCount and the target's chain included, so later
// changes to the original don't show in it; TouchPhase itself throws when constructed.
TEST(Touch, ClonesAFrozenCopyAndWritesItself) {
    auto item = box();
    Touch touch(3);
    touch.globalX(10);
    touch.globalY(20.5);
    touch.phase(TouchPhase::BEGAN);
    touch.tapCount(2);
    touch.target(item);
    EXPECT_EQ(touch.toString(), "Touch 3: globalX=10, globalY=20.5, phase=began");

    auto copy = touch.clone();
    touch.globalX(50);
    touch.phase(TouchPhase::MOVED);
    EXPECT_EQ(copy->toString(), "Touch 3: globalX=10, globalY=20.5, phase=began");
    EXPECT_EQ(copy->tapCount(), 2);
    EXPECT_TRUE(copy->isTouching(item.get()));
    EXPECT_THROW(TouchPhase(), engine::errors::AbstractClassError);
}

// Three touches, two on a: the event's timestamp is the latest among them, 5.0, and -1 for an
// empty list; getTouch returns the first match, or with an id only that touch.
TEST(TouchEvent, FindsTheTouchesOfAnObject) {
    auto a = box();
    auto b = box();
    auto list = std::make_shared<TouchList>(TouchList{touchOn(1, a, TouchPhase::ENDED, 2.0),
                                                      touchOn(2, b, TouchPhase::BEGAN, 5.0),
                                                      touchOn(3, a, TouchPhase::STATIONARY, 3.0)});
    TouchEvent event(TouchEvent::TOUCH, list);
    EXPECT_EQ(event.timestamp(), 5.0);
    EXPECT_EQ(TouchEvent(TouchEvent::TOUCH, std::make_shared<TouchList>()).timestamp(), -1.0);

    TouchList result{(*list)[1]};
    // getTouches keeps what the given list already holds and adds a's touches after it in batch
    // order, ids 1 then 3.
    event.getTouches(a.get(), {}, &result);  // appends
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[1]->id(), 1);
    EXPECT_EQ(result[2]->id(), 3);
    EXPECT_EQ(event.getTouches(a.get(), TouchPhase::ENDED).size(), 1u);

    EXPECT_EQ(event.getTouch(a.get())->id(), 1);
    EXPECT_EQ(event.getTouch(a.get(), {}, 3)->id(), 3);
    EXPECT_FALSE(event.getTouch(a.get(), {}, 5));
    EXPECT_FALSE(event.getTouch(b.get(), TouchPhase::MOVED));

    EXPECT_TRUE(event.interactsWith(a.get()));  // one of its touches is stationary
    (*list)[2]->phase(TouchPhase::ENDED);
    // Once touch 3 has ended too, every touch of a has ended and a no longer interacts.
    EXPECT_FALSE(event.interactsWith(a.get()));
    EXPECT_TRUE(TouchEvent::sTouches.empty());
}

// One touch on each of two siblings: dispatching through both touches visits left, root with left
// as target, then right, skipping root on the second chain; the event built with the three false
// flags reaches only the targets.
TEST(TouchEvent, ReachesEachDispatcherOnceAcrossTheChainsOfABatch) {
    auto root = group("root");
    auto left = box();
    auto right = box();
    root->addChild(left);
    root->addChild(right);
    std::string log;
    root->addEventListener(TouchEvent::TOUCH, Function([&](Event* e) {
                               log += "root(" + std::to_string(e->target() == left.get()) + ")";
                           }));
    left->addEventListener(TouchEvent::TOUCH, Function([&] { log += "left "; }));
    right->addEventListener(TouchEvent::TOUCH, Function([&] { log += "right "; }));

    auto list = std::make_shared<TouchList>(
        TouchList{touchOn(0, left, TouchPhase::BEGAN), touchOn(1, right, TouchPhase::BEGAN)});
    TouchEvent bubbling(TouchEvent::TOUCH, list);
    for (const auto& touch : *list) touch->dispatchEvent(bubbling);
    EXPECT_EQ(log, "left root(1)right ");

    log.clear();
    TouchEvent flat(TouchEvent::TOUCH, list, false, false, false);
    for (const auto& touch : *list) touch->dispatchEvent(flat);
    EXPECT_EQ(log, "left right ");
}
