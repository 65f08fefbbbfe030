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
        ASSERT_TRUE(rendertest::pumpUntil([&] { return mEngine->contextValid(); }));
        stats = std::make_shared<StatsDisplay>();
    }
    std::string text() const {
        return std::dynamic_pointer_cast<engine::text::TextField>(stats->getChildAt(1))->text();
    }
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

    frames(30, 1.0 / 60);
    EXPECT_EQ(line(0), "FPS: 0.0");
    frames(1, 1.0 / 60);
    EXPECT_EQ(line(0), "FPS: 60.0");
    EXPECT_EQ(line(2), "DRW: 5");  // without the panel's own two
}

TEST_F(StatsDisplayTest, WritesHighRatesWithoutADecimalAndFreezesOffTheStage) {
    mEngine->stage().addChild(stats);
    frames(61, 1.0 / 120);
    EXPECT_EQ(line(0), "FPS: 120");

    stats->removeFromParent();
    const std::string frozen = text();
    frames(100, 1.0 / 30);
    EXPECT_EQ(text(), frozen);
}
