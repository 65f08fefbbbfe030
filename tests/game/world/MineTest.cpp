// Mines: fuse, blinking, explosion with its event and sounds, chains.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <vector>

#include "engine/render/display/Image.h"
#include "engine/render/display/MovieClip.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/events/Event.h"
#include "foundation/core/Maestro.h"
#include "game/world/EntityType.h"
#include "game/world/entities/Mine.h"
#include "platform/Function.h"
#include "tests/game/world/EntityTestSupport.h"

using entities::Mine;

namespace worldtest {
namespace {

constexpr double MX = -40;
// SetUp puts the camera on these coordinates, so each mine sits at the camera position.
constexpr double MY = -900;

class MineTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        if (IsSkipped()) return;
        mServices->camera().setXY(MX, MY);
        mPool = std::make_shared<engine::display::Sprite>();
        // Mines are added as children of mPool, and this listener records the mine sent with each
        // EXPLODE event, in order.
        mPool->addEventListener(Mine::EXPLODE,
                                platform::Function([this](engine::events::Event*, std::any data) {
                                    mExploded.push_back(platform::fromAny<Mine*>(data));
                                }));
    }
    std::shared_ptr<Mine> addMine(double delay) {
        auto mine = std::make_shared<Mine>(*mServices);
        mine->addToGame(nullptr, record(delvaroon::EntityType::MINE, MX, MY, {{"delay", delay}}));
        mPool->addChild(mine);
        mMines.push_back(mine);
        return mine;
    }
    void TearDown() override {
        // Only mines still in the game are removed.
        for (auto& mine : mMines)
            if (mine->isAdded()) mine->removeFromGame();
        EntityTest::TearDown();
    }

    std::shared_ptr<engine::display::Sprite> mPool;
    std::vector<std::shared_ptr<Mine>> mMines;
    std::vector<Mine*> mExploded;
};

TEST_F(MineTest, ShipContactBlinksThroughTheDelayThenExplodes) {
    auto mine = addMine(1000);
    // Mine 24 x 24: half sizes 12 − 4, centred on the mine.
    EXPECT_EQ(mine->boundingBox()->hw(), 8);
    EXPECT_EQ(mine->boundingBox()->hh(), 8);
    EXPECT_EQ(mine->boundingBox()->x(), MX);
    EXPECT_EQ(mine->boundingBox()->y(), MY);
    EXPECT_FALSE(mine->triggered());

    mine->update(16);  // armed: nothing happens
    mine->trigger(false);
    EXPECT_TRUE(mine->triggered());
    EXPECT_EQ(mine->triggerDelay(), 1000);
    EXPECT_TRUE(soundPlaying("mine_trigger"));
    EXPECT_DOUBLE_EQ(soundVolume("mine_trigger"), 1.0);

    std::vector<int> toggles;
    bool visible = mine->mineImage()->visible();
    int frame = 0;
    // The cap of 100 frames ends the loop if the mine never explodes.
    while (!mine->exploding() && frame < 100) {
        mine->update(16);
        ++frame;
        // The frame that hides the image for the explosion is not counted as a blink.
        if (mine->mineImage()->visible() != visible && !mine->exploding()) toggles.push_back(frame);
        visible = mine->mineImage()->visible();
    }
    // 1000 ms at 16 ms a frame: below 1 on the 63rd frame.
    EXPECT_EQ(frame, 63);
    // A blink every third frame (48 ms), the overshoot dropped.
    ASSERT_GE(toggles.size(), 3u);
    EXPECT_EQ(toggles[0], 3);
    EXPECT_EQ(toggles[1], 6);
    EXPECT_EQ(toggles[2], 9);

    EXPECT_EQ(mExploded, std::vector<Mine*>{mine.get()});
    EXPECT_TRUE(soundPlaying("mine_explosion"));
    EXPECT_DOUBLE_EQ(soundVolume("mine_explosion"), 0.6);
    EXPECT_FALSE(mine->mineImage()->visible());
    EXPECT_TRUE(mine->contains(mine->explosionMovie().get()));
    EXPECT_TRUE(mServices->juggler()->contains(mine->explosionMovie().get()));
    EXPECT_FALSE(mine->hitPlayer());
    // A second explode while exploding sends no second event.
    mine->explode();  // exploding already
    EXPECT_EQ(mExploded.size(), 1u);

    // Once the explosion movie has played through, hitPlayer turns true and the movie leaves both
    // the mine and the juggler.
    advanceJuggler(mine->explosionMovie()->totalTime() + 0.05);
    EXPECT_TRUE(mine->hitPlayer());
    EXPECT_FALSE(mine->contains(mine->explosionMovie().get()));
    EXPECT_FALSE(mServices->juggler()->contains(mine->explosionMovie().get()));
    // Spent, invisible, still added; it ignores further triggers.
    EXPECT_TRUE(mine->isAdded());
    EXPECT_TRUE(mine->exploding());
    EXPECT_TRUE(mine->triggered());
    // Even with the neighbour flag, a spent mine is not triggered again.
    mine->trigger(true);
    mine->update(1000);
    EXPECT_EQ(mExploded.size(), 1u);

    // Added again: armed.
    mine->removeFromGame();
    // Adding it again resets it to armed and visible.
    mine->addToGame(nullptr, record(delvaroon::EntityType::MINE, MX, MY));
    EXPECT_FALSE(mine->triggered());
    EXPECT_FALSE(mine->exploding());
    EXPECT_FALSE(mine->hitPlayer());
    EXPECT_TRUE(mine->mineImage()->visible());
}

TEST_F(MineTest, ExplosionsSetOffNeighboursAfter200MsSilently) {
    auto first = addMine(0);
    auto second = addMine(5000);
    auto third = addMine(5000);
    third->trigger(false);  // already counting its own delay
    first->trigger(false);
    first->update(16);  // no delay: explodes on the first update
    ASSERT_EQ(mExploded, std::vector<Mine*>{first.get()});
    // Sounds are stopped so that the check below sees only sounds started by the neighbour
    // triggers.
    kel::core::Maestro::getInstance().stopAllSounds();
    // What the session does with "mineExplode" for mines nearby.
    second->trigger(true);
    third->trigger(true);
    // A neighbour trigger cuts the delay to 200 ms. A mine that is already counting down keeps its
    // own 5000 ms.
    EXPECT_EQ(second->triggerDelay(), 200);
    EXPECT_EQ(third->triggerDelay(), 5000);
    EXPECT_FALSE(soundPlaying("mine_trigger"));

    second->update(199);
    EXPECT_FALSE(second->exploding());
    // The explosion comes exactly when 200 ms have passed: 199 ms is not enough, and 1 ms more
    // sets it off.
    second->update(1);
    EXPECT_TRUE(second->exploding());
    EXPECT_EQ(mExploded.size(), 2u);
}

}  // namespace
}  // namespace worldtest
