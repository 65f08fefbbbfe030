/*
 * Tests InputScript, which parses a text script into timed NativeEvents, one line per input: a
 * frame number, an input name and its arguments. Parsing rejects a bad script with a message
 * naming the line. postDue() posts a frame's entries to a stage, and a Runner given the script
 * through its options posts each entry on its frame. Finger lines keep per-finger state and come
 * out as touch events, the first finger also as mouse events.
 */
#include "platform/InputScript.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/Clock.h"
#include "platform/Multitouch.h"
#include "platform/Runner.h"
#include "platform/Text.h"
#include "platform/Trace.h"
#include "tests/support/TestSupport.h"

using platform::InputScript;
namespace Type = platform::NativeEventType;

namespace {

// Fails the test on a parse error but still returns an empty script, so the caller's checks run
// and report what is missing.
InputScript parsed(const std::string& text) {
    std::string error;
    auto script = InputScript::parse(text, error);
    EXPECT_TRUE(script) << error;
    return script ? *script : InputScript{};
}

}  // namespace

// Comments after #, blank lines and extra spaces are skipped. key expands to a down on its frame
// and an up on the next, which lands before the frame-9 entries, so 12 input lines give 13
// entries.
TEST(InputScript, ReadsEveryKindOfInput) {
    const auto script = parsed(
        "# a launch, a drag and a tap\n"
        "\n"
        "3 down 160 300   # press\n"
        "3 move 170.5 310\n"
        "5 up 170 310\n"
        "5 move 10 10\n"
        "6 key space\n"
        "6 keydown left\n"
        "9 keyup A\n"
        "9 keydown 112\n"
        "10 tilt -0.25\n"
        "11 text Ann  Lee\n"
        "12 deactivate\n"
        "  14   activate\n");
    struct Expected {
        int frame;
        const char* type;
        double x, y;
        bool buttonDown;
        uint32_t keyCode, charCode;
    };
    // buttonDown stays true from a down until the next up, so the move on frame 3 carries it and
    // the one on frame 5 does not. A bare number such as 112 is read as a key code (F1), and keyup
    // A gives key code 'A' with char code 'a'.
    const Expected expected[] = {
        {3, Type::MOUSE_DOWN, 160, 300, true, 0, 0},
        {3, Type::MOUSE_MOVE, 170.5, 310, true, 0, 0},
        {5, Type::MOUSE_UP, 170, 310, false, 0, 0},
        {5, Type::MOUSE_MOVE, 10, 10, false, 0, 0},
        {6, Type::KEY_DOWN, 0, 0, false, platform::Keyboard::SPACE, 32},
        {6, Type::KEY_DOWN, 0, 0, false, platform::Keyboard::LEFT, 0},
        {7, Type::KEY_UP, 0, 0, false, platform::Keyboard::SPACE, 32},
        {9, Type::KEY_UP, 0, 0, false, 'A', 'a'},
        {9, Type::KEY_DOWN, 0, 0, false, platform::Keyboard::F1, 0},
        {10, Type::TILT, 0, 0, false, 0, 0},
        {11, Type::TEXT_INPUT, 0, 0, false, 0, 0},
        {12, Type::DEACTIVATE, 0, 0, false, 0, 0},
        {14, Type::ACTIVATE, 0, 0, false, 0, 0},
    };
    const auto& entries = script.entries();
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        const auto& want = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(e.frame, want.frame);
        EXPECT_EQ(e.event.type, want.type);
        EXPECT_EQ(e.event.stageX, want.x);
        EXPECT_EQ(e.event.stageY, want.y);
        EXPECT_EQ(e.event.buttonDown, want.buttonDown);
        EXPECT_EQ(e.event.keyCode, want.keyCode);
        EXPECT_EQ(e.event.charCode, want.charCode);
    }
    EXPECT_EQ(entries[9].event.tilt, -0.25);
    // Runs of spaces inside the typed text collapse to one.
    EXPECT_EQ(entries[10].event.text, "Ann Lee");
}

// Frames must be whole numbers of 0 or more and never go down, while equal frames are allowed.
// Finger lines are checked against which fingers are down so far, so a move or up without a down,
// or a second down, fails.
TEST(InputScript, NamesTheBadLineAndWhatIsWrong) {
    const std::pair<const char*, const char*> cases[] = {
        {"1 down 1 2\nten down 1 2", "line 2: a line starts with its frame number"},
        {"-1 key space", "line 1: a line starts with its frame number"},
        {"2.5 key space", "line 1: a line starts with its frame number"},
        {"5 key space\n4 key space", "line 2: frame 4 comes before frame 5"},
        {"5", "line 1: frame 5 names no input"},
        {"1 jump", "line 1: unknown input \"jump\""},
        {"1 down 1", "line 1: \"down\" takes the stage pixels x y"},
        {"1 move 1 2 3", "line 1: \"move\" takes the stage pixels x y"},
        {"1 up x 2", "line 1: \"up\" needs numbers for x and y"},
        {"1 key", "line 1: \"key\" takes one key"},
        {"1 key hyperspace", "line 1: unknown key \"hyperspace\""},
        {"1 keydown -5", "line 1: unknown key \"-5\""},
        {"1 tilt 2", "line 1: \"tilt\" needs a number from -1 to 1"},
        {"1 tilt nan", "line 1: \"tilt\" needs a number from -1 to 1"},
        {"1 text", "line 1: \"text\" takes the characters typed"},
        {"1 deactivate now", "line 1: \"deactivate\" takes nothing"},
        {"1 finger down 1 2", "line 1: \"finger\" takes down, move or up"},
        {"1 finger press 1 2 3", "line 1: a finger goes down, moves or goes up"},
        {"1 finger down -1 2 3", "line 1: a finger's number is a whole number >= 0"},
        {"1 finger down 1 x 3", "line 1: \"finger\" needs numbers for x and y"},
        {"1 finger down 1 2 3 1.5", "line 1: a finger's pressure is a number from 0 to 1"},
        {"1 finger move 1 2 3", "line 1: finger 1 is not down"},
        {"1 finger down 1 2 3\n2 finger up 1 2 3\n3 finger up 1 2 3",
         "line 3: finger 1 is not down"},
        {"1 finger down 1 2 3\n2 finger down 1 2 3", "line 2: finger 1 is down already"},
    };
    for (const auto& [text, message] : cases) {
        std::string error;
        EXPECT_FALSE(InputScript::parse(text, error)) << text;
        // rfind(message, 0) == 0 means the error starts with message; anything after it is not
        // checked.
        EXPECT_EQ(error.rfind(message, 0), 0u) << text << " -> " << error;
    }
    std::string error;
    EXPECT_FALSE(InputScript::load("/nonexistent/play.txt", error));
    EXPECT_EQ(error, "cannot read the input script /nonexistent/play.txt");
}

TEST(InputScript, TheRunnerPostsEachInputOnItsFrame) {
    testsupport::TempDir dir;
    std::ofstream(dir.path() / "play.txt") << "0 down 4 5\n2 up 6 7\n2 key space\n";
    platform::RunnerOptions options;
    options.stage.headless = true;
    options.stage.width = 32;
    options.stage.height = 24;
    // Four frames, 0 to 3, so the key up that "2 key space" adds for frame 3 still falls inside
    // the run.
    options.frames = 4;
    options.fixedStep = true;
    options.inputScript = dir.path() / "play.txt";

    std::vector<std::pair<int, std::string>> heard;
    // frame counts ENTER_FRAME events from -1, so an input heard before a frame's ENTER_FRAME is
    // recorded under frame + 1, the frame it was posted for.
    int frame = -1;
    platform::Runner runner(options);
    const int code = runner.run([&](platform::NativeStage& stage) {
        stage.addEventListener(Type::ENTER_FRAME, [&](const platform::NativeEvent&) { ++frame; });
        for (const char* type : {Type::MOUSE_DOWN, Type::MOUSE_UP, Type::KEY_DOWN, Type::KEY_UP})
            stage.addEventListener(type, [&](const platform::NativeEvent& e) {
                heard.emplace_back(frame + 1, e.type);
            });
    });
    // Puts the clock back to non-manual after the run, before the next run and the tests that
    // follow.
    platform::Clock::setManual(false);
    EXPECT_EQ(code, 0);
    const std::vector<std::pair<int, std::string>> expected = {
        {0, Type::MOUSE_DOWN}, {2, Type::MOUSE_UP}, {2, Type::KEY_DOWN}, {3, Type::KEY_UP}};
    EXPECT_EQ(heard, expected);

    // A bad script stops the run before it starts, with the line named.
    std::ofstream(dir.path() / "bad.txt") << "0 down 4 5\n1 wiggle\n";
    options.inputScript = dir.path() / "bad.txt";
    platform::TraceCapture capture;
    platform::Runner refused(options);
    bool started = false;
    // The refused run returns 2 without calling the setup, and the last trace line names the
    // script file and the bad line.
    EXPECT_EQ(refused.run([&](platform::NativeStage&) { started = true; }), 2);
    platform::Clock::setManual(false);
    EXPECT_FALSE(started);
    ASSERT_FALSE(capture.lines().empty());
    EXPECT_NE(capture.lines().back().find("bad.txt, line 2: unknown input \"wiggle\""),
              std::string::npos)
        << capture.lines().back();
}

TEST(InputScript, FingersArriveAsATouchScreensDo) {
    // Touch point ids of the stage's own, the first finger also as the mouse.
    auto script = parsed(
        "0 finger down 5 10 20 0.5\n"
        "0 finger down 9 30 40\n"
        "1 finger move 5 12 22 0.25\n"
        "2 finger up 5 12 22\n"
        "2 finger up 9 30 40\n");
    // touchPoint mode makes fingers arrive as touch events; it is set back to none after the
    // checks.
    platform::Multitouch::inputMode("touchPoint");
    platform::NativeStage stage;
    std::vector<std::string> heard;
    for (const char* type : {Type::MOUSE_DOWN, Type::MOUSE_MOVE, Type::MOUSE_UP, Type::TOUCH_BEGIN,
                             Type::TOUCH_MOVE, Type::TOUCH_END})
        stage.addEventListener(type, [&](const platform::NativeEvent& e) {
            heard.push_back(
                e.type + " " + std::to_string(e.touchPointID) +
                (e.isPrimaryTouchPoint ? " primary " : " ") + platform::numberToText(e.stageX) +
                "," + platform::numberToText(e.stageY) + " " + platform::numberToText(e.pressure));
        });
    // Each frame's due entries are posted, then pumpEvents dispatches them, so events arrive in
    // script order frame by frame.
    for (int frame = 0; frame < 3; ++frame) {
        script.postDue(frame, stage);
        stage.pumpEvents();
    }
    platform::Multitouch::inputMode("none");
    // Fingers 5 and 9 become touch points 1 and 2. Only the first finger's events are primary and
    // also send a mouse event with id 0, after the touch event; a pressure left out reads as 1.
    EXPECT_EQ(heard,
              (std::vector<std::string>{"touchBegin 1 primary 10,20 0.5", "mouseDown 0 10,20 1",
                                        "touchBegin 2 30,40 1", "touchMove 1 primary 12,22 0.25",
                                        "mouseMove 0 12,22 1", "touchEnd 1 primary 12,22 1",
                                        "mouseUp 0 12,22 1", "touchEnd 2 30,40 1"}));
}
