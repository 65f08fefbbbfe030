// Crystals and special items: what they show, collecting them, and their
// records surviving or leaving the chunk as it streams out and in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/MovieClip.h"
#include "game/world/EntityType.h"
#include "game/world/entities/Crystal.h"
#include "game/world/entities/SpecialItem.h"
#include "platform/Function.h"
#include "tests/game/world/EntityTestSupport.h"

using entities::Crystal;
using entities::SpecialItem;

namespace worldtest {
namespace {

// Adds an atlas lookup to the shared entity fixture, so the tests can compare an entity's textures
// with named sprite regions.
class CollectablesTest : public EntityTest {
protected:
    std::shared_ptr<engine::textures::Texture> region(const std::string& name) {
        // The services' asset manager must already hold the "delvaroon_sprites" atlas;
        // EntityTest::SetUp skips the test when it does not.
        return mServices->assets().getTextureAtlas("delvaroon_sprites")->getTexture(name);
    }
};

TEST_F(CollectablesTest, CrystalsDifferOnlyInTexture) {
    auto crystal = std::make_shared<Crystal>(*mServices);
    // One crystal is reused for both sizes, which checks that addToGame resets the look left over
    // from the previous record.
    for (bool large : {false, true}) {
        crystal->addToGame(nullptr,
                           record(delvaroon::EntityType::CRYSTAL, 50, -60, {{"isLarge", large}}));
        EXPECT_EQ(crystal->isLarge(), large);
        EXPECT_TRUE(crystal->isCollectible);
        EXPECT_EQ(crystal->collectRadius, 8);
        ASSERT_EQ(crystal->numChildren(), 1);
        EXPECT_EQ(crystal->getChildAt(0), crystal->crystalImage());
        // The large and small crystals differ only in texture: the child count, collect radius and
        // pivot checks are the same for both.
        EXPECT_EQ(crystal->crystalImage()->texture(), region(large ? "crystal_large" : "crystal"));
        // Centred by integer halves of "crystal" (16 x 18).
        EXPECT_EQ(crystal->crystalImage()->pivotX(), 8);
        EXPECT_EQ(crystal->crystalImage()->pivotY(), 9);
        crystal->removeFromGame();
    }
}

TEST_F(CollectablesTest, CollectedCrystalPlaysItsSparkleOnceThenLeaves) {
    auto parent = std::make_shared<engine::display::Sprite>();
    auto crystal = std::make_shared<Crystal>(*mServices);
    // The record's position is 10, 20. The next lines move the entity's position object, not its
    // display coordinates.
    crystal->addToGame(nullptr, record(delvaroon::EntityType::CRYSTAL, 10, 20));
    parent->addChild(crystal);
    // The ship pulls the crystal; the display follows in update.
    crystal->position().setXY(15, 25);
    crystal->update(16);
    EXPECT_EQ(crystal->x(), 15);
    EXPECT_EQ(crystal->y(), 25);

    // Collecting keeps the crystal in the game and swaps its image for the sparkle movie. The
    // movie plays once at 25 fps on the session juggler.
    crystal->collect();
    EXPECT_FALSE(crystal->isCollectible);
    EXPECT_TRUE(crystal->isAdded());
    EXPECT_EQ(crystal->getChildAt(0), crystal->crystalMovie());
    EXPECT_EQ(crystal->numChildren(), 1);
    EXPECT_TRUE(mServices->juggler()->contains(crystal->crystalMovie().get()));
    EXPECT_FALSE(crystal->crystalMovie()->loop());
    EXPECT_DOUBLE_EQ(crystal->crystalMovie()->fps(), 25);

    // Paused: the session's juggler stands still, and so does the sparkle.
    for (int i = 0; i < 100; ++i) crystal->update(16);
    EXPECT_TRUE(crystal->isAdded());

    // Advancing 0.05 s past the movie's total time ensures its last frame has passed. Completion
    // then removes the crystal from the game and from its parent, takes the movie off the juggler
    // and drops its "complete" listener.
    advanceJuggler(crystal->crystalMovie()->totalTime() + 0.05);
    EXPECT_FALSE(crystal->isAdded());
    EXPECT_EQ(parent->numChildren(), 0);
    EXPECT_FALSE(mServices->juggler()->contains(crystal->crystalMovie().get()));
    EXPECT_FALSE(crystal->crystalMovie()->hasEventListener("complete"));

    // Lent again: a fresh crystal at frame 0.
    crystal->addToGame(nullptr, record(delvaroon::EntityType::CRYSTAL, 0, 0));
    // The movie is rewound to frame 0 and the static image comes back, so a crystal reused from
    // the pool does not start mid-sparkle.
    EXPECT_EQ(crystal->crystalMovie()->currentFrame(), 0);
    EXPECT_EQ(crystal->getChildAt(0), crystal->crystalImage());
    crystal->removeFromGame();
}

TEST_F(CollectablesTest, SpecialItemsShowTheirKind) {
    struct Case {
        double subtype;
        const char* texture;
    };
    // Subtypes 1–8 each have their own texture. Subtype 10 reuses the positioning texture, while
    // 0, 11 and −1 all show "cluster". Subtype 9 is left out because it shows a movie instead of
    // an image.
    const Case cases[] = {{0, "cluster"},         {1, "special_magnet"},
                          {2, "special_fuel"},    {3, "special_repair"},
                          {4, "special_mult"},    {5, "special_shield"},
                          {6, "special_armor"},   {7, "special_positioning"},
                          {8, "special_locator"}, {10, "special_positioning"},
                          {11, "cluster"},        {-1, "cluster"}};
    auto item = std::make_shared<SpecialItem>(*mServices);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype);
        item->addToGame(
            nullptr, record(delvaroon::EntityType::SPECIAL_ITEM, 0, 0, {{"subtype", c.subtype}}));
        EXPECT_EQ(item->collectRadius, 13);
        EXPECT_TRUE(item->isCollectible);
        ASSERT_EQ(item->numChildren(), 1);
        EXPECT_EQ(item->getChildAt(0), item->image());
        EXPECT_EQ(item->image()->texture(), region(c.texture));
        // The pivot is half the width, so the item is centred horizontally on its position.
        EXPECT_EQ(item->image()->pivotX(), item->image()->width() / 2);
        item->removeFromGame();
        // removeFromGame empties the item, so the next case starts with no children.
        EXPECT_EQ(item->numChildren(), 0);
    }

    // A relic part shows its looping animation, not an image.
    item->addToGame(nullptr, record(delvaroon::EntityType::SPECIAL_ITEM, 0, 0, {{"subtype", 9.0}}));
    EXPECT_EQ(item->subtype(), 9u);
    EXPECT_EQ(item->collectRadius, 13);
    ASSERT_EQ(item->numChildren(), 1);
    EXPECT_EQ(item->getChildAt(0), item->movie());
    // image() still holds the animation's first-frame texture even though the movie is the child
    // that is displayed.
    EXPECT_EQ(item->image()->texture(), region("relic_animation_00"));
    EXPECT_TRUE(mServices->juggler()->contains(item->movie().get()));
    EXPECT_TRUE(item->movie()->loop());
    EXPECT_DOUBLE_EQ(item->movie()->fps(), 12);
    item->removeFromGame();
    EXPECT_FALSE(mServices->juggler()->contains(item->movie().get()));
    EXPECT_EQ(item->numChildren(), 0);
}

TEST_F(CollectablesTest, ClusterTurnsOncePerFrameWhateverTheFrameTime) {
    auto item = std::make_shared<SpecialItem>(*mServices);
    item->addToGame(nullptr, record(delvaroon::EntityType::SPECIAL_ITEM, 0, 0, {{"subtype", 0.0}}));
    // The frame times alternate between 16 and 50 ms, yet 25 updates turn the cluster by exactly
    // 1.0 radian. That is 0.04 per update, independent of the time passed in.
    for (int i = 0; i < 25; ++i) item->update(i % 2 ? 16 : 50);
    EXPECT_NEAR(item->image()->rotation(), 1.0, 1e-9);
    item->removeFromGame();

    item->addToGame(nullptr,
                    record(delvaroon::EntityType::SPECIAL_ITEM, 0, 0, {{"subtype", 12.0}}));
    for (int i = 0; i < 25; ++i) item->update(16);
    // Subtype 12, which is not a cluster, does not turn at all.
    EXPECT_EQ(item->image()->rotation(), 0);
    item->removeFromGame();
}

TEST_F(CollectablesTest, CollectedSpecialItemVanishesAtOnce) {
    auto parent = std::make_shared<engine::display::Sprite>();
    auto item = std::make_shared<SpecialItem>(*mServices);
    // Subtype 9 is the relic part, so its movie is on the juggler before collect() runs.
    item->addToGame(nullptr, record(delvaroon::EntityType::SPECIAL_ITEM, 0, 0, {{"subtype", 9.0}}));
    parent->addChild(item);
    item->collect();
    EXPECT_FALSE(item->isCollectible);
    // A special item leaves the game as soon as it is collected, with no closing animation, unlike
    // a crystal.
    EXPECT_FALSE(item->isAdded());
    EXPECT_EQ(parent->numChildren(), 0);
    EXPECT_FALSE(mServices->juggler()->contains(item->movie().get()));
}

TEST_F(CollectablesTest, DestroyReleasesEveryImageAndTheMovie) {
    auto item = std::make_shared<SpecialItem>(*mServices);
    std::vector<std::shared_ptr<engine::display::DisplayObject>> shown;
    const platform::Function listener([] {});
    // Each subtype 0 to 9 is added in turn, and every image object it used is kept. Together with
    // the movie, these are all the display objects the item can hold.
    for (double subtype = 0; subtype <= 9; ++subtype) {
        item->addToGame(nullptr,
                        record(delvaroon::EntityType::SPECIAL_ITEM, 0, 0, {{"subtype", subtype}}));
        shown.push_back(item->image());
        item->removeFromGame();
    }
    shown.push_back(item->movie());
    // Disposing drops an object's listeners: the mark of a release.
    for (const auto& object : shown) object->addEventListener("mark", listener);
    // The item is added again before destroy(), so destroy must also handle an entity that is
    // still in the game.
    item->addToGame(nullptr, record(delvaroon::EntityType::SPECIAL_ITEM, 0, 0, {{"subtype", 3.0}}));
    item->destroy();
    EXPECT_FALSE(item->isAdded());
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_FALSE(shown[i]->hasEventListener("mark")) << "image " << i;
}

}  // namespace
}  // namespace worldtest
