/*
 * Runs one play session of the cave flight. The constructor builds the display tree and wires
 * every callback once: the background, a viewport holding the smoke, the entities, the ship, the
 * debris and the tiles, and then the HUD pieces. initGame seeds the shared generator and rebuilds
 * the world for each run. The first touch or space bar launches, and mainLoop, driven by
 * enterFrame, then steps the ship, the collisions, the camera and the background. The state goes
 * from ENDED through PRELAUNCH to RUNNING or PAUSED and back to ENDED. pauseGame and unpauseGame
 * detach and attach the session juggler and the main loop, and endGame scores, saves the player
 * data and dispatches the outcome.
 */
#include "game/DelvaroonGame.h"
#include "game/GameCenter.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

#include "backend/Backend.h"
#include "components/PauseMenu.h"
#include "engine/assets/AssetManager.h"
#include "engine/assets/particles/EmitterParticleSystem.h"
#include "engine/assets/textures/Texture.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/core/Engine.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/MovieClip.h"
#include "engine/render/display/Quad.h"
#include "engine/scene/animation/Juggler.h"
#include "engine/scene/display/Stage.h"
#include "engine/scene/events/KeyboardEvent.h"
#include "engine/scene/events/Touch.h"
#include "engine/scene/events/TouchEvent.h"
#include "engine/scene/geom/Point.h"
#include "engine/scene/utils/Color.h"
#include "engine/widgets/Button.h"
#include "foundation/core/AssetManager.h"
#include "foundation/core/Maestro.h"
#include "foundation/tilemap/MapCollection.h"
#include "foundation/tilemap/Tileset.h"
#include "foundation/utils/ConfigOptions.h"
#include "foundation/utils/HighscoreTable.h"
#include "foundation/utils/SeededRandom.h"
#include "foundation/utils/Stringutils.h"
#include "game/EndingScene.h"
#include "game/MessageWindow.h"
#include "game/PlayerData.h"
#include "game/PlayerShip.h"
#include "game/StatusDisplay.h"
#include "game/Tutorial.h"
#include "game/world/EntityManager.h"
#include "game/world/EntityType.h"
#include "game/world/RelicsManager.h"
#include "game/world/WorldMap.h"
#include "game/world/entities/Collectible.h"
#include "game/world/entities/EntityFactory.h"
#include "game/world/entities/GameEntity.h"
#include "game/world/entities/GateTrigger.h"
#include "game/world/entities/Gateway.h"
#include "game/world/entities/Landingpad.h"
#include "game/world/entities/Mine.h"
#include "game/world/entities/MiningLaser.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/NativeApplication.h"
#include "platform/NativeStage.h"
#include "platform/Random.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "platform/display/BitmapData.h"
#include "platform/sensors/Accelerometer.h"

namespace delvaroon {

namespace {

// A number as the log shows it: integers without a fraction.
std::string numberText(double value) {
    std::ostringstream out;
    // Fifteen significant digits in the default float format drop trailing zeros, so 2.5 prints as
    // "2.5" and 60 as "60".
    out << std::setprecision(15) << value;
    return out.str();
}

// A checked downcast by the entity's type code.
template <class T>
T* entityAs(entities::GameEntity& entity) {
    // The type code is checked first; if it matches but the dynamic type does not, dynamic_cast
    // still yields nullptr.
    return entity.type() == T::TYPE ? dynamic_cast<T*>(&entity) : nullptr;
}

// A link identifier as the entities send it (int), or -1.
int32_t linkFrom(const std::any& data) {
    // An empty any, or a value that fromAny rejects with an exception, both give -1, so the gate
    // handlers always receive a plain int.
    if (!data.has_value()) return -1;
    try {
        return platform::fromAny<int32_t>(data);
    } catch (const std::exception&) {
        return -1;
    }
}

}  // namespace

// The one live session. The constructor sets it, and only the instance that set it clears it.
DelvaroonGame* DelvaroonGame::sInstance = nullptr;

DelvaroonGame::DelvaroonGame(std::shared_ptr<engine::utils::AssetManager> assets)
    : mAssets(std::move(assets)) {
    // Constructing a second session while one exists throws.
    if (sInstance) throw platform::Error("DelvaroonGame(): Already instantiated.");
    sInstance = this;

    auto* engine = engine::core::Engine::current();
    auto& registry = kel::core::AssetManager::getInstance();
    mMaestro = &kel::core::Maestro::getInstance();
    const int32_t stageWidth = engine->stage().stageWidth();
    const int32_t stageHeight = engine->stage().stageHeight();
    // The halves come from a shift, so an odd size rounds down: 1025 gives 512.
    mHalfStageWidth = stageWidth >> 1;
    mHalfStageHeight = stageHeight >> 1;
    mScaleFactor = engine->contentScaleFactor();
    auto sprites = mAssets->getTextureAtlas("delvaroon_sprites");

    mHighscoreTable = std::make_unique<kel::utils::HighscoreTable>(50);
    mHighscoreTable->load();
    mPlayerData = std::make_unique<PlayerData>(*this);

    mJuggler = std::make_shared<engine::animation::Juggler>();
    mGameState = GAME_STATE_ENDED;

    // The relic table must exist before the player data is read into it.
    mRelicsManager = std::make_unique<RelicsManager>(*this);
    mPlayerData->load();
    mEntityManager = std::make_shared<EntityManager>(*this, entities::createPooledEntity);
    // Runs only after load() has filled the player's relic list, which this line copies into the
    // relic table.
    mRelicsManager->setFoundCountsFromList(mPlayerData->relics());

    // Textures bg1 to bg5, one per level; elsewhere the texture for a level is at index level - 1.
    for (int i = 1; i <= 5; ++i)
        mBGTextures.push_back(mAssets->getTexture("bg" + std::to_string(i)));
    mBackgroundImage = std::make_shared<engine::display::Image>(mBGTextures[0]);
    mBackgroundImage->blendMode("none");
    // Texture coordinates are in image widths, so with a 512-wide image the coordinate moves
    // 0.8/512 per world unit. A camera move of one image width therefore shifts the picture by 0.8
    // of it.
    mBGScrollFactor = 0.8 / mBackgroundImage->width();
    // Example: a 960-wide stage (half 480) and a 512-wide image give 0.5 - 0.9375 = -0.4375.
    mBGXOffset = 0.5 - mHalfStageWidth / mBackgroundImage->width();
    // The background images are smaller than tall stages: the image spans
    // the whole stage and its texture coordinates as many repeats of the
    // picture as the stage holds, so a point of the stage stays a point of
    // the picture and the parallax keeps its speed.
    mBGRepeatX = stageWidth / mBackgroundImage->width();
    // An integer size is divided by a double, so the repeat count is fractional: a 1136-high stage
    // and a 512-high image give 2.21875.
    mBGRepeatY = stageHeight / mBackgroundImage->height();
    mBackgroundImage->scaleX(mBGRepeatX);
    mBackgroundImage->scaleY(mBGRepeatY);
    // Vertex 0 keeps its default coordinates here; updateBackground rewrites all four vertices
    // every frame.
    mBackgroundImage->setTexCoords(1, engine::geom::Point(mBGRepeatX, 0));
    mBackgroundImage->setTexCoords(2, engine::geom::Point(0, mBGRepeatY));
    mBackgroundImage->setTexCoords(3, engine::geom::Point(mBGRepeatX, mBGRepeatY));

    mFlashQuad = std::make_shared<engine::display::Quad>(stageWidth, stageHeight, 0xFFFFFF);
    mViewport = std::make_shared<engine::display::Sprite>();

    auto mapCollection = registry.getAssetAs<kel::tilemap::MapCollection>("mapCollection");
    auto tileset = registry.getAssetAs<kel::tilemap::Tileset>("tileset");
    // Without both assets the session cannot build its world, so the constructor throws.
    if (!mapCollection || !tileset)
        throw platform::Error("DelvaroonGame(): the tile set and the maps are not registered");
    mWorldMap = std::make_shared<WorldMap>(*this, mapCollection, tileset->tilesize(), stageWidth,
                                           stageHeight);

    mPlayerShip = std::make_shared<PlayerShip>(*this);
    mPlayerShip->setListener(this);
    mPlayerShip->liftoffCallback = [this] { liftoffCallback(); };
    mPlayerShip->explodeCallback = [this] { explodeCallback(); };
    mPlayerShip->stateCallback = [this](const std::string& state) { stateCallback(state); };
    mMineExplodeHandler =
        platform::Function([this](engine::events::Event* event, platform::Object* mine) {
            mineExplodeHandler(event, mine);
        });
    // The session listens on itself for mine explosions; the handler shakes the camera, damages a
    // nearby ship and sets off nearby mines.
    addEventListener(entities::Mine::EXPLODE, mMineExplodeHandler);

    auto debris = mAssets->getXml("debris2");
    if (debris) {
        mDebrisPS = std::make_shared<engine::extensions::EmitterParticleSystem>(
            *debris, sprites->getTexture("spark"));
        mDebrisPS->visible(false);
    }

    mSmokeMovie = std::make_shared<engine::display::MovieClip>(sprites->getTextures("smoke_"), 28);
    // The pivot is a little right of the clip's centre and 17 down, so liftoffCallback can place
    // the clip directly at the ship's position.
    mSmokeMovie->pivotX((static_cast<int32_t>(mSmokeMovie->width()) >> 1) + 5);
    mSmokeMovie->pivotY(17);
    mSmokeMovie->visible(false);
    // Plays once. The complete handler then stops it, hides it and takes it off the session
    // juggler.
    mSmokeMovie->loop(false);
    mSmokeMovieCompleteHandler = platform::Function([this] { smokeMovieCompleteHandler(); });
    mSmokeMovie->addEventListener("complete", mSmokeMovieCompleteHandler);

    mPauseButton = std::make_shared<engine::display::Button>(
        sprites->getTexture("button_pause"), "", sprites->getTexture("button_pause_hi"));
    // 48 units in from the right edge, at the top of the stage.
    mPauseButton->x(stageWidth - 48);
    mPauseButton->y(0);
    mPauseButtonHandler = platform::Function([this] { pauseButtonHandler(); });
    mPauseButton->addEventListener("triggered", mPauseButtonHandler);

    mStatusDisplay = std::make_shared<StatusDisplay>(*mAssets, mJuggler, stageWidth, stageHeight);
    mMessageWindow =
        std::make_shared<MessageWindow>(*mAssets, engine->juggler(), *this, stageWidth);
    mTutorial = std::make_shared<Tutorial>(*mAssets, mJuggler, engine->juggler(), *this, stageWidth,
                                           stageHeight);

    // These display-only parts take no touches, so a touch on them reaches the stage itself, which
    // firstTouchHandler requires as the target.
    mBackgroundImage->touchable(false);
    mViewport->touchable(false);
    mStatusDisplay->touchable(false);
    mMessageWindow->touchable(false);

    // Children are added in this order: the smoke, the entities, the ship, the debris if loaded,
    // and the tile map last.
    addChild(mBackgroundImage);
    mViewport->addChild(mSmokeMovie);
    mViewport->addChild(mEntityManager);
    mViewport->addChild(mPlayerShip);
    if (mDebrisPS) mViewport->addChild(mDebrisPS);
    mViewport->addChild(mWorldMap);
    addChild(mViewport);

    mCamera.setXY(0, 0);
    // The camera only reads the vector it follows.
    mCamera.setTarget(const_cast<kel::utils::Vector2D*>(&mPlayerShip->position()));
    mCamera.setLag(CAMERA_LAG);
    // The camera's speed is capped at 12, on top of its lag.
    mCamera.setMaxSpeed(12);

    if (platform::Accelerometer::isSupported()) {
        mAccelerometer = std::make_unique<platform::Accelerometer>(engine->nativeStage());
        // Asks for a sample about every 33 ms, roughly 30 a second.
        mAccelerometer->setRequestedUpdateInterval(33);
        mAccelerometer->setOnUpdate([this](const platform::AccelerometerEvent& sample) {
            updateAccel(sample.accelerationX, sample.accelerationY);
        });
        // The low-pass filter in updateAccel starts from zero.
        mAccelX = 0;
        mAccelY = 0;
        mAccelerometerEnabled = true;
    }
    mDeactivateAppHandler = platform::Function([this] { deactivateAppHandler(); });
    platform::NativeApplication::nativeApplication().addEventListener("deactivate",
                                                                      mDeactivateAppHandler);

    // A placeholder bitmap the size of the back buffer; takeSnapshot replaces it at launch.
    mSnapshot = std::make_shared<platform::BitmapData>(
        engine->backBufferWidth(), engine->backBufferHeight(), true, 0xFFFFFFFF);
    mMainLoop = platform::Function([this](engine::events::Event* event) {
        // An event that is not an EnterFrameEvent steps the loop with zero elapsed time.
        auto* frame = dynamic_cast<engine::events::EnterFrameEvent*>(event);
        mainLoop(frame ? frame->passedTime() : 0.0);
    });
    mFirstTouchHandler =
        platform::Function([this](engine::events::Event* event) { firstTouchHandler(event); });
    mTouchHandler =
        platform::Function([this](engine::events::Event* event) { touchHandler(event); });
    // The desktop's space bar is a touch on the playfield.
    mKeyHandler = platform::Function([this](engine::events::Event* event) { keyHandler(event); });
    addEventListener(engine::events::KeyboardEvent::KEY_DOWN, mKeyHandler);
    addEventListener(engine::events::KeyboardEvent::KEY_UP, mKeyHandler);
    mGateTriggerHandler = platform::Function(
        [this](engine::events::Event*, std::any linkID) { gateTriggerHandler(linkFrom(linkID)); });
    mGateClosingHandler = platform::Function(
        [this](engine::events::Event*, std::any linkID) { gateClosingHandler(linkFrom(linkID)); });
    mContinueHandler = platform::Function([this] { continueHandler(); });
    mQuitGameHandler = platform::Function([this] { quitGameHandler(); });
    mEndingSceneCompleteHandler = platform::Function(
        [this](engine::events::Event* event) { endingSceneCompleteHandler(event); });
    // Game-over events go to the backend through this one function object.
    mEventLogger = [](const std::string& name, const nlohmann::ordered_json& properties) {
        backend::Backend::logEvent(name, properties);
    };
}

// Tears down in order. First the outside listeners are removed, then the ship's callbacks into the
// session, then the ending scene and the display tree. sInstance is cleared last.
DelvaroonGame::~DelvaroonGame() {
    platform::NativeApplication::nativeApplication().removeEventListener("deactivate",
                                                                         mDeactivateAppHandler);
    // Dropping the accelerometer ends the samples that call updateAccel on this object.
    mAccelerometer.reset();
    if (mPauseMenu) {
        mPauseMenu->removeEventListeners();
        mPauseMenu->destroy();
        mPauseMenu.reset();
    }
    // At shutdown the engine may already be gone, and its juggler and stage are used only while it
    // exists.
    if (auto* engine = engine::core::Engine::current()) {
        engine->juggler().remove(mJuggler.get());
        engine->juggler().removeTweens(mFlashQuad.get());
        engine->stage().removeEventListener("touch", mFirstTouchHandler);
        engine->stage().removeEventListener("touch", mTouchHandler);
    }
    // The world, its entities and the ship call back into the session while
    // they go: release them while the session is still whole.
    if (mPlayerShip) {
        mPlayerShip->liftoffCallback = nullptr;
        mPlayerShip->explodeCallback = nullptr;
        mPlayerShip->stateCallback = nullptr;
    }
    if (mEntityManager) mEntityManager->removeEventListeners();
    // Disposing touches the engine's juggler: only while the engine is there.
    if (engine::core::Engine::current())
        disposeEndingScene();
    else
        mEnding.reset();
    removeEventListeners();
    if (mJuggler) mJuggler->purge();
    if (mViewport) mViewport->removeChildren(0, -1, false);
    removeChildren(0, -1, false);
    mPlayerShip.reset();
    mEntityManager.reset();
    mWorldMap.reset();
    mRelicsManager.reset();
    // Only the registered instance clears the pointer.
    if (sInstance == this) sInstance = nullptr;
}

void DelvaroonGame::initGame(uint32_t randomSeed) {
    // An ending scene left from a won run is removed before the new world is built.
    disposeEndingScene();
    setGameOptions();
    // Playtest mode forces a fixed seed, and a 0 seed asks WorldMap for one from the platform
    // random. Any other seed passed in is used as it is, so passing the same nonzero seed replays
    // the same world.
    uint32_t seed = randomSeed;
    if (mPlaytestMode)
        seed = PLAYTEST_SEED;
    else if (seed == 0)
        seed = WorldMap::randomSeed(platform::mathRandom());
    mRandomSeed = seed;
    // The generator is reset before mWorldMap->create runs below.
    tornhelm::utils::SeededRandom::instance().setSeed(seed);
    platform::trace("\n-----------------------------------------------------");
    platform::trace("DelvaroonGame.initGame(): random seed=" + std::to_string(seed));

    mKeyUp = false;
    mScore = 0;
    mScoreMultiplier = 1;
    mCrystals = 0;
    mCrystalsMultiplier = 1;
    mBaseScore = 0;
    mAltitudeBonus = 0;
    mGameCompleted = false;

    mWorldMap->create(!mPlaytestMode);
    mPlayerShip->reset(&mWorldMap->startPosition());

    // Chunks are 960 units tall and the world rises in negative y, so a start at y = -2000 is
    // chunk 2 (2000 / 960 = 2.08, truncated).
    mCurrentPlayerChunk = static_cast<int32_t>(mPlayerShip->position().y() / -960.0);
    mCurrentPlayerLevel = mPlayerData->startLevel();
    // The clamp means a start level outside 1 to 5 still picks a texture.
    mBackgroundImage->texture(mBGTextures[std::clamp(mCurrentPlayerLevel, 1, 5) - 1]);
    mBackgroundImage->color(0xFFFFFF);

    mCamera.setTo(mPlayerShip->position());
    // The camera starts 500 units below the ship and moves toward it through its lag.
    mCamera.setY(mCamera.y() + 500);

    mRelicsManager->initGame();
    mWorldMap->drawMap(mCamera, true);
    // Centred on the stage in use, as the tiles were just drawn for it: a
    // frame drawn before the next main-loop step shows the whole world too.
    mViewport->x(mHalfStageWidth - std::floor(mCamera.x() + 0.5));
    mViewport->y(mHalfStageHeight - std::floor(mCamera.y() + 0.5));
    hudReset();

    auto& engineJuggler = engine::core::Engine::current()->juggler();
    // Stops and removes any flash or fade left from the last run. Setting mFlashScreen to 0 also
    // re-enables flashScreen and fadeOutAndEnd, which -1 blocks.
    engineJuggler.removeTweens(mFlashQuad.get());
    mFlashQuad->removeFromParent();
    mFlashScreen = 0;
    mOpenGates = 0;

    // Added for each run and removed again in endGame.
    mEntityManager->addEventListener(entities::GateTrigger::TRIGGER_EVENT, mGateTriggerHandler);
    mEntityManager->addEventListener(entities::Gateway::CLOSING_EVENT, mGateClosingHandler);
    if (mDebrisPS) {
        mDebrisPS->visible(false);
        mJuggler->remove(mDebrisPS.get());
    }
    // A run that ended without a launch (or a second initGame) leaves no
    // thrust listener behind.
    engineStage().removeEventListener("touch", mTouchHandler);
    engineStage().addEventListener("touch", mFirstTouchHandler);
    mPlayerShip->visible(true);
    tutorialStart();

    // The ship was just reset: a pause before this run has no delay to move.
    mPauseStartTime = 0;
    // The state is forced to PAUSED so that unpauseGame passes its guard and attaches the juggler
    // and the main loop. It is then set to PRELAUNCH, so the main loop runs while touches wait to
    // launch.
    mGameState = GAME_STATE_PAUSED;
    unpauseGame();
    mGameState = GAME_STATE_PRELAUNCH;
    // unpauseGame added the pause button; it stays off until the launch.
    mPauseButton->removeFromParent();
}

void DelvaroonGame::setGameOptions() {
    auto& options = kel::utils::ConfigOptions::instance();
    const auto option = [&options](const char* key) {
        try {
            return options.getOptionBoolean(key);
        } catch (const platform::Error&) {
            return false;  // never set: the root sets every default first
        }
    };
    mInvertControls = option("invertcontrols");
    mPlaytestMode = option("playtestmode");
    mPlayerShip->unlimitedFuel(option("unlimitedfuel"));
    mPlayerShip->indestructible(option("indestructible"));
}

void DelvaroonGame::firstLaunch() {
    // Runs once per run: after it, the state is no longer PRELAUNCH.
    if (mGameState != GAME_STATE_PRELAUNCH) return;
    platform::trace("DelvaroonGame.firstLaunch()");
    // The launch listener is swapped for the steering listener, so later touches thrust instead of
    // launching again.
    engineStage().removeEventListener("touch", mFirstTouchHandler);
    engineStage().addEventListener("touch", mTouchHandler);
    // The snapshot is taken before the HUD and the pause button are added.
    takeSnapshot();
    hudShow();
    addChild(mPauseButton);
    mGameState = GAME_STATE_RUNNING;
    tutorialProceed();
    mTotalGameTime = 0;
    mPauseStartTime = 0;
    mMaestro->stopSound("music");
    mMaestro->playMusic("music", 1.0);
    dispatchEventWith(FIRST_LAUNCH);
}

void DelvaroonGame::firstTouchHandler(engine::events::Event* event) {
    auto* touchEvent = dynamic_cast<engine::events::TouchEvent*>(event);
    if (!touchEvent) return;
    auto touch = touchEvent->getTouch(&engineStage());
    // Only a touch that begins on the bare stage launches; a touch on a button or a menu has that
    // child as its target.
    if (!touch || touch->phase() != "began" || touchEvent->target() != &engineStage()) return;
    platform::trace("DelvaroonGame.firstTouchHandler(): target=[object Stage]");
    mKeyUp = true;
    firstLaunch();
}

void DelvaroonGame::touchHandler(engine::events::Event* event) {
    // No steering while paused or ended, which includes the end fade.
    if (mGameState == GAME_STATE_PAUSED || mGameState == GAME_STATE_ENDED) return;
    auto* touchEvent = dynamic_cast<engine::events::TouchEvent*>(event);
    if (!touchEvent) return;
    auto touch = touchEvent->getTouch(&engineStage());
    if (!touch) return;
    if (touch->phase() == "began") {
        const auto* target = touch->target().get();
        // A press on the pause button or any of its children does not thrust. A release anywhere
        // stops thrust.
        if (target != mPauseButton.get() && !(target && mPauseButton->contains(target)))
            mKeyUp = true;
    } else if (touch->phase() == "ended")
        mKeyUp = false;
}

void DelvaroonGame::keyHandler(engine::events::Event* event) {
    auto* key = dynamic_cast<engine::events::KeyboardEvent*>(event);
    if (!key || key->keyCode() != platform::Keyboard::SPACE) return;
    if (mGameState == GAME_STATE_PAUSED || mGameState == GAME_STATE_ENDED) return;
    if (key->type() == engine::events::KeyboardEvent::KEY_UP) {
        mKeyUp = false;
        return;
    }
    // Only where a touch at the centre would reach the playfield: not under
    // the menus, a dialog or the pause menu.
    auto& stage = engineStage();
    const engine::geom::Point centre(stage.stageWidth() * 0.5, stage.stageHeight() * 0.5);
    // While mKeyUp is already true, repeated KEY_DOWN events change nothing.
    if (mKeyUp || stage.hitTest(centre, true) != &stage) return;
    mKeyUp = true;
    if (mGameState == GAME_STATE_PRELAUNCH) {
        platform::trace("DelvaroonGame.keyHandler(): space bar launch");
        firstLaunch();
    }
}

void DelvaroonGame::pauseGame() {
    // Repeated calls do nothing. The start time is recorded so that unpauseGame can shift the
    // ship's timed delays by the paused span.
    if (mGameState == GAME_STATE_PAUSED) return;
    mGameState = GAME_STATE_PAUSED;
    mPauseButton->removeFromParent();
    mPauseStartTime = platform::getTimer();
    platform::trace("DelvaroonGame.pauseGame(): removing game juggler");
    engine::core::Engine::current()->juggler().remove(mJuggler.get());
    mPlayerShip->lowFuelWarningOff();
    mMaestro->stopSound("thrusterSound");
    mMaestro->stopSound("gate_timer");
    mEntityManager->pause();
    // With the enterFrame listener gone, the main loop stops entirely while paused.
    removeEventListener("enterFrame", mMainLoop);
}

void DelvaroonGame::unpauseGame() {
    if (mGameState != GAME_STATE_PAUSED) return;
    mGameState = GAME_STATE_RUNNING;
    addChild(mPauseButton);
    // A start time of 0 means there is no paused span to account for, as after initGame.
    if (mPauseStartTime != 0) {
        mPlayerShip->adjustDelayAfterPause(platform::getTimer() - mPauseStartTime);
        mPauseStartTime = 0;
    }
    platform::trace("DelvaroonGame.unpauseGame(): adding game juggler");
    engine::core::Engine::current()->juggler().add(mJuggler);
    mPlayerShip->lowFuelCheck();
    mEntityManager->unpause();
    addEventListener("enterFrame", mMainLoop);
}

void DelvaroonGame::showPauseMenu() {
    // Only from RUNNING, so a deactivate during prelaunch or after the end shows no menu.
    if (mGameState != GAME_STATE_RUNNING) return;
    pauseGame();
    // The music is muted while the menu shows; closePauseMenu restores it if the music option
    // allows.
    mMaestro->setMusicVolume(0);
    mPauseMenu = std::make_shared<ui::components::PauseMenu>(*mAssets);
    mPauseMenu->addEventListener("UIMenuResume", mContinueHandler);
    mPauseMenu->addEventListener("UIMenuQuit", mQuitGameHandler);
    addChild(mPauseMenu);
}

void DelvaroonGame::pauseButtonHandler() {
    platform::trace("DelvaroonGame.pauseButtonHandler()");
    showPauseMenu();
}

void DelvaroonGame::deactivateAppHandler() {
    showPauseMenu();
}

void DelvaroonGame::closePauseMenu() {
    if (mPauseMenu) {
        // The menu is moved out first, so mPauseMenu is already null while the menu is torn down.
        auto menu = std::move(mPauseMenu);
        menu->removeEventListeners();
        menu->removeFromParent();
        menu->destroy();
    }
    // A music option that cannot be read counts as on.
    bool music = true;
    try {
        music = kel::utils::ConfigOptions::instance().getOptionBoolean("music");
    } catch (const platform::Error&) {
    }
    if (music) mMaestro->setMusicVolume(1.0);
}

void DelvaroonGame::continueHandler() {
    platform::trace("DelvaroonGame.continueHandler()");
    closePauseMenu();
    unpauseGame();
}

void DelvaroonGame::quitGameHandler() {
    closePauseMenu();
    // Quitting from the menu is an abort: no scoring and no save.
    endGame(true, false);
}

void DelvaroonGame::fadeOutAndEnd(bool toWhite, double time) {
    // mFlashScreen -1 marks a fade in progress. A second call is ignored, and so is flashScreen,
    // until initGame or removeOverlay resets the value.
    if (mFlashScreen == -1) return;
    // Set to ENDED at once so touches and keys stop steering during the fade; the main loop keeps
    // running until endGame pauses it.
    mGameState = GAME_STATE_ENDED;
    platform::trace("DelvaroonGame.fadeOutAndEnd(): toWhite=" +
                    std::string(toWhite ? "true" : "false") + ", time=" + numberText(time));
    mFlashScreen = -1;
    auto& engineJuggler = engine::core::Engine::current()->juggler();
    engineJuggler.removeTweens(mFlashQuad.get());
    mFlashQuad->alpha(0);
    double alpha = 1.0;
    std::string transition = "linear";
    // A white fade appears in place and runs linearly. A dark fade slides down from above the
    // stage and eases to 65% opacity.
    if (toWhite) {
        mFlashQuad->color(0xFFFFFF);
        mFlashQuad->y(0);
    } else {
        mFlashQuad->color(0x1D2123);
        transition = "easeInOut";
        alpha = 0.65;
        mFlashQuad->y(-mFlashQuad->height());
    }
    addChild(mFlashQuad);
    // When the tween finishes, endGame runs with victory equal to toWhite.
    engineJuggler.tween(
        mFlashQuad, time,
        {{"y", 0.0},
         {"alpha", alpha},
         {"transition", transition},
         {"onComplete", platform::Function([this, toWhite] { endGame(false, toWhite); })}});
}

void DelvaroonGame::endGame(bool abort, bool victory) {
    platform::trace("DelvaroonGame.endGame(): total playing time " +
                    numberText(mTotalGameTime / 1000) + "s");
    // Stops the loop, the sounds and the juggler; if the game is already paused, the call returns
    // early and ENDED is set here anyway.
    pauseGame();
    mGameState = GAME_STATE_ENDED;
    hudRemove();
    tutorialStop();
    engineStage().removeEventListener("touch", mTouchHandler);
    engineStage().removeEventListener("touch", mFirstTouchHandler);
    mEntityManager->removeEventListener(entities::GateTrigger::TRIGGER_EVENT, mGateTriggerHandler);
    mEntityManager->removeEventListener(entities::Gateway::CLOSING_EVENT, mGateClosingHandler);
    mMaestro->stopSound("energy_hum");

    if (abort) {
        mEventLogger("GameOver", gameOverEvent(true, false));
        dispatchEventWith(GAME_ABORT);
        return;
    }
    mBaseScore = mScore;
    // 5 points for each full 100 units of altitude: 2,350 gives floor(23.5) * 5 = 115.
    mAltitudeBonus = static_cast<int32_t>(std::floor(mPlayerShip->altitudeTraveled() / 100.0) * 5);
    mScore += mAltitudeBonus;

    mPlayerData->incrementGames();
    mPlayerData->addCrystals(mCrystals);
    // The relic counts are written back into the player data before it is saved.
    mPlayerData->relics(mRelicsManager->foundCountList());
    mPlayerData->save();

    if (victory) {
        mMaestro->fadeOut("music", 2.5);
        mEventLogger("GameOver", gameOverEvent(false, true));
        mFlashQuad->removeFromParent();
        // The flash is taken off so the ending scene shows, and 0 allows flashes again.
        mFlashScreen = 0;
        startEndingScene();
    } else {
        mEventLogger("GameOver", gameOverEvent(false, false));
        dispatchEventWith(GAME_OVER);
    }
}

void DelvaroonGame::endingSceneCompleteHandler(engine::events::Event* event) {
    // The trace label is "[object Name]" without the namespace, so a class name a::B gives
    // "[object B]". A missing event gives "null".
    std::string target = "null";
    if (event && event->target()) {
        event->target()->removeEventListener("complete", mEndingSceneCompleteHandler);
        const std::string name = platform::getQualifiedClassName(*event->target());
        const auto colons = name.rfind("::");
        target = "[object " + (colons == std::string::npos ? name : name.substr(colons + 2)) + "]";
    }
    platform::trace("DelvaroonGame.endingSceneCompleteHandler(): " + target);
    // The first finish raises the max level to 6, saves it and submits the exit achievement at
    // 100%.
    if (mPlayerData->maxLevel() <= 5) {
        mPlayerData->maxLevel(6);
        mPlayerData->save();
        submitAchievement("delvaroon_exit", 100);
    }
    dispatchEventWith(GAME_OVER);
}

void DelvaroonGame::removeOverlay() {
    mFlashQuad->removeFromParent();
    mFlashScreen = 0;
    removeEndingOverlay();
}

nlohmann::ordered_json DelvaroonGame::gameOverEvent(bool abort, bool victory) const {
    nlohmann::ordered_json event;
    // An abort carries only the type and the playing time. A cause of death is added only to a
    // regular end.
    event["type"] = abort ? "Abort" : victory ? "Victory" : "Regular";
    if (!abort && !victory) event["death"] = mPlayerShip->causeOfDeath();
    event["playingTime"] = static_cast<int64_t>(mTotalGameTime / 1000);
    if (abort) return event;
    event["altitude"] = mPlayerShip->maxAltitude();
    // Altitude per 1000 units of fuel; a run that burnt none has no mileage
    // to speak of, and 0 keeps the event a plain number.
    const int32_t fuel = mPlayerShip->totalFuel();
    // Example: 12,000 units of altitude on 3,000 fuel gives floor(12000 / 3000 * 1000 + 0.5) =
    // 4000.
    event["mileage"] =
        fuel > 0 ? static_cast<int64_t>(std::floor(
                       static_cast<double>(mPlayerShip->altitudeTraveled()) / fuel * 1000 + 0.5))
                 : int64_t{0};
    event["score"] = mScore;
    event["crystals"] = mCrystals;
    return event;
}

std::string DelvaroonGame::getDeathDescription() const {
    static const std::pair<const char*, const char*> texts[] = {
        {"EntityCrash", "You crashed into a structure\nand exploded."},
        {"GateCrash", "You crashed into\na gate and exploded."},
        {"GateCrush", "You were crushed\nby a closing gate."},
        {"Laser", "You were fried\nby a mining laser."},
        {"Mine", "You were blown to pieces\n by an exploding mine."},
        {"MineCrash", "You crashed into\na mine and exploded."},
        {"NoFuel", "You ran out of fuel."},
        {"NoFuelCrash", "Your ship blew up\nafter running out of fuel."},
        {"PadCrash", "You hit the landing pad\ntoo fast and crashed."},
        {"WallCrash", "You crashed into\nthe cave wall."},
        {"Spikes", "You crashed into spikes."},
        {"Unknown", "You died."},
    };
    // A cause not in the table gets the surface text with the time as h:mm:ss; 3,725 s gives
    // "1:02:05".
    const std::string& cause = mPlayerShip->causeOfDeath();
    for (const auto& [name, text] : texts)
        if (cause == name) return text;
    const auto t = static_cast<int32_t>(mTotalGameTime / 1000);
    const int32_t rest = t % 3600;
    return "You made it to the surface\nin " + std::to_string(t / 3600) + ":" +
           kel::utils::Stringutils::zeroPadded(rest / 60, 2) + ":" +
           kel::utils::Stringutils::zeroPadded(rest % 60, 2) + ".";
}

void DelvaroonGame::checkEntityCollisions() {
    // mNearestRelicPosition stays (0, 0) when no added subtype-9 special item exists this frame.
    mNearestRelicPosition.zero();
    // Compares squared distances. 0 means nothing has been found yet, so the first match is always
    // taken.
    double nearest = 0;
    const auto& ship = mPlayerShip->position();
    const auto& pool = mEntityManager->pool();
    const std::size_t n = pool.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto& entity = *pool[i];
        if (!entity.isAdded()) continue;
        const uint32_t type = entity.type();
        if (type == EntityType::SPECIAL_ITEM && entity.subtype() == 9) {
            const double dx = entity.position().x() - ship.x();
            const double dy = entity.position().y() - ship.y();
            const double distance = dx * dx + dy * dy;
            if (nearest == 0 || distance < nearest) {
                mNearestRelicPosition.setTo(entity.position());
                nearest = distance;
            }
        }
        // A special item is counted for the nearest relic above and then also goes through the
        // collectible check.
        switch (type) {
            case EntityType::MESSAGE_TRIGGER:
                entity.checkTrigger(ship);
                break;
            case EntityType::LANDINGPAD:
                if (auto* pad = entityAs<entities::Landingpad>(entity))
                    mPlayerShip->checkPadCollision(*pad);
                break;
            case EntityType::SPECIAL_ITEM:
            case EntityType::CRYSTAL:
                if (auto* item = dynamic_cast<entities::Collectible*>(&entity))
                    mPlayerShip->checkItemCollect(*item);
                break;
            case EntityType::GATE_TRIGGER:
                // A gate trigger is solid to the ship and is also tested for firing.
                if (auto* box = entity.boundingBox())
                    mPlayerShip->checkEntityCollision(*box, PlayerShip::HIT_ENTITY);
                entity.checkTrigger(ship);
                break;
            case EntityType::MINING_LASER:
                if (auto* laser = entityAs<entities::MiningLaser>(entity)) {
                    // The beam zaps only while the laser is firing; the laser's body always counts
                    // as solid.
                    if (laser->firing && mPlayerShip->hitBox().intersection(laser->beamBoundingBox))
                        mPlayerShip->zap();
                    mPlayerShip->checkEntityCollision(laser->laserBoundingBox,
                                                      PlayerShip::HIT_ENTITY);
                }
                break;
            case EntityType::MINE:
                if (auto* mine = entityAs<entities::Mine>(entity))
                    mPlayerShip->checkMineCollision(*mine);
                break;
            case EntityType::GATEWAY:
                if (auto* gate = entityAs<entities::Gateway>(entity)) {
                    mPlayerShip->checkGatewayCollision(*gate);
                    gate->checkApproach(ship);
                }
                break;
            default:
                break;
        }
    }
}

void DelvaroonGame::mineExplodeHandler(engine::events::Event*, platform::Object* data) {
    // The camera shakes for every explosion, whether or not a mine object comes with the event.
    mCamera.shake(600, 28, 28);
    auto* mine = dynamic_cast<entities::GameEntity*>(data);
    if (!mine) return;
    const auto& ship = mPlayerShip->position();
    const double sx = mine->position().x() - ship.x();
    const double sy = mine->position().y() - ship.y();
    // The radius is 80 units (6,400 squared). The ship inside it takes damage.
    if (sx * sx + sy * sy < 6400) {
        platform::trace("DelvaroonGame.mineExplodeHandler(): Player in damage range");
        mPlayerShip->mineDamage();
    }
    for (const auto& entity : mEntityManager->pool()) {
        // The exploding mine itself, mines not added, and mines already triggered are skipped. The
        // chain therefore ends once every nearby mine has gone off.
        if (entity->type() != EntityType::MINE || !entity->isAdded() || entity.get() == mine ||
            entity->triggered())
            continue;
        const double dx = entity->position().x() - mine->position().x();
        const double dy = entity->position().y() - mine->position().y();
        if (dx * dx + dy * dy < 6400) entity->trigger(true);
    }
}

void DelvaroonGame::gateTriggerHandler(int32_t linkID) {
    for (const auto& entity : mEntityManager->pool()) {
        // Triggers every added gateway and gate trigger that shares the link id. A -1 from a bad
        // payload matches only entities whose link id is -1.
        if (!entity->isAdded() || entity->linkID() != linkID) continue;
        if (entity->type() == EntityType::GATEWAY || entity->type() == EntityType::GATE_TRIGGER)
            entity->trigger();
    }
}

void DelvaroonGame::gateClosingHandler(int32_t linkID) {
    for (const auto& entity : mEntityManager->pool()) {
        if (!entity->isAdded() || entity->linkID() != linkID) continue;
        // Each gate trigger on the same link is told that its gate is closing.
        if (auto* trigger = entityAs<entities::GateTrigger>(*entity)) trigger->gateClosing();
    }
}

void DelvaroonGame::liftoffCallback() {
    // The smoke goes at the ship's liftoff point and restarts from frame 0 on each liftoff. The
    // session juggler ticks it, so it freezes while paused.
    mSmokeMovie->x(mPlayerShip->position().x());
    mSmokeMovie->y(mPlayerShip->position().y());
    mSmokeMovie->visible(true);
    mJuggler->add(mSmokeMovie);
    mSmokeMovie->currentFrame(0);
    mSmokeMovie->play();
}

void DelvaroonGame::smokeMovieCompleteHandler() {
    mSmokeMovie->stop();
    mJuggler->remove(mSmokeMovie.get());
    mSmokeMovie->visible(false);
}

void DelvaroonGame::explodeCallback() {
    // The tutorial stops on an explosion. Debris shows only if its particle configuration was
    // loaded.
    tutorialStop();
    if (!mDebrisPS) return;
    mDebrisPS->emitterX(mPlayerShip->position().x());
    mDebrisPS->emitterY(mPlayerShip->position().y());
    mDebrisPS->visible(true);
    mJuggler->add(mDebrisPS);
    mDebrisPS->start(0.2);
}

void DelvaroonGame::stateCallback(const std::string& state) {
    if (state == PlayerShip::SHIP_DRIFTING)
        showMessage("OUT OF FUEL", 1800);
    else if (state == PlayerShip::SHIP_REFUELING)
        showMessage("REFUELING", 1200);
}

// --- the heads-up display, the tutorial and the ending scene ---

void DelvaroonGame::hudReset() {
    mStatusDisplay->updateScore(mScore);
    mStatusDisplay->updateDamage(mPlayerShip->hullIntegrity(), mPlayerShip->shieldCapacity());
    // A delta of 0 sets the fuel gauge without any time passing.
    mStatusDisplay->updateFuel(mPlayerShip->fuel(), 0);
    mStatusDisplay->removeNotice();
    mStatusDisplay->updateInfo("");
    mMessageWindow->removeMessage(true);
}
void DelvaroonGame::hudShow() {
    addChild(mStatusDisplay);
}
void DelvaroonGame::hudRemove() {
    mStatusDisplay->removeFromParent();
}
void DelvaroonGame::hudUpdate(int32_t deltaTime) {
    mStatusDisplay->updateFuel(mPlayerShip->fuel(), deltaTime);
    mMessageWindow->update(deltaTime);
}
void DelvaroonGame::tutorialStart() {
    mTutorial->start();
}
void DelvaroonGame::tutorialThrustEvent(int32_t deltaTime) {
    mTutorial->thrustEvent(deltaTime);
}
void DelvaroonGame::tutorialProceed() {
    mTutorial->proceed();
}
void DelvaroonGame::tutorialStop() {
    mTutorial->stop();
}

void DelvaroonGame::startEndingScene() {
    auto* engine = engine::core::Engine::current();
    // The scene runs on the engine's juggler, because the session juggler is already detached by
    // endGame's pause.
    mEnding = std::make_shared<EndingScene>(
        *mAssets, engine->juggler(), engine->stage().stageWidth(), engine->stage().stageHeight(),
        engine->contentScaleFactor(), mSocialShare);
    mEnding->addEventListener(engine::events::Event::COMPLETE, mEndingSceneCompleteHandler);
    addChild(mEnding);
}
void DelvaroonGame::removeEndingOverlay() {
    if (mEnding) mEnding->removeOverlay();
}
void DelvaroonGame::disposeEndingScene() {
    // Does nothing without a scene. The listener is removed before dispose, so a late complete
    // event does not reach the session.
    if (!mEnding) return;
    mEnding->removeEventListener(engine::events::Event::COMPLETE, mEndingSceneCompleteHandler);
    mEnding->removeFromParent();
    mEnding->dispose();
    mEnding.reset();
}

void DelvaroonGame::mainLoop(double passedTime) {
    // passedTime is in seconds and becomes whole milliseconds: 0.0167 gives 16.
    const int32_t deltaTime = static_cast<int32_t>(passedTime * 1000.0);
    // mFlashScreen counts frames down. When it reaches 0, the quad fades out over half a second
    // and then removes itself. The end-fade value -1 is never decremented here.
    if (mFlashScreen > 0 && --mFlashScreen == 0) {
        auto quad = mFlashQuad;
        engine::core::Engine::current()->juggler().tween(
            mFlashQuad, 0.5,
            {{"alpha", 0.0},
             {"transition", std::string("linear")},
             {"onComplete", platform::Function([quad] { quad->removeFromParent(); })}});
    }
    // The flash countdown above still runs while the state is PAUSED.
    if (mGameState == GAME_STATE_PAUSED) return;
    mTotalGameTime += deltaTime;

    // With an accelerometer, the filtered tilt vector sets the ship's heading every frame.
    if (mAccelerometerEnabled) mPlayerShip->setHeading(mAccelerationVector);
    if (mKeyUp) {
        mPlayerShip->thrustOn();
        tutorialThrustEvent(deltaTime);
    } else
        mPlayerShip->thrustOff();
    mPlayerShip->update(deltaTime);
    mPlayerShip->mapCollision(*mWorldMap);
    checkEntityCollisions();

    mCamera.update(deltaTime);
    // The camera may not go above worldMinY + half the stage + 170, so the top edge of the view
    // stays 170 units below the world's top.
    const double top = mWorldMap->worldMinY() + mHalfStageHeight + 170;
    if (mCamera.y() < top) mCamera.setY(top);
    updateBackground();
    mWorldMap->drawMap(mCamera);

    // On high-density screens the offset is rounded to a whole device pixel. At scale 2, a camera
    // x of 100.3 gives floor(201.1) / 2 = 100.5.
    if (mScaleFactor > 1) {
        mViewport->x(mHalfStageWidth - std::floor(0.5 + mCamera.x() * mScaleFactor) / mScaleFactor);
        mViewport->y(mHalfStageHeight -
                     std::floor(0.5 + mCamera.y() * mScaleFactor) / mScaleFactor);
    } else {
        mViewport->x(mHalfStageWidth - mCamera.x());
        mViewport->y(mHalfStageHeight - mCamera.y());
    }
    mEntityManager->update(deltaTime);
    hudUpdate(deltaTime);

    // Can fire on every frame of a death; fadeOutAndEnd ignores the repeats through mFlashScreen
    // -1.
    if (mPlayerShip->gameOverCondition()) fadeOutAndEnd(false, 1.0);
    const std::string& flight = mPlayerShip->flightState();
    // Coming within 144 units of the world's top while still flying ends the run as a victory: a
    // white fade, then endGame(false, true).
    if (mPlayerShip->position().y() < mWorldMap->worldMinY() + 144 &&
        flight != PlayerShip::SHIP_DEAD && flight != PlayerShip::SHIP_EXPLODING &&
        flight != PlayerShip::SHIP_DRIFTING) {
        mPlayerShip->thrustOff();
        mPlayerShip->visible(false);
        mGameCompleted = true;
        fadeOutAndEnd(true, 0.3);
        // The game is paused at once, so the ship stops while the fade runs on the engine's
        // juggler.
        pauseGame();
    }
    trackChunkAndLevel();
}

void DelvaroonGame::trackChunkAndLevel() {
    const double shipY = mPlayerShip->position().y();
    mCurrentPlayerChunk = static_cast<int32_t>(shipY * (-1.0 / 960.0));
    // Returns unless the ship is in a transition chunk that belongs to the current level.
    if (mCurrentPlayerChunk < 0 || !mWorldMap->chunkIsTransition(mCurrentPlayerChunk) ||
        static_cast<int32_t>(mWorldMap->getChunkLevel(mCurrentPlayerChunk)) != mCurrentPlayerLevel)
        return;
    const int32_t playerChunkY = static_cast<int32_t>(std::fmod(-shipY, 960.0));
    // Between 180 and 600 units into the chunk, the grey runs from 1 to 0 and back to 1. It is
    // black at 390; below that the old texture darkens and above it the new one brightens. For
    // example, 285 gives (390 - 285) / 210 = 0.5, which is grey 127 on the old texture.
    if (mCurrentPlayerLevel <= 4 && playerChunkY > 180 && playerChunkY <= 600) {
        double colorLevel = (390.0 - playerChunkY) / 210.0;
        if (colorLevel < 0) {
            mBackgroundImage->texture(mBGTextures[mCurrentPlayerLevel]);
            colorLevel = -colorLevel;
        } else {
            mBackgroundImage->texture(mBGTextures[mCurrentPlayerLevel - 1]);
        }
        const int32_t grey = static_cast<int32_t>(std::clamp(colorLevel, 0.0, 1.0) * 255.0);
        mBackgroundImage->color(engine::utils::Color::rgb(grey, grey, grey));
    }
    // The level goes up once per transition: after the increment, getChunkLevel no longer equals
    // mCurrentPlayerLevel, so the guard above returns.
    if (playerChunkY <= 600) return;
    ++mCurrentPlayerLevel;
    // Level 6 is the surface.
    platform::trace("-------- current level: " + (mCurrentPlayerLevel == 6
                                                      ? std::string("surface")
                                                      : std::to_string(mCurrentPlayerLevel)));
    mBackgroundImage->color(engine::utils::Color::rgb(255, 255, 255));
    // Only a new best level from 2 to 5 is saved and earns its area achievement.
    if (mCurrentPlayerLevel < 6 &&
        mCurrentPlayerLevel > static_cast<int32_t>(mPlayerData->maxLevel())) {
        mPlayerData->maxLevel(mCurrentPlayerLevel);
        mPlayerData->save();
        submitAchievement("delvaroon_area" + std::to_string(mCurrentPlayerLevel), 100);
    }
    auto* gate = dynamic_cast<entities::Gateway*>(
        mEntityManager->findEntity(EntityType::GATEWAY, mCurrentPlayerChunk));
    // The gateway of the crossed chunk, if there is one, is locked shut.
    if (gate) gate->lockShut();
}

void DelvaroonGame::updateBackground() {
    // u follows the camera's x, shifted by 480, and v follows the camera's y, both scaled by
    // mBGScrollFactor. The other corners add the repeat counts, so the picture tiles across the
    // stage.
    const double u = mBGXOffset + (mCamera.x() - 480) * mBGScrollFactor;
    const double v = 0.5 + mCamera.y() * mBGScrollFactor;
    mBackgroundImage->setTexCoords(0, engine::geom::Point(u, v));
    mBackgroundImage->setTexCoords(1, engine::geom::Point(u + mBGRepeatX, v));
    mBackgroundImage->setTexCoords(2, engine::geom::Point(u, v + mBGRepeatY));
    mBackgroundImage->setTexCoords(3, engine::geom::Point(u + mBGRepeatX, v + mBGRepeatY));
}

void DelvaroonGame::updateAccel(double x, double y) {
    const double k = filterConstant;
    // A low-pass filter: each sample moves the average by filterConstant of the difference.
    mAccelX = (1 - k) * mAccelX + k * x;
    mAccelY = (1 - k) * mAccelY + k * y;
    // y is flipped, then blended. At |x| of 2/3 or more only the filtered y is used. Toward level
    // it leans on -sqrt(1 - x²), so x = 0 gives (0, -1), straight up. A positive y is cut to 0, so
    // the heading never points down.
    kel::utils::Vector2D s(mAccelX, -mAccelY);
    const double u = std::clamp(std::fabs(mAccelX) * 1.5, 0.0, 1.0);
    const double w = std::clamp(mAccelX, -1.0, 1.0);
    s.setY(u * s.y() - (1 - u) * std::sqrt(1 - w * w));
    if (s.y() > 0) s.setY(0);
    s.normalize();
    if (mInvertControls) s.setX(-s.x());
    mAccelerationVector.setTo(s);
}

void DelvaroonGame::addScore(int32_t points) {
    mScore =
        static_cast<int32_t>(std::trunc(mScore + static_cast<double>(points) * mScoreMultiplier));
    mStatusDisplay->updateScore(mScore);
}

void DelvaroonGame::addCrystals(int32_t amount) {
    mCrystals = static_cast<int32_t>(
        std::trunc(mCrystals + static_cast<double>(amount) * mCrystalsMultiplier));
}

void DelvaroonGame::flashScreen(double duration, uint32_t color) {
    // The duration is truncated to whole frames.
    flashScreen(static_cast<int32_t>(duration), color);
}

void DelvaroonGame::flashScreen(int32_t duration, uint32_t color) {
    // Ignored during the end fade. Otherwise the duration is counted down in frames by mainLoop.
    if (mFlashScreen == -1) return;
    mFlashScreen = duration;
    mFlashQuad->color(color);
    mFlashQuad->alpha(1);
    engine::core::Engine::current()->juggler().removeTweens(mFlashQuad.get());
    addChild(mFlashQuad);
}

const kel::utils::Vector2D& DelvaroonGame::nearestFuelPadPosition(
    const kel::utils::Vector2D& position, int32_t rangeInChunks) {
    return mWorldMap->getNearestFuelPadPosition(position, rangeInChunks);
}

std::string DelvaroonGame::currentPlayerChunkID() const {
    // A negative chunk, below y = 0, is clamped to 0.
    return mWorldMap->getChunkID(static_cast<uint32_t>(std::max(0, mCurrentPlayerChunk)));
}

double DelvaroonGame::viewportX() const {
    return mViewport->x();
}
double DelvaroonGame::viewportY() const {
    return mViewport->y();
}

engine::display::Stage& DelvaroonGame::engineStage() {
    return engine::core::Engine::current()->stage();
}

engine::animation::Juggler& DelvaroonGame::engineJuggler() {
    return engine::core::Engine::current()->juggler();
}

int32_t DelvaroonGame::startLevel() const {
    return mPlayerData->startLevel();
}

double DelvaroonGame::getValueForUpgrade(const std::string& name) {
    return mPlayerData->getValueForUpgrade(name);
}

std::string DelvaroonGame::relics() const {
    return mPlayerData->relics();
}
void DelvaroonGame::relics(const std::string& value) {
    mPlayerData->relics(value);
}
void DelvaroonGame::savePlayerData() {
    mPlayerData->save();
}

bool DelvaroonGame::fuelEfficiency() const {
    return mPlayerData->fuelEfficiency();
}
void DelvaroonGame::fuelEfficiency(bool value) {
    mPlayerData->fuelEfficiency(value);
}

std::string DelvaroonGame::resetRelicCollection() {
    mRelicsManager->reset();
    return mRelicsManager->foundCountList();
}

void DelvaroonGame::showMessage(const std::string& message, int32_t timeMs,
                                const std::string& image) {
    mMessageWindow->showMessage(message, timeMs, image);
}

void DelvaroonGame::showNotice(const std::string& text) {
    mStatusDisplay->showNotice(text);
}

void DelvaroonGame::showAltimeter() {
    mStatusDisplay->showAltimeter();
}
void DelvaroonGame::hideAltimeter() {
    mStatusDisplay->hideAltimeter();
}
void DelvaroonGame::updateAltimeter(int32_t altitude) {
    mStatusDisplay->updateAltimeter(altitude);
}
void DelvaroonGame::showPadfinder() {
    mStatusDisplay->showPadfinder();
}
void DelvaroonGame::hidePadfinder() {
    mStatusDisplay->hidePadfinder();
}
void DelvaroonGame::updatePadfinder(const kel::utils::Vector2D& direction) {
    mStatusDisplay->updatePadfinder(direction);
}
void DelvaroonGame::showRelicfinder() {
    mStatusDisplay->showRelicfinder();
}
void DelvaroonGame::hideRelicfinder() {
    mStatusDisplay->hideRelicfinder();
}
void DelvaroonGame::updateRelicfinder(const kel::utils::Vector2D& direction) {
    mStatusDisplay->updateRelicfinder(direction);
}
void DelvaroonGame::updateDamage(int32_t hull, int32_t shield) {
    mStatusDisplay->updateDamage(hull, shield);
}
void DelvaroonGame::refuelEvent() {
    mTutorial->refuelEvent();
}
void DelvaroonGame::crystalEvent() {
    mTutorial->crystalEvent();
}

void DelvaroonGame::submitAchievement(const std::string& achievement, double percent) {
    GameCenter::getInstance().submitAchievement(achievement, percent);
}

void DelvaroonGame::resetAchievements() {
    GameCenter::getInstance().resetAchievements();
}

void DelvaroonGame::takeSnapshot() {
    auto* engine = engine::core::Engine::current();
    // Skipped without an engine or a valid graphics context, and the previous snapshot is kept.
    if (!engine || !engine->contextValid()) return;
    auto image = engine->stage().drawToBitmapData(std::nullopt, true);
    mSnapshot = std::make_shared<platform::BitmapData>(std::move(image));
}

}  // namespace delvaroon
