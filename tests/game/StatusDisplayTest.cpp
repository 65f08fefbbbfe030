/*
 * Checks StatusDisplay, the game's HUD, drawn on a stage from the real sprite atlas with a
 * separate session juggler. The tests pin down its layout and arithmetic: the order of its
 * children, fuel-bar length and texture crop, blinking and red textures at low fuel, hull and
 * shield segments, notice fading on the session juggler only, the altimeter's travel and the
 * finders' thresholds. `shown` treats attachment to the HUD as visibility, which differs from an
 * object's visible flag, and u0/u1 read a bar's left and right texture coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/Texture.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/display/Image.h"
#include "foundation/utils/Vector2D.h"
#include "game/StatusDisplay.h"
#include "platform/Trace.h"
#include "tests/game/HudFixture.h"

namespace {

using delvaroon::StatusDisplay;
using engine::display::Image;

class StatusDisplayTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        hudtest::HudTest::SetUp();
        if (HasFatalFailure()) return;
        mHud = std::make_shared<StatusDisplay>(assets(), mSessionJuggler, WIDTH, HEIGHT);
        stage().addChild(mHud);
    }
    void TearDown() override {
        if (mHud) mHud->removeFromParent();
        mHud.reset();
        hudtest::HudTest::TearDown();
    }

    // Compares against the same atlas textures the HUD uses, so expected widths follow the atlas.
    std::shared_ptr<engine::textures::Texture> sprite(const char* name) {
        return assets().getTextureAtlas("delvaroon_sprites")->getTexture(name);
    }
    bool shown(const std::shared_ptr<engine::display::DisplayObject>& o) const {
        // True only while the object is a direct child of the HUD; a hidden but attached object
        // still counts as shown.
        return o->parent() == mHud.get();
    }
    // Vertex 1 holds the right texture edge and vertex 0 the left, which is how these tests read a
    // bar's crop.
    static double u1(Image& bar) { return bar.getTexCoords(1).x; }
    static double u0(Image& bar) { return bar.getTexCoords(0).x; }

    std::shared_ptr<StatusDisplay> mHud;
};

TEST_F(StatusDisplayTest, StartsWithScoreTextBarsAndCapInThatOrder) {
    // Only these five are attached at first; the info, notice, shield and altimeter pieces start
    // detached.
    ASSERT_EQ(mHud->numChildren(), 5);
    EXPECT_EQ(mHud->getChildAt(0).get(), mHud->scoreText().get());
    EXPECT_EQ(mHud->getChildAt(1).get(), mHud->hudText().get());
    EXPECT_EQ(mHud->getChildAt(2).get(), mHud->fuelBar().get());
    EXPECT_EQ(mHud->getChildAt(3).get(), mHud->fuelEndcap().get());
    EXPECT_EQ(mHud->getChildAt(4).get(), mHud->hullBar().get());
    EXPECT_EQ(mHud->scoreText()->text(), "000000");
    EXPECT_EQ(mHud->scoreText()->y(), HEIGHT - 30);
    EXPECT_DOUBLE_EQ(mHud->scoreText()->alpha(), 0.7);
    // A full 298-point bar plus 10 puts the endcap at 308.
    EXPECT_EQ(mHud->fuelEndcap()->x(), 308);
    EXPECT_EQ(mHud->noticeText()->x(), WIDTH - 308);
    EXPECT_FALSE(shown(mHud->infoText()));
    mHud->updateScore(4250);
    EXPECT_EQ(mHud->scoreText()->text(), "4250");
}

TEST_F(StatusDisplayTest, FuelBarLengthCapAndTextureCrop) {
    const int32_t full = static_cast<int32_t>(sprite("hud_fuel")->width());
    struct Case {
        double fuel;
        int32_t length;
        double u;
    };
    for (const Case& c :
         {Case{4000, static_cast<int32_t>(std::floor(4000.0 / 4500 * full)), 4000.0 / 4500},
          Case{4500, full, 1.0}, Case{1, 4, 1.0 / 4500}, Case{2250, full / 2, 0.5}, Case{0, 0, 0.0},
          // more than the bar holds: the full bar, cropped at the texture's edge
          Case{9000, full, 1.0}}) {
        SCOPED_TRACE(c.fuel);
        mHud->updateFuel(c.fuel, 0);
        EXPECT_NEAR(mHud->fuelBar()->width(), c.length, 1e-9);
        EXPECT_DOUBLE_EQ(u0(*mHud->fuelBar()), 0.0);
        EXPECT_NEAR(u1(*mHud->fuelBar()), c.u, 1e-12);
        if (c.length == 0) {
            EXPECT_FALSE(mHud->fuelEndcap()->visible());
        } else if (c.length > 4) {  // 4 points blink
            EXPECT_TRUE(mHud->fuelEndcap()->visible());
        }
        if (c.length != 0) {
            // The endcap always sits 10 points past the bar's end.
            EXPECT_EQ(mHud->fuelEndcap()->x(), c.length + 10);
        }
    }
}

TEST_F(StatusDisplayTest, ANearlyEmptyTankBlinksEvery80msAndAnEmptyOneDoesNot) {
    mHud->updateFuel(1, 0);
    EXPECT_EQ(mHud->fuelBar()->width(), 4);
    const bool first = mHud->fuelBar()->visible();
    mHud->updateFuel(1, 40);
    EXPECT_EQ(mHud->fuelBar()->visible(), first);
    mHud->updateFuel(1, 40);
    // Blink time accumulates: 40 + 40 ms make 80 and flip both pieces; another 80 flips them back.
    EXPECT_EQ(mHud->fuelBar()->visible(), !first);
    EXPECT_EQ(mHud->fuelEndcap()->visible(), !first);  // they blink together
    mHud->updateFuel(1, 80);
    EXPECT_EQ(mHud->fuelBar()->visible(), first);

    mHud->updateFuel(0, 80);
    // With zero fuel the endcap stays hidden and the bar stops blinking.
    EXPECT_FALSE(mHud->fuelEndcap()->visible());
    EXPECT_EQ(mHud->fuelBar()->width(), 0);
    const bool barVisible = mHud->fuelBar()->visible();
    for (int i = 0; i < 5; ++i) mHud->updateFuel(0, 80);
    EXPECT_EQ(mHud->fuelBar()->visible(), barVisible);
    EXPECT_FALSE(mHud->fuelEndcap()->visible());

    mHud->updateFuel(2000, 16);  // refuelled: the bar shows again whatever the blink left
    EXPECT_TRUE(mHud->fuelBar()->visible());
    EXPECT_TRUE(mHud->fuelEndcap()->visible());
}

TEST_F(StatusDisplayTest, RedBelow300OnlyWhenTheLengthChanges) {
    // 298 points for 4500 fuel: 300 and 299 both give 19 points, 285 gives 18.
    ASSERT_EQ(static_cast<int32_t>(sprite("hud_fuel")->width()), 298);
    mHud->updateFuel(300, 0);
    mHud->updateFuel(299, 0);
    EXPECT_FALSE(mHud->lowFuelWarning());
    EXPECT_EQ(mHud->fuelBar()->texture(), sprite("hud_fuel"));
    mHud->updateFuel(285, 0);
    EXPECT_TRUE(mHud->lowFuelWarning());
    EXPECT_EQ(mHud->fuelBar()->texture(), sprite("hud_fuel_red"));
    EXPECT_EQ(mHud->hudText()->texture(), sprite("hud_text_red"));
    EXPECT_EQ(mHud->fuelEndcap()->texture(), sprite("hud_end_red"));
    // Going back to 300 changes the length again, which restores all three plain textures.
    mHud->updateFuel(300, 0);
    EXPECT_FALSE(mHud->lowFuelWarning());
    EXPECT_EQ(mHud->fuelBar()->texture(), sprite("hud_fuel"));
    EXPECT_EQ(mHud->hudText()->texture(), sprite("hud_text"));
    EXPECT_EQ(mHud->fuelEndcap()->texture(), sprite("hud_end"));
}

TEST_F(StatusDisplayTest, HullAndShieldSegments) {
    const double shieldWidth = sprite("hud_shield")->width();
    const double hullWidth = sprite("hud_hull")->width();
    mHud->updateDamage(3, 2);
    // Each hull point is 8.5 points, truncated: 3 gives 25; the shield of 2 gives 17 and starts at
    // 10 + 25 = 35.
    EXPECT_EQ(mHud->hullBar()->width(), 25);
    EXPECT_NEAR(u1(*mHud->hullBar()), 25 / hullWidth, 1e-12);
    ASSERT_TRUE(shown(mHud->shieldBar()));
    EXPECT_EQ(mHud->shieldBar()->width(), 17);
    EXPECT_EQ(mHud->shieldBar()->x(), 35);
    EXPECT_NEAR(u0(*mHud->shieldBar()), 8 / shieldWidth, 1e-12);
    EXPECT_NEAR(u1(*mHud->shieldBar()), (8 + 17) / shieldWidth, 1e-12);

    mHud->updateDamage(4, 2);  // an even hull: the shield texture starts at 0
    // A hull of 4 gives 34 points, so the shield starts at 44.
    EXPECT_EQ(mHud->shieldBar()->x(), 44);
    EXPECT_DOUBLE_EQ(u0(*mHud->shieldBar()), 0.0);

    mHud->updateDamage(4, 0);
    EXPECT_FALSE(shown(mHud->shieldBar()));
    mHud->updateDamage(4, 0);
    // Hiding twice leaves it detached, and a later shield reattaches it at 4 × 8.5 = 34.
    EXPECT_FALSE(shown(mHud->shieldBar()));
    mHud->updateDamage(4, 4);
    EXPECT_TRUE(shown(mHud->shieldBar()));
    EXPECT_EQ(mHud->shieldBar()->width(), 34);
}

TEST_F(StatusDisplayTest, AHullLongerThanItsPictureStopsAtThePicturesEdge) {
    // Hull-armour pickups raise the hull without limit; the bar's texture
    // coordinate never passes the texture (no smeared edge), the bar shows
    // the whole picture.
    const double hullWidth = sprite("hud_hull")->width();
    // Four units beyond what the picture holds.
    const int32_t hull = static_cast<int32_t>(hullWidth / 8.5) + 4;
    mHud->updateDamage(hull, 3);
    EXPECT_DOUBLE_EQ(u1(*mHud->hullBar()), 1.0);
    EXPECT_NEAR(mHud->hullBar()->width(), hullWidth, 1e-9);
    EXPECT_LE(u1(*mHud->shieldBar()), 1.0);
    // The shield follows the clamped hull bar: 10 plus the full picture width.
    EXPECT_NEAR(mHud->shieldBar()->x(), 10 + hullWidth, 1e-9);
}

TEST_F(StatusDisplayTest, NoticesFadeOnTheSessionJuggler) {
    mHud->showNotice("gate open");
    auto notice = mHud->noticeText();
    // The text is shown upper-cased and starts transparent.
    EXPECT_EQ(notice->text(), "GATE OPEN");
    EXPECT_TRUE(shown(notice));
    EXPECT_EQ(notice->alpha(), 0);
    engineTime(1.0);  // the engine's juggler does not move it
    EXPECT_EQ(notice->alpha(), 0);
    sessionTime(2.0);
    EXPECT_NEAR(notice->alpha(), 1.0, 1e-9);

    // A second notice 3 s in replaces the text and stays 5 s from its start.
    sessionTime(1.0);
    mHud->showNotice("second");
    EXPECT_EQ(notice->text(), "SECOND");
    EXPECT_EQ(notice->alpha(), 0);
    platform::TraceCapture trace;
    // The fade-out starts 5 s after the second notice: nothing is traced at 4.9 s, and it is
    // traced by 5.1 s.
    sessionTime(4.9);
    EXPECT_TRUE(trace.lines().empty());
    sessionTime(0.2);
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"StatusDisplay.fadeOutNotice()"});
    EXPECT_TRUE(shown(notice));
    sessionTime(0.6);
    // Removed once the fade-out finishes.
    EXPECT_FALSE(shown(notice));

    mHud->showNotice("third");
    sessionTime(1.0);
    mHud->removeNotice();
    EXPECT_FALSE(shown(notice));
    // removeNotice cancels the pending fade, so the notice does not return.
    sessionTime(10.0);  // nothing pending comes back
    EXPECT_FALSE(shown(notice));
}

TEST_F(StatusDisplayTest, AltimeterRunsFromTheBottomToTheTopEdge) {
    auto marker = mHud->altimeterMarker();
    const double h = static_cast<int32_t>(marker->height());
    mHud->showAltimeter();
    mHud->showAltimeter();
    // Showing twice adds the marker once: five children become six.
    EXPECT_EQ(mHud->numChildren(), 6);
    EXPECT_EQ(marker->x(), WIDTH - marker->width());
    EXPECT_EQ(marker->getBounds(mHud.get()).bottom(), HEIGHT);
    mHud->updateAltimeter(52800);
    EXPECT_EQ(marker->getBounds(mHud.get()).top(), 0);
    mHud->updateAltimeter(26400);
    // 26400 is half of 52800, so the marker's centre sits halfway between the bottom and top
    // positions, floored.
    EXPECT_EQ(marker->y(), std::floor((HEIGHT - h / 2) - 0.5 * (HEIGHT - h)));
    mHud->hideAltimeter();
    mHud->hideAltimeter();
    EXPECT_FALSE(shown(marker));
}

TEST_F(StatusDisplayTest, FindersPointFromTheScreenCentreBeyondTheirThreshold) {
    auto pointer = mHud->fuelPointer();
    mHud->showPadfinder();
    EXPECT_EQ(pointer->x(), WIDTH / 2);
    EXPECT_EQ(pointer->y(), HEIGHT / 2);
    // Pivoting 300 points below the centre swings the pointer around the screen centre.
    EXPECT_EQ(pointer->pivotY(), 300);
    mHud->updatePadfinder(kel::utils::Vector2D(0, -199.9));
    EXPECT_FALSE(pointer->visible());
    // The pad finder shows from a distance of 200 and the relic finder from 190; just below
    // either, the pointer is hidden.
    mHud->updatePadfinder(kel::utils::Vector2D(0, -200));
    EXPECT_TRUE(pointer->visible());
    EXPECT_NEAR(pointer->rotation(), 0.0, 1e-12);  // straight up
    mHud->updatePadfinder(kel::utils::Vector2D(300, 0));
    // Rotation is measured from straight up, so a target to the right gives HALFPI.
    EXPECT_NEAR(pointer->rotation(), StatusDisplay::HALFPI, 1e-12);

    auto relic = mHud->relicPointer();
    mHud->showRelicfinder();
    mHud->updateRelicfinder(kel::utils::Vector2D(0, 190));
    EXPECT_TRUE(relic->visible());
    mHud->updateRelicfinder(kel::utils::Vector2D(0, 189));
    EXPECT_FALSE(relic->visible());
    mHud->hideRelicfinder();
    mHud->hidePadfinder();
    EXPECT_FALSE(shown(relic));
    EXPECT_FALSE(shown(pointer));
}

TEST_F(StatusDisplayTest, Screenshot) {
    stage().color(0x102030);
    mHud->updateScore(12480);
    mHud->updateFuel(1450, 0);
    mHud->updateDamage(5, 3);
    mHud->showAltimeter();
    mHud->updateAltimeter(9000);
    mHud->showPadfinder();
    mHud->updatePadfinder(kel::utils::Vector2D(300, -400));
    mHud->showNotice("gate open");
    sessionTime(2.0);
    // Renders the composed HUD and saves it as an image; no pixels are checked.
    auto image = renderFrame();
    uitest::UiTest::saveScreenshot(image, "hud");
}

}  // namespace
