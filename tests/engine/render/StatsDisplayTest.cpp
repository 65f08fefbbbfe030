/*
 * Tests the statistics panel: when its frame-rate, memory and draw-count text refreshes, how it
 * writes high rates, that it stops updating off the stage, and how the engine creates, places,
 * hides, reuses and feeds it. Every test builds an engine with a fake context through the shared
 * fixture and pumps it until the context or root exists, because the panel cannot be drawn before
 * that.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/text/TextField.h"
#include "engine/render/core/StatsDisplay.h"
#include "tests/engine/render/RenderFixtures.h"

using engine::core::StatsDisplay;

namespace {

// The panel on the stage of an engine with a (fake) context, which the
// built-in "mini" font needs.
class StatsDisplayTest : public rendertest::FakeEngineTest {
protected:
    void SetUp() override {
        FakeEngineTest::SetUp();
        makeEngine();
        // The ASSERT aborts the test when pumpUntil gives up before the context becomes valid, so
        // the panel is only made once its font can work.
        ASSERT_TRUE(rendertest::pumpUntil([&] { return mEngine->contextValid(); }));
        stats = std::make_shared<StatsDisplay>();
    }
    // The panel's second child is cast to a TextField and dereferenced without a check, so that
    // child must be the text field.
    std::string text() const {
        return std::dynamic_pointer_cast<engine::text::TextField>(stats->getChildAt(1))->text();
    }
    // Drops index lines from the front, then cuts at the next newline. Past the last line, find
    // returns npos, npos + 1 wraps to 0 and erase removes nothing, so an index past the end yields
    // the last line again.
    std::string line(int index) const {
        std::string all = text();
        for (int i = 0; i < index; ++i) all.erase(0, all.find('\n') + 1);
        return all.substr(0, all.find('\n'));
    }
    void frames(int count, double seconds) {
        for (int i = 0; i < count; ++i) mEngine->stage().advanceTime(seconds);
    }

    std::shared_ptr<StatsDisplay> stats;
};

}  // namespace

TEST_F(StatsDisplayTest, RefreshesOnceMoreThanHalfASecondIsGathered) {
    stats->drawCount(7);
    mEngine->stage().addChild(stats);
    EXPECT_EQ(line(0), "FPS: 0.0");
    EXPECT_EQ(line(2), "DRW: 7");  // the first text leaves the count alone
    EXPECT_EQ(line(1).rfind("MEM: ", 0), 0u);
    EXPECT_GT(stats->memory(), 0);

    // Thirty frames of 1/60 s gather half a second, which is not yet more than half, so the rate
    // stays at 0.0. The 31st frame passes half a second and triggers the refresh.
    frames(30, 1.0 / 60);
    EXPECT_EQ(line(0), "FPS: 0.0");
    frames(1, 1.0 / 60);
    EXPECT_EQ(line(0), "FPS: 60.0");
    EXPECT_EQ(line(2), "DRW: 5");  // without the panel's own two
}

TEST_F(StatsDisplayTest, WritesHighRatesWithoutADecimalAndFreezesOffTheStage) {
    mEngine->stage().addChild(stats);
    // Sixty-one frames of 1/120 s just pass half a second. At 120 fps the rate is written without
    // a decimal, unlike the "60.0" above.
    frames(61, 1.0 / 120);
    EXPECT_EQ(line(0), "FPS: 120");

    // Once off the stage the panel no longer refreshes, so a hundred more frames leave its text
    // exactly as it was.
    stats->removeFromParent();
    const std::string frozen = text();
    frames(100, 1.0 / 30);
    EXPECT_EQ(text(), frozen);
}

namespace {

class EngineStatsTest : public rendertest::FakeEngineTest {};

}  // namespace

// Asking for the panel before the context exists creates nothing at first. Once the root exists,
// the panel appears untouchable and topmost, at scale 2, with its right and bottom edges on the
// 640 × 360 stage edges.
TEST_F(EngineStatsTest, ShowStatsAtBeforeTheContextWaitsForTheRootThenAligns) {
    makeEngine(engine::core::RootClass::of<engine::display::Sprite>("Root"));
    mEngine->stage().stageWidth(640);
    mEngine->stage().stageHeight(360);
    mEngine->showStatsAt("right", "bottom", 2);
    EXPECT_FALSE(mEngine->statsDisplay());  // nothing to draw with yet
    ASSERT_TRUE(rendertest::pumpUntil([&] { return mEngine->root() != nullptr; }));

    auto stats = mEngine->statsDisplay();
    ASSERT_TRUE(stats);
    EXPECT_TRUE(mEngine->showStats());
    EXPECT_FALSE(stats->touchable());
    EXPECT_EQ(mEngine->stage().getChildAt(mEngine->stage().numChildren() - 1), stats);  // topmost
    EXPECT_DOUBLE_EQ(stats->scaleX(), 2);
    EXPECT_DOUBLE_EQ(stats->x() + stats->width(), 640);
    EXPECT_DOUBLE_EQ(stats->y() + stats->height(), 360);

    mEngine->showStatsAt("center", "center", 1);
    // Centring truncates the offset to an int: x is (640 - width) / 2 cut to a whole number, and y
    // likewise with 360.
    EXPECT_EQ(stats->x(), static_cast<int>((640 - stats->width()) / 2));
    EXPECT_EQ(stats->y(), static_cast<int>((360 - stats->height()) / 2));
}

// Turning stats off detaches the same panel without discarding it, and turning them on reattaches
// that object. The default position is the stage's top-left corner.
TEST_F(EngineStatsTest, ShowStatsTogglesTheSamePanelAndReceivesTheDrawCount) {
    makeEngine();
    ASSERT_TRUE(rendertest::pumpUntil([&] { return mEngine->contextValid(); }));
    EXPECT_FALSE(mEngine->showStats());
    mEngine->showStats(true);
    auto stats = mEngine->statsDisplay();
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->x(), 0);
    EXPECT_EQ(stats->y(), 0);

    mEngine->showStats(false);
    EXPECT_FALSE(mEngine->showStats());
    EXPECT_EQ(stats->parent(), nullptr);
    mEngine->showStats(true);
    EXPECT_EQ(mEngine->statsDisplay(), stats);  // kept, not made again
    EXPECT_TRUE(mEngine->showStats());

    // A render hands the support's draw count to the panel, so both report the same non-zero
    // number.
    mEngine->render();
    EXPECT_EQ(stats->drawCount(), mEngine->support().drawCount());
    EXPECT_GT(stats->drawCount(), 0);
}
