#include "game/DelvaroonGame.h"

#include <algorithm>
#include <cmath>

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
#include "engine/scene/events/Touch.h"
#include "engine/scene/events/TouchEvent.h"
#include "engine/scene/geom/Point.h"
#include "engine/scene/utils/Color.h"
#include "foundation/core/AssetManager.h"
#include "foundation/core/Maestro.h"
#include "foundation/tilemap/MapCollection.h"
#include "foundation/tilemap/Tileset.h"
#include "foundation/utils/ConfigOptions.h"
#include "foundation/utils/HighscoreTable.h"
#include "foundation/utils/SeededRandom.h"
#include "game/PlayerData.h"
#include "game/PlayerShip.h"
#include "game/world/EntityManager.h"
#include "game/world/EntityType.h"
#include "game/world/RelicsManager.h"
#include "game/world/TileQuery.h"
#include "game/world/WorldMap.h"
#include "game/world/entities/EntityFactory.h"
#include "game/world/entities/GameEntity.h"
#include "game/world/entities/Gateway.h"
#include "platform/Errors.h"
#include "platform/Random.h"
#include "platform/Trace.h"
#include "platform/display/BitmapData.h"

namespace delvaroon {

// The world map as the ship's tile collisions see it.
class WorldTileQuery : public TileQuery {
public:
    explicit WorldTileQuery(WorldMap& world) : mWorld(world) {}
    double tilesize() const override { return mWorld.tilesize(); }
    double inverseTilesize() const override { return mWorld.inverseTilesize(); }
    uint32_t tileTypeAtPosition(int32_t tileX, int32_t tileY) const override {
        return mWorld.tileTypeAtPosition(tileX, tileY);
    }
    const kel::tilemap::TileData& tileDataAtPosition(int32_t tileX, int32_t tileY) const override {
        return mWorld.tileDataAtPosition(tileX, tileY);
    }

private:
    WorldMap& mWorld;
};

DelvaroonGame* DelvaroonGame::sInstance = nullptr;

DelvaroonGame::DelvaroonGame(std::shared_ptr<engine::utils::AssetManager> assets)
    : mAssets(std::move(assets)) {
    if (sInstance) throw platform::Error("DelvaroonGame(): Already instantiated.");
    sInstance = this;

    auto* engine = engine::core::Engine::current();
    auto& registry = kel::core::AssetManager::getInstance();
    mMaestro = &kel::core::Maestro::getInstance();
    const int32_t stageWidth = engine->stage().stageWidth();
    const int32_t stageHeight = engine->stage().stageHeight();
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
    mRelicsManager->setFoundCountsFromList(mPlayerData->relics());

    for (int i = 1; i <= 5; ++i)
        mBGTextures.push_back(mAssets->getTexture("bg" + std::to_string(i)));
    mBackgroundImage = std::make_shared<engine::display::Image>(mBGTextures[0]);
    mBackgroundImage->blendMode("none");
    mBGScrollFactor = 0.8 / mBackgroundImage->width();
    mBGXOffset = 0.5 - mHalfStageWidth / mBackgroundImage->width();

    mFlashQuad = std::make_shared<engine::display::Quad>(stageWidth, stageHeight, 0xFFFFFF);
    mViewport = std::make_shared<engine::display::Sprite>();

    auto mapCollection = registry.getAssetAs<kel::tilemap::MapCollection>("mapCollection");
    auto tileset = registry.getAssetAs<kel::tilemap::Tileset>("tileset");
    if (!mapCollection || !tileset)
        throw platform::Error("DelvaroonGame(): the tile set and the maps are not registered");
    mWorldMap = std::make_shared<WorldMap>(*this, mapCollection, tileset->tilesize(), stageWidth,
                                           stageHeight);
    mTileQuery = std::make_unique<WorldTileQuery>(*mWorldMap);

    mPlayerShip = std::make_shared<PlayerShip>(*this);
    mPlayerShip->setListener(this);

    auto debris = mAssets->getXml("debris2");
    if (debris) {
        mDebrisPS = std::make_shared<engine::extensions::EmitterParticleSystem>(
            *debris, sprites->getTexture("spark"));
        mDebrisPS->visible(false);
    }

    mSmokeMovie = std::make_shared<engine::display::MovieClip>(sprites->getTextures("smoke_"), 28);
    mSmokeMovie->pivotX((static_cast<int32_t>(mSmokeMovie->width()) >> 1) + 5);
    mSmokeMovie->pivotY(17);
    mSmokeMovie->visible(false);
    mSmokeMovie->loop(false);

    mBackgroundImage->touchable(false);
    mViewport->touchable(false);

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
    mCamera.setMaxSpeed(12);

    mSnapshot = std::make_shared<platform::BitmapData>(
        engine->backBufferWidth(), engine->backBufferHeight(), true, 0xFFFFFFFF);
    mMainLoop = platform::Function([this](engine::events::Event* event) {
        auto* frame = dynamic_cast<engine::events::EnterFrameEvent*>(event);
        mainLoop(frame ? frame->passedTime() : 0.0);
    });
    mFirstTouchHandler =
        platform::Function([this](engine::events::Event* event) { firstTouchHandler(event); });
    mTouchHandler =
        platform::Function([this](engine::events::Event* event) { touchHandler(event); });
}

DelvaroonGame::~DelvaroonGame() {
    // The world, its entities and the ship call back into the session while
    // they go: release them while the session is still whole.
    removeEventListeners();
    if (mJuggler) mJuggler->purge();
    if (mViewport) mViewport->removeChildren(0, -1, false);
    removeChildren(0, -1, false);
    mPlayerShip.reset();
    mEntityManager.reset();
    mWorldMap.reset();
    mTileQuery.reset();
    mRelicsManager.reset();
    if (sInstance == this) sInstance = nullptr;
}

void DelvaroonGame::initGame(uint32_t randomSeed) {
    setGameOptions();
    uint32_t seed = randomSeed;
    if (mPlaytestMode)
        seed = PLAYTEST_SEED;
    else if (seed == 0)
        seed = WorldMap::randomSeed(platform::mathRandom());
    mRandomSeed = seed;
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

    mCurrentPlayerChunk = static_cast<int32_t>(mPlayerShip->position().y() / -960.0);
    mCurrentPlayerLevel = mPlayerData->startLevel();
    mBackgroundImage->texture(mBGTextures[std::clamp(mCurrentPlayerLevel, 1, 5) - 1]);
    mBackgroundImage->color(0xFFFFFF);

    mCamera.setTo(mPlayerShip->position());
    mCamera.setY(mCamera.y() + 500);

    mRelicsManager->initGame();
    mWorldMap->drawMap(mCamera, true);
    mViewport->x(160 - std::floor(mCamera.x() + 0.5));
    mViewport->y(240 - std::floor(mCamera.y() + 0.5));

    auto& engineJuggler = engine::core::Engine::current()->juggler();
    engineJuggler.removeTweens(mFlashQuad.get());
    mFlashQuad->removeFromParent();
    mFlashScreen = 0;
    mOpenGates = 0;

    if (mDebrisPS) {
        mDebrisPS->visible(false);
        mJuggler->remove(mDebrisPS.get());
    }
    stage()->addEventListener("touch", mFirstTouchHandler);
    mPlayerShip->visible(true);

    mGameState = GAME_STATE_PAUSED;
    unpauseGame();
    mGameState = GAME_STATE_PRELAUNCH;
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
    if (mGameState != GAME_STATE_PRELAUNCH) return;
    platform::trace("DelvaroonGame.firstLaunch()");
    stage()->removeEventListener("touch", mFirstTouchHandler);
    stage()->addEventListener("touch", mTouchHandler);
    takeSnapshot();
    mGameState = GAME_STATE_RUNNING;
    mTotalGameTime = 0;
    mPauseStartTime = 0;
    mMaestro->stopSound("music");
    mMaestro->playMusic("music", 1.0);
    dispatchEventWith(FIRST_LAUNCH);
}

void DelvaroonGame::firstTouchHandler(engine::events::Event* event) {
    auto* touchEvent = dynamic_cast<engine::events::TouchEvent*>(event);
    if (!touchEvent) return;
    auto touch = touchEvent->getTouch(stage());
    if (!touch || touch->phase() != "began" || touchEvent->target() != stage()) return;
    platform::trace("DelvaroonGame.firstTouchHandler(): target=[object Stage]");
    mKeyUp = true;
    firstLaunch();
}

void DelvaroonGame::touchHandler(engine::events::Event* event) {
    if (mGameState == GAME_STATE_PAUSED || mGameState == GAME_STATE_ENDED) return;
    auto* touchEvent = dynamic_cast<engine::events::TouchEvent*>(event);
    if (!touchEvent) return;
    auto touch = touchEvent->getTouch(stage());
    if (!touch) return;
    if (touch->phase() == "began")
        mKeyUp = true;
    else if (touch->phase() == "ended")
        mKeyUp = false;
}

void DelvaroonGame::unpauseGame() {
    if (mGameState != GAME_STATE_PAUSED) return;
    mGameState = GAME_STATE_RUNNING;
    engine::core::Engine::current()->juggler().add(mJuggler);
    mEntityManager->unpause();
    addEventListener("enterFrame", mMainLoop);
}

void DelvaroonGame::pauseGame() {
    if (mGameState == GAME_STATE_PAUSED) return;
    platform::trace("DelvaroonGame.pauseGame(): removing game juggler");
    mGameState = GAME_STATE_PAUSED;
    engine::core::Engine::current()->juggler().remove(mJuggler.get());
    mEntityManager->pause();
    removeEventListener("enterFrame", mMainLoop);
}

void DelvaroonGame::mainLoop(double passedTime) {
    const int32_t deltaTime = static_cast<int32_t>(passedTime * 1000.0);
    if (mFlashScreen > 0 && --mFlashScreen == 0) {
        auto quad = mFlashQuad;
        engine::core::Engine::current()->juggler().tween(
            mFlashQuad, 0.5,
            {{"alpha", 0.0},
             {"onComplete", platform::Function([quad] { quad->removeFromParent(); })}});
    }
    if (mGameState == GAME_STATE_PAUSED) return;
    mTotalGameTime += deltaTime;

    if (mAccelerometerEnabled) mPlayerShip->setHeading(mAccelerationVector);
    if (mKeyUp)
        mPlayerShip->thrustOn();
    else
        mPlayerShip->thrustOff();
    mPlayerShip->update(deltaTime);
    mPlayerShip->mapCollision(*mTileQuery);

    mCamera.update(deltaTime);
    const double top = mWorldMap->worldMinY() + mHalfStageHeight + 170;
    if (mCamera.y() < top) mCamera.setY(top);
    updateBackground();
    mWorldMap->drawMap(mCamera);

    if (mScaleFactor > 1) {
        mViewport->x(mHalfStageWidth - std::floor(0.5 + mCamera.x() * mScaleFactor) / mScaleFactor);
        mViewport->y(mHalfStageHeight -
                     std::floor(0.5 + mCamera.y() * mScaleFactor) / mScaleFactor);
    } else {
        mViewport->x(mHalfStageWidth - mCamera.x());
        mViewport->y(mHalfStageHeight - mCamera.y());
    }
    mEntityManager->update(deltaTime);
    trackChunkAndLevel();
}

void DelvaroonGame::trackChunkAndLevel() {
    const double shipY = mPlayerShip->position().y();
    mCurrentPlayerChunk = static_cast<int32_t>(shipY * (-1.0 / 960.0));
    if (mCurrentPlayerChunk < 0 || !mWorldMap->chunkIsTransition(mCurrentPlayerChunk) ||
        static_cast<int32_t>(mWorldMap->getChunkLevel(mCurrentPlayerChunk)) != mCurrentPlayerLevel)
        return;
    const int32_t playerChunkY = static_cast<int32_t>(std::fmod(-shipY, 960.0));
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
    if (playerChunkY <= 600) return;
    ++mCurrentPlayerLevel;
    platform::trace("-------- current level: " + (mCurrentPlayerLevel == 6
                                                      ? std::string("surface")
                                                      : std::to_string(mCurrentPlayerLevel)));
    mBackgroundImage->color(engine::utils::Color::rgb(255, 255, 255));
    if (mCurrentPlayerLevel < 6 &&
        mCurrentPlayerLevel > static_cast<int32_t>(mPlayerData->maxLevel())) {
        mPlayerData->maxLevel(mCurrentPlayerLevel);
        mPlayerData->save();
        submitAchievement("delvaroon_area" + std::to_string(mCurrentPlayerLevel), 100);
    }
    auto* gate = dynamic_cast<entities::Gateway*>(
        mEntityManager->findEntity(EntityType::GATEWAY, mCurrentPlayerChunk));
    if (gate) gate->lockShut();
}

void DelvaroonGame::updateBackground() {
    const double u = mBGXOffset + (mCamera.x() - 480) * mBGScrollFactor;
    const double v = 0.5 + mCamera.y() * mBGScrollFactor;
    mBackgroundImage->setTexCoords(0, engine::geom::Point(u, v));
    mBackgroundImage->setTexCoords(1, engine::geom::Point(u + 1, v));
    mBackgroundImage->setTexCoords(2, engine::geom::Point(u, v + 1));
    mBackgroundImage->setTexCoords(3, engine::geom::Point(u + 1, v + 1));
}

void DelvaroonGame::updateAccel(double x, double y) {
    const double k = filterConstant;
    mAccelX = (1 - k) * mAccelX + k * x;
    mAccelY = (1 - k) * mAccelY + k * y;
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
}

void DelvaroonGame::addCrystals(int32_t amount) {
    mCrystals = static_cast<int32_t>(
        std::trunc(mCrystals + static_cast<double>(amount) * mCrystalsMultiplier));
}

void DelvaroonGame::flashScreen(int32_t duration, uint32_t color) {
    if (mFlashScreen == -1) return;
    mFlashScreen = duration;
    mFlashQuad->color(color);
    mFlashQuad->alpha(1);
    engine::core::Engine::current()->juggler().removeTweens(mFlashQuad.get());
    addChild(mFlashQuad);
}

std::string DelvaroonGame::currentPlayerChunkID() const {
    return mWorldMap->getChunkID(static_cast<uint32_t>(std::max(0, mCurrentPlayerChunk)));
}

double DelvaroonGame::viewportX() const {
    return mViewport->x();
}
double DelvaroonGame::viewportY() const {
    return mViewport->y();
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
    // The in-game message window joins with the heads-up display.
    platform::trace("DelvaroonGame: message (" + std::to_string(timeMs) + " ms" +
                    (image.empty() ? "" : ", " + image) + "): " + message);
}

void DelvaroonGame::showNotice(const std::string& text) {
    platform::trace("DelvaroonGame: notice: " + text);
}

void DelvaroonGame::submitAchievement(const std::string& achievement, double percent) {
    // Reports reach the game services once their wrapper is in; until then
    // they are logged.
    platform::trace("GameCenter.submitAchievement(): " + achievement + " " +
                    std::to_string(percent));
}

void DelvaroonGame::resetAchievements() {
    platform::trace("GameCenter.resetAchievements()");
}

void DelvaroonGame::takeSnapshot() {
    auto* engine = engine::core::Engine::current();
    if (!engine || !engine->contextValid()) return;
    auto image = engine->stage().drawToBitmapData(std::nullopt, true);
    mSnapshot = std::make_shared<platform::BitmapData>(std::move(image));
}

}  // namespace delvaroon
