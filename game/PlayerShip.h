#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/display/Sprite.h"
#include "foundation/utils/BoundingBox.h"
#include "foundation/utils/Vector2D.h"

namespace engine::animation {
class DelayedCall;
class Juggler;
}  // namespace engine::animation
namespace engine::display {
class Image;
class MovieClip;
}  // namespace engine::display
namespace engine::extensions {
class EmitterParticleSystem;
}
namespace engine::textures {
class Texture;
class TextureAtlas;
}  // namespace engine::textures
namespace kel::core {
class Maestro;
class SoundCollection;
}  // namespace kel::core
namespace kel::tilemap {
class TileData;
}
namespace entities {
class Collectible;
class Gateway;
class Landingpad;
class Mine;
}  // namespace entities

namespace delvaroon {

class GameServices;
class ShipListener;
class TileQuery;
class WorldMap;

// The player's ship: its pictures and animations, and the whole flight model
// (flight state, position, heading, velocity, fuel, hull, shield, the state
// delays of landing, refuelling, lift-off and explosion, and the end-of-run
// bookkeeping).
//
// The session makes one ship, assigns the three callbacks, gives it a
// listener for the HUD, tutorial and screen effects (setListener), calls
// reset at the start of every run and then, each frame: setHeading (while
// tilt steering is on), thrustOn or thrustOff, update, mapCollision, and the
// entity tests. The ship reaches the running game only through GameServices
// (juggler, camera, assets, upgrades, finders, achievements, and the relic
// collection, which it asks for when it needs it).
//
// Coordinates are world points, y downward, the cave rising to negative y.
// Speeds are points per frame step (1/60 s). State delays and the
// refuelling fill read platform::getTimer(), so a manual clock makes them
// deterministic; animations run on the session's juggler.
class PlayerShip : public engine::display::Sprite {
public:
    // --- flight states ---
    static constexpr const char* SHIP_FLYING = "FLYING";
    static constexpr const char* SHIP_DRIFTING = "DRIFTING";
    static constexpr const char* SHIP_LANDED = "LANDED";
    static constexpr const char* SHIP_REFUELING = "REFUELING";
    static constexpr const char* SHIP_READY_FOR_TAKEOFF = "READY FOR TAKEOFF";
    static constexpr const char* SHIP_LIFTOFF = "LIFTOFF";
    static constexpr const char* SHIP_EXPLODING = "EXPLODING";
    static constexpr const char* SHIP_DEAD = "DEAD";

    // --- what the ship collided with ---
    static constexpr int32_t HIT_NONE = 0;
    static constexpr int32_t HIT_WALL = 1;
    static constexpr int32_t HIT_PAD = 2;
    static constexpr int32_t HIT_ENTITY = 3;
    static constexpr int32_t HIT_MINE = 4;
    static constexpr int32_t HIT_GATE = 5;
    static constexpr int32_t HIT_MINE_EXPLOSION = 6;
    static constexpr int32_t HIT_GATE_CRUSH = 7;
    static constexpr int32_t HIT_LASERBEAM = 8;
    static constexpr int32_t HIT_SPIKES = 9;

    // --- causes of death ---
    static constexpr const char* DEATH_NONE = "";
    static constexpr const char* DEATH_WALL_CRASH = "WallCrash";
    static constexpr const char* DEATH_PAD_CRASH = "PadCrash";
    static constexpr const char* DEATH_NO_FUEL = "NoFuel";
    static constexpr const char* DEATH_LASER = "Laser";
    static constexpr const char* DEATH_MINE = "Mine";
    static constexpr const char* DEATH_MINE_CRASH = "MineCrash";
    static constexpr const char* DEATH_GATE_CRASH = "GateCrash";
    static constexpr const char* DEATH_GATE_CRUSH = "GateCrush";
    static constexpr const char* DEATH_ENTITY_CRASH = "EntityCrash";
    static constexpr const char* DEATH_NO_FUEL_CRASH = "NoFuelCrash";
    static constexpr const char* DEATH_SPIKES = "Spikes";
    static constexpr const char* DEATH_UNKNOWN = "Unknown";

    // --- start values (0 hull and fuel stand for the maxima) ---
    static constexpr int32_t START_HULL = 0;
    static constexpr int32_t START_SHIELD = 0;
    static constexpr double START_FUEL = 0.0;

    static constexpr uint32_t HALF_WIDTH = 14;
    static constexpr uint32_t HALF_HEIGHT = 13;
    static constexpr uint32_t FLASH_INT = 60;
    static constexpr uint32_t GLOW_INT = 50;
    static constexpr int32_t HALF_TILESIZE = 24;
    static constexpr double PICKUP_DISTANCE = 13.0;
    static constexpr double MAX_LANDING_ROTATAION = 0.174;
    static constexpr double HALFPI = 1.5707963267948966;
    static constexpr double MAX_SPEED = 3.4;
    static constexpr double GRAVITY = 0.043;
    static constexpr double DAMPING_CONSTANT = 0.01;
    static constexpr double POWER = 0.11;
    static constexpr double LIFTOFF_POWER = 0.075;

    explicit PlayerShip(GameServices& services);
    ~PlayerShip() override;

    // Called when the ship lifts off a pad.
    std::function<void()> liftoffCallback;
    // Called when the ship explodes or is zapped.
    std::function<void()> explodeCallback;
    // Called after every change of flight state, with the new state.
    std::function<void(const std::string&)> stateCallback;

    // Not owned; null: nobody listens. The session keeps it alive.
    void setListener(ShipListener* listener) { mListener = listener; }

    // --- accessors ---
    // The live position: read it, never change it.
    const kel::utils::Vector2D& position() const { return mPosition; }
    const std::string& flightState() const { return mFlightState; }
    double fuel() const { return mFuel; }
    int32_t hullIntegrity() const { return mHullIntegrity; }
    int32_t shieldCapacity() const { return mShieldCapacity; }
    const std::string& causeOfDeath() const { return mCauseOfDeath; }
    bool gameOverCondition() const { return mGameOverCondition; }
    int32_t maxAltitude() const { return mMaxAltitude; }
    int32_t altitudeTraveled() const { return mMaxAltitude - mStartAltitude; }
    kel::utils::BoundingBox& hitBox() { return mHitBox; }
    int32_t totalFuel() const { return static_cast<int32_t>(mTotalFuel); }
    double totalDistance() const { return mTotalDistance; }
    void indestructible(bool value) { mIndestructible = value; }
    void unlimitedFuel(bool value) { mUnlimitedFuel = value; }

    // --- flight ---
    // Prepares a new run on the start pad; null keeps the position.
    void reset(const kel::utils::Vector2D* startPosition);
    void setHeading(const kel::utils::Vector2D& newHeading);
    void thrustOn();
    void thrustOff();
    // One frame of flight; deltaTime in milliseconds.
    void update(int32_t deltaTime);
    void lowFuelCheck();
    void lowFuelWarningOff();
    // Moves the state delay's start by the length of a pause (milliseconds).
    void adjustDelayAfterPause(int32_t pauseTime) { mDelayStartTime += pauseTime; }

    // --- tile collisions ---
    // Tests the hit box's four corners against the cave and pushes the ship
    // out of every tile they touch.
    void mapCollision(const WorldMap& map);
    // The same against any tile source (tests: small hand-made grids).
    void mapCollision(const TileQuery& map);

    // --- collision response, damage and landing ---
    // Moves the ship by the push, bounces it and applies damage. A push into
    // the obstacle is normalised in place: callers do not use it afterwards.
    void resolveCollision(kel::utils::Vector2D& projection, int32_t collisionObject);
    void checkPadCollision(entities::Landingpad& pad);
    bool checkEntityCollision(kel::utils::BoundingBox& entityBoundingBox, int32_t collisionObject);
    // Bumping into a mine not yet set off is a hit and sets it off.
    void checkMineCollision(entities::Mine& mine);
    // True when the closing doors crushed the ship.
    bool checkGatewayCollision(entities::Gateway& gate);
    void mineDamage();
    void zap();

    // --- pickups ---
    // Pulls a crystal or special item within reach (or within the tractor
    // beam's range) toward the ship, collects it when it allows it and
    // applies its reward.
    void checkItemCollect(entities::Collectible& item);

private:
    friend class PlayerShipTestAccess;

    // --- flight states and delays ---
    void changeFlightState(const std::string& newState);
    void setupDelay(double delaySeconds, std::function<void()> callback);
    void clearDelay();
    void delayEnded();
    void delayEndCallback();
    void touchdownAnimationComplete();
    void checkCauseOfDeath();
    void eulerIntegration(double timeFactor);
    void updateGraphics(int32_t deltaTime);
    void flickerFlame(int32_t deltaTime);
    void updateFinders();
    bool isOnPad() const;

    // --- tile collisions ---
    bool tileCollision(const TileQuery& map, int32_t mapX, int32_t mapY);
    bool tileCollision45deg(double tileX, double tileY, kel::utils::Vector2D& axisProjection,
                            const kel::tilemap::TileData& tileData, int32_t wallType);
    bool tileCollision22degS(double tileX, double tileY, kel::utils::Vector2D& axisProjection,
                             const kel::tilemap::TileData& tileData, int32_t wallType);
    bool tileCollision22degL(double tileX, double tileY, kel::utils::Vector2D& axisProjection,
                             const kel::tilemap::TileData& tileData, int32_t wallType);
    bool tileCollision67degS(double tileX, double tileY, kel::utils::Vector2D& axisProjection,
                             const kel::tilemap::TileData& tileData, int32_t wallType);
    bool tileCollision67degL(double tileX, double tileY, kel::utils::Vector2D& axisProjection,
                             const kel::tilemap::TileData& tileData, int32_t wallType);
    bool tileCollisionHalf(double tileX, double tileY, kel::utils::Vector2D& axisProjection,
                           const kel::tilemap::TileData& tileData, int32_t wallType);
    // The surface test all shapes share: the hit box's deepest corner
    // against the line through (refX, refY) with the normal (normalX,
    // normalY); edgeX/edgeY is the small pieces' edge push (both 0: none).
    bool slopeCollision(kel::utils::Vector2D& axisProjection,
                        const kel::tilemap::TileData& tileData, double normalX, double normalY,
                        double refX, double refY, double edgeX, double edgeY, int32_t wallType);

    // --- damage ---
    bool checkLanding(kel::utils::Vector2D& projection, entities::Landingpad& pad);
    void hullDamage(int32_t damageAmount);
    void shieldHit();
    void explode();
    // Adds a one-shot clip to the ship and the session juggler; it leaves
    // both when it completes.
    void playOnce(const std::shared_ptr<engine::display::MovieClip>& clip);
    void collectSpecial(uint32_t subtype);
    // Points for a gadget already installed, or the sound of installing it.
    void installGadget(bool& installed, const char* message);

    GameServices& mServices;
    ShipListener* mListener = nullptr;
    // The session's juggler, kept from construction on.
    std::shared_ptr<engine::animation::Juggler> mJuggler;

    kel::core::Maestro* mMaestro;
    kel::utils::Vector2D mPosition;
    kel::utils::Vector2D mHeading;
    double mThrust = 0.0;
    kel::utils::Vector2D mVelocity;
    std::string mFlightState;
    kel::utils::BoundingBox mBoundingBox;
    kel::utils::BoundingBox mHitBox;
    bool mHasMagnet = false;
    double mMagnetRange = 0.0;
    bool mHasAltimeter = false;
    bool mHasPadfinder = false;
    bool mHasRelicfinder = false;
    int32_t mShieldCapacity = 0;
    int32_t mMaxShield = 0;
    std::shared_ptr<engine::textures::TextureAtlas> mSpriteAtlas;
    std::shared_ptr<engine::display::Image> mShipImage;
    std::shared_ptr<engine::display::MovieClip> mBlastMovie;
    std::shared_ptr<engine::display::MovieClip> mShieldMovie;
    std::shared_ptr<engine::display::MovieClip> mExplosionMovie;
    std::shared_ptr<engine::extensions::EmitterParticleSystem> mExplosionPS;
    std::shared_ptr<engine::display::MovieClip> mTouchdown;
    std::unique_ptr<kel::core::SoundCollection> mCoinSounds;
    std::shared_ptr<engine::animation::DelayedCall> mSoundDelay;
    int32_t mDelayStartTime = 0;
    int32_t mDelay = 0;
    std::function<void()> mDelayCallback;
    uint32_t mFlashing = 0;
    int32_t mFlashInterval = 0;
    uint32_t mGlowing = 0;
    bool mThrustEnded = true;
    double mSpin = 0.0;
    double mShieldTimer = 0.0;
    bool mLowFuelWarning = false;
    double mFuel = 0.0;
    double mMaxFuel = 0.0;
    double mTotalFuel = 0.0;
    double mTotalDistance = 0.0;
    int32_t mHullIntegrity = 0;
    int32_t mMaxHull = 0;
    int32_t mMaxAltitude = 0;
    int32_t mStartAltitude = 0;
    kel::utils::Vector2D mNearestPad;
    kel::utils::Vector2D mNearestPadDirection;
    kel::utils::Vector2D mNearestRelic;
    kel::utils::Vector2D mNearestRelicDirection;
    uint32_t mBounceCount = 0;
    int32_t mHeadlessRunningTimer = 0;
    double mRefuelStartAmount = 0.0;
    entities::Landingpad* mCurrentPad = nullptr;
    bool mUnlimitedFuel = false;
    bool mIndestructible = false;
    std::string mCauseOfDeath;
    int32_t mLastDamage = 0;
    bool mGameOverCondition = false;
    kel::utils::Vector2D mAccelerationVector;
    kel::utils::Vector2D mGravityVector{0.0, GRAVITY};
    kel::utils::Vector2D mDampingVector;
    kel::utils::Vector2D mTempVelocity;
    kel::utils::Vector2D mAxisProjection;
    kel::utils::Vector2D mProjection;
    kel::utils::Vector2D mDistVector;
    kel::utils::Vector2D mSlopeNormal;
    kel::utils::Vector2D mImpact;
    kel::utils::Vector2D mTangential;

    // The flame's flicker: one frame of the clip (after the ignition frames)
    // whose texture is swapped for one of the ten flicker textures every
    // 1/12 s, so the clip keeps its length however long the thrust burns.
    std::array<std::shared_ptr<engine::textures::Texture>, 10> mFlickerTextures;
    // The textures the damage flashing and the laser glow switch between.
    std::shared_ptr<engine::textures::Texture> mPlayerTexture;
    std::shared_ptr<engine::textures::Texture> mPlayerRedTexture;
    std::shared_ptr<engine::textures::Texture> mPlayerHitTexture;
    std::shared_ptr<engine::textures::Texture> mPlayerBlackTexture;
};

}  // namespace delvaroon
