/*
 * Plays the ending film as a sprite. The constructor lays out the background, terrain, ship with
 * its exhaust, text fields and buttons, then registers a Driver on the engine juggler that passes
 * each frame's time to advanceTime. advanceTime moves the ship's logical position up, shows a new
 * text line each time the ship crosses one of mAnimationSteps, follows the ship with a lagging
 * camera clamped between two bounds, and places the display objects from those coordinates, with a
 * slower parallax for the background. When the camera reaches its top bound the credits crawl
 * starts; its end, or SKIP, calls quit, which darkens the stage and dispatches COMPLETE. Deferred
 * callbacks hold a weak_ptr to mAlive, so they do nothing once dispose or the destructor resets
 * it.
 */
#include "game/EndingScene.h"

#include <algorithm>

#include "components/AtlasTextures.h"
#include "engine/assets/AssetManager.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/Texture.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/Quad.h"
#include "engine/scene/animation/DelayedCall.h"
#include "engine/scene/animation/Juggler.h"
#include "engine/scene/animation/Transitions.h"
#include "engine/scene/events/Event.h"
#include "engine/scene/events/EventDispatcher.h"
#include "engine/scene/events/Touch.h"
#include "engine/scene/events/TouchEvent.h"
#include "engine/scene/events/TouchPhase.h"
#include "engine/widgets/Button.h"
#include "foundation/core/AssetManager.h"
#include "foundation/core/Maestro.h"
#include "foundation/utils/CustomTransitions.h"
#include "game/SocialShare.h"
#include "platform/Errors.h"
#include "platform/Png.h"
#include "platform/Random.h"
#include "platform/Trace.h"

namespace delvaroon {

using engine::animation::Transitions;
using engine::display::Image;
using engine::display::Quad;
using engine::text::TextField;
using ui::components::requireTexture;

// Indexed by mAnimationStep - 1 in fadeInText; the empty entry shows no text at that step, and the
// last entry is drawn in the larger font.
const std::array<const char*, 6> EndingScene::TEXT_LINES = {"WE MADE IT\nTO THE SURFACE",
                                                            "CONGRATULATIONS",
                                                            "YOU HAVE COMPLETED\nDELVAROON",
                                                            "NOW WE ARE HEADING INTO SPACE",
                                                            "",
                                                            "THE END"};

// The leading blank lines leave room at the top of the crawl, because startCrawl and its onUpdate
// keep the logo at the crawl's top y.
const char* const EndingScene::CRAWL_TEXT =
    "\n\n\n\n"
    "For everyone who kept flying\n"
    "\n\n"
    "A GAME BY\n"
    "Tarnquistell\n"
    "\n\n"
    "MUSIC AND\n"
    "SOUND DESIGN\n"
    "Orla Venn\n"
    "\n"
    "tarnquistell.example\n"
    "\n"
    "@tarnquistell\n"
    "\n\n"
    "Built on our own 2D engine";

// The scene's place on the engine's juggler: an event dispatcher, so that the
// scene can leave with "removeFromJuggler" whether the juggler is still there
// or not, and so that the juggler never owns the scene.
struct EndingScene::Driver : engine::events::EventDispatcher, engine::animation::IAnimatable {
    // Set to null by leave, so a time step that reaches the driver after the scene has left does
    // nothing.
    EndingScene* scene;
    explicit Driver(EndingScene* s) : scene(s) {}
    void advanceTime(double time) override {
        if (scene) scene->advanceTime(time);
    }
    // The pointer is cleared before the event is sent, so no advanceTime call can reach the scene
    // once the juggler is asked to drop the driver.
    void leave() {
        scene = nullptr;
        dispatchEventWith(engine::events::Event::REMOVE_FROM_JUGGLER);
    }
};

EndingScene::EndingScene(engine::utils::AssetManager& assets,
                         engine::animation::Juggler& engineJuggler, int32_t stageWidth,
                         int32_t stageHeight, double contentScaleFactor, SocialShare* share)
    : mJuggler(&engineJuggler), mShare(share), mStageWidth(stageWidth), mStageHeight(stageHeight) {
    auto ui = ui::components::requireAtlas(assets, ui::components::UI_ATLAS);
    auto sprites = ui::components::requireAtlas(assets, ui::components::SPRITES_ATLAS);
    auto endingTexture = assets.getTexture("ending");
    // A missing texture aborts construction before any display object is built.
    if (!endingTexture) throw platform::Error("EndingScene: the texture \"ending\" is not loaded");
    const int32_t W = mStageWidth, H = mStageHeight;

    // The only touchable layer apart from the buttons; touches that begin on it show SKIP during
    // the crawl.
    mBGQuad = std::make_shared<Quad>(W, H, 0xAF9F91);
    mTouchHandler = platform::Function([this](engine::events::TouchEvent* e) { touchHandler(e); });
    mBGQuad->addEventListener(engine::events::TouchEvent::TOUCH, mTouchHandler);

    mBGImage = std::make_shared<Image>(endingTexture);
    // The pivot sits at the bottom centre, so x(W/2), y(H) puts the picture's bottom edge on the
    // stage's bottom edge; advanceTime then moves it with the camera.
    mBGImage->pivotX(static_cast<int32_t>(mBGImage->width()) >> 1);
    mBGImage->pivotY(mBGImage->height());
    mBGImage->x(W >> 1);
    mBGImage->y(H);

    mTerrainImage = std::make_shared<Image>(requireTexture(*ui, "ending_terrain"));
    mTerrainImage->pivotX(static_cast<int32_t>(mTerrainImage->width()) >> 1);
    // The pivot is 50 points above the terrain's bottom, so its lowest 50 points hang below the
    // stage.
    mTerrainImage->pivotY(mTerrainImage->height() - 50);
    mTerrainImage->x(W >> 1);
    mTerrainImage->y(H);

    mShipImage = std::make_shared<Image>(requireTexture(*sprites, "player"));
    mShipImage->pivotX(18);
    mShipImage->pivotY(0);
    // The ship's frames hold twice the points below HD (HD pictures serve a
    // content scale of 1.5 and more): drawn at half size, as in the game.
    if (contentScaleFactor < 1.5) {
        // At half scale a local pivot of 36 lands on 18 screen points, the same anchor as the
        // unscaled frame.
        mShipImage->pivotX(36);
        mShipImage->scaleX(0.5);
        mShipImage->scaleY(0.5);
    }
    mBlastImage = std::make_shared<Image>(requireTexture(*sprites, "blast_ending_scene"));
    mBlastImage->pivotX(mBlastImage->width() / 2);
    // The exhaust hangs 27 points below the ship's origin; advanceTime stretches it vertically and
    // makes it flicker.
    mBlastImage->y(27);

    // Groups ship and exhaust so that advanceTime moves both with one position.
    mShip = std::make_shared<engine::display::Sprite>();
    mShip->addChild(mShipImage);
    mShip->addChild(mBlastImage);
    mShip->x(W >> 1);
    mShip->y(H);

    // The field is 50 points narrower than the stage, with 25 points on each side, and sits 40
    // points above the middle; for H = 480 its top is at y 200.
    mText = std::make_shared<TextField>(W - 50, 60, "", "cpix9_18", -1, 0xFFFFFF);
    mText->x(25);
    mText->y((H >> 1) - 40);

    mLogo = std::make_shared<Image>(requireTexture(*ui, "logo"));
    mLogo->pivotX(static_cast<int32_t>(mLogo->width()) >> 1);
    mLogo->x(W >> 1);
    mLogo->y(H);

    mCrawl = std::make_shared<TextField>(W, 380, CRAWL_TEXT, "cpix9_18", -1, 0xFFFFFF);
    mThanks = std::make_shared<TextField>(W, 30, "Thank you for playing", "cpix9_18", -1, 0xFFFFFF);

    // Built here but added only by showSkipButton, after the film has stopped.
    mSkipButton = std::make_shared<engine::display::Button>(
        requireTexture(*ui, "btn_small"), "SKIP", requireTexture(*ui, "btn_small_down"));
    mSkipButton->fontName("cpix9");
    mSkipButton->fontSize(-1);
    mSkipButton->fontColor(0xFFFFFF);
    mSkipButton->pivotX(static_cast<int32_t>(mSkipButton->width()) >> 1);
    mSkipButton->x(W >> 1);
    mSkipButton->y(H - 40);
    mSkipHandler = platform::Function([this] { skipButtonHandler(); });
    mSkipButton->addEventListener(engine::events::Event::TRIGGERED, mSkipHandler);

    // The share button exists only when sharing is supported; advanceTime adds it to the stage
    // when the crawl starts.
    if (mShare && mShare->isSupported()) {
        mButtonTweet = std::make_shared<engine::display::Button>(
            requireTexture(*ui, "btn_twitter"), "", requireTexture(*ui, "btn_twitter_down"));
        mButtonTweet->pivotX(static_cast<int32_t>(mButtonTweet->width()) >> 1);
        mButtonTweet->pivotY(static_cast<int32_t>(mButtonTweet->height()) >> 1);
        mButtonTweet->x(30);
        mButtonTweet->y(H - 28);
        mTweetHandler = platform::Function([this] { tweetHandler(); });
        mButtonTweet->addEventListener(engine::events::Event::TRIGGERED, mTweetHandler);
    }

    // reset fades this white cover from alpha 1 to 0 over 3 s; quit reuses it, recoloured dark, as
    // the closing fade.
    mOverlay = std::make_shared<Quad>(W, H, 0xFFFFFF);

    // These layers ignore touches, so a touch on them falls through to mBGQuad underneath.
    for (auto* object : std::initializer_list<engine::display::DisplayObject*>{
             mBGImage.get(), mTerrainImage.get(), mShip.get(), mText.get(), mLogo.get(),
             mCrawl.get(), mThanks.get(), mOverlay.get()})
        object->touchable(false);

    // The order of addChild sets the drawing order, with the overlay on top; objects added later
    // (crawl, logo, thanks, buttons) draw above it.
    addChild(mBGQuad);
    addChild(mBGImage);
    addChild(mTerrainImage);
    addChild(mShip);
    addChild(mText);
    addChild(mOverlay);

    // mMusicDelay starts with an empty callback; reset gives it the real one. The driver joins the
    // juggler only after reset, so the first advanceTime sees the start state.
    mShipPosition.setXY(0, 0);
    mCamera.setXY(0, 0);
    mMusicDelay = std::make_shared<engine::animation::DelayedCall>(platform::Function(), 2.6);
    reset();
    mDriver = std::make_shared<Driver>(this);
    mJuggler->add(mDriver);
}

EndingScene::~EndingScene() {
    // mAlive is reset first, so any tween or delayed callback still held by the juggler does
    // nothing.
    mAlive.reset();
    if (mDriver) mDriver->leave();
    // The delayed call is removed by event because the juggler can outlive the scene.
    if (mMusicDelay) mMusicDelay->dispatchEventWith(engine::events::Event::REMOVE_FROM_JUGGLER);
}

// Wraps a member call so that it is skipped once mAlive has been reset, because the callback holds
// the raw this pointer.
platform::Function EndingScene::guarded(void (EndingScene::*member)()) {
    auto alive = std::weak_ptr<char>(mAlive);
    return platform::Function([this, alive, member] {
        if (!alive.expired()) (this->*member)();
    });
}

// A failure to play is written to the trace and not rethrown, so the film goes on without music.
void EndingScene::playEndMusic(double volume) {
    try {
        kel::core::Maestro::getInstance().playMusic("end_music", volume);
    } catch (const platform::Error& e) {
        platform::trace("EndingScene: " + e.message());
    }
}

// Returns the film to its start: removes tweens, detaches the crawl-phase objects, puts the ship
// at SHIP_START_Y with SPEED_START, and starts the camera at (H/2) + CAM_OFFSET_Y, which is 190
// for H = 480.
void EndingScene::reset() {
    removeAllTweens();
    for (auto* object : std::initializer_list<engine::display::DisplayObject*>{
             mCrawl.get(), mThanks.get(), mSkipButton.get(), mLogo.get()})
        object->removeFromParent();

    mShip->y(mStageHeight);
    mShipPosition.setXY(0, SHIP_START_Y);
    mShipSpeed = SPEED_START;

    mCamera.setTarget(&mShipPosition);
    mCamera.setLag(CAMERA_LAG);
    mCamera.setMaxSpeed(CAMERA_MAX_SPEED);
    mCamera.setY((mStageHeight >> 1) + CAM_OFFSET_Y);

    mText->text("");
    mText->fontName("cpix9_18");

    mOverlay->alpha(1);
    mJuggler->tween(
        mOverlay, 3.0,
        {{"alpha", 0.0}, {"transition", kel::utils::CustomTransitions::EASE_OUT_FASTER}});

    auto alive = std::weak_ptr<char>(mAlive);
    // Removing the delayed call before reset restarts the 2.6 s countdown and keeps a second reset
    // from adding it twice.
    mJuggler->remove(mMusicDelay.get());
    // After 2.6 s the music starts at volume 0.1 and fades to 0.9 over 6 s; crossing the first
    // mark in advanceTime also calls playEndMusic(1.0).
    mMusicDelay->reset(platform::Function([this, alive] {
                           if (alive.expired()) return;
                           playEndMusic(0.1);
                           kel::core::Maestro::getInstance().fadeIn("end_music", 6.0, 0.9);
                       }),
                       2.6);
    mJuggler->add(mMusicDelay);

    mAnimationStep = 0;
    mAnimationPlaying = true;
    mQuitting = false;
}

// Runs each frame while the film plays. For example, at 60 fps with speed 250 before the last
// mark, the speed drops by 100/60 to about 248.3 and the ship rises about 4.1 points.
void EndingScene::advanceTime(double time) {
    if (!mAnimationPlaying) return;
    const int32_t W = mStageWidth, H = mStageHeight;
    const int32_t marks = static_cast<int32_t>(mAnimationSteps.size());

    // While marks remain, the ship slows by 100 per second down to SPEED_MIN; after the last of
    // the 7 marks it speeds up by 550 per second up to SPEED_MAX.
    if (mAnimationStep >= marks)
        mShipSpeed = std::min(mShipSpeed + 550 * time, SPEED_MAX);
    else if (mShipSpeed > SPEED_MIN)
        mShipSpeed = std::max(mShipSpeed - 100 * time, SPEED_MIN);

    mShipPosition.setY(mShipPosition.y() + mShipSpeed * time);

    // At most one mark is crossed per frame.
    if (mAnimationStep < marks && mShipPosition.y() >= mAnimationSteps[mAnimationStep]) {
        ++mAnimationStep;
        if (mAnimationStep == 1) playEndMusic(1.0);
        fadeInText();
    }

    // The camera's step limit is per 1/60 s of time, not per update.
    mCamera.setMaxSpeed(CAMERA_MAX_SPEED * 60 * time);
    // For example, time 1/30 s gives a step limit of 0.79 * 60 / 30 = 1.58 and an update of 33 ms.
    mCamera.update(static_cast<int32_t>(time * 1000));
    const double bottom = (H >> 1) + CAM_OFFSET_Y;
    if (mCamera.y() < bottom) mCamera.setY(bottom);
    // The top bound is where the background's top edge meets the stage top. For H = 480 and a
    // picture 880 high: 240 + 400 / 0.25 = 1840, and at that camera y the background's bottom sits
    // at 480 + 1600 * 0.25 = 880.
    const double top = (H >> 1) + (mBGImage->height() - H) / BG_SPEED_FACTOR;
    if (mCamera.y() > top) {
        mCamera.setY(top);
        // The film ends only when the camera is held at the top and the ship is more than 80
        // points above the stage; clearing mAnimationPlaying makes this run once.
        if (mShip->y() < -80) {
            fadeOutText(1.2);
            startCrawl();
            mAnimationPlaying = false;
            if (mButtonTweet) addChild(mButtonTweet);
        }
    }

    const double cx = mCamera.x(), cy = mCamera.y();
    const double px = mShipPosition.x(), py = mShipPosition.y();
    // Screen y is H/2 - py + cy. At the start, with H = 480, py = -130 and cy = 190, the ship is
    // at 560, below the stage, and it rises as its position outpaces the camera.
    mShip->x((W >> 1) - px + cx);
    mShip->y((H >> 1) - py + cy);
    mTerrainImage->x((W >> 1) + cx);
    mTerrainImage->y((H >> 1) + cy);
    mBGImage->x((W >> 1) + cx * BG_SPEED_FACTOR);
    mBGImage->y(H + (cy - (H >> 1)) * BG_SPEED_FACTOR);

    // The exhaust's base alpha flickers between 0.05 and 0.10. Above screen y -40 it fades
    // further, for example by 0.06 at y -60, and its vertical scale grows from 2.5 at y = H by
    // 0.005 per point higher.
    double blastAlpha = 0.05 + platform::mathRandom() * 0.05;
    if (mShip->y() < -40) blastAlpha += (mShip->y() + 40) * 0.003;
    mBlastImage->alpha(blastAlpha);
    mBlastImage->scaleY(2.5 + (H - mShip->y()) * 0.005);
}

void EndingScene::removeOverlay() {
    mOverlay->removeFromParent();
}

// The driver, tweens and delayed call stop before anything is disposed, and mAlive is reset, so no
// callback reaches a disposed object. The ship's children are detached and then disposed one by
// one, and the camera's target, which points into mShipPosition, is cleared.
void EndingScene::dispose() {
    platform::trace("EndingScene.dispose()");
    if (mDriver) mDriver->leave();
    removeAllTweens();
    if (mMusicDelay) mJuggler->remove(mMusicDelay.get());
    mAlive.reset();
    mBGQuad->removeEventListener(engine::events::TouchEvent::TOUCH, mTouchHandler);
    mSkipButton->removeEventListener(engine::events::Event::TRIGGERED, mSkipHandler);
    if (mButtonTweet)
        mButtonTweet->removeEventListener(engine::events::Event::TRIGGERED, mTweetHandler);
    removeChildren();
    mShip->removeChildren();
    mShipImage->dispose();
    mBlastImage->dispose();
    mShip->dispose();
    mBGQuad->dispose();
    mBGImage->dispose();
    mTerrainImage->dispose();
    mText->dispose();
    mCrawl->dispose();
    mThanks->dispose();
    mLogo->dispose();
    mSkipButton->dispose();
    if (mButtonTweet) mButtonTweet->dispose();
    mOverlay->dispose();
    mCamera.setTarget(nullptr);
    Sprite::dispose();
}

// Covers only the objects this scene tweens; the music's delayed call is removed separately.
void EndingScene::removeAllTweens() {
    for (auto* object : std::initializer_list<engine::display::DisplayObject*>{
             mCrawl.get(), mLogo.get(), mThanks.get(), mOverlay.get(), mSkipButton.get(),
             mText.get()})
        mJuggler->removeTweens(object);
}

void EndingScene::quit() {
    // SKIP and the end of the crawl may both ask; the closing runs once.
    if (mQuitting) return;
    mQuitting = true;
    // With the touch listener gone, SKIP cannot be shown again while the scene closes.
    mBGQuad->removeEventListener(engine::events::TouchEvent::TOUCH, mTouchHandler);
    mSkipButton->removeFromParent();
    if (mButtonTweet) mButtonTweet->removeFromParent();

    for (const auto& object :
         std::initializer_list<engine::animation::Tween::Target>{mThanks, mCrawl, mLogo})
        mJuggler->tween(object, 0.8, {{"alpha", 0.0}});

    // The overlay turns dark and starts one stage height above the stage, then over 1 s it slides
    // down to y 0 while fading in to 0.65.
    mOverlay->color(0x1D2123);
    mOverlay->alpha(0);
    mOverlay->y(-mOverlay->height());
    addChild(mOverlay);
    auto alive = std::weak_ptr<char>(mAlive);
    mJuggler->tween(mOverlay, 1.0,
                    {{"y", 0.0},
                     {"alpha", 0.65},
                     {"transition", std::string(Transitions::EASE_IN_OUT)},
                     {"onComplete", platform::Function([this, alive] {
                          if (alive.expired()) return;
                          // Stops the driver and all tweens before reporting, so nothing moves
                          // once COMPLETE is dispatched.
                          stopAnimation();
                          dispatchEventWith(engine::events::Event::COMPLETE);
                      })}});
}

// Once the driver has left, advanceTime is no longer called.
void EndingScene::stopAnimation() {
    if (mDriver) mDriver->leave();
    removeAllTweens();
}

// Called at each mark and again as fadeOutText's onComplete. If a line is still visible it fades
// that line out first, and the second call, now at alpha 0, shows the line for the current step.
// Step 5 (empty) leaves the stage blank, and step 7 returns at once, so the last line stays until
// advanceTime's final fade.
void EndingScene::fadeInText() {
    const int32_t lines = static_cast<int32_t>(TEXT_LINES.size());
    if (mAnimationStep > lines) return;
    if (mText->alpha() > 0) {
        fadeOutText();
        return;
    }
    const std::string line = TEXT_LINES[mAnimationStep - 1];
    if (line.empty()) return;
    mText->text(line);
    // reset restores the small font.
    if (mAnimationStep == lines) mText->fontName("cpix16");
    mJuggler->tween(mText, 0.8, {{"alpha", 1.0}});
}

void EndingScene::fadeOutText(double fadeTime) {
    // Removing the pending tweens stops a fade-in that is still running from working against this
    // fade-out.
    mJuggler->removeTweens(mText.get());
    mJuggler->tween(mText, fadeTime,
                    {{"alpha", 0.0},
                     {"transition", kel::utils::CustomTransitions::EASE_OUT_FASTER},
                     {"onComplete", guarded(&EndingScene::fadeInText)}});
}

void EndingScene::startCrawl() {
    const int32_t H = mStageHeight;
    mCrawl->y(H + 30);
    mLogo->y(mCrawl->y());
    mThanks->y(mCrawl->y() + mCrawl->height() + 50);
    mThanks->alpha(1);
    addChild(mCrawl);
    addChild(mLogo);
    addChild(mThanks);

    auto alive = std::weak_ptr<char>(mAlive);
    mJuggler->tween(mCrawl, 45.0,
                    {{"y", -(mCrawl->height() + 30)},
                     {"onUpdate", platform::Function([this, alive] {
                          if (alive.expired()) return;
                          mLogo->y(mCrawl->y());
                          // The thanks line stops at (H/2) - 20, which is 220 for H = 480, and
                          // stays there after the crawl has gone.
                          mThanks->y(std::max(mCrawl->y() + mCrawl->height() + 50,
                                              static_cast<double>((mStageHeight >> 1) - 20)));
                      })},
                     {"onComplete", guarded(&EndingScene::quit)}});
}

void EndingScene::showSkipButton() {
    // Shown only after the film has stopped, only once at a time, and not while closing.
    if (mAnimationPlaying || mSkipButton->parent() == this || mQuitting) return;
    mSkipButton->alpha(1);
    addChild(mSkipButton);
    // The removal callback holds the button and not the scene, so it can still run after the scene
    // is disposed.
    auto button = mSkipButton;
    // The button stays fully visible for 3 s, fades out over 0.2 s, then leaves the stage.
    mJuggler->tween(mSkipButton, 0.2,
                    {{"alpha", 0.0}, {"delay", 3.0}, {"onComplete", platform::Function([button] {
                                                          button->removeFromParent();
                                                      })}});
}

void EndingScene::touchHandler(engine::events::TouchEvent* event) {
    // Only the start of a touch on the background counts.
    if (event->getTouch(mBGQuad.get(), engine::events::TouchPhase::BEGAN)) showSkipButton();
}

void EndingScene::skipButtonHandler() {
    platform::trace("EndingScene.skipButtonHandler()");
    quit();
}

void EndingScene::tweetHandler() {
    if (!mShare) return;
    std::shared_ptr<const platform::RgbaImage> image;
    // If the picture cannot be loaded, the error is written to the trace and only the text is
    // shared.
    try {
        image = kel::core::AssetManager::getInstance().getBitmap("t_end");
    } catch (const platform::Error& e) {
        platform::trace("EndingScene.tweetHandler(): " + e.message());
    }
    if (!image)
        platform::trace("EndingScene.tweetHandler(): no picture \"t_end\"; sharing the text");
    mShare->share("Twitter", std::string(SHARE_MESSAGE) + "\n" + GAME_WEB_ADDRESS, image);
}

}  // namespace delvaroon
