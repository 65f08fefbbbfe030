/*
 * Exercises the engine against a fake GPU device: context creation and profile fallback, device
 * loss and rebuild, construction and root-class errors, the program registry, the frame loop
 * driven by native enterFrame events, and mouse input mapped through the viewport into stage
 * touches. Each test builds its engine with the FakeEngineTest fixture's makeEngine and then pumps
 * the fake platform with pumpUntil until contextValid holds, because the context is not yet valid
 * right after construction. Fake-device behaviour (accepted, softwareProfiles, unavailable) is set
 * on mDevice before makeEngine. GPU work is checked by counting recorded call strings with
 * countCalls, usually after fake().clearCalls() so only the calls of interest remain.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/display/Quad.h"
#include "engine/scene/animation/Juggler.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/events/EnterFrameEvent.h"
#include "engine/scene/events/KeyboardEvent.h"
#include "engine/scene/events/ResizeEvent.h"
#include "engine/scene/events/Touch.h"
#include "engine/scene/events/TouchEvent.h"
#include "platform/Trace.h"
#include "tests/engine/render/RenderFixtures.h"

using engine::core::Engine;
using engine::core::RootClass;
using engine::display::Quad;
using engine::display::Sprite;
using namespace rendertest;

namespace {

// An empty subclass that gives these tests their own suite name while reusing FakeEngineTest's
// engine, device and native-stage members.
class EngineTest : public FakeEngineTest {};

// Right after construction there is no context and the profile is empty; once pumping delivers the
// context, the root is made exactly once, becomes the stage's first child, and the engine becomes
// current.
TEST_F(EngineTest, ContextArrivesLaterThenRootIsCreatedOnce) {
    int rootsCreated = 0, contexts = 0;
    makeEngine(RootClass::of<Sprite>("Sprite"));
    // Listeners are added before pumping so they count every rootCreated and context3DCreate event
    // dispatched while the context arrives.
    mEngine->addEventListener("rootCreated", platform::Function([&] { ++rootsCreated; }));
    mEngine->addEventListener("context3DCreate", platform::Function([&] { ++contexts; }));
    EXPECT_FALSE(mEngine->contextValid());
    EXPECT_EQ(mEngine->profile(), "");
    // ASSERT stops the test if the context never becomes valid, since every later check depends on
    // it.
    ASSERT_TRUE(pumpUntil([&] { return mEngine->contextValid(); }));

    EXPECT_EQ(mEngine->profile(), "standardExtended");
    EXPECT_EQ(rootsCreated, 1);
    EXPECT_EQ(contexts, 1);
    ASSERT_TRUE(mEngine->root());
    EXPECT_EQ(mEngine->stage().getChildAt(0), mEngine->root());
    EXPECT_EQ(Engine::current(), mEngine.get());
    EXPECT_GE(countCalls("configureBackBuffer 320 480 0 true"), 1);
}

// After a loss the engine gets a different context but keeps its one root; programs are gone until
// the next render recreates them, and the pooled batch recreates its vertex buffers.
TEST_F(EngineTest, DeviceLossRebuildsProgramsBuffersAndBackBufferWithoutASecondRoot) {
    int rootsCreated = 0, contexts = 0;
    makeEngine(RootClass::of<Sprite>("Sprite"));
    mEngine->addEventListener("rootCreated", platform::Function([&] { ++rootsCreated; }));
    mEngine->addEventListener("context3DCreate", platform::Function([&] { ++contexts; }));
    ASSERT_TRUE(pumpUntil([&] { return mEngine->contextValid(); }));
    mEngine->stage().addChild(std::make_shared<Quad>(10, 10, 0xFF0000));
    mEngine->render();
    // Rendering the red quad registers this program, so its absence after the loss shows the
    // registry was emptied.
    EXPECT_TRUE(mEngine->hasProgram("QB_q"));
    auto first = mEngine->context();

    // The shared context is downcast to the fake type so the test can trigger the loss directly.
    static_cast<platform::gpu::FakeContext3D&>(*first).loseDevice();
    EXPECT_FALSE(mEngine->contextValid());
    mEngine->render();  // nothing happens without a valid context
    ASSERT_TRUE(pumpUntil([&] { return mEngine->contextValid(); }));

    // A new context object, two context3DCreate events and still one rootCreated event together
    // show the context was replaced without rebuilding the scene.
    EXPECT_NE(mEngine->context(), first);
    EXPECT_EQ(contexts, 2);
    EXPECT_EQ(rootsCreated, 1);
    EXPECT_FALSE(mEngine->hasProgram("QB_q"));
    EXPECT_EQ(countCalls("configureBackBuffer 320 480"), 1);
    // The pooled batch rebuilt its buffers on the new context, and draws.
    EXPECT_GE(countCalls("create vertexBuffer"), 1);
    // Clearing the log isolates the first render after recovery: it recreates the program and
    // issues exactly one draw and one present.
    fake().clearCalls();
    mEngine->render();
    EXPECT_TRUE(mEngine->hasProgram("QB_q"));
    EXPECT_EQ(countCalls("drawTriangles"), 1);
    EXPECT_EQ(countCalls("present"), 1);
}

// With lost-context handling off, a loss ends in a fatalError event with a fixed message, the
// engine stops, and a priority-0 context3DCreate listener on the Stage3D hears nothing.
TEST_F(EngineTest, DeviceLossWithoutHandlingStopsWithAFatalError) {
    // A static setting, changed before makeEngine; the last check shows that changing it once an
    // engine exists throws.
    Engine::handleLostContext(false);
    makeEngine(RootClass::of<Sprite>("Sprite"));
    std::string fatal;
    // This listener form receives the event and a std::any payload, which carries the message as a
    // std::string.
    mEngine->addEventListener("fatalError",
                              platform::Function([&](engine::events::Event*, std::any data) {
                                  fatal = platform::fromAny<std::string>(data);
                              }));
    ASSERT_TRUE(pumpUntil([&] { return mEngine->contextValid(); }));
    mEngine->start();
    bool lowerHeard = false;
    mStage3D->addEventListener("context3DCreate", platform::Function([&] { lowerHeard = true; }),
                               0);

    // Captures trace lines written from here on, so the hint naming Engine.handleLostContext can
    // be searched for below.
    platform::TraceCapture trace;
    fake().loseDevice();
    // The result is not asserted; if the event never arrives the message comparison below reports
    // it.
    pumpUntil([&] { return !fatal.empty(); });
    EXPECT_EQ(fatal, "The application lost the device context!");
    EXPECT_FALSE(lowerHeard);
    EXPECT_FALSE(mEngine->isStarted());
    const auto& lines = trace.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "[Engine] Enable 'Engine.handleLostContext' to avoid this error."),
              lines.end());
    EXPECT_THROW(Engine::handleLostContext(true), platform::IllegalOperationError);
}

// Profiles are requested in list order, a refused one leading to the next; the shared list loses
// the accepted profile and all before it.
TEST_F(EngineTest, ProfilesAreTriedOneMillisecondApartUntilOneIsAccepted) {
    mDevice->accepted = {"baseline", "baselineConstrained"};
    auto list = std::make_shared<std::vector<std::string>>(std::vector<std::string>{
        "standard", "baselineExtended", "baseline", "baselineConstrained"});
    // The list is passed as a shared pointer so the test can read how far the engine consumed it.
    makeEngine({}, list);
    // Only the first profile is requested inside makeEngine; the following requests happen while
    // the platform is pumped.
    EXPECT_EQ(mDevice->requests, std::vector<std::string>{"auto standard"});
    ASSERT_TRUE(pumpUntil([&] { return mEngine->contextValid(); }));
    EXPECT_EQ(mDevice->requests, (std::vector<std::string>{"auto standard", "auto baselineExtended",
                                                           "auto baseline"}));
    EXPECT_EQ(mEngine->profile(), "baseline");
    // Trace: standard and baselineExtended are refused, baseline is accepted and removed with
    // them, so only baselineConstrained remains.
    EXPECT_EQ(*list, std::vector<std::string>{"baselineConstrained"});
}

// When every profile the device accepts comes back as a software context, each is refused except
// the last one tried, so the engine ends on baselineConstrained after six requests.
TEST_F(EngineTest, SoftwareContextsAreAcceptedOnlyForTheLastProfile) {
    mDevice->softwareProfiles = mDevice->accepted;
    makeEngine();
    ASSERT_TRUE(pumpUntil([&] { return mEngine->contextValid(); }));
    EXPECT_EQ(mEngine->profile(), "baselineConstrained");
    EXPECT_EQ(mDevice->requests.size(), 6u);
    // The constrained profile configures a small back buffer before the real one.
    EXPECT_EQ(countCalls("configureBackBuffer 32 32"), 1);
}

// When no profile is available, all six requests are made and then fatalError carries the
// not-available message.
TEST_F(EngineTest, NoContextAnywhereIsAFatalError) {
    // Every profile the device would accept is marked unavailable.
    mDevice->unavailable = mDevice->accepted;
    makeEngine();
    std::string fatal;
    mEngine->addEventListener("fatalError",
                              platform::Function([&](engine::events::Event*, std::any data) {
                                  fatal = platform::fromAny<std::string>(data);
                              }));
    pumpUntil([&] { return !fatal.empty(); });
    EXPECT_EQ(fatal,
              "Context3D not available! Possible reasons: wrong renderMode or missing device "
              "support.");
    EXPECT_EQ(mDevice->requests.size(), 6u);
}

// Three refusals: a null native stage, changing multitouch once an engine exists, and sharing a
// live context while passing "auto" instead of a concrete profile.
TEST_F(EngineTest, ConstructionRefusals) {
    EXPECT_THROW(Engine({}, nullptr), platform::ArgumentError);
    makeEngine();
    EXPECT_THROW(Engine::multitouchEnabled(true), platform::IllegalOperationError);
    ASSERT_TRUE(pumpUntil([&] { return mEngine->contextValid(); }));
    // A second engine on a surface whose context is alive shares it.
    try {
        // Same native stage and Stage3D as the fixture's engine, whose context is already valid;
        // the trailing "auto" is what the ArgumentError rejects.
        Engine shared({}, &mNative, std::nullopt, mStage3D, "auto", std::string("auto"));
        FAIL() << "expected an ArgumentError";
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "When sharing the context3D, the actual profile has to be supplied");
    }
    // Restores the fixture's engine as the current one after the refused second construction.
    mEngine->makeCurrent();
}

// A root factory that yields no display object fails when the context arrives, naming the class;
// with a context already present, setting a valid root class builds the root at once, and setting
// it a second time throws.
TEST_F(EngineTest, RootClassRules) {
    makeEngine(RootClass{"NotADisplayObject", [] { return std::make_shared<platform::Object>(); }});
    try {
        // The error is raised while pumping, at the point the root would be created, not by
        // makeEngine.
        pumpUntil([&] { return mEngine->contextValid(); });
        FAIL() << "expected an error";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "Invalid root class: NotADisplayObject");
    }
    // Disposed so makeEngine can replace it with a fresh engine for the second half.
    mEngine->dispose();

    makeEngine();
    ASSERT_TRUE(pumpUntil([&] { return mEngine->contextValid(); }));
    mEngine->rootClass(RootClass::of<Sprite>("Sprite"));  // with a context: made at once
    ASSERT_TRUE(mEngine->root());
    EXPECT_THROW(mEngine->rootClass(RootClass::of<Sprite>("Sprite")), platform::Error);
}

// Registering a name that is already taken disposes the older program and stores the newer;
// deleting removes it, and deleting the now-missing name again must not throw.
TEST_F(EngineTest, ProgramRegistry) {
    makeEngine();
    ASSERT_TRUE(pumpUntil([&] { return mEngine->contextValid(); }));
    const std::string vertex = "m44 op, va0, vc1 \nmul v0, va1, vc0 \n";
    const std::string fragment = "mov oc, v0       \n";
    auto first = mEngine->registerProgramFromSource("p", vertex, fragment);
    auto second = mEngine->registerProgramFromSource("p", vertex, fragment);
    EXPECT_TRUE(first->disposed());
    EXPECT_EQ(mEngine->getProgram("p"), second);
    mEngine->deleteProgram("p");
    EXPECT_FALSE(mEngine->hasProgram("p"));
    EXPECT_EQ(mEngine->getProgram("p"), nullptr);
    mEngine->deleteProgram("p");
}

// --- frame loop ---------------------------------------------------------------------

class FrameLoopTest : public FakeEngineTest {
protected:
    // Every test here starts with a valid context and a stage child that appends each enterFrame's
    // passed time, in seconds, to mPassed.
    void SetUp() override {
        FakeEngineTest::SetUp();
        makeEngine();
        ASSERT_TRUE(pumpUntil([&] { return mEngine->contextValid(); }));
        mListener = std::make_shared<Sprite>();
        mListener->addEventListener(
            "enterFrame", platform::Function([this](engine::events::Event* e) {
                mPassed.push_back(static_cast<engine::events::EnterFrameEvent*>(e)->passedTime());
            }));
        mEngine->stage().addChild(mListener);
    }
    // Dispatches a native enterFrame synchronously; this is what drives one engine frame in these
    // tests.
    void nativeFrame() {
        platform::NativeEvent frame;
        frame.type = "enterFrame";
        mNative.dispatch(frame);
    }
    std::shared_ptr<Sprite> mListener;
    std::vector<double> mPassed;
};

// Trace: 16 ms gives 0.016 s; a 5000 ms jump is capped at 1.0 s; resetting the clock to 0 makes
// the step negative, and it is replaced by one 60 fps frame, 1/60 s.
TEST_F(FrameLoopTest, TimeStepIsCappedAtOneSecondAndBackwardsTimeIsOneFrame) {
    mEngine->start();
    platform::Clock::advance(16);
    nativeFrame();
    platform::Clock::advance(5000);
    nativeFrame();
    platform::Clock::resetManual(0);  // the clock goes backwards
    nativeFrame();
    ASSERT_EQ(mPassed.size(), 3u);
    EXPECT_NEAR(mPassed[0], 0.016, 1e-9);
    EXPECT_DOUBLE_EQ(mPassed[1], 1.0);
    EXPECT_DOUBLE_EQ(mPassed[2], 1.0 / 60);
}

// A call delayed by 0.01 s fires on a 20 ms frame, and that frame clears and presents exactly
// once.
TEST_F(FrameLoopTest, AFrameAdvancesTheJugglerAndRendersOnce) {
    int calls = 0;
    mEngine->juggler().delayCall(platform::Function([&] { ++calls; }), 0.01);
    mEngine->start();
    fake().clearCalls();
    platform::Clock::advance(20);
    nativeFrame();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(countCalls("present"), 1);
    EXPECT_EQ(countCalls("clear 0.2 0.4 0.6 1"), 1);
}

// stop() still renders on each native frame but passes no time; stop(true) stops rendering as
// well.
TEST_F(FrameLoopTest, StoppedEnginesRenderOrNotButNeverAdvance) {
    mEngine->start();
    mEngine->stop();
    fake().clearCalls();
    nativeFrame();
    EXPECT_TRUE(mPassed.empty());
    EXPECT_EQ(countCalls("present"), 1);

    mEngine->stop(true);
    fake().clearCalls();
    nativeFrame();
    EXPECT_EQ(countCalls("present"), 0);

    // Time spent stopped is not passed on.
    platform::Clock::advance(400);
    // The 400 ms spent stopped are dropped: the first frame after start reports only the 10 ms
    // advanced since, 0.01 s.
    mEngine->start();
    platform::Clock::advance(10);
    nativeFrame();
    ASSERT_EQ(mPassed.size(), 1u);
    EXPECT_NEAR(mPassed[0], 0.01, 1e-9);
}

// Native key events reach the stage child only while the engine is started; before start the key
// stays 0.
TEST_F(FrameLoopTest, KeysAreBroadcastWhileStarted) {
    uint32_t key = 0;
    mListener->addEventListener("keyDown", platform::Function([&](engine::events::Event* e) {
                                    key = static_cast<engine::events::KeyboardEvent*>(e)->keyCode();
                                }));
    platform::NativeEvent down;
    down.type = "keyDown";
    down.keyCode = 37;
    mNative.dispatch(down);
    EXPECT_EQ(key, 0u);
    mEngine->start();
    mNative.dispatch(down);
    EXPECT_EQ(key, 37u);
}

// Viewport edits take effect at the next render: with x = -40 and width 400 the back buffer is
// still configured at 320 x 480, the Stage3D sits at 0, and the content scale is 400 / 320 = 1.25.
TEST_F(FrameLoopTest, ViewportChangesReconfigureTheBackBufferAtTheNextRender) {
    fake().clearCalls();
    mEngine->render();
    // An unchanged viewport configures nothing.
    EXPECT_EQ(countCalls("configureBackBuffer"), 0);
    mEngine->viewPort().x = -40;
    mEngine->viewPort().width = 400;
    mEngine->render();
    EXPECT_EQ(countCalls("configureBackBuffer 320 480"), 1);
    EXPECT_EQ(mStage3D->x(), 0);
    EXPECT_EQ(mEngine->backBufferWidth(), 320);
    EXPECT_DOUBLE_EQ(mEngine->contentScaleFactor(), 400.0 / 320);
}

// A resize that arrives before the context is not dispatched until the context exists; a later
// resize is dispatched at once.
TEST_F(FrameLoopTest, ResizeBeforeTheContextArrivesAfterIt) {
    // Replaces the engine made in SetUp with one whose context has not arrived yet.
    mEngine->dispose();
    makeEngine();
    std::vector<int> sizes;
    mEngine->stage().addEventListener(
        "resize", platform::Function([&](engine::events::Event* e) {
            sizes.push_back(static_cast<engine::events::ResizeEvent*>(e)->width());
        }));
    platform::NativeEvent resize;
    resize.type = "resize";
    resize.stageX = 300;
    resize.stageY = 400;
    mNative.dispatch(resize);
    EXPECT_TRUE(sizes.empty());
    ASSERT_TRUE(pumpUntil([&] { return mEngine->contextValid(); }));
    EXPECT_EQ(sizes, std::vector<int>{300});
    mNative.dispatch(resize);
    EXPECT_EQ(sizes, (std::vector<int>{300, 300}));
}

// The mouse's road through a viewport that scales and moves the stage: native
// events posted to the platform stage's queue, converted by the engine and
// delivered as touches at the next frame.
class ViewportPointerTest : public FakeEngineTest {
protected:
    // One viewport setup with three native mouse positions and the stage coordinates each must map
    // to.
    struct Case {
        const char* name;
        double nativeWidth, nativeHeight;
        engine::geom::Rectangle viewPort;
        int32_t stageWidth, stageHeight;
        engine::geom::Point hover, press, drag;        // native pixels
        engine::geom::Point hoverAt, pressAt, dragAt;  // expected in stage points
    };
    // One touch as recorded by the stage's touch listener.
    struct Seen {
        std::string phase;
        double x, y;
    };

    // Sizes the native stage, builds a started engine with the case's viewport and stage size,
    // sends a hover in one frame and a press, drag and release in the next, then checks the five
    // phases and positions in order.
    void run(const Case& c) {
        SCOPED_TRACE(c.name);
        platform::NativeEvent size;
        size.type = platform::NativeEventType::RESIZE;
        size.stageX = c.nativeWidth;
        size.stageY = c.nativeHeight;
        mNative.dispatch(size);
        // Each case builds its own engine over the shared Stage3D and disposes it at the end, so
        // cases do not affect one another.
        mEngine = std::make_unique<Engine>(RootClass{}, &mNative, c.viewPort, mStage3D, "auto",
                                           std::string("auto"));
        ASSERT_TRUE(pumpUntil([&] { return mEngine->contextValid(); }));
        mEngine->stage().stageWidth(c.stageWidth);
        mEngine->stage().stageHeight(c.stageHeight);
        mEngine->start();

        std::vector<Seen> seen;
        auto& stage = mEngine->stage();
        stage.addEventListener(
            "touch", platform::Function([&](engine::events::TouchEvent* e) {
                for (const auto& touch : e->getTouches(&stage))
                    seen.push_back({touch->phase(), touch->globalX(), touch->globalY()});
            }));
        // Posted events wait in the native queue; frame() pumps them and then runs an enterFrame,
        // where they arrive as touches.
        post("mouseMove", c.hover);
        frame();
        post("mouseDown", c.press);
        post("mouseMove", c.drag);
        post("mouseUp", c.drag);
        frame();

        // After the release a hover at the drag point follows, since the mouse is still there.
        const std::vector<std::pair<std::string, engine::geom::Point>> expected = {
            {"hover", c.hoverAt},
            {"began", c.pressAt},
            {"moved", c.dragAt},
            {"ended", c.dragAt},
            {"hover", c.dragAt}};
        ASSERT_EQ(seen.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(seen[i].phase, expected[i].first) << i;
            EXPECT_NEAR(seen[i].x, expected[i].second.x, 1e-9) << i;
            EXPECT_NEAR(seen[i].y, expected[i].second.y, 1e-9) << i;
        }
        mEngine->dispose();
        // Leaves mEngine empty for the next case's make_unique.
        mEngine.reset();
    }
    void post(const char* type, const engine::geom::Point& at) {
        platform::NativeEvent event;
        event.type = type;
        event.stageX = at.x;
        event.stageY = at.y;
        mNative.post(event);
    }
    // Pumps queued native events, advances the clock 16 ms so the frame has passed time, then
    // dispatches enterFrame.
    void frame() {
        mNative.pumpEvents();
        platform::Clock::advance(16);
        platform::NativeEvent enterFrame;
        enterFrame.type = "enterFrame";
        mNative.dispatch(enterFrame);
    }
};

TEST_F(ViewportPointerTest, MousePositionsAreMappedThroughTheViewport) {
    using engine::geom::Point;
    using engine::geom::Rectangle;
    // Trace of the letterboxed case: 1280 pixels over 640 points is scale 2 and the viewport
    // starts 40 down, so native (10, 50) maps to (10 / 2, (50 - 40) / 2) = (5, 5). In the cropped
    // case 1600 pixels over 640 points is scale 2.5 from x -160, so native (0, 360) maps to ((0 +
    // 160) / 2.5, 360 / 2) = (64, 180).
    const Case cases[] = {
        {"a 1280 x 720 viewport over a 640 x 360 stage", 1280, 720, Rectangle(0, 0, 1280, 720), 640,
         360, Point(300, 200), Point(0, 0), Point(1280, 720), Point(150, 100), Point(0, 0),
         Point(640, 360)},
        {"letterboxed: the viewport starts 40 pixels down", 1280, 800, Rectangle(0, 40, 1280, 720),
         640, 360, Point(640, 400), Point(10, 50), Point(1270, 750), Point(320, 180), Point(5, 5),
         Point(635, 355)},
        {"a viewport wider than the window, cropped at both sides", 1280, 720,
         Rectangle(-160, 0, 1600, 720), 640, 360, Point(0, 360), Point(640, 0), Point(1280, 720),
         Point(64, 180), Point(320, 0), Point(576, 360)},
    };
    for (const Case& c : cases) run(c);
}

}  // namespace
