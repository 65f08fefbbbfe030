#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "components/Panel.h"
#include "components/ScrollWindow.h"
#include "engine/render/display/Quad.h"
#include "engine/scene/animation/Juggler.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/events/TouchEvent.h"
#include "engine/scene/events/TouchPhase.h"
#include "tests/components/UiFixture.h"

using engine::events::TouchPhase;
using ui::components::ScrollWindow;

namespace {

// A window 266 points high at (20, 100) over a column of the given height.
class ScrollWindowTest : public uitest::UiTest {
protected:
    void make(double contentHeight, int width = 0, bool black = false) {
        content = std::make_shared<engine::display::Quad>(276, contentHeight, 0x808080);
        window = std::make_shared<ScrollWindow>(mEngine->juggler(), assets(), width, 266, content,
                                                black);
        window->x(20);
        window->y(100);
        stage().addChild(window);
    }
    // A touch event handled without a frame of the juggler.
    void input(const char* phase, double y) {
        mEngine->touchProcessor()->enqueue(0, phase, 100, y);
        mEngine->touchProcessor()->advanceTime(1.0 / 60);
    }
    void wait(double milliseconds) { platform::Clock::advance(milliseconds); }
    // Drags from y by dy, releasing `pause` ms after the last move.
    void flick(double y, double dy, double pause) {
        input(TouchPhase::BEGAN, y);
        wait(16);
        input(TouchPhase::MOVED, y + dy);
        wait(pause);
        input(TouchPhase::ENDED, y + dy);
    }
    double y() const { return content->y(); }

    std::shared_ptr<engine::display::Quad> content;
    std::shared_ptr<ScrollWindow> window;
};

TEST_F(ScrollWindowTest, ContentThatFitsGivesAStaticWindow) {
    make(266);
    EXPECT_EQ(window->maxScroll(), 0);
    EXPECT_EQ(window->contentContainer()->getChildIndex(window->scrollbar().get()), -1);
    EXPECT_FALSE(window->hasEventListener(engine::events::TouchEvent::TOUCH));
    flick(300, -40, 10);
    EXPECT_EQ(y(), 0);

    // No scroll range to divide by: the bar stays at the top, a number.
    window->scrollTo(10);
    EXPECT_EQ(y(), -10);
    EXPECT_TRUE(std::isfinite(window->scrollbar()->y()));
    EXPECT_EQ(window->scrollbar()->y(), 0);
}

TEST_F(ScrollWindowTest, GeometryFollowsTheContent) {
    make(532);
    EXPECT_DOUBLE_EQ(window->clipRect().width, 276);  // width 0: the content's
    EXPECT_DOUBLE_EQ(window->scrollbar()->x(), 271);
    EXPECT_DOUBLE_EQ(window->panel()->height(), 272);
    EXPECT_DOUBLE_EQ(window->contentContainer()->x(), 3);
    EXPECT_EQ(window->maxScroll(), 266);
    EXPECT_EQ(window->scrollbar()->color(), 0x000000u);

    // Twice the window: half the window high; at the end, at the bottom.
    window->scrollTo(266);
    EXPECT_DOUBLE_EQ(window->scrollbar()->height(), 133);
    EXPECT_DOUBLE_EQ(window->scrollbar()->y(), 133);
    EXPECT_DOUBLE_EQ(window->scrollbar()->alpha(), 0.3);

    // Fifty times the window: the shortest bar.
    auto tall = std::make_shared<engine::display::Quad>(100, 266 * 50);
    ScrollWindow other(mEngine->juggler(), assets(), 200, 266, tall, true);
    other.scrollTo(1);
    EXPECT_DOUBLE_EQ(other.scrollbar()->height(), 20);
    EXPECT_DOUBLE_EQ(other.clipRect().width, 200);
    EXPECT_EQ(other.scrollbar()->color(), 0xA0A0A0u);
    other.dispose();
}

TEST_F(ScrollWindowTest, DragMovesTheContentWithTheFinger) {
    make(600);
    input(TouchPhase::BEGAN, 300);
    EXPECT_TRUE(window->isDragging());
    input(TouchPhase::MOVED, 280);
    EXPECT_EQ(y(), -20);
    EXPECT_EQ(window->speed(), -20);
    frame();  // frames do nothing while the finger is down
    EXPECT_EQ(y(), -20);
    EXPECT_DOUBLE_EQ(window->scrollbar()->alpha(), 0.3);
}

TEST_F(ScrollWindowTest, ReleaseSpeedDependsOnThePauseAndIsClamped) {
    struct Case {
        double move;
        double pause;
        double speed;
    };
    // Up to 50 ms: the full speed (at most 30); from 150 ms: none; between, in proportion.
    for (const Case c :
         {Case{-45, 10, -30}, Case{45, 50, 30}, Case{-20, 100, -10}, Case{-20, 200, 0}}) {
        make(3000);
        window->scrollTo(1000);
        flick(300, c.move, c.pause);
        EXPECT_DOUBLE_EQ(window->speed(), c.speed) << c.move << " after " << c.pause;
        EXPECT_FALSE(window->isDragging());
        window->dispose();
    }
}

TEST_F(ScrollWindowTest, GlideSlowsByInertiaAndStops) {
    make(3000);
    window->scrollTo(1000);
    flick(300, -30, 10);
    const double start = y();
    frame();
    EXPECT_DOUBLE_EQ(window->speed(), -30 * 0.94);
    EXPECT_DOUBLE_EQ(y(), start - 30 * 0.94);
    frame();
    EXPECT_DOUBLE_EQ(y(), start - 30 * 0.94 - 30 * 0.94 * 0.94);
    int frames = 2;
    while (window->speed() != 0 && frames < 1000) {
        frame();
        ++frames;
    }
    EXPECT_LT(frames, 200);
    const double rest = y();
    EXPECT_NEAR(rest, start - 30 * 0.94 / 0.06, 0.5);
    frame();
    EXPECT_EQ(y(), rest);

    // A touch stops a glide at once.
    flick(300, -30, 10);
    frame();
    input(TouchPhase::BEGAN, 300);
    EXPECT_EQ(window->speed(), 0);
}

TEST_F(ScrollWindowTest, PullingPastAnEndMeetsResistance) {
    make(600);
    input(TouchPhase::BEGAN, 300);
    content->y(50);
    input(TouchPhase::MOVED, 310);
    EXPECT_DOUBLE_EQ(y(), 55);  // 10 × (1 − 50/100)
    input(TouchPhase::MOVED, 300);
    EXPECT_DOUBLE_EQ(y(), 55 - 10 * (1 - 0.55));  // either direction

    content->y(-334 - 20);
    input(TouchPhase::MOVED, 290);
    EXPECT_DOUBLE_EQ(y(), -334 - 20 - 8);
}

TEST_F(ScrollWindowTest, OverscrollSpringsBackFrameByFrame) {
    make(600);
    // Released 40 points past the top while still moving outwards.
    input(TouchPhase::BEGAN, 300);
    content->y(38);
    wait(16);
    input(TouchPhase::MOVED, 305);  // 5 × 0.62 = 3.1 further out
    wait(10);
    input(TouchPhase::ENDED, 305);
    EXPECT_EQ(window->speed(), 0);
    double expected = y();
    EXPECT_DOUBLE_EQ(expected, 41.1);
    int frames = 0;
    while (expected != 0) {
        expected *= 0.88;
        if (expected < 0.1) expected = 0;
        frame();
        ++frames;
        ASSERT_DOUBLE_EQ(y(), expected) << "frame " << frames;
    }
    EXPECT_EQ(y(), 0);

    // An outward glide past the bottom is braked by 2 points per frame first.
    window->scrollTo(300);
    flick(300, -20, 10);  // speed −20, 14 points before the end
    frame();              // −18.8: y −338.8, 4.8 past the end
    EXPECT_DOUBLE_EQ(y(), -300 - 20 - 18.8);
    frame();  // speed −18.8 + 2 = −16.8, × 0.94
    EXPECT_DOUBLE_EQ(window->speed(), -16.8 * 0.94);
    for (int i = 0; i < 200; ++i) frame();
    EXPECT_EQ(y(), -334);
    EXPECT_EQ(window->speed(), 0);
}

TEST_F(ScrollWindowTest, DisposeKeepsTheContentAndLeavesTheJuggler) {
    make(600);
    flick(300, -20, 10);
    EXPECT_TRUE(mEngine->juggler().containsTweens(window->scrollbar().get()));
    window->dispose();
    EXPECT_EQ(content->parent(), nullptr);
    EXPECT_FALSE(mEngine->juggler().containsTweens(window->scrollbar().get()));
    const double rest = y();
    frame();
    frame();
    EXPECT_EQ(y(), rest);
    auto elsewhere = std::make_shared<engine::display::Sprite>();
    elsewhere->addChild(content);
    EXPECT_EQ(content->parent(), elsewhere.get());
}

}  // namespace

namespace {

TEST_F(ScrollWindowTest, ReleasedWithoutDisposeLeavesTheJugglerEitherWay) {
    // The window goes first: the juggler advances without it.
    auto juggler = std::make_unique<engine::animation::Juggler>();
    auto tall = std::make_shared<engine::display::Quad>(100, 1000);
    auto first = std::make_shared<ScrollWindow>(*juggler, assets(), 0, 266, tall);
    first->scrollTo(50);  // the scrollbar's fade joins the juggler too
    first.reset();
    juggler->advanceTime(0.1);
    EXPECT_EQ(tall->y(), -50);

    // The juggler goes first: the window's release touches nothing of it.
    auto second = std::make_shared<ScrollWindow>(*juggler, assets(), 0, 266, tall);
    second->scrollTo(10);
    juggler.reset();
    second.reset();
}

}  // namespace
