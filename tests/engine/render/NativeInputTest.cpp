/*
 * Drives SDL input and window changes through the platform stage into a started 64 × 64 engine and
 * checks what the scene tree hears or shows. Each frame() pushes its SDL events, lets the stage
 * pump them, advances the manual clock by 16 and dispatches one enterFrame, so events pushed
 * together are handled within a single engine frame. The multitouch fixture turns the engine's
 * static multitouch switch on before the base fixture builds the engine. It records every touch of
 * each TOUCH event on a full-stage quad as one text line. Static switches a test changes are set
 * back in TearDown, so later tests start from multitouch off and cursor supported.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/display/Quad.h"
#include "engine/scene/events/KeyboardEvent.h"
#include "engine/scene/events/TouchEvent.h"
#include "platform/Capabilities.h"
#include "platform/Multitouch.h"
#include "tests/engine/render/RenderFixtures.h"

using engine::display::Quad;
using engine::events::KeyboardEvent;
using engine::events::TouchEvent;

namespace {

// The window's devices as SDL reports them, through the platform stage into
// the started engine of a 64 × 64 window, one engine frame per push.
class NativeInputTest : public rendertest::GlEngineTest {
protected:
    void SetUp() override {
        GlEngineTest::SetUp();
        // A failed assertion in the base SetUp, such as a context that never became valid, leaves
        // nothing worth starting, so the start is skipped.
        if (HasFatalFailure()) return;
        mEngine->start();
    }
    // The vector is taken by value because SDL_PushEvent wants a non-const pointer; SDL copies
    // each event into its queue, so the locals may end before the pump.
    void frame(std::vector<SDL_Event> events) {
        for (SDL_Event& event : events) SDL_PushEvent(&event);
        // The pump moves the queued SDL events to the stage, and the enterFrame after the clock
        // step lets the engine act on them, so the order push, pump, advance, dispatch matters.
        mStage.pumpEvents();
        platform::Clock::advance(16);
        platform::NativeEvent enterFrame;
        enterFrame.type = "enterFrame";
        mStage.dispatch(enterFrame);
    }
};

// With multitouch on, before the engine is made.
class MultitouchInputTest : public NativeInputTest {
protected:
    void SetUp() override {
        // The base SetUp builds the engine, so the switch has to be on before it runs.
        engine::core::Engine::multitouchEnabled(true);
        NativeInputTest::SetUp();
        if (HasFatalFailure()) return;
        // Touches land on a quad over the whole stage.
        auto quad = std::make_shared<Quad>(64, 64, 0xFFFFFF);
        // A TOUCH event may carry several touches; all of them are appended, in the order the
        // event lists them.
        quad->addEventListener(TouchEvent::TOUCH, platform::Function([this](TouchEvent* e) {
                                   for (const auto& touch : e->touches())
                                       heard.push_back(describe(*touch));
                               }));
        stage().addChild(quad);
    }
    void TearDown() override {
        // The engine is disposed first, then both static switches are set back so the next test's
        // engine starts from multitouch off and cursor supported.
        NativeInputTest::TearDown();
        engine::core::Engine::multitouchEnabled(false);
        platform::Capabilities::setSupportsCursor(true);
    }
    // %g keeps whole numbers short, so a touch reads like "0 began 16,16 1"; snprintf stops at 95
    // characters.
    static std::string describe(const engine::events::Touch& t) {
        char line[96];
        std::snprintf(line, sizeof line, "%d %s %g,%g %g", t.id(), t.phase().c_str(), t.globalX(),
                      t.globalY(), t.pressure());
        return line;
    }

    std::vector<std::string> heard;
};

}  // namespace

// Finger coordinates are fractions of the window: 0.25 × 64 = 16, 0.5 × 64 = 32, 0.75 × 64 = 48.
// The primary finger is reported with pressure 1 rather than its 0.5, while finger 12 keeps its
// own pressures. In frame 3 two TOUCH events are heard: the first lists the mouse ending and the
// finger unmoved, the second the finger ending and the mouse hovering.
TEST_F(MultitouchInputTest, TwoFingersAreTwoTouchesAndThePrimaryOneIsTheMouse) {
    // A desktop shows a cursor: the first finger counts as the mouse (id 0),
    // the second as a touch point of its own with its pressure.
    frame({testsupport::fingerEvent(SDL_FINGERDOWN, 11, 0.25f, 0.25f, 0.5f),
           testsupport::fingerEvent(SDL_FINGERDOWN, 12, 0.75f, 0.5f, 0.25f)});
    frame({testsupport::fingerEvent(SDL_FINGERMOTION, 12, 0.75f, 0.75f, 0.5f)});
    frame({testsupport::fingerEvent(SDL_FINGERUP, 11, 0.25f, 0.25f, 0.0f),
           testsupport::fingerEvent(SDL_FINGERUP, 12, 0.75f, 0.75f, 0.0f)});
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "0 began 16,16 1", "2 began 48,32 0.25",      // frame 1
                         "0 stationary 16,16 1", "2 moved 48,48 0.5",  // frame 2
                         "0 ended 16,16 1", "2 stationary 48,48 0.5",  // frame 3: the mouse,
                         "2 ended 48,48 0", "0 hover 16,16 1"}));      // then the finger
}

// The engine is rebuilt. GlEngineTest::TearDown is called directly, so the fixture's own TearDown,
// which would reset both switches, does not run yet, and cursor support goes off before SetUp runs
// again. SetUp is virtual, so this reruns MultitouchInputTest::SetUp, which adds a fresh quad and
// listener to the new stage. Without a cursor no finger is the mouse: ids start at 1 and each
// finger keeps its own pressure; 0.5 × 64 = 32 and 0.25 × 64 = 16.
TEST_F(MultitouchInputTest, WithoutACursorEveryFingerIsATouchPoint) {
    mEngine->dispose();
    mEngine.reset();
    engine::core::Engine::multitouchEnabled(true);
    platform::Capabilities::setSupportsCursor(false);
    GlEngineTest::TearDown();
    SetUp();
    frame({testsupport::fingerEvent(SDL_FINGERDOWN, 21, 0.5f, 0.5f, 0.75f),
           testsupport::fingerEvent(SDL_FINGERDOWN, 22, 0.25f, 0.5f, 1.0f)});
    EXPECT_EQ(heard, (std::vector<std::string>{"1 began 32,32 0.75", "2 began 16,32 1"}));
}

// Each key goes in its own frame, with sym filled from the scancode so the two fields agree. The
// pairs show the location numbering: 0 for semicolon, 1 for left control, 2 for right shift and 3
// for keypad keys.
TEST_F(NativeInputTest, KeyEventsCarryTheKeysCodeAndLocation) {
    std::vector<std::pair<uint32_t, uint32_t>> heard;
    stage().addEventListener(KeyboardEvent::KEY_DOWN, platform::Function([&](KeyboardEvent* e) {
                                 heard.emplace_back(e->keyCode(), e->keyLocation());
                             }));
    for (SDL_Scancode code : {SDL_SCANCODE_RSHIFT, SDL_SCANCODE_KP_8, SDL_SCANCODE_LCTRL,
                              SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_KP_PLUS}) {
        SDL_Event key{};
        key.key.type = SDL_KEYDOWN;
        key.key.keysym.scancode = code;
        key.key.keysym.sym = SDL_GetKeyFromScancode(code);
        frame({key});
    }
    EXPECT_EQ(heard, (std::vector<std::pair<uint32_t, uint32_t>>{
                         {16, 2}, {104, 3}, {17, 1}, {186, 0}, {107, 3}}));
}

// The engine is rebuilt with the stage set to showAll and BR; its constructor puts the stage back
// to noScale and TL.
TEST_F(NativeInputTest, TheEngineShowsItsContentUnscaledAtTheTopLeft) {
    mEngine->dispose();
    mEngine.reset();
    mStage.scaleMode("showAll");
    mStage.align("BR");
    mEngine = std::make_unique<engine::core::Engine>(engine::core::RootClass{}, &mStage,
                                                     engine::geom::Rectangle(0, 0, 64, 64),
                                                     mStage3D, "auto", std::string("auto"));
    EXPECT_EQ(mStage.scaleMode(), "noScale");
    EXPECT_EQ(mStage.align(), "TL");
}

// The expected boxes are for a 64 × 64 stage in a 64 × 32 window. showAll scales by 0.5 to 32 × 32
// and centres it, so 16..48 becomes 8..24 plus a 16 offset, 24..40; align R shifts by 32 instead.
// exactFit halves only y, giving 8..24. noBorder keeps scale 1 to cover the width and centres
// vertically with offset −16, giving 0..32. Align B uses −32, so 16..48 becomes −16..16, cut to
// 0..16. noScale TL keeps 16..48 and is cut at the window's height of 32.
TEST_F(NativeInputTest, TheWindowsContentFollowsScaleModeAndAlignment) {
    // A red square in the middle of the 64 × 64 stage; the window loses half
    // its height. Where the square shows, as window pixels
    // [left, top, right, bottom).
    auto square = std::make_shared<Quad>(32, 32, 0xFF0000);
    square->x(16);
    square->y(16);
    stage().addChild(square);
    SDL_SetWindowSize(mStage.window(), 64, 32);
    // An empty frame runs a pump and an enterFrame after the resize, before the first capture.
    frame({});
    struct Case {
        const char* mode;
        const char* align;
        std::vector<int> square;
    };
    const Case cases[] = {
        {"noScale", "TL", {16, 16, 48, 32}}, {"showAll", "", {24, 8, 40, 24}},
        {"showAll", "R", {40, 8, 56, 24}},   {"showAll", "BL", {8, 8, 24, 24}},
        {"exactFit", "", {16, 8, 48, 24}},   {"noBorder", "", {16, 0, 48, 32}},
        {"noBorder", "B", {16, 0, 48, 16}},
    };
    for (const Case& c : cases) {
        mStage.scaleMode(c.mode);
        mStage.align(c.align);
        // Scale mode and alignment change on the live stage with no frame in between; the capture
        // has the window's size, hence the height check.
        const platform::RgbaImage image = renderFrame();
        ASSERT_EQ(image.height, 32);
        // Starts inverted, with the minimum at the far edge and the maximum at 0, so the first red
        // pixel sets it; with no red at all it stays {64, 32, 0, 0} and the comparison fails.
        std::vector<int> box = {image.width, image.height, 0, 0};
        int outside = 0;  // pixels neither red nor the stage's colour
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint32_t argb = image.argbAt(x, y);
                if (argb == 0xFFFF0000u) {
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1),
                           std::max(box[3], y + 1)};
                } else if (argb != 0xFF102030u) {
                    ++outside;
                }
            }
        const std::string name = std::string(c.mode) + " \"" + c.align + "\"";
        EXPECT_EQ(box, c.square) << name;
        EXPECT_EQ(outside, 0) << name;
    }
}
