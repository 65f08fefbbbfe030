/*
 * Tests the juggler that advances animatable objects: it adds each object once, counts elapsed
 * time, removes objects and unregisters its REMOVE_FROM_JUGGLER listener. It also covers changes
 * made during an advance: removals leave holes that are packed on the next advance, additions wait
 * for the next advance, a purge stops the rest of the pass, and a running object outlives its own
 * removal. Further tests cover delayed and repeating calls, DelayedCall counting and reset, tweens
 * built from property maps, tween chaining and tween pooling. Probe logs its name on each advance
 * and runs an optional hook, so tests can change the juggler in the middle of a pass.
 * InspectableJuggler shows the slot list, holes included.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/scene/animation/Juggler.h"
#include "tests/engine/scene/SceneFixtures.h"

using engine::animation::DelayedCall;
using engine::animation::IAnimatable;
using engine::animation::Juggler;
using engine::animation::Tween;
using engine::events::Event;
using platform::Function;
using namespace scenetest;

namespace {

// An animatable that logs its advances and runs a hook inside them.
struct Probe : IAnimatable {
    std::string name;
    // Points at a string owned by the test, which must outlive the probe's advances.
    std::string* log;
    std::function<void()> hook;
    Probe(std::string n, std::string* l) : name(std::move(n)), log(l) {}
    // Appends the name before running the hook, so the log records the order objects were
    // advanced.
    void advanceTime(double) override {
        *log += name;
        if (hook) hook();
    }
};

class InspectableJuggler : public Juggler {
public:
    // One mark per slot: the probe's name, or holeMark for an empty slot. The static_cast requires
    // that every held object is a Probe.
    std::string slots(const std::string& holeMark = "_") {
        std::string out;
        for (const auto& object : objects())
            out += object ? static_cast<Probe*>(object.get())->name : holeMark;
        return out;
    }
};

}  // namespace

TEST(Juggler, AddsOnceAndCountsTimeEvenWhenEmpty) {
    Juggler juggler;
    juggler.advanceTime(0.5);
    // Time is counted even with nothing to advance.
    EXPECT_EQ(juggler.elapsedTime(), 0.5);

    auto call = std::make_shared<DelayedCall>(Function([] {}), 1.0);
    juggler.add(call);
    // The second add and the nullptr add change nothing.
    juggler.add(call);
    juggler.add(nullptr);
    EXPECT_TRUE(juggler.contains(call.get()));
    // One registration only: removing once leaves no listener behind.
    juggler.remove(call.get());
    EXPECT_FALSE(call->hasEventListener(Event::REMOVE_FROM_JUGGLER));

    // remove of a dispatcher that is not held still unregisters the juggler.
    Juggler other;
    other.add(call);
    // The call is held only by other; this remove drops just this juggler's listener, so other's
    // listener and membership remain.
    juggler.remove(call.get());
    EXPECT_TRUE(call->hasEventListener(Event::REMOVE_FROM_JUGGLER));
    EXPECT_TRUE(other.contains(call.get()));
}

TEST(Juggler, ChangesDuringAnAdvance) {
    std::string log;
    InspectableJuggler juggler;
    auto a = std::make_shared<Probe>("A", &log), b = std::make_shared<Probe>("B", &log),
         c = std::make_shared<Probe>("C", &log), d = std::make_shared<Probe>("D", &log);
    juggler.add(a);
    juggler.add(b);
    juggler.add(c);

    juggler.remove(b.get());
    // Removal leaves a hole in the middle; the next advance packs the list to "AC".
    EXPECT_EQ(juggler.slots(), "A_C");
    juggler.advanceTime(1);
    EXPECT_EQ(log, "AC");
    EXPECT_EQ(juggler.slots(), "AC");

    // A adds D (advanced from the next call on) and removes C before its turn.
    a->hook = [&] {
        juggler.add(d);
        juggler.remove(c.get());
        a->hook = nullptr;
    };
    log.clear();
    juggler.advanceTime(1);
    EXPECT_EQ(log, "A");
    log.clear();
    juggler.advanceTime(1);
    EXPECT_EQ(log, "AD");
    EXPECT_EQ(juggler.slots(), "AD");

    // An object that removes and re-adds itself runs once per call.
    a->hook = [&] {
        juggler.remove(a.get());
        juggler.add(a);
    };
    log.clear();
    juggler.advanceTime(1);
    juggler.advanceTime(1);
    EXPECT_EQ(log, "ADDA");
}

TEST(Juggler, PurgeDuringAnAdvanceStopsTheRest) {
    std::string log;
    InspectableJuggler juggler;
    std::weak_ptr<Probe> weakB;
    {
        // After the block, the juggler owns both probes.
        auto a = std::make_shared<Probe>("A", &log), b = std::make_shared<Probe>("B", &log);
        weakB = b;
        // A's purge means B is never advanced (log "A"), and B is released as the pass ends.
        a->hook = [&] { juggler.purge(); };
        juggler.add(a);
        juggler.add(b);
        b->hook = [&] { juggler.purge(); };
    }
    juggler.advanceTime(1);
    EXPECT_EQ(log, "A");
    EXPECT_TRUE(weakB.expired());  // released once the advance ended
    juggler.advanceTime(1);
    EXPECT_EQ(juggler.slots(), "");
}

TEST(Juggler, AnObjectRemovingItselfIsNotFreedWhileItRuns) {
    Juggler juggler;
    std::string log;
    bool alive = false;
    {
        // The juggler is the only owner once the block ends.
        auto self = std::make_shared<Probe>("S", &log);
        Probe* raw = self.get();
        self->hook = [&, raw] {
            juggler.remove(raw);
            alive = raw->name == "S";  // still readable after its own removal
        };
        juggler.add(self);
    }
    juggler.advanceTime(1);
    EXPECT_TRUE(alive);
}

TEST(Juggler, DelayedCalls) {
    Juggler juggler;
    int calls = 0;
    Function count([&] { ++calls; });

    // A zero delay does not fire within the first 0.00005 s advance but does by the second.
    juggler.delayCall(count, 0);
    juggler.advanceTime(0.00005);
    EXPECT_EQ(calls, 0);
    juggler.advanceTime(0.00005);
    EXPECT_EQ(calls, 1);

    calls = 0;
    // Repeats without end at 1 s intervals: 3.5 s yields three calls and leaves 0.5 s in
    // currentTime.
    auto forever = juggler.repeatCall(count, 1.0);
    juggler.advanceTime(3.5);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(forever->currentTime(), 0.5);
    juggler.remove(forever.get());

    calls = 0;
    std::string order;
    // A repeat count of 2 over 3.5 s gives two calls. The removal event comes before the second
    // call, the remaining 1.5 s is not used, and the object returns to the pool.
    auto twice = juggler.repeatCall(Function([&] { order += "c"; }), 1.0, 2);
    twice->addEventListener(Event::REMOVE_FROM_JUGGLER, Function([&] { order += "X"; }));
    juggler.advanceTime(3.5);
    EXPECT_EQ(order, "cXc");  // the last call comes after the dispatch; 1.5 s dropped
    EXPECT_FALSE(juggler.contains(twice.get()));
    EXPECT_EQ(DelayedCall::sPool.back(), twice);  // back in the pool

    // Without a function, nothing is scheduled and nullptr is returned.
    EXPECT_EQ(juggler.delayCall(nullptr, 1.0), nullptr);
}

TEST(Juggler, DelayedCallsPassTheirArguments) {
    Juggler juggler;
    std::string seen;
    // The arguments after the delay are passed to the function; 7 arrives as a double.
    juggler.delayCall(Function([&](std::string text, double number) {
                          seen = text + std::to_string(static_cast<int>(number));
                      }),
                      1.0, "n=", 7);
    juggler.advanceTime(1.0);
    EXPECT_EQ(seen, "n=7");
}

TEST(Juggler, RepeatCallWithLargeStepsMakesEveryCallWithoutRecursing) {
    Juggler juggler;
    long calls = 0;
    juggler.repeatCall(Function([&] { ++calls; }), 0.0001);
    // 200 / 0.0001 = 2e6 intervals in one call; the tolerance of 1 absorbs floating-point
    // rounding.
    juggler.advanceTime(200.0);  // two million intervals in one step
    EXPECT_NEAR(static_cast<double>(calls), 2e6, 1.0);
}

TEST(DelayedCall, CountsAndCompletion) {
    int calls = 0;
    Function count([&] { ++calls; });

    DelayedCall negative(count, 1.0);
    // A negative count gives one call and one removal dispatch, yet the call is not marked
    // complete.
    negative.repeatCount(-1);
    int removals = 0;
    negative.addEventListener(Event::REMOVE_FROM_JUGGLER, Function([&] { ++removals; }));
    negative.advanceTime(1.0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(removals, 1);
    EXPECT_FALSE(negative.isComplete());

    calls = 0;
    DelayedCall fresh(count, 5.0);
    // complete() on an unstarted call runs it once and marks it complete; a second complete() or a
    // later advance does nothing.
    fresh.complete();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(fresh.isComplete());
    fresh.complete();
    fresh.advanceTime(10);
    EXPECT_EQ(calls, 1);

    // A repeating call that re-arms itself ends up repeating without end.
    calls = 0;
    DelayedCall* self = nullptr;
    Function rearm;
    // On its first call, this resets its own DelayedCall to a 2 s interval.
    rearm = Function([&] {
        if (++calls == 1) self->reset(rearm, 2.0);
    });
    auto rearming = std::make_shared<DelayedCall>(rearm, 1.0);
    self = rearming.get();
    rearming->repeatCount(3);
    rearming->advanceTime(1.0);
    // After the reset inside the call, the count reads 0.
    EXPECT_EQ(rearming->repeatCount(), 0);
    // The time past the old interval (1 − 2 s) carries over to the new one.
    EXPECT_EQ(rearming->currentTime(), -1.0);
    // −1 + 20 = 19 s covers nine 2 s intervals, so nine more calls for a total of 10.
    rearming->advanceTime(20.0);
    EXPECT_EQ(calls, 10);
}

TEST(Juggler, TweensFromAPropertyMap) {
    Juggler juggler;
    auto b = box(10, 10);
    // The keys include the reserved "delay" and an end value with a "#deg" suffix, which is read
    // back below under "rotation".
    auto tween = juggler.tween(
        b, 1.0,
        {{"delay", 0.5}, {"alpha", 0.0}, {"rotation#deg", 90.0}, {"x", std::string("far")}});
    EXPECT_EQ(tween->delay(), 0.5);
    EXPECT_EQ(tween->getEndValue("alpha"), 0);
    EXPECT_EQ(tween->getEndValue("rotation"), 90);
    EXPECT_EQ(tween->getEndValue("x"), 0);  // not a number: animates to 0
    EXPECT_TRUE(juggler.containsTweens(b.get()));

    // Failed requests must not add tweens to the pool; each of the three below throws
    // ArgumentError.
    const auto pooled = Tween::sTweenPool.size();
    try {
        juggler.tween(b, 1.0, {{"nonsense", 1.0}});
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Invalid property: nonsense");
    }
    EXPECT_THROW(juggler.tween(nullptr, 1.0, {}), platform::ArgumentError);
    EXPECT_THROW(juggler.tween(b, 1.0, {{"transition", std::string("nope")}}),
                 platform::ArgumentError);
    EXPECT_LE(Tween::sTweenPool.size(), pooled);

    juggler.removeTweens(b.get());
    EXPECT_FALSE(juggler.containsTweens(b.get()));
}

TEST(Juggler, CompletedTweenStartsItsSuccessorButARemovedOneDoesNot) {
    Juggler juggler;
    auto target = std::make_shared<Props>();
    // Props holds named numeric values that tweens animate.
    target->values = {{"x", 0}, {"y", 0}};
    auto next = std::make_shared<Tween>(target, 1.0);
    next->animate("y", 10);

    auto first = std::make_shared<Tween>(target, 1.0);
    first->animate("x", 10);
    first->nextTween(next);
    juggler.add(first);
    // next is not in the juggler before first completes.
    EXPECT_FALSE(juggler.containsTweens(target.get()) && juggler.contains(next.get()));
    juggler.advanceTime(1.0);
    EXPECT_FALSE(juggler.contains(first.get()));
    EXPECT_TRUE(juggler.contains(next.get()));
    juggler.advanceTime(0.5);
    // Half of next's 1 s duration moves y halfway from 0 to 10.
    EXPECT_EQ(target->values["y"], 5);

    Juggler other;
    auto abandoned = std::make_shared<Tween>(target, 1.0);
    abandoned->nextTween(std::make_shared<Tween>(target, 1.0));
    other.add(abandoned);
    other.advanceTime(0.5);
    // first is removed before it ends and then advanced to its end outside the juggler, so its
    // successor is never added to other.
    other.remove(abandoned.get());
    abandoned->advanceTime(1.0);
    EXPECT_FALSE(other.contains(abandoned->nextTween().get()));
}

TEST(Juggler, PooledTweenIsReusedAfterItCompletes) {
    Juggler juggler;
    auto target = std::make_shared<Props>();
    target->values = {{"x", 0}};
    int completed = 0;
    auto tween =
        juggler.tween(target, 1.0, {{"x", 10.0}, {"onComplete", Function([&] { ++completed; })}});
    juggler.advanceTime(1.0);
    EXPECT_EQ(completed, 1);
    // On completion the tween went back to the pool, which cleared its target.
    EXPECT_EQ(tween->target(), nullptr);  // cleared by the pool
    // The next request reuses the pooled object, with its old onComplete cleared.
    auto again = juggler.tween(target, 2.0, {{"x", 0.0}});
    EXPECT_EQ(again, tween);
    EXPECT_EQ(again->onComplete(), nullptr);
}
