/*
 * Exercises display-object containers and the stage through the scene fixtures' group and box
 * helpers. The tests cover adding, moving and removing children with their events, index
 * arithmetic including negative indices, stable sorting, broadcasting, bounds, hit testing, and
 * what a stage refuses to do. The names helper turns a container's child order into one string so
 * each case can compare order in a single check. EventLog records listener calls as "type:name"
 * strings in the order they fire.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/display/Stage.h"
#include "tests/engine/scene/SceneFixtures.h"

using engine::display::Stage;
using engine::events::Event;
using platform::Function;
using namespace scenetest;

namespace {

// Concatenates child names in index order. For example, children A, B, C give "ABC" and an empty
// container gives "".
std::string names(const DisplayObjectContainer& c) {
    std::string out;
    for (int i = 0; i < c.numChildren(); ++i) out += c.getChildAt(i)->name();
    return out;
}

// A fresh group holding three 10 × 10 boxes named A, B and C in that order, the starting point for
// several tests.
std::shared_ptr<Group> abc() {
    auto g = group();
    for (const char* n : {"A", "B", "C"}) g->addChild(box(10, 10, n));
    return g;
}

// Records "<event>:<name>" for the given types on an object.
struct EventLog {
    std::vector<std::string> entries;
    // Adds one listener per type. The tag is built and captured by value now, so a later rename
    // does not change it. The listener also captures this, so the log must outlive any dispatch on
    // the object.
    void watch(DisplayObject& object, std::initializer_list<const char*> types) {
        for (const char* type : types) {
            std::string tag = std::string(type) + ":" + object.name();
            object.addEventListener(type, Function([this, tag] { entries.push_back(tag); }));
        }
    }
};

}  // namespace

// Moving a child between parents removes it from the old one first, firing removed and
// removedFromStage, then adds it to the new one, firing added and addedToStage.
TEST(Container, ReparentingEventOrder) {
    auto stage = std::make_shared<Stage>(100, 100);
    auto oldParent = group("old"), newParent = group("new");
    stage->addChild(oldParent);
    stage->addChild(newParent);
    auto child = box(10, 10, "x");
    oldParent->addChild(child);

    EventLog log;
    log.watch(*child,
              {Event::ADDED, Event::ADDED_TO_STAGE, Event::REMOVED, Event::REMOVED_FROM_STAGE});
    newParent->addChild(child);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"removed:x", "removedFromStage:x", "added:x",
                                                     "addedToStage:x"}));
    EXPECT_EQ(oldParent->numChildren(), 0);
    EXPECT_EQ(child->parent(), newParent.get());

    // Already a child: moved to the end without events.
    log.entries.clear();
    // With x as the only child, index 1 appends y after x. Re-adding x then moves it to the end.
    // Index 2 equals the child count, which addChildAt accepts, and x stays last, so the order
    // ends as "yx".
    newParent->addChildAt(box(10, 10, "y"), 1);
    newParent->addChild(child);
    newParent->addChildAt(child, 2);
    EXPECT_EQ(names(*newParent), "yx");
    EXPECT_TRUE(log.entries.empty());
}

// Listeners are registered in reverse, yet addedToStage fires parent before children and children
// in index order.
TEST(Container, AddedToStageReachesASubtreeInPreOrder) {
    auto stage = std::make_shared<Stage>(100, 100);
    auto top = group("top"), inner = group("inner");
    auto first = box(1, 1, "first"), second = box(1, 1, "second");
    top->addChild(inner);
    inner->addChild(first);
    top->addChild(second);

    EventLog log;
    for (DisplayObject* o :
         std::initializer_list<DisplayObject*>{second.get(), first.get(), inner.get(), top.get()})
        log.watch(*o, {Event::ADDED_TO_STAGE});
    stage->addChild(top);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"addedToStage:top", "addedToStage:inner",
                                                     "addedToStage:first", "addedToStage:second"}));
}

// Adding an ancestor or the container itself throws ArgumentError and leaves the tree unchanged.
// With one child, index 2 is past the count and throws RangeError.
TEST(Container, RefusesToAddAnAncestor) {
    auto outer = group(), inner = group();
    outer->addChild(inner);
    EXPECT_THROW(inner->addChild(outer), platform::ArgumentError);
    EXPECT_THROW(outer->addChild(outer), platform::ArgumentError);
    EXPECT_EQ(outer->parent(), nullptr);
    EXPECT_EQ(inner->parent(), outer.get());
    EXPECT_EQ(inner->numChildren(), 0);
    EXPECT_THROW(outer->addChildAt(box(), 2), platform::RangeError);
}

TEST(Container, RemovesChildren) {
    auto g = abc();
    auto stranger = box();
    // Removing an object that is not a child returns it and leaves the three children in place.
    EXPECT_EQ(g->removeChild(stranger.get()), stranger);
    EXPECT_EQ(g->numChildren(), 3);

    struct Case {
        int count, begin, end;
        std::string left;
    };
    // The end index is inclusive: (1, 2) on 0..4 removes 1 and 2, leaving "034". An end of -1
    // means the last child, and an end past the count clamps, leaving "0". A begin after the end
    // removes nothing, and an empty group with (0, -1) raises no error.
    for (const Case& c : {Case{5, 1, 100, "0"}, Case{5, 3, 1, "01234"}, Case{5, 0, -1, ""},
                          Case{5, 1, 2, "034"}, Case{0, 0, -1, ""}}) {
        auto h = group();
        for (int i = 0; i < c.count; ++i) h->addChild(box(1, 1, std::to_string(i)));
        h->removeChildren(c.begin, c.end);
        EXPECT_EQ(names(*h), c.left) << c.begin << ".." << c.end;
    }
    // A negative begin throws RangeError, and with three children index 3 is out of range for
    // removeChildAt.
    EXPECT_THROW(g->removeChildren(-1), platform::RangeError);
    EXPECT_THROW(g->removeChildAt(3), platform::RangeError);

    auto disposed = box();
    g->addChild(disposed);
    // Passing true disposes the child exactly once as well as detaching it.
    disposed->removeFromParent(true);
    EXPECT_EQ(disposed->disposed, 1);
    EXPECT_EQ(disposed->parent(), nullptr);
}

TEST(Container, IndexOperations) {
    auto g = abc();
    // Negative indices count from the end: with three children -1 is C and -3 is A, while -4 and 3
    // are both out of range.
    EXPECT_EQ(g->getChildAt(-1)->name(), "C");
    EXPECT_EQ(g->getChildAt(-3)->name(), "A");
    EXPECT_THROW(g->getChildAt(-4), platform::RangeError);
    EXPECT_THROW(g->getChildAt(3), platform::RangeError);
    EXPECT_EQ(g->getChildByName("B"), g->getChildAt(1));
    EXPECT_EQ(g->getChildByName("Z"), nullptr);

    auto a = g->getChildAt(0);
    // An index past the end clamps, so A moves to the last place.
    g->setChildIndex(a.get(), 10);
    EXPECT_EQ(names(*g), "BCA");
    g = abc();
    g->setChildIndex(g->getChildAt(0).get(), -1);
    EXPECT_EQ(names(*g), "BAC");  // counted from the end of the list without A

    auto stranger = box();
    g->setChildIndex(stranger.get(), -1);  // nothing, no error
    EXPECT_THROW(g->setChildIndex(stranger.get(), 0), platform::ArgumentError);
    EXPECT_THROW(g->swapChildren(stranger.get(), g->getChildAt(0).get()), platform::ArgumentError);
}

// swapChildrenAt(-1, 1) on C B A maps -1 to index 2. It swaps A with B, giving C A B.
TEST(Container, SwapChildrenNeverLeavesAChildInTwoPlaces) {
    auto g = abc();
    g->swapChildren(g->getChildAt(0).get(), g->getChildAt(2).get());
    EXPECT_EQ(names(*g), "CBA");
    g->swapChildrenAt(-1, 1);  // negative indices count from the end
    EXPECT_EQ(names(*g), "CAB");
    // With three children, valid indices run from -3 to 2. Each bad pair throws before anything
    // moves, so the order stays "CAB".
    for (auto [i, j] : {std::pair{-4, 0}, {0, 3}, {3, -1}, {-10, 10}}) {
        EXPECT_THROW(g->swapChildrenAt(i, j), platform::RangeError);
        EXPECT_EQ(names(*g), "CAB");
    }
}

// The comparator returns a double where 0 means equal. An all-zero comparator keeps insertion
// order, and sorting by first letter keeps a1, a2, a3 and b1, b2 in their original relative order.
TEST(Container, SortIsStable) {
    auto g = group();
    for (const char* n : {"b1", "a1", "b2", "a2", "c1", "a3"}) g->addChild(box(1, 1, n));
    g->sortChildren([](DisplayObject*, DisplayObject*) { return 0.0; });
    EXPECT_EQ(names(*g), "b1a1b2a2c1a3");
    g->sortChildren([](DisplayObject* x, DisplayObject* y) {
        return static_cast<double>(x->name()[0] - y->name()[0]);
    });
    EXPECT_EQ(names(*g), "a1a2a3b1b2c1");
}

TEST(Container, Contains) {
    auto g = abc();
    auto inner = group();
    g->addChild(inner);
    auto deep = box();
    inner->addChild(deep);
    // contains is true for the container itself and any descendant, and false for an ancestor or
    // null.
    EXPECT_TRUE(g->contains(g.get()));
    EXPECT_TRUE(g->contains(deep.get()));
    EXPECT_FALSE(inner->contains(g.get()));
    EXPECT_FALSE(g->contains(nullptr));
}

TEST(Container, Broadcasts) {
    auto g = abc();
    int calls = 0;
    g->addEventListener(Event::FLATTEN, Function([&] { ++calls; }));
    g->getChildAt(1)->addEventListener(Event::FLATTEN, Function([&] { ++calls; }));
    // The broadcast reaches the container and its descendants, so both FLATTEN listeners run once.
    g->broadcastEventWith(Event::FLATTEN);
    EXPECT_EQ(calls, 2);

    // A bubbling event is refused before any listener runs, which is why calls stays at 2.
    Event bubbling(Event::FLATTEN, true);
    try {
        g->broadcastEvent(bubbling);
        FAIL() << "expected ArgumentError";
    } catch (const platform::ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Broadcast of bubbling events is prohibited");
    }
    EXPECT_EQ(calls, 2);

    // A listener that throws ends the broadcast but leaves later ones working.
    g->getChildAt(0)->addEventListener("boom", Function([] { throw std::runtime_error("x"); }));
    EXPECT_THROW(g->broadcastEventWith("boom"), std::runtime_error);
    g->broadcastEventWith(Event::FLATTEN);
    EXPECT_EQ(calls, 4);
}

// An empty container's bounds are a zero-size rectangle at its position. With a at (0, 0, 10, 10)
// and b at (-5, 20, 5, 5), the union spans x -5..10 and y 0..25, giving (-5, 0, 15, 25). Scaling
// by 2 doubles it to (-10, 0, 30, 50).
TEST(Container, BoundsAreTheUnionOfTheChildren) {
    auto parent = group();
    auto empty = group();
    parent->addChild(empty);
    empty->x(10);
    empty->y(20);
    EXPECT_EQ(empty->getBounds(parent.get()), Rectangle(10, 20, 0, 0));

    auto g = group();
    auto a = box(10, 10), b = box(5, 5);
    g->addChild(a);
    g->addChild(b);
    b->x(-5);
    b->y(20);
    EXPECT_EQ(g->getBounds(g.get()), Rectangle(-5, 0, 15, 25));
    g->scale(2);
    EXPECT_EQ(g->bounds(), Rectangle(-10, 0, 30, 50));
    b->visible(false);  // still counted
    EXPECT_EQ(g->bounds(), Rectangle(-10, 0, 30, 50));
}

// Later children are tested first. Point (7, 5) lies in back (x 0..10) and front (x 5..15), so
// front wins. (2, 5) hits only back, and (30, 5) hits nothing.
TEST(Container, HitTestsFrontToBack) {
    auto g = group();
    auto back = box(10, 10), front = box(10, 10), masker = box(20, 20);
    g->addChild(back);
    g->addChild(front);
    front->x(5);
    EXPECT_EQ(g->hitTest(Point(7, 5)), front.get());
    EXPECT_EQ(g->hitTest(Point(2, 5)), back.get());
    EXPECT_EQ(g->hitTest(Point(30, 5)), nullptr);

    // Although masker is frontmost and covers the point, it is used as a mask and is skipped by
    // the hit test.
    g->addChild(masker);  // in front of everything, but it is a mask
    back->mask(masker);
    EXPECT_EQ(g->hitTest(Point(7, 5)), front.get());

    // With touchGroup set, a touch test returns the container instead of the child, while a plain
    // test still finds front. Making the container untouchable then makes the touch test return
    // nullptr.
    g->touchGroup(true);
    EXPECT_EQ(g->hitTest(Point(7, 5), true), g.get());
    EXPECT_EQ(g->hitTest(Point(7, 5), false), front.get());
    g->touchable(false);
    EXPECT_EQ(g->hitTest(Point(7, 5), true), nullptr);
}

// When the container is destroyed at the end of the block, its child's parent is cleared rather
// than left pointing at freed memory.
TEST(Container, DestroyedContainerLeavesNoDanglingParent) {
    auto child = box();
    {
        auto g = group();
        g->addChild(child);
    }
    EXPECT_EQ(child->parent(), nullptr);
}

// The stage hit test is limited to the stage rectangle, including its right and bottom edges.
// (320, 480) hits the wide box, but (320.5, 10) misses even though the box covers it. An empty
// spot inside returns the stage itself. Untouchable, the stage gives nullptr for a touch test but
// still answers a plain test.
TEST(Stage, HitTestCoversExactlyTheStage) {
    auto stage = std::make_shared<Stage>(320, 480);
    auto wide = box(1000, 1000);
    wide->x(100);
    stage->addChild(wide);
    EXPECT_EQ(stage->hitTest(Point(320, 480)), wide.get());
    EXPECT_EQ(stage->hitTest(Point(50, 10)), stage.get());
    EXPECT_EQ(stage->hitTest(Point(320.5, 10)), nullptr);
    EXPECT_EQ(stage->hitTest(Point(-0.1, 10)), nullptr);
    stage->touchable(false);
    EXPECT_EQ(stage->hitTest(Point(50, 10), true), nullptr);
    EXPECT_EQ(stage->hitTest(Point(50, 10), false), stage.get());
}

TEST(Stage, RefusesToBeMoved) {
    auto stage = std::make_shared<Stage>(320, 480);
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // Each setter, setProperty on "x" and the filter call throw IllegalOperationError with this
    // exact message, and the stage's x and scale stay unchanged.
    for (const Case& c :
         {Case{[&] { stage->x(1); }, "Cannot set x-coordinate of stage"},
          Case{[&] { stage->y(1); }, "Cannot set y-coordinate of stage"},
          Case{[&] { stage->width(1); }, "Cannot set width of stage"},
          Case{[&] { stage->height(1); }, "Cannot set height of stage"},
          Case{[&] { stage->scale(2); }, "Cannot scale stage"},
          Case{[&] { stage->skewY(1); }, "Cannot skew stage"},
          Case{[&] { stage->rotation(1); }, "Cannot rotate stage"},
          Case{[&] { stage->setProperty("x", 3); }, "Cannot set x-coordinate of stage"},
          Case{[&] { stage->filter(nullptr); },
               "Cannot add filter to stage. Add it to 'root' instead!"}}) {
        try {
            c.call();
            ADD_FAILURE() << "expected IllegalOperationError: " << c.message;
        } catch (const platform::IllegalOperationError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(stage->x(), 0);
    EXPECT_EQ(stage->scaleX(), 1);
}

TEST(Stage, PerspectiveParameters) {
    auto stage = std::make_shared<Stage>(320, 480);
    // The camera sits over the stage centre, at minus the focal length on z.
    EXPECT_DOUBLE_EQ(stage->focalLength(), 292.8780354739923);
    const auto& camera = stage->cameraPosition();
    EXPECT_DOUBLE_EQ(camera.x, 160);
    EXPECT_DOUBLE_EQ(camera.y, 240);
    EXPECT_DOUBLE_EQ(camera.z, -292.8780354739923);
    stage->focalLength(500);
    EXPECT_DOUBLE_EQ(stage->fieldOfView(), 0.6194058890849125);
    const double fov = stage->fieldOfView();
    // Changing the stage width keeps the field of view fixed and recomputes the focal length, so
    // 500 is no longer kept.
    stage->stageWidth(640);
    EXPECT_EQ(stage->fieldOfView(), fov);
    EXPECT_NE(stage->focalLength(), 500);

    // The offset is stored by value, so changing the caller's point afterwards does not move the
    // projection.
    Point offset(3, 4);
    stage->projectionOffset(offset);
    offset.x = 99;
    EXPECT_EQ(stage->projectionOffset(), Point(3, 4));
}
