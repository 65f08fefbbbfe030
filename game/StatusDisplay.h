#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene/display/Sprite.h"
#include "engine/scene/geom/Point.h"
#include "platform/Function.h"

namespace engine::animation {
class DelayedCall;
class Juggler;
}  // namespace engine::animation
namespace engine::display {
class Image;
}
namespace engine::text {
class TextField;
}
namespace engine::textures {
class Texture;
class TextureAtlas;
}  // namespace engine::textures
namespace engine::utils {
class AssetManager;
}
namespace kel::utils {
class Vector2D;
}

namespace delvaroon {

// The heads-up display over the cave: fuel bar with its end cap, hull and
// shield bars, score, a notice line at the bottom right, the altimeter
// marker and the two pointers that circle the screen centre towards the
// nearest fuel pad and relic part. Its notice fades and delay run on the
// session's juggler, so they stand still while the game is paused.
class StatusDisplay : public engine::display::Sprite {
public:
    static constexpr int32_t MAX_FUEL_DISPLAY = 4500;
    static constexpr double NOTICE_DELAY = 5.0;
    static constexpr double HALFPI = 1.5707963267948966;

    // Images come from the atlas "delvaroon_sprites" of the asset queue (a
    // missing atlas or region throws platform::Error naming it); the stage
    // size is in points.
    StatusDisplay(engine::utils::AssetManager& assets,
                  std::shared_ptr<engine::animation::Juggler> juggler, int32_t stageWidth,
                  int32_t stageHeight);
    ~StatusDisplay() override;

    void updateScore(int32_t score);
    void updateDamage(double hullIntegrity, double shieldCapacity);
    void updateFuel(double fuelAmount, int32_t deltaTime = 0);
    void showNotice(const std::string& text);
    void removeNotice();
    void fadeOutNotice();
    void showAltimeter();
    void hideAltimeter();
    void updateAltimeter(int32_t altitude);
    void showPadfinder();
    void hidePadfinder();
    void updatePadfinder(const kel::utils::Vector2D& relativePosition);
    void showRelicfinder();
    void hideRelicfinder();
    void updateRelicfinder(const kel::utils::Vector2D& relativePosition);
    void updateInfo(const std::string& text);

    // The parts, for tests.
    const std::shared_ptr<engine::display::Image>& fuelBar() const { return mFuelBar; }
    const std::shared_ptr<engine::display::Image>& fuelEndcap() const { return mFuelEndcap; }
    const std::shared_ptr<engine::display::Image>& hullBar() const { return mHullBar; }
    const std::shared_ptr<engine::display::Image>& shieldBar() const { return mShieldBar; }
    const std::shared_ptr<engine::display::Image>& hudText() const { return mHudText; }
    const std::shared_ptr<engine::display::Image>& altimeterMarker() const {
        return mAltimeterMarker;
    }
    const std::shared_ptr<engine::display::Image>& fuelPointer() const { return mFuelPointer; }
    const std::shared_ptr<engine::display::Image>& relicPointer() const { return mRelicPointer; }
    const std::shared_ptr<engine::text::TextField>& scoreText() const { return mScoreTextField; }
    const std::shared_ptr<engine::text::TextField>& noticeText() const { return mNoticeTextField; }
    const std::shared_ptr<engine::text::TextField>& infoText() const { return mInfoTextField; }
    bool lowFuelWarning() const { return mLowFuelWarning; }

private:
    // Crops the bar to `length` points of its texture from u0 (texture x):
    // the bar keeps its texture and shrinks from the right. The visible part
    // never reaches past the texture's right edge, so a bar longer than its
    // picture stops at the full picture instead of sampling beyond it.
    void cropBar(engine::display::Image& bar, double u0, double length, int32_t fullWidth);
    void showElement(const std::shared_ptr<engine::display::DisplayObject>& element);
    void updateFinder(engine::display::Image& pointer, const kel::utils::Vector2D& relativePosition,
                      double threshold);
    std::shared_ptr<engine::display::Image> makeFinder(const std::string& region);

    engine::animation::Juggler& juggler() const { return *mJuggler; }

    std::shared_ptr<engine::animation::Juggler> mJuggler;
    std::shared_ptr<engine::textures::TextureAtlas> mSpriteAtlas;
    int32_t mCurrentFuelBarLength = 0;
    int32_t mCurrentHullIntegrity = 0;
    int32_t mCurrentShieldCapacity = 0;
    int32_t mFuelBarWidth = 0;
    int32_t mHullBarWidth = 0;
    int32_t mShieldBarWidth = 0;
    bool mLowFuelWarning = false;
    int32_t mFuelBlinkTimer = 0;
    int32_t mStageWidth = 0;
    int32_t mStageHeight = 0;
    int32_t mAltimeterTrackHeight = 0;
    int32_t mAltimeterY = 0;

    std::shared_ptr<engine::text::TextField> mInfoTextField;
    std::shared_ptr<engine::text::TextField> mScoreTextField;
    std::shared_ptr<engine::text::TextField> mNoticeTextField;
    std::shared_ptr<engine::display::Image> mFuelBar;
    std::shared_ptr<engine::display::Image> mFuelEndcap;
    std::shared_ptr<engine::display::Image> mHullBar;
    std::shared_ptr<engine::display::Image> mShieldBar;
    std::shared_ptr<engine::display::Image> mHudText;
    std::shared_ptr<engine::display::Image> mAltimeterMarker;
    std::shared_ptr<engine::display::Image> mFuelPointer;
    std::shared_ptr<engine::display::Image> mRelicPointer;

    // The two colour sets, fetched once: the frame path only swaps them.
    std::shared_ptr<engine::textures::Texture> mFuelTexture, mFuelRedTexture;
    std::shared_ptr<engine::textures::Texture> mTextTexture, mTextRedTexture;
    std::shared_ptr<engine::textures::Texture> mEndTexture, mEndRedTexture;

    engine::geom::Point mTexturePoint0{0, 0};
    engine::geom::Point mTexturePoint1{1, 0};
    engine::geom::Point mTexturePoint2{0, 1};
    engine::geom::Point mTexturePoint3{1, 1};

    std::shared_ptr<engine::animation::DelayedCall> mNoticeDelay;
    // Callbacks handed to the juggler check it: a display that is gone is
    // never called back.
    std::shared_ptr<char> mAlive = std::make_shared<char>();
    platform::Function mFadeOutNotice;
    platform::Function mNoticeFadedOut;
};

}  // namespace delvaroon
