/*
 * Tests the event dispatcher: listeners are registered once each and run in registration order.
 * Changes made during a dispatch take effect from the next one. Listeners are called with as many
 * arguments as they declare, the event's target is restored after a nested dispatch, and listeners
 * can be removed by type or all at once. dispatchEventWith pools its events and takes none when no
 * listener exists. Bubbling walks the display tree fixed at dispatch time and can be halted with
 * either stop call. The last test checks event text forms and the ResizeEvent and KeyboardEvent
 * accessors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/events/EventDispatcher.h"
#include "engine/scene/events/KeyboardEvent.h"
#include "engine/scene/events/ResizeEvent.h"
#include "tests/engine/scene/SceneFixtures.h"

using engine::events::Event;
using engine::events::EventDispatcher;
using engine::events::KeyboardEvent;
using engine::events::ResizeEvent;
using platform::Function;
using namespace scenetest;

TEST(EventDispatcher, RegistersEachListenerOnceInOrder) {
    EventDispatcher d;
    std::string log;
    Function a([&] { log += "a"; }), b([&] { log += "b"; });
    d.addEventListener("x", a);
    d.addEventListener("x", b);
    // Re-adding a keeps its first position, so the order stays "ab" rather than "ba".
    d.addEventListener("x", a);  // no duplicate, no move to the end
    d.dispatchEventWith("x");
    EXPECT_EQ(log, "ab");

    d.removeEventListener("x", a);
    d.dispatchEventWith("x");
    EXPECT_EQ(log, "abb");
    d.removeEventListener("x", b);
    EXPECT_FALSE(d.hasEventListener("x"));
}

TEST(EventDispatcher, ChangesDuringADispatchTakeEffectWithTheNext) {
    EventDispatcher d;
    std::string log;
    Function b([&] { log += "b"; });
    Function late([&] { log += "L"; });
    Function a([&] {
        log += "a";
        // The running dispatch works on the listener list as it was when the dispatch started.
        d.removeEventListener("x", b);  // b still runs in this dispatch
        d.addEventListener("x", late);  // late waits for the next one
    });
    d.addEventListener("x", a);
    d.addEventListener("x", b);
    d.dispatchEventWith("x");
    EXPECT_EQ(log, "ab");
    d.dispatchEventWith("x");
    EXPECT_EQ(log, "abaL");
}

// A listener that adds many others runs on in a list that does not move
// under it; the new ones are called from the next dispatch on.
TEST(EventDispatcher, ListenersAddedDuringADispatchLeaveTheRunningListInPlace) {
    EventDispatcher d;
    int calls = 0, added = 0;
    std::vector<Function> extra;
    // 64 listeners, enough that adding them all from inside a running listener must not disturb
    // the list being iterated.
    for (int i = 0; i < 64; ++i) extra.emplace_back([&] { ++added; });
    Function a([&] {
        for (const Function& f : extra) d.addEventListener("x", f);
        ++calls;
    });
    d.addEventListener("x", a);
    d.dispatchEventWith("x");
    EXPECT_EQ(calls, 1);
    // None of the 64 ran during the dispatch that added them; all of them run in the next one.
    EXPECT_EQ(added, 0);
    d.dispatchEventWith("x");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(added, 64);
}

TEST(EventDispatcher, CallsListenersWithAsManyArgumentsAsTheyDeclare) {
    EventDispatcher d;
    int none = 0;
    Event* seen = nullptr;
    std::string data;
    d.addEventListener("x", Function([&] { ++none; }));
    // Listeners receive the event when they declare one parameter, and the event plus its data
    // when they declare two.
    d.addEventListener("x", Function([&](Event* e) { seen = e; }));
    d.addEventListener("x", Function([&](Event* e, std::string value) {
                           EXPECT_EQ(e->currentTarget(), &d);
                           data = value;
                       }));
    // Type "x", not bubbling, carrying a string as data.
    Event event("x", false, std::string("payload"));
    d.dispatchEvent(event);
    EXPECT_EQ(none, 1);
    EXPECT_EQ(seen, &event);
    EXPECT_EQ(data, "payload");
    // After the dispatch, the target still points at the dispatcher.
    EXPECT_EQ(event.target(), &d);
}

TEST(EventDispatcher, NestedDispatchRestoresTheOuterTarget) {
    EventDispatcher outer, inner, other;
    Event event("x");
    inner.addEventListener("x", Function([] {}));
    outer.addEventListener("x", Function([&](Event* e) {
                               // Re-dispatching the same event from inner sets its target to inner
                               // for that call only; outer's target is back once it returns.
                               inner.dispatchEvent(*e);
                               EXPECT_EQ(e->target(), &outer);
                           }));
    outer.dispatchEvent(event);
    EXPECT_EQ(event.target(), &outer);

    // No listener of its type: the event is not touched at all.
    Event fresh("x");
    // With no listener for the type, even the target is left at its null start value.
    other.dispatchEvent(fresh);
    EXPECT_EQ(fresh.target(), nullptr);
}

TEST(EventDispatcher, RemoveEventListenersByTypeOrAll) {
    EventDispatcher d;
    Function f([] {});
    // A null view and an empty string both mean "all types".
    for (std::string_view all : {std::string_view(), std::string_view("")}) {
        d.addEventListener("a", f);
        d.addEventListener("b", f);
        d.removeEventListeners(all);
        EXPECT_FALSE(d.hasEventListener("a"));
        EXPECT_FALSE(d.hasEventListener("b"));
    }
    d.addEventListener("a", f);
    d.addEventListener("b", f);
    d.removeEventListeners("a");
    EXPECT_FALSE(d.hasEventListener("a"));
    EXPECT_TRUE(d.hasEventListener("b"));
}

TEST(EventDispatcher, PoolsEventsAndTakesNothingWithoutListeners) {
    // Clears the shared pool first, so the counts below depend only on this test.
    Event::sEventPool.clear();
    EventDispatcher d;
    // With no listener, no event is taken from or added to the pool.
    d.dispatchEventWith("nobody");
    EXPECT_TRUE(Event::sEventPool.empty());

    Event* first = nullptr;
    d.addEventListener("x", Function([&](Event* e) {
                           if (!first) first = e;
                           EXPECT_EQ(e, first);  // the same pooled object every time
                       }));
    // Both dispatches reuse one pooled Event object. Afterwards the pool holds exactly that one,
    // with its data and target cleared.
    d.dispatchEventWith("x", false, 1.0);
    d.dispatchEventWith("x", false, 2.0);
    ASSERT_EQ(Event::sEventPool.size(), 1u);
    EXPECT_FALSE(Event::sEventPool.back()->data().has_value());
    EXPECT_EQ(Event::sEventPool.back()->target(), nullptr);
}

TEST(EventDispatcher, BubblesUpTheTreeUntilStopped) {
    auto grandparent = group(), parent = group();
    auto child = box();
    grandparent->addChild(parent);
    parent->addChild(child);

    std::string log;
    auto listen = [&](EventDispatcher& d, const std::string& tag,
                      std::function<void(Event*)> extra = nullptr) {
        // Captures the log by reference and the tag and extra hook by value, because each listener
        // outlives this lambda call.
        d.addEventListener("bang", Function([&log, tag, extra](Event* e) {
                               log += tag;
                               if (extra) extra(e);
                           }));
    };
    listen(*child, "c");
    listen(*parent, "p1");
    listen(*parent, "p2");
    listen(*grandparent, "g");
    child->dispatchEventWith("bang", true);
    // Bubbling runs the child, then the parent's listeners in registration order, then the
    // grandparent.
    EXPECT_EQ(log, "cp1p2g");

    // stopPropagation lets the parent's other listener run; stopImmediate does not.
    for (auto [stop, expected] : {std::pair{0, "cp1p2"}, {1, "cp1"}}) {
        parent->removeEventListeners();
        log.clear();
        // Captures stop by copy, because a structured binding cannot be captured directly by the
        // lambda.
        listen(*parent, "p1", [stop = stop](Event* e) {
            stop ? e->stopImmediatePropagation() : e->stopPropagation();
        });
        listen(*parent, "p2");
        child->dispatchEventWith("bang", true);
        EXPECT_EQ(log, expected);
    }
}

TEST(EventDispatcher, BubblingOnAPlainDispatcherReachesOnlyItself) {
    EventDispatcher d;
    int calls = 0;
    d.addEventListener("x", Function([&] { ++calls; }));
    // A dispatcher with no parent reaches only its own listener once, even when bubbling.
    d.dispatchEventWith("x", true);
    EXPECT_EQ(calls, 1);
}

TEST(EventDispatcher, BubbleChainKeepsAncestorsAliveAndReflectsTheTreeAtDispatch) {
    auto root = group();
    // Only root owns the parent once the block ends; the test keeps just a weak reference.
    std::weak_ptr<Group> weakParent;
    auto child = box();
    {
        auto parent = group();
        weakParent = parent;
        root->addChild(parent);
        parent->addChild(child);
    }
    int rootCalls = 0;
    child->addEventListener(
        "bang", Function([&] {
            // Drops the parent's last owner during the dispatch. The parent's listener still finds
            // it alive, and root is still reached.
            root->removeChildren();  // drops the parent's last owner mid-dispatch
        }));
    weakParent.lock()->addEventListener("bang",
                                        Function([&] { EXPECT_FALSE(weakParent.expired()); }));
    root->addEventListener("bang", Function([&] { ++rootCalls; }));
    child->dispatchEventWith("bang", true);
    EXPECT_EQ(rootCalls, 1);  // the chain was fixed before any listener ran
}

TEST(Events, TextFormsAndSubclasses) {
    // The text form names the class, the type and the bubbles flag.
    EXPECT_EQ(Event("added").toString(), "[Event type=\"added\" bubbles=false]");
    EXPECT_EQ(ResizeEvent("resize", 320, 480).toString(),
              "[ResizeEvent type=\"resize\" bubbles=false]");

    ResizeEvent resize("resize", 320, 480);
    EXPECT_EQ(resize.width(), 320);
    EXPECT_EQ(resize.height(), 480);

    // The fourth argument sets ctrlKey. The event does not bubble, and its data() holds the second
    // number, 30, as uint32_t.
    KeyboardEvent key("keyDown", 65, 30, 0, true);
    EXPECT_FALSE(key.bubbles());
    EXPECT_EQ(platform::fromAny<uint32_t>(key.data()), 30u);
    EXPECT_TRUE(key.ctrlKey());
    EXPECT_FALSE(key.isDefaultPrevented());
    key.preventDefault();
    EXPECT_TRUE(key.isDefaultPrevented());
}
