#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene/animation/IAnimatable.h"
#include "engine/scene/display/Sprite.h"
#include "foundation/core/Camera.h"
#include "foundation/utils/Vector2D.h"
#include "platform/Function.h"

namespace engine::animation {
class DelayedCall;
class Juggler;
}  // namespace engine::animation
namespace engine::display {
class Button;
class Image;
class Quad;
}  // namespace engine::display
namespace engine::events {
class TouchEvent;
}
namespace engine::text {
class TextField;
}
namespace engine::utils {
class AssetManager;
}

namespace delvaroon {

class SocialShare;

// The film after a victory: from a white fade the ship climbs out of the
// cave past six text lines, the credits crawl up with the logo and "Thank
// you for playing", and the scene darkens and reports "complete" (not
// bubbling). A touch during the crawl shows SKIP for 3 seconds. Everything
// runs on the engine's juggler, from construction until the film stops, so
// it plays on while the game is paused. Its speeds, camera steps and tweens
// are per second: the film lasts as long at any frame rate.
class EndingScene : public engine::display::Sprite, public engine::animation::IAnimatable {
public:
    static constexpr double SHIP_START_Y = -130;
    static constexpr double SPEED_START = 250;
    static constexpr double SPEED_MIN = 50;
    static constexpr double SPEED_MAX = 600;
    static constexpr double CAM_OFFSET_Y = -50;
    static constexpr double CAMERA_LAG = 0.99;
    // The camera's step limit per 1/60 s.
    static constexpr double CAMERA_MAX_SPEED = 0.79;
    static constexpr double BG_SPEED_FACTOR = 0.25;
    static const std::array<const char*, 6> TEXT_LINES;
    static const char* const CRAWL_TEXT;
    static constexpr const char* SHARE_MESSAGE = "Awesome! I just completed #Delvaroon!";

    // The stage size in points and the engine's content scale; `share` is
    // the platform's sharing (null: not supported, no share button). The
    // scene joins the engine's juggler at once.
    EndingScene(engine::utils::AssetManager& assets, engine::animation::Juggler& engineJuggler,
                int32_t stageWidth, int32_t stageHeight, double contentScaleFactor,
                SocialShare* share);
    ~EndingScene() override;

    void advanceTime(double time) override;
    void reset();
    void removeOverlay();
    void dispose() override;

    // Film state, for tests.
    int32_t animationStep() const { return mAnimationStep; }
    bool animationPlaying() const { return mAnimationPlaying; }
    double shipSpeed() const { return mShipSpeed; }
    const kel::utils::Vector2D& shipPosition() const { return mShipPosition; }
    const kel::core::Camera& camera() const { return mCamera; }
    const std::shared_ptr<engine::text::TextField>& text() const { return mText; }
    const std::shared_ptr<engine::text::TextField>& crawl() const { return mCrawl; }
    const std::shared_ptr<engine::text::TextField>& thanks() const { return mThanks; }
    const std::shared_ptr<engine::display::Image>& logo() const { return mLogo; }
    const std::shared_ptr<engine::display::Image>& shipImage() const { return mShipImage; }
    const std::shared_ptr<engine::display::Sprite>& ship() const { return mShip; }
    const std::shared_ptr<engine::display::Quad>& background() const { return mBGQuad; }
    const std::shared_ptr<engine::display::Quad>& overlay() const { return mOverlay; }
    const std::shared_ptr<engine::display::Button>& skipButton() const { return mSkipButton; }
    const std::shared_ptr<engine::display::Button>& shareButton() const { return mButtonTweet; }

private:
    struct Driver;

    void removeAllTweens();
    void quit();
    void stopAnimation();
    void fadeInText();
    void fadeOutText(double fadeTime = 0.4);
    void startCrawl();
    void showSkipButton();
    void touchHandler(engine::events::TouchEvent* event);
    void skipButtonHandler();
    void tweetHandler();
    void playEndMusic(double volume);
    // A callback that does nothing once the scene is disposed or gone.
    platform::Function guarded(void (EndingScene::*member)());

    engine::animation::Juggler* mJuggler;
    SocialShare* mShare;
    int32_t mStageWidth;
    int32_t mStageHeight;
    int32_t mAnimationStep = 0;
    bool mAnimationPlaying = false;
    bool mQuitting = false;
    std::array<int32_t, 7> mAnimationSteps{390, 900, 1170, 1420, 1780, 1950, 2290};
    kel::utils::Vector2D mShipPosition;
    double mShipSpeed = SPEED_START;
    kel::core::Camera mCamera;

    std::shared_ptr<engine::display::Quad> mBGQuad;
    std::shared_ptr<engine::display::Image> mBGImage;
    std::shared_ptr<engine::display::Image> mTerrainImage;
    std::shared_ptr<engine::display::Sprite> mShip;
    std::shared_ptr<engine::display::Image> mShipImage;
    std::shared_ptr<engine::display::Image> mBlastImage;
    std::shared_ptr<engine::text::TextField> mText;
    std::shared_ptr<engine::text::TextField> mCrawl;
    std::shared_ptr<engine::display::Image> mLogo;
    std::shared_ptr<engine::text::TextField> mThanks;
    std::shared_ptr<engine::display::Button> mSkipButton;
    std::shared_ptr<engine::display::Button> mButtonTweet;
    std::shared_ptr<engine::display::Quad> mOverlay;

    std::shared_ptr<Driver> mDriver;
    std::shared_ptr<engine::animation::DelayedCall> mMusicDelay;
    std::shared_ptr<char> mAlive = std::make_shared<char>();
    platform::Function mTouchHandler;
    platform::Function mSkipHandler;
    platform::Function mTweetHandler;
};

}  // namespace delvaroon
