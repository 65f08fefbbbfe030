#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/display/Sprite.h"
#include "foundation/core/Camera.h"
#include "foundation/utils/Vector2D.h"
#include "game/ShipListener.h"
#include "game/world/GameServices.h"
#include "platform/Function.h"

namespace engine::animation {
class Juggler;
}
namespace engine::display {
class Button;
class Stage;
class Image;
class Quad;
class MovieClip;
}  // namespace engine::display
namespace engine::events {
class Event;
}
namespace engine::extensions {
class EmitterParticleSystem;
}
namespace engine::textures {
class Texture;
}
namespace engine::utils {
class AssetManager;
}
namespace kel::core {
class Maestro;
}
namespace kel::utils {
class HighscoreTable;
}
namespace platform {
class Accelerometer;
class BitmapData;
class Object;
}  // namespace platform
namespace ui::components {
class PauseMenu;
}

namespace delvaroon {

class EndingScene;
class MessageWindow;
class PlayerData;
class PlayerShip;
class SocialShare;
class StatusDisplay;
class Tutorial;
class WorldMap;
class EntityManager;
class RelicsManager;

// The game session: made once by the root and reused for every run. It owns
// the world, the entity pool, the relic table, the ship, the camera, the
// background, the session juggler and the run's counters, and it is the
// services object through which the world, the entities and the ship reach
// the running game.
class DelvaroonGame : public engine::display::Sprite, public GameServices, public ShipListener {
public:
    static constexpr const char* GAME_OVER = "GameOver";
    static constexpr const char* GAME_ABORT = "GameAbort";
    static constexpr const char* FIRST_LAUNCH = "FirstLaunch";
    static constexpr const char* GAME_STATE_PRELAUNCH = "Prelaunch";
    static constexpr const char* GAME_STATE_RUNNING = "Running";
    static constexpr const char* GAME_STATE_ENDED = "Ended";
    static constexpr const char* GAME_STATE_PAUSED = "Paused";
    static constexpr double CAMERA_LAG = 0.93;
    // The world of playtest mode.
    static constexpr uint32_t PLAYTEST_SEED = 4458739;

    // What the session needs of the application: its asset queue and the
    // engine it runs in. A second session throws
    // "DelvaroonGame(): Already instantiated.".
    DelvaroonGame(std::shared_ptr<engine::utils::AssetManager> assets);
    ~DelvaroonGame() override;

    // The single session; null before the root made it.
    static DelvaroonGame* instance() { return sInstance; }

    void initGame(uint32_t randomSeed = 0);
    void setGameOptions();
    void firstLaunch();

    // --- the run's counters ---
    void addScore(int32_t points);
    void addCrystals(int32_t amount);
    void flashScreen(int32_t duration, uint32_t color = 0xFFFFFF);

    // --- accessors ---
    uint32_t randomSeed() const { return mRandomSeed; }
    const std::string& gameState() const { return mGameState; }
    int32_t score() const { return mScore; }
    int32_t crystals() const { return mCrystals; }
    int32_t scoreMultiplier() const { return mScoreMultiplier; }
    void scoreMultiplier(int32_t value) { mScoreMultiplier = value; }
    int32_t crystalsMultiplier() const { return mCrystalsMultiplier; }
    void crystalsMultiplier(int32_t value) { mCrystalsMultiplier = value; }
    int32_t baseScore() const { return mBaseScore; }
    int32_t altitudeBonus() const { return mAltitudeBonus; }
    bool gameCompleted() const { return mGameCompleted; }
    int32_t currentPlayerChunk() const { return mCurrentPlayerChunk; }
    int32_t currentPlayerLevel() const { return mCurrentPlayerLevel; }
    std::string currentPlayerChunkID() const;
    double viewportX() const;
    double viewportY() const;
    bool keyUp() const { return mKeyUp; }
    PlayerShip& playerShip() { return *mPlayerShip; }
    PlayerData& playerData() { return *mPlayerData; }
    kel::utils::HighscoreTable& highscoreTable() { return *mHighscoreTable; }
    const std::shared_ptr<platform::BitmapData>& snapshot() const { return mSnapshot; }
    engine::display::Image& backgroundImage() { return *mBackgroundImage; }
    engine::display::Sprite& viewport() { return *mViewport; }
    StatusDisplay& statusDisplay() { return *mStatusDisplay; }
    MessageWindow& messageWindow() { return *mMessageWindow; }
    Tutorial& tutorial() { return *mTutorial; }
    // The ending scene after a victory, until the next run; else null.
    const std::shared_ptr<EndingScene>& ending() const { return mEnding; }
    // The platform's sharing, for the ending scene's share button (not
    // owned; null: not supported).
    void socialShare(SocialShare* share) { mSocialShare = share; }

    // --- the frame ---
    void mainLoop(double passedTime);
    void updateBackground();
    // One filtered tilt sample (accelerations x, y).
    void updateAccel(double x, double y);
    const kel::utils::Vector2D& accelerationVector() const { return mAccelerationVector; }
    // The tilt source (the keyboard on a desktop); null without one.
    platform::Accelerometer* accelerometer() { return mAccelerometer.get(); }

    // --- the ship against the entities, and the world's events ---
    void checkEntityCollisions();
    void mineExplodeHandler(engine::events::Event* event, platform::Object* mine);
    void gateTriggerHandler(int32_t linkID);
    void gateClosingHandler(int32_t linkID);
    void liftoffCallback();
    void explodeCallback();
    void stateCallback(const std::string& state);
    engine::display::MovieClip& smokeMovie() { return *mSmokeMovie; }
    engine::extensions::EmitterParticleSystem* debrisParticles() { return mDebrisPS.get(); }

    // --- pausing and the end of a run ---
    void pauseGame();
    void unpauseGame();
    void showPauseMenu();
    void fadeOutAndEnd(bool toWhite = true, double time = 0.3);
    void endGame(bool abort = false, bool victory = false);
    // Takes the end-of-run dimming away (the root leaves the game-over panel).
    void removeOverlay();
    // The game-over panel's text for how the run ended.
    std::string getDeathDescription() const;
    // The analytics event of an ended run ("GameOver"), in its field order.
    nlohmann::ordered_json gameOverEvent(bool abort, bool victory) const;
    // Where analytics events go: the backend unless replaced (tests record).
    using EventLogger = std::function<void(const std::string&, const nlohmann::ordered_json&)>;
    void eventLogger(EventLogger logger) { mEventLogger = std::move(logger); }
    double totalGameTime() const { return mTotalGameTime; }
    engine::display::Button& pauseButton() { return *mPauseButton; }
    ui::components::PauseMenu* pauseMenu() { return mPauseMenu.get(); }
    engine::display::Quad& flashQuad() { return *mFlashQuad; }
    int32_t flashFrames() const { return mFlashScreen; }

    // --- GameServices ---
    engine::utils::AssetManager& assets() override { return *mAssets; }
    const std::shared_ptr<engine::animation::Juggler>& juggler() override { return mJuggler; }
    engine::animation::Juggler& engineJuggler() override;
    kel::core::Camera& camera() override { return mCamera; }
    WorldMap& worldMap() override { return *mWorldMap; }
    EntityManager& entityManager() override { return *mEntityManager; }
    RelicsManager& relicsManager() override { return *mRelicsManager; }
    int32_t startLevel() const override;
    double getValueForUpgrade(const std::string& name) override;
    std::string relics() const override;
    void relics(const std::string& value) override;
    void savePlayerData() override;
    std::string resetRelicCollection() override;
    bool fuelEfficiency() const override;
    void fuelEfficiency(bool value) override;
    const kel::utils::Vector2D& nearestRelicPosition() override { return mNearestRelicPosition; }
    const kel::utils::Vector2D& nearestFuelPadPosition(const kel::utils::Vector2D& position,
                                                       int32_t rangeInChunks) override;
    void showMessage(const std::string& message, int32_t timeMs = 0,
                     const std::string& image = "") override;
    void showNotice(const std::string& text) override;
    bool playtestMode() const override { return mPlaytestMode; }
    int32_t openGates() const override { return mOpenGates; }
    void openGates(int32_t value) override { mOpenGates = value; }
    void submitAchievement(const std::string& achievement, double percent) override;
    void resetAchievements() override;

    // --- ShipListener ---
    void takeSnapshot() override;
    // The ship counts its flash in main-loop frames too.
    void flashScreen(double duration, uint32_t color) override;
    void showAltimeter() override;
    void hideAltimeter() override;
    void updateAltimeter(int32_t altitude) override;
    void showPadfinder() override;
    void hidePadfinder() override;
    void updatePadfinder(const kel::utils::Vector2D& direction) override;
    void showRelicfinder() override;
    void hideRelicfinder() override;
    void updateRelicfinder(const kel::utils::Vector2D& direction) override;
    void updateDamage(int32_t hull, int32_t shield) override;
    void refuelEvent() override;
    void crystalEvent() override;

private:
    friend class DelvaroonGameTestAccess;

    void firstTouchHandler(engine::events::Event* event);
    void touchHandler(engine::events::Event* event);
    void keyHandler(engine::events::Event* event);
    void trackChunkAndLevel();
    // The engine's stage: touches are heard there even while the session is
    // off it.
    engine::display::Stage& engineStage();
    void pauseButtonHandler();
    void deactivateAppHandler();
    void continueHandler();
    void quitGameHandler();
    void closePauseMenu();
    void smokeMovieCompleteHandler();
    void endingSceneCompleteHandler(engine::events::Event* event);

    // --- the heads-up display, the tutorial and the ending scene ---
    // The session's calls into them, each in one place.
    void hudReset();
    void hudShow();
    void hudRemove();
    void hudUpdate(int32_t deltaTime);
    void tutorialStart();
    void tutorialThrustEvent(int32_t deltaTime);
    void tutorialProceed();
    void tutorialStop();
    void startEndingScene();
    void removeEndingOverlay();
    void disposeEndingScene();

    static DelvaroonGame* sInstance;

    double filterConstant = 0.75;
    std::shared_ptr<engine::utils::AssetManager> mAssets;
    std::shared_ptr<engine::animation::Juggler> mJuggler;
    kel::core::Maestro* mMaestro = nullptr;
    std::shared_ptr<EntityManager> mEntityManager;
    std::unique_ptr<RelicsManager> mRelicsManager;
    uint32_t mRandomSeed = 0;
    std::string mGameState;
    int32_t mHalfStageWidth = 0;
    int32_t mHalfStageHeight = 0;
    double mScaleFactor = 1.0;
    double mBGScrollFactor = 0.0;
    double mBGXOffset = 0.0;
    double mBGRepeatX = 1.0;  // the stage's size in background picture sizes
    double mBGRepeatY = 1.0;
    std::unique_ptr<platform::Accelerometer> mAccelerometer;
    double mAccelX = 0.0;
    double mAccelY = 0.0;
    kel::utils::Vector2D mAccelerationVector;
    bool mAccelerometerEnabled = false;
    bool mInvertControls = false;
    bool mPlaytestMode = false;
    bool mKeyUp = false;
    std::shared_ptr<engine::display::Sprite> mViewport;
    std::vector<std::shared_ptr<engine::textures::Texture>> mBGTextures;
    std::shared_ptr<engine::display::Button> mPauseButton;
    std::shared_ptr<engine::display::Image> mBackgroundImage;
    std::shared_ptr<PlayerShip> mPlayerShip;
    std::shared_ptr<WorldMap> mWorldMap;
    std::shared_ptr<engine::extensions::EmitterParticleSystem> mDebrisPS;
    std::shared_ptr<engine::display::MovieClip> mSmokeMovie;
    std::shared_ptr<ui::components::PauseMenu> mPauseMenu;
    kel::core::Camera mCamera;
    int32_t mScore = 0;
    int32_t mScoreMultiplier = 1;
    int32_t mCrystals = 0;
    int32_t mCrystalsMultiplier = 1;
    int32_t mCurrentPlayerChunk = 0;
    int32_t mCurrentPlayerLevel = 1;
    kel::utils::Vector2D mNearestRelicPosition;
    int32_t mAltitudeBonus = 0;
    int32_t mBaseScore = 0;
    std::unique_ptr<kel::utils::HighscoreTable> mHighscoreTable;
    std::unique_ptr<PlayerData> mPlayerData;
    double mTotalGameTime = 0;
    int32_t mPauseStartTime = 0;
    bool mGameCompleted = false;
    int32_t mFlashScreen = 0;
    std::shared_ptr<engine::display::Quad> mFlashQuad;
    int32_t mOpenGates = 0;
    std::shared_ptr<platform::BitmapData> mSnapshot;
    std::shared_ptr<StatusDisplay> mStatusDisplay;
    std::shared_ptr<MessageWindow> mMessageWindow;
    std::shared_ptr<Tutorial> mTutorial;
    std::shared_ptr<EndingScene> mEnding;
    SocialShare* mSocialShare = nullptr;
    platform::Function mMainLoop;
    platform::Function mFirstTouchHandler;
    platform::Function mTouchHandler;
    platform::Function mKeyHandler;
    platform::Function mMineExplodeHandler;
    platform::Function mGateTriggerHandler;
    platform::Function mGateClosingHandler;
    platform::Function mPauseButtonHandler;
    platform::Function mDeactivateAppHandler;
    platform::Function mContinueHandler;
    platform::Function mQuitGameHandler;
    platform::Function mSmokeMovieCompleteHandler;
    platform::Function mEndingSceneCompleteHandler;
    EventLogger mEventLogger;
};

}  // namespace delvaroon
