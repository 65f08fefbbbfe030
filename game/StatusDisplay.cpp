/*
 * Draws the heads-up display on its own sprite: fuel, hull and shield bars, the score, a timed
 * notice, the altimeter marker and two finder pointers. The constructor builds every piece from
 * the sprite atlas and adds the pieces that are always shown; the show and hide methods add or
 * remove the rest, and the update methods take values from the game. Bars are drawn by narrowing
 * an image and its texture coordinates together through the shared texture points, so the pattern
 * is cut off rather than squeezed. Notices run on the session's juggler: a fade-in tween, a
 * delayed call, then a fade-out that removes the field, with a weak guard that keeps late
 * callbacks away from a destroyed display.
 */
#include "game/StatusDisplay.h"

#include <cmath>

#include "components/AtlasTextures.h"
#include "engine/assets/AssetManager.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/Texture.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/display/Image.h"
#include "engine/scene/animation/DelayedCall.h"
#include "engine/scene/animation/Juggler.h"
#include "engine/scene/events/Event.h"
#include "foundation/utils/Vector2D.h"
#include "game/TextCase.h"
#include "platform/Trace.h"

namespace delvaroon {

using engine::display::Image;
using engine::text::TextField;
using ui::components::requireTexture;

StatusDisplay::StatusDisplay(engine::utils::AssetManager& assets,
                             std::shared_ptr<engine::animation::Juggler> juggler,
                             int32_t stageWidth, int32_t stageHeight)
    : mJuggler(std::move(juggler)), mStageWidth(stageWidth), mStageHeight(stageHeight) {
    mSpriteAtlas = ui::components::requireAtlas(assets, ui::components::SPRITES_ATLAS);
    const auto& atlas = *mSpriteAtlas;
    mFuelTexture = requireTexture(atlas, "hud_fuel");
    mFuelRedTexture = requireTexture(atlas, "hud_fuel_red");
    mTextTexture = requireTexture(atlas, "hud_text");
    mTextRedTexture = requireTexture(atlas, "hud_text_red");
    mEndTexture = requireTexture(atlas, "hud_end");
    mEndRedTexture = requireTexture(atlas, "hud_end_red");

    mHudText = std::make_shared<Image>(mTextTexture);
    mHudText->x(10);
    mHudText->y(7);

    mFuelBar = std::make_shared<Image>(mFuelTexture);
    mFuelBar->x(10);
    mFuelBar->y(15);
    // The full widths are read once from the uncropped textures; every later bar length is
    // measured against them.
    mFuelBarWidth = static_cast<int32_t>(mFuelBar->width());

    mFuelEndcap = std::make_shared<Image>(mEndTexture);
    mFuelEndcap->x(308);
    mFuelEndcap->y(15);

    mHullBar = std::make_shared<Image>(requireTexture(atlas, "hud_hull"));
    mHullBar->x(10);
    mHullBar->y(25);
    mHullBarWidth = static_cast<int32_t>(mHullBar->width());

    mShieldBar = std::make_shared<Image>(requireTexture(atlas, "hud_shield"));
    mShieldBar->x(10);
    // The shield bar starts on the hull bar's row; updateDamage moves it to just past the hull's
    // end.
    mShieldBar->y(25);
    mShieldBarWidth = static_cast<int32_t>(mShieldBar->width());

    mScoreTextField = std::make_shared<TextField>(100, 24, "000000", "cpix16", -1, 0xFFFFFF);
    mScoreTextField->x(10);
    mScoreTextField->y(mStageHeight - 30);
    mScoreTextField->hAlign("left");
    mScoreTextField->vAlign("top");
    mScoreTextField->alpha(0.7);

    mNoticeTextField = std::make_shared<TextField>(300, 16, "NOTICE", "cpix7", -1, 0xFFFFFF);
    // The 300-wide right-aligned field ends 8 points from the stage's right edge.
    mNoticeTextField->x(mStageWidth - 308);
    mNoticeTextField->y(mStageHeight - 22);
    mNoticeTextField->hAlign("right");
    mNoticeTextField->vAlign("top");

    mInfoTextField = std::make_shared<TextField>(300, 100, "INFO", "cpix7", -1, 0xFFFFFF);
    mInfoTextField->x(10);
    mInfoTextField->y(50);
    mInfoTextField->hAlign("left");
    mInfoTextField->vAlign("top");

    mAltimeterMarker = std::make_shared<Image>(requireTexture(atlas, "altimeter"));
    const int32_t markerHeight = static_cast<int32_t>(mAltimeterMarker->height());
    mAltimeterMarker->pivotY(markerHeight >> 1);
    mAltimeterMarker->x(mStageWidth - mAltimeterMarker->width());
    // Example: stage height 640 and marker height 20 give a track of 620 and a resting centre at
    // 630, so the marker never leaves the stage.
    mAltimeterTrackHeight = mStageHeight - markerHeight;
    mAltimeterY = mStageHeight - (markerHeight >> 1);

    mFuelPointer = makeFinder("pointer");
    mRelicPointer = makeFinder("pointer_relic");

    // The callbacks hold only a weak copy of mAlive; once the destructor resets it, a delayed call
    // or tween that still fires does nothing.
    auto alive = std::weak_ptr<char>(mAlive);
    mFadeOutNotice = platform::Function([this, alive] {
        if (!alive.expired()) fadeOutNotice();
    });
    mNoticeFadedOut = platform::Function([this, alive] {
        if (!alive.expired()) mNoticeTextField->removeFromParent();
    });
    mNoticeDelay = std::make_shared<engine::animation::DelayedCall>(mFadeOutNotice, NOTICE_DELAY);

    // Only these five start on the display; the shield bar, notice, altimeter and pointers are
    // added on demand through showElement.
    addChild(mScoreTextField);
    addChild(mHudText);
    addChild(mFuelBar);
    addChild(mFuelEndcap);
    addChild(mHullBar);
}

StatusDisplay::~StatusDisplay() {
    // The juggler may outlive the display: nothing of ours stays on it.
    mAlive.reset();
    // The delayed call may still sit on the juggler, so it is removed, and the notice's tweens are
    // dropped, before the display goes.
    if (mNoticeDelay) mNoticeDelay->dispatchEventWith(engine::events::Event::REMOVE_FROM_JUGGLER);
    if (mJuggler && mNoticeTextField) mJuggler->removeTweens(mNoticeTextField.get());
}

std::shared_ptr<Image> StatusDisplay::makeFinder(const std::string& region) {
    auto pointer = std::make_shared<Image>(requireTexture(*mSpriteAtlas, region));
    pointer->scaleX(0.5);
    pointer->scaleY(0.5);
    pointer->pivotX(static_cast<int32_t>(pointer->width()) >> 1);
    // With the pivot 300 below the top and the pointer placed on the stage centre, each rotation
    // swings it around the middle of the screen.
    pointer->pivotY(300);
    pointer->x(mStageWidth >> 1);
    pointer->y(mStageHeight >> 1);
    return pointer;
}

void StatusDisplay::showElement(const std::shared_ptr<engine::display::DisplayObject>& element) {
    // Adds the element only when it is not already a child, so repeated show calls are harmless.
    if (element->parent() != this) addChild(element);
}

void StatusDisplay::cropBar(Image& bar, double u0, double length, int32_t fullWidth) {
    // Example: full width 100, u0 0.08 and length 96 give u1 1.04, so length is cut to 92 and u1
    // to 1. A zero full width takes the whole texture.
    double u1 = fullWidth > 0 ? u0 + length / fullWidth : 1.0;
    if (u1 > 1.0) {
        length = (1.0 - u0) * fullWidth;
        u1 = 1.0;
    }
    mTexturePoint0.x = u0;
    mTexturePoint2.x = u0;
    mTexturePoint1.x = u1;
    mTexturePoint3.x = u1;
    bar.width(length);
    bar.setTexCoords(0, mTexturePoint0);
    bar.setTexCoords(1, mTexturePoint1);
    bar.setTexCoords(2, mTexturePoint2);
    bar.setTexCoords(3, mTexturePoint3);
}

void StatusDisplay::updateScore(int32_t score) {
    mScoreTextField->text(std::to_string(score));
}

void StatusDisplay::updateDamage(double hullIntegrity, double shieldCapacity) {
    // Unchanged values skip all work; the stored values are truncated integers, so fractional
    // inputs never match and always redraw.
    if (hullIntegrity == mCurrentHullIntegrity && shieldCapacity == mCurrentShieldCapacity) return;

    mCurrentHullIntegrity = static_cast<int32_t>(hullIntegrity);
    // Each hull point is 8.5 points of bar, truncated: hull 3 gives 25.
    const auto hullLength = static_cast<int32_t>(hullIntegrity * 0.5 + hullIntegrity * 8);
    cropBar(*mHullBar, 0.0, hullLength, mHullBarWidth);

    // The shield bar is added when the last shown shield was zero, then removed again below if the
    // new shield is still zero.
    if (mCurrentShieldCapacity == 0) showElement(mShieldBar);
    mCurrentShieldCapacity = static_cast<int32_t>(shieldCapacity);
    if (mCurrentShieldCapacity == 0) {
        mShieldBar->removeFromParent();
        return;
    }
    const auto shieldLength = static_cast<int32_t>(shieldCapacity * 0.5 + shieldCapacity * 8);
    // An odd hull ends half-way through a segment: the shield continues it.
    const double u0 = mCurrentHullIntegrity % 2 != 0 ? 8.0 / mShieldBarWidth : 0.0;
    cropBar(*mShieldBar, u0, shieldLength, mShieldBarWidth);
    // Example: hull 3 and shield 2 give a 25-point hull bar, a 17-point shield bar starting 8
    // points into its texture, placed at x 35.
    mShieldBar->x(mHullBar->x() + mHullBar->width());
}

void StatusDisplay::updateFuel(double fuelAmount, int32_t deltaTime) {
    double ratio = fuelAmount / MAX_FUEL_DISPLAY;
    auto length = static_cast<int32_t>(std::floor(ratio * mFuelBarWidth));
    // Any fuel at all shows at least 4 points, the length that triggers the blinking below.
    if (fuelAmount > 0 && length < 4) length = 4;
    if (ratio > 1.0) {
        // More than the bar holds: the full bar, never a stretched one.
        ratio = 1.0;
        length = mFuelBarWidth;
    }

    if (length != mCurrentFuelBarLength) {
        // The red textures switch only when the length changes, at the 300 fuel threshold, in both
        // directions.
        if (!mLowFuelWarning && fuelAmount < 300) {
            mLowFuelWarning = true;
            mFuelBar->texture(mFuelRedTexture);
            mHudText->texture(mTextRedTexture);
            mFuelEndcap->texture(mEndRedTexture);
        } else if (mLowFuelWarning && fuelAmount >= 300) {
            mLowFuelWarning = false;
            mFuelBar->texture(mFuelTexture);
            mHudText->texture(mTextTexture);
            mFuelEndcap->texture(mEndTexture);
        }
        mTexturePoint0.x = 0;
        mTexturePoint2.x = 0;
        mTexturePoint1.x = ratio;
        mTexturePoint3.x = ratio;
        mFuelBar->width(length);
        mFuelBar->setTexCoords(0, mTexturePoint0);
        mFuelBar->setTexCoords(1, mTexturePoint1);
        mFuelBar->setTexCoords(2, mTexturePoint2);
        mFuelBar->setTexCoords(3, mTexturePoint3);
        // The bar starts at x 10, so the endcap sits right after its end; with no fuel the endcap
        // is hidden.
        if (length != 0) mFuelEndcap->x(length + 10);
        mFuelEndcap->visible(length != 0);
        // A bar longer than 4 is forced visible again, ending any blinking left from the 4-point
        // stage.
        if (length > 4) mFuelBar->visible(true);
        mCurrentFuelBarLength = length;
    }

    // At the 4-point minimum the bar and endcap toggle together every 80 milliseconds of
    // deltaTime.
    if (length == 4) {
        mFuelBlinkTimer -= deltaTime;
        if (mFuelBlinkTimer <= 0) {
            mFuelBlinkTimer = 80;
            const bool visible = !mFuelBar->visible();
            mFuelBar->visible(visible);
            mFuelEndcap->visible(visible);
        }
    }
}

void StatusDisplay::showNotice(const std::string& text) {
    mNoticeTextField->text(upperCase(text));
    mNoticeTextField->alpha(0);
    showElement(mNoticeTextField);
    // Any running fade is dropped so the new fade-in starts from alpha 0 without competing with
    // it.
    juggler().removeTweens(mNoticeTextField.get());
    juggler().tween(mNoticeTextField, 2.0, {{"alpha", 1.0}});
    // A new notice restarts the wait.
    juggler().remove(mNoticeDelay.get());
    mNoticeDelay->reset(mFadeOutNotice, NOTICE_DELAY);
    juggler().add(mNoticeDelay);
}

void StatusDisplay::removeNotice() {
    // Cancelling the tweens and the delay keeps a pending fade-out from running on the removed
    // field.
    mNoticeTextField->removeFromParent();
    juggler().removeTweens(mNoticeTextField.get());
    juggler().remove(mNoticeDelay.get());
}

void StatusDisplay::fadeOutNotice() {
    platform::trace("StatusDisplay.fadeOutNotice()");
    juggler().removeTweens(mNoticeTextField.get());
    // The field is removed from the display only when the fade-out completes.
    juggler().tween(mNoticeTextField, 0.5, {{"alpha", 0.0}, {"onComplete", mNoticeFadedOut}});
}

void StatusDisplay::showAltimeter() {
    showElement(mAltimeterMarker);
    // Places the marker at altitude 0, the bottom of its track.
    updateAltimeter(0);
}

void StatusDisplay::hideAltimeter() {
    mAltimeterMarker->removeFromParent();
}

void StatusDisplay::updateAltimeter(int32_t altitude) {
    // Altitude 0 puts the marker's centre at mAltimeterY and 52800 lifts it by the whole track;
    // example: track 620, centre 630, altitude 26400 gives y 320.
    mAltimeterMarker->y(std::floor(mAltimeterY + altitude / -52800.0 * mAltimeterTrackHeight));
}

void StatusDisplay::showPadfinder() {
    showElement(mFuelPointer);
}

void StatusDisplay::hidePadfinder() {
    mFuelPointer->removeFromParent();
}

void StatusDisplay::updatePadfinder(const kel::utils::Vector2D& relativePosition) {
    // Below 200 points from the pad's target the pad pointer is hidden.
    updateFinder(*mFuelPointer, relativePosition, 200);
}

void StatusDisplay::showRelicfinder() {
    showElement(mRelicPointer);
}

void StatusDisplay::hideRelicfinder() {
    mRelicPointer->removeFromParent();
}

void StatusDisplay::updateRelicfinder(const kel::utils::Vector2D& relativePosition) {
    updateFinder(*mRelicPointer, relativePosition, 190);
}

void StatusDisplay::updateFinder(Image& pointer, const kel::utils::Vector2D& relativePosition,
                                 double threshold) {
    const double x = relativePosition.x(), y = relativePosition.y();
    // The pointer shows only while the offset is at least the threshold away.
    pointer.visible(std::sqrt(x * x + y * y) >= threshold);
    // At rotation zero the pointer stands straight up from its pivot; the quarter turn added to
    // the offset's direction turns that pose toward the target.
    pointer.rotation(relativePosition.dir() + HALFPI);
}

void StatusDisplay::updateInfo(const std::string& text) {
    mInfoTextField->text(text);
}

}  // namespace delvaroon
