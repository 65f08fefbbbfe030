// Mining lasers: the firing cycle with its sounds, and the boxes.
#include <gtest/gtest.h>

#include <memory>

#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/MovieClip.h"
#include "game/world/EntityType.h"
#include "game/world/entities/MiningLaser.h"
#include "tests/game/world/EntityTestSupport.h"

using entities::MiningLaser;
using kel::utils::BoundingBox;

namespace worldtest {
namespace {

constexpr double LX = 200;
// SetUp puts the camera on these coordinates, so the laser sits at the camera position.
constexpr double LY = -300;

class MiningLaserTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        if (IsSkipped()) return;
        mServices->camera().setXY(LX, LY);
        mLaser = std::make_shared<MiningLaser>(*mServices);
    }
    void TearDown() override {
        if (mLaser && mLaser->isAdded()) mLaser->removeFromGame();
        EntityTest::TearDown();
    }
    void add(double direction, double on, double off, double start) {
        if (mLaser->isAdded()) mLaser->removeFromGame();
        mLaser->addToGame(nullptr, record(delvaroon::EntityType::MINING_LASER, LX, LY,
                                          {{"fireDirection", direction},
                                           {"cycleOn", on},
                                           {"cycleOff", off},
                                           {"cycleStart", start}}));
    }
    bool anyLaserSound() {
        return soundPlaying("laser1") || soundPlaying("laser2") || soundPlaying("laser3") ||
               soundPlaying("laser4");
    }
    // The beam stays on the juggler while the laser is added. Only the child link to the laser
    // shows whether it is drawn.
    bool beamShown() { return mLaser->contains(mLaser->beam().get()); }

    std::shared_ptr<MiningLaser> mLaser;
};

TEST_F(MiningLaserTest, StartsOffAndFiresWithASoundOncePastThePeriod) {
    // The period is on plus off, 3000 ms. A start of 7500 gives 7500 mod 3000 = 1500, which is
    // past the 1000 ms on phase, so the laser starts off.
    add(0, 1000, 2000, 7500);  // period 3000: starts at 1500
    EXPECT_EQ(mLaser->cycleTime(), 1500u);
    EXPECT_FALSE(mLaser->firing);
    EXPECT_FALSE(beamShown());
    EXPECT_TRUE(mServices->juggler()->contains(mLaser->beam().get()));
    mLaser->update(1499);
    EXPECT_FALSE(mLaser->firing);
    EXPECT_FALSE(anyLaserSound());
    // 1499 + 30 = 3029 passes the 3000 ms period. The cycle restarts at 0, not 29, and the laser
    // fires with a sound.
    mLaser->update(30);  // the overshoot is dropped
    EXPECT_TRUE(mLaser->firing);
    EXPECT_EQ(mLaser->cycleTime(), 0u);
    EXPECT_TRUE(beamShown());
    EXPECT_TRUE(anyLaserSound());
    EXPECT_TRUE(mLaser->beam()->isPlaying());
    mLaser->update(999);
    EXPECT_TRUE(mLaser->firing);
    // After 1000 ms of firing the on phase ends and the beam is hidden.
    mLaser->update(1);
    EXPECT_FALSE(mLaser->firing);
    EXPECT_FALSE(beamShown());
}

TEST_F(MiningLaserTest, StartsFiringSilentlyInsideItsOnPhase) {
    // A start of 500 falls inside the 1000 ms on phase, so the laser fires at once but plays no
    // sound. It turns off 500 ms later.
    add(1, 1000, 2000, 500);
    EXPECT_TRUE(mLaser->firing);
    EXPECT_TRUE(beamShown());
    // The beam is drawn over the emitter.
    EXPECT_EQ(mLaser->getChildIndex(mLaser->beam().get()), 1);
    EXPECT_FALSE(anyLaserSound());
    mLaser->update(499);
    EXPECT_TRUE(mLaser->firing);
    mLaser->update(1);
    EXPECT_FALSE(mLaser->firing);

    // Leaving the game takes the beam off the juggler and the emitter away.
    mLaser->removeFromGame();
    EXPECT_FALSE(mServices->juggler()->contains(mLaser->beam().get()));
    EXPECT_EQ(mLaser->numChildren(), 0);
}

TEST_F(MiningLaserTest, WithoutPeriodItAlternatesEveryFrameAndNeverHangs) {
    // With both phases 0 there is no period, so 700 cannot be reduced. Each update simply flips
    // the firing state.
    add(2, 0, 0, 700);  // a start time that no zero period can reduce
    EXPECT_FALSE(mLaser->firing);
    mLaser->update(16);
    EXPECT_TRUE(mLaser->firing);
    mLaser->update(16);
    EXPECT_FALSE(mLaser->firing);
    mLaser->update(16);
    EXPECT_TRUE(mLaser->firing);
}

void expectBox(const BoundingBox& box, double x, double y, double hw, double hh) {
    EXPECT_DOUBLE_EQ(box.x(), x);
    EXPECT_DOUBLE_EQ(box.y(), y);
    EXPECT_DOUBLE_EQ(box.hw(), hw);
    EXPECT_DOUBLE_EQ(box.hh(), hh);
}

TEST_F(MiningLaserTest, BeamAndEmitterBoxesByDirection) {
    struct Case {
        double clipX, clipY, rotation;
        double boxX, boxY, hw, hh;
        const char* texture;
    };
    // Directions 0 to 3 point up, right, down and left. Each beam box is 256 long and 1 wide, and
    // its centre is 142 from the emitter.
    const Case cases[] = {
        {-6, -270, 0, LX - 1.5, LY - 142, 0.5, 128, "laser01"},
        {14, 3, -M_PI / 2, LX + 142, LY - 1.5, 128, 0.5, "laser02"},
        {-3, 14, 0, LX + 1.5, LY + 142, 0.5, 128, "laser03"},
        {-270, 6, -M_PI / 2, LX - 142, LY + 1.5, 128, 0.5, "laser04"},
    };
    for (uint32_t direction = 0; direction < 4; ++direction) {
        SCOPED_TRACE(direction);
        const Case& c = cases[direction];
        add(direction, 1000, 1000, 0);
        EXPECT_EQ(mLaser->fireDirection(), direction);
        EXPECT_EQ(mLaser->beam()->x(), c.clipX);
        EXPECT_EQ(mLaser->beam()->y(), c.clipY);
        EXPECT_DOUBLE_EQ(mLaser->beam()->rotation(), c.rotation);
        expectBox(mLaser->beamBoundingBox, c.boxX, c.boxY, c.hw, c.hh);
        EXPECT_EQ(mLaser->laserImage()->texture(),
                  mServices->assets().getTextureAtlas("delvaroon_sprites")->getTexture(c.texture));
        // Emitter 28 x 28: half sizes 14 − 4.
        expectBox(mLaser->laserBoundingBox, LX, LY, 10, 10);
        EXPECT_EQ(mLaser->getChildAt(0), mLaser->laserImage());
    }
    // The up beam spans y − 270 to y − 14 and x − 2 to x − 1.
    add(0, 1000, 1000, 0);
    const BoundingBox& box = mLaser->beamBoundingBox;
    EXPECT_DOUBLE_EQ(box.y() - box.hh(), LY - 270);
    EXPECT_DOUBLE_EQ(box.y() + box.hh(), LY - 14);
    EXPECT_DOUBLE_EQ(box.x() - box.hw(), LX - 2);
    EXPECT_DOUBLE_EQ(box.x() + box.hw(), LX - 1);
}

}  // namespace
}  // namespace worldtest
