/*
 * Tests Tween on a Props target and on a display object. It covers the values written as time
 * advances, the order of callbacks and the removeFromJuggler event, delay, and repeats with or
 * without reversing. It also covers time past the end, colour and angle hints, rounding,
 * transitions, and parsing of property names and hints. Each test advances time by hand and reads
 * the target back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "engine/scene/animation/Juggler.h"
#include "engine/scene/animation/Tween.h"
#include "platform/Trace.h"
#include "tests/engine/scene/SceneFixtures.h"

using engine::animation::Juggler;
using engine::animation::Tween;
using engine::events::Event;
using platform::Function;
using namespace scenetest;

namespace {

std::shared_ptr<Props> props(std::initializer_list<std::pair<const std::string, double>> values) {
    auto p = std::make_shared<Props>();
    p->values = values;
    return p;
}

// Records the order of a tween's callbacks and its "removeFromJuggler".
struct Calls {
    std::string log;
    void attach(Tween& tween) {
        tween.onStart(Function([this] { log += "S"; }));
        tween.onUpdate(Function([this] { log += "U"; }));
        tween.onRepeat(Function([this] { log += "R"; }));
        tween.onComplete(Function([this] { log += "C"; }));
        tween.addEventListener(Event::REMOVE_FROM_JUGGLER, Function([this] { log += "X"; }));
    }
};

}  // namespace

// Two seconds to 100: advancing 0 does nothing, 0.5 s gives 25, the remaining 1.5 s finishes with
// removeFromJuggler before onComplete, and further time changes nothing.
TEST(Tween, RunsOnceFromStartToEnd) {
    auto target = props({{"x", 0}});
    auto tween = std::make_shared<Tween>(target, 2.0);
    tween->animate("x", 100);
    Calls calls;
    calls.attach(*tween);

    tween->advanceTime(0);
    EXPECT_EQ(calls.log, "");
    tween->advanceTime(0.5);
    EXPECT_EQ(target->values["x"], 25);
    tween->advanceTime(1.5);
    EXPECT_EQ(target->values["x"], 100);
    EXPECT_EQ(calls.log, "SUUXC");
    EXPECT_TRUE(tween->isComplete());
    tween->advanceTime(1.0);
    EXPECT_EQ(calls.log, "SUUXC");

    // A zero duration is kept as 0.0001.
    EXPECT_EQ(Tween(target, 0).totalTime(), 0.0001);
}

// A delay shows as negative currentTime; start values are read at start, after onStart, so the run
// goes 5 to 10 and 0.2 s into it gives 6.
TEST(Tween, DelayPostponesTheStartAndTheReadingOfStartValues) {
    auto target = props({{"x", 0}});
    auto tween = std::make_shared<Tween>(target, 1.0);
    tween->animate("x", 10);
    tween->delay(1);
    EXPECT_EQ(tween->currentTime(), -1);
    tween->onStart(Function([&] { target->values["x"] = 5; }));
    tween->advanceTime(0.6);
    EXPECT_EQ(target->values["x"], 0);  // untouched
    tween->advanceTime(0.6);
    EXPECT_NEAR(target->values["x"], 5 + 5 * 0.2, 1e-9);  // started from the value onStart set
}

// Two cycles with reverse: the first ends at 10 and fires onRepeat, the second runs back, 0.25 s
// in giving 7.5 and its end 0 with completion.
TEST(Tween, RepeatsForwardOrReversed) {
    auto target = props({{"x", 0}});
    auto tween = std::make_shared<Tween>(target, 1.0);
    tween->animate("x", 10);
    tween->repeatCount(2);
    tween->reverse(true);
    Calls calls;
    calls.attach(*tween);
    tween->advanceTime(1);
    EXPECT_EQ(target->values["x"], 10);
    EXPECT_EQ(calls.log, "SUR");
    tween->advanceTime(0.25);
    EXPECT_EQ(target->values["x"], 7.5);
    tween->advanceTime(0.75);
    EXPECT_EQ(target->values["x"], 0);
    EXPECT_EQ(calls.log, "SURUUXC");

    // One step across a cycle boundary continues in the next cycle.
    target->values["x"] = 0;
    tween->reset(target, 1.0);
    tween->animate("x", 10);
    tween->repeatCount(2);
    calls.log.clear();
    calls.attach(*tween);
    // One 1.5 s step ends cycle one and carries 0.5 s into cycle two, halfway, so x is 5.
    tween->advanceTime(1.5);
    EXPECT_EQ(calls.log, "SURU");
    EXPECT_EQ(target->values["x"], 5);
    EXPECT_EQ(tween->currentTime(), 0.5);
}

TEST(Tween, DropsTimeAfterTheLastCycleUnlessReArmed) {
    auto target = props({{"x", 0}});
    auto tween = std::make_shared<Tween>(target, 1.0);
    tween->animate("x", 10);
    Calls calls;
    calls.attach(*tween);
    // The 0.5 s past the only cycle is dropped and currentTime stops at the duration.
    tween->advanceTime(1.5);
    EXPECT_EQ(calls.log, "SUXC");
    EXPECT_EQ(tween->currentTime(), 1.0);

    // onComplete re-arms the tween: the remaining time goes into the new run.
    auto again = std::make_shared<Tween>(target, 1.0);
    again->animate("x", 20);
    // The new run reads x as 20 when it starts, so the leftover 0.5 s lands halfway to 0.
    again->onComplete(Function([&] {
        again->reset(target, 1.0);
        again->animate("x", 0);
    }));
    again->advanceTime(1.5);
    EXPECT_EQ(again->currentTime(), 0.5);
    EXPECT_EQ(target->values["x"], 10);  // halfway back from 20 to 0
}

// A negative repeat count reads back as 1, so the tween ends after one run; raising it after
// completion without reset neither restarts it nor fires another update or completion.
TEST(Tween, NegativeOrLateRepeatCountsEndInsteadOfLooping) {
    auto target = props({{"x", 0}});
    auto tween = std::make_shared<Tween>(target, 1.0);
    tween->animate("x", 10);
    tween->repeatCount(-3);
    EXPECT_EQ(tween->repeatCount(), 1);
    int completions = 0, updates = 0;
    tween->onComplete(Function([&] { ++completions; }));
    tween->onUpdate(Function([&] { ++updates; }));
    tween->advanceTime(2.0);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(tween->isComplete());

    tween->repeatCount(3);  // changed after completion, without reset
    tween->advanceTime(1.0);
    tween->advanceTime(5.0);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(updates, 1);
}

// Colour names, or the rgb hint, blend each channel, red to blue halfway giving 0x7F007F; angle
// hints take the short way, 170° to -170° passing 180 and 3 rad to -3 rad passing pi.
TEST(Tween, ColourAndAngleHints) {
    auto target = props({{"color", 0xFF0000},
                         {"tint", 0xFF0000},
                         {"rotation", 170},
                         {"angle", 3},
                         {"glowColor", 0xFF0000}});
    auto tween = std::make_shared<Tween>(target, 1.0);
    tween->animate("color", 0x0000FF);
    tween->animate("tint#rgb", 0x0000FF);
    tween->animate("rotation#deg", -170);
    tween->animate("angle#rad", -3);
    tween->animate("glowColor#deg", 0x0000FF);  // a colour name wins over the hint
    tween->advanceTime(0.5);
    for (const char* name : {"color", "tint", "glowColor"})
        EXPECT_EQ(target->values[name], 0x7F007F) << name;
    EXPECT_EQ(target->values["rotation"], 180);
    EXPECT_NEAR(target->values["angle"], std::numbers::pi, 1e-12);
    EXPECT_EQ(tween->getEndValue("rotation"), -170);  // the stored end value is unchanged
    // getEndValue takes the bare name; a hinted name, like an unanimated one, throws.
    EXPECT_THROW(tween->getEndValue("rotation#deg"), platform::ArgumentError);
    try {
        tween->getEndValue("scale");
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_STREQ(e.what(), "The property 'scale' is not animated");
    }
}

TEST(Tween, AnglesFarApartStillTakeTheShortWay) {
    auto target = props({{"rotation", 0}});
    auto tween = std::make_shared<Tween>(target, 1.0);
    tween->animate("rotation#deg", 1e300);  // would never converge turn by turn
    tween->advanceTime(1.0);
    EXPECT_LE(std::fabs(target->values["rotation"]), 180);
}

// Halves round upward: 2.5 becomes 3 and -2.5 becomes -2.
TEST(Tween, RoundsHalvesUp) {
    for (auto [start, end, expected] : {std::tuple{0.0, 5.0, 3.0}, {0.0, -5.0, -2.0}}) {
        auto target = props({{"x", start}});
        auto tween = std::make_shared<Tween>(target, 1.0);
        tween->roundToInt(true);
        tween->animate("x", end);
        tween->advanceTime(0.5);
        EXPECT_EQ(target->values["x"], expected);
    }
}

// An unknown hint and an empty hint each write one trace line, and both properties animate as if
// unhinted.
TEST(Tween, UnknownHintsAreLoggedAndIgnored) {
    platform::TraceCapture capture;
    auto target = props({{"x", 0}, {"y", 0}});
    auto tween = std::make_shared<Tween>(target, 1.0);
    tween->animate("x#abc", 10);
    tween->animate("y#", 10);
    EXPECT_TRUE(capture.contains("[Engine] Ignoring unknown property hint: abc"));
    EXPECT_EQ(capture.lines().size(), 2u);
    tween->advanceTime(0.5);
    EXPECT_EQ(target->values["x"], 5);
    EXPECT_EQ(target->values["y"], 5);
}

// With a null target, time still runs and every callback fires.
TEST(Tween, WithoutTargetItStillRunsItsCallbacks) {
    auto tween = std::make_shared<Tween>(nullptr, 1.0);
    tween->animate("x", 10);
    Calls calls;
    calls.attach(*tween);
    tween->advanceTime(1.0);
    EXPECT_EQ(calls.log, "SUXC");
}

// Setting a function makes the name read custom, and with r², half the time gives progress 0.25;
// custom can't be chosen by name, and after that failed call advancing throws; a null Function in
// the constructor throws too.
TEST(Tween, Transitions) {
    auto tween = std::make_shared<Tween>(props({{"x", 0}}), 1.0, "easeIn");
    EXPECT_EQ(tween->transition(), "easeIn");
    Function own([](double r) { return r * r; });
    tween->transitionFunc(own);
    EXPECT_EQ(tween->transition(), "custom");
    tween->animate("x", 100);
    tween->advanceTime(0.5);
    EXPECT_EQ(tween->progress(), 0.25);

    try {
        tween->transition("custom");
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Invalid transiton: custom");
    }
    EXPECT_THROW(tween->advanceTime(0.1), platform::ArgumentError);  // no easing function left
    EXPECT_THROW(Tween(nullptr, 1.0, Function()), platform::ArgumentError);
}

// No # gives nullopt, an empty hint gives an empty string, and a colour property reports rgb
// whatever hint is written.
TEST(Tween, PropertyNamesAndHints) {
    EXPECT_EQ(Tween::getPropertyHint("x"), std::nullopt);
    EXPECT_EQ(Tween::getPropertyHint("rotation#deg"), "deg");
    EXPECT_EQ(Tween::getPropertyHint("x#"), "");
    EXPECT_EQ(Tween::getPropertyHint("fontColor#deg"), "rgb");
    EXPECT_EQ(Tween::getPropertyName("rotation#deg"), "rotation");
    EXPECT_EQ(Tween::getPropertyName("x"), "x");
}

// Juggler::tween builds and runs the tween; half of one second moves x halfway to 50 and alpha
// from 1 to 0.5.
TEST(Tween, AnimatesDisplayObjects) {
    auto b = box(10, 10);
    Juggler juggler;
    auto tween = juggler.tween(b, 1.0, {{"x", 50.0}, {"alpha", 0}, {"rotation#deg", 90}});
    (void)tween;
    juggler.advanceTime(0.5);
    EXPECT_EQ(b->x(), 25);
    EXPECT_EQ(b->alpha(), 0.5);
}
