/*
 * Flies the player's ship: a sprite that builds its flame, shield, explosion, touchdown and hull
 * images from the sprite atlas, moves by Euler integration and answers tile, pad, gate, mine and
 * pickup contacts. A string flight state drives it. changeFlightState runs each state's entry
 * actions and often arms one wall-clock delay, which update fires through delayEndCallback to move
 * lift-off to flying, landed to refuelling or ready, and exploding to dead. mPosition leads, and
 * the hit box and bounding box follow it in update and after pushes. reset sets up each flight
 * from the upgrades, and the listener is optional.
 */
#include "game/PlayerShip.h"

#include <algorithm>
#include <cmath>
#include <pugixml.hpp>

#include "engine/assets/AssetManager.h"
#include "engine/assets/particles/EmitterParticleSystem.h"
#include "engine/assets/textures/Texture.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/core/Engine.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/MovieClip.h"
#include "engine/scene/animation/DelayedCall.h"
#include "engine/scene/animation/Juggler.h"
#include "engine/scene/events/Event.h"
#include "foundation/core/Camera.h"
#include "foundation/core/Maestro.h"
#include "foundation/core/SoundCollection.h"
#include "foundation/tilemap/TileData.h"
#include "foundation/tilemap/TileTypes.h"
#include "game/ShipListener.h"
#include "game/world/GameServices.h"
#include "game/world/RelicsManager.h"
#include "game/world/TileQuery.h"
#include "game/world/WorldMap.h"
#include "game/world/entities/Collectible.h"
#include "game/world/entities/Crystal.h"
#include "game/world/entities/Gateway.h"
#include "game/world/entities/Landingpad.h"
#include "game/world/entities/Mine.h"
#include "game/world/entities/SpecialItem.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Function.h"
#include "platform/Random.h"
#include "platform/Trace.h"

namespace delvaroon {

using engine::display::Image;
using engine::display::MovieClip;
using kel::tilemap::TileData;
using kel::tilemap::TileTypes;
using kel::utils::BoundingBox;
using kel::utils::Vector2D;

namespace {

constexpr const char* SPRITE_ATLAS = "delvaroon_sprites";
// The flame's frames 0 to 3 ignite it; frame 4 is the flicker frame.
constexpr int32_t FLICKER_FRAME = 4;
constexpr double FLAME_FPS = 12.0;
// Milliseconds of protection after a shield charge was used.
constexpr double SHIELD_TIME = 1000.0;
// Milliseconds after death during which resolveCollision cannot end the game; update counts it
// down only in the dead state.
constexpr int32_t HEADLESS_TIME = 2300;
// How long a pickup's message stays up, in milliseconds.
constexpr int32_t PICKUP_MESSAGE_TIME = 2200;

// Throws instead of returning null, so a missing atlas region stops construction with its name.
std::shared_ptr<engine::textures::Texture> requireTexture(engine::textures::TextureAtlas& atlas,
                                                          const std::string& name) {
    auto texture = atlas.getTexture(name);
    if (!texture)
        throw platform::Error("PlayerShip: the atlas \"" + std::string(SPRITE_ATLAS) +
                              "\" has no texture \"" + name + "\"");
    return texture;
}

// getTextures returns the regions whose names start with prefix. The blast needs five, because the
// constructor sets durations for frames 0 to 4.
std::vector<std::shared_ptr<engine::textures::Texture>> requireTextures(
    engine::textures::TextureAtlas& atlas, const std::string& prefix, std::size_t atLeast) {
    auto textures = atlas.getTextures(prefix);
    if (textures.size() < atLeast)
        throw platform::Error("PlayerShip: the atlas \"" + std::string(SPRITE_ATLAS) + "\" has " +
                              std::to_string(textures.size()) + " textures \"" + prefix +
                              "*\", at least " + std::to_string(atLeast) + " needed");
    return textures;
}

// The pivot at the middle of the clip, on whole points.
void centrePivot(MovieClip& clip) {
    // The size is truncated before halving: a width of 37.6 gives 37 >> 1 = 18.
    clip.pivotX(static_cast<double>(static_cast<int32_t>(clip.width()) >> 1));
    clip.pivotY(static_cast<double>(static_cast<int32_t>(clip.height()) >> 1));
}

// Halves round up: 2.5 becomes 3 and -2.5 becomes -2.
double roundToPoint(double value) {
    return std::floor(value + 0.5);
}

// The world map as the collisions' tile source.
class WorldMapTiles final : public TileQuery {
public:
    // Holds only a reference, so it must not outlive the map; mapCollision builds it on the stack
    // for one call.
    explicit WorldMapTiles(const WorldMap& map) : mMap(map) {}
    double tilesize() const override { return mMap.tilesize(); }
    double inverseTilesize() const override { return mMap.inverseTilesize(); }
    uint32_t tileTypeAtPosition(int32_t tileX, int32_t tileY) const override {
        return mMap.tileTypeAtPosition(tileX, tileY);
    }
    const TileData& tileDataAtPosition(int32_t tileX, int32_t tileY) const override {
        return mMap.tileDataAtPosition(tileX, tileY);
    }

private:
    const WorldMap& mMap;
};

}  // namespace

// ---------------------------------------------------------------------------
// Construction

PlayerShip::PlayerShip(GameServices& services)
    : mServices(services),
      mJuggler(services.juggler()),
      mMaestro(&kel::core::Maestro::getInstance()),
      mFlightState(SHIP_READY_FOR_TAKEOFF),
      mBoundingBox(0.0, 2.0, HALF_WIDTH, HALF_HEIGHT),
      mHitBox(0.0, 0.0, 13.0, 11.0) {
    // Every asset lookup below throws when its asset is missing, so a ship is either complete or
    // never built.
    mSpriteAtlas = services.assets().getTextureAtlas(SPRITE_ATLAS);
    if (!mSpriteAtlas)
        throw platform::Error("PlayerShip: the texture atlas \"" + std::string(SPRITE_ATLAS) +
                              "\" is not loaded");
    auto& atlas = *mSpriteAtlas;
    const auto& juggler = mJuggler;

    mCoinSounds = std::make_unique<kel::core::SoundCollection>();
    // One of these sounds plays, in random order, for each crystal picked up.
    for (const char* name :
         {"luminum01", "luminum04", "luminum05", "luminum08", "luminum09", "luminum12"})
        mCoinSounds->addSound(name);
    mCoinSounds->setVolume(0.3);
    mCoinSounds->setOrder(kel::core::SoundCollection::PLAY_RANDOM);

    // Created with an empty callback; hullDamage re-arms it for the low-hull warning.
    mSoundDelay = std::make_shared<engine::animation::DelayedCall>(platform::Function(), 1.0);

    mBlastMovie =
        std::make_shared<MovieClip>(requireTextures(atlas, "blast_animation_", 5), FLAME_FPS);
    mBlastMovie->pivotX(2.0);
    mBlastMovie->pivotY(-13.5);
    mBlastMovie->y(0.0);
    mBlastMovie->loop(false);
    // Durations in seconds for the ignition frames. They are set before the flicker frame, with a
    // random flicker texture, is inserted at FLICKER_FRAME.
    const double ignition[5] = {0.05, 0.07, 0.09, 0.09, 0.01};
    for (int32_t i = 0; i < 5; ++i) mBlastMovie->setFrameDuration(i, ignition[i]);
    for (std::size_t i = 0; i < mFlickerTextures.size(); ++i)
        mFlickerTextures[i] = requireTexture(atlas, "blast_flicker_" + std::to_string(i));
    mBlastMovie->addFrameAt(
        FLICKER_FRAME, mFlickerTextures[static_cast<std::size_t>(platform::mathRandom() * 10)]);
    // The flame stays on the juggler for the ship's whole life; thrustOn and thrustOff show and
    // hide it by adding it as a child and removing it.
    juggler->add(mBlastMovie);

    mShieldMovie = std::make_shared<MovieClip>(requireTextures(atlas, "shield", 1), 15.0);
    centrePivot(*mShieldMovie);
    mShieldMovie->y(1.0);

    mExplosionMovie = std::make_shared<MovieClip>(requireTextures(atlas, "explosion_", 1), 16.0);
    centrePivot(*mExplosionMovie);

    mPlayerTexture = requireTexture(atlas, "player");
    mPlayerRedTexture = requireTexture(atlas, "player_red");
    mPlayerHitTexture = requireTexture(atlas, "player_hit");
    mPlayerBlackTexture = requireTexture(atlas, "player_black");

    mTouchdown = std::make_shared<MovieClip>(requireTextures(atlas, "touchdown_", 1), 22.0);
    // After the touchdown_ frames come touchdown_01, touchdown_00 and the plain ship texture, so
    // the clip ends showing the ship before its completion hands back to mShipImage.
    mTouchdown->addFrame(requireTexture(atlas, "touchdown_01"), nullptr, 0.1);
    mTouchdown->addFrame(requireTexture(atlas, "touchdown_00"), nullptr, 0.05);
    mTouchdown->addFrame(mPlayerTexture, nullptr, 0.1);
    mTouchdown->setFrameDuration(2, 0.15);
    mTouchdown->addEventListener(engine::events::Event::COMPLETE,
                                 platform::Function([this] { touchdownAnimationComplete(); }));
    mTouchdown->pivotX(18.0);
    mTouchdown->pivotY(13.0);
    mTouchdown->loop(false);

    mShipImage = std::make_shared<Image>(mPlayerTexture);
    mShipImage->pivotX(18.0);
    mShipImage->pivotY(13.0);
    addChild(mShipImage);

    // The ship's frames hold twice the points below HD: drawn at half size.
    if (engine::core::Engine::currentContentScaleFactor() < 1.5) {
        // Doubling the pivot to (36, 26) = 2 × (18, 13) keeps the rotation centre at the same
        // on-screen point once the image is drawn at half scale.
        for (Image* image : {static_cast<Image*>(mTouchdown.get()), mShipImage.get()}) {
            image->pivotX(36.0);
            image->pivotY(26.0);
            image->scaleX(0.5);
            image->scaleY(0.5);
        }
    }

    auto config = services.assets().getXml("explosion");
    if (!config)
        throw platform::Error("PlayerShip: the particle configuration \"explosion\" is not loaded");
    mExplosionPS = std::make_shared<engine::extensions::EmitterParticleSystem>(
        *config, requireTexture(atlas, "particle1"));
    // Hidden and off the juggler until explode or zap starts it.
    mExplosionPS->visible(false);
    addChild(mExplosionPS);
}

PlayerShip::~PlayerShip() {
    // The session juggler may outlive the ship: nothing it holds may call
    // back. (The session itself may be half gone: its juggler is our own
    // reference.)
    const auto& juggler = mJuggler;
    if (juggler) {
        for (engine::animation::IAnimatable* animatable :
             {static_cast<engine::animation::IAnimatable*>(mBlastMovie.get()),
              static_cast<engine::animation::IAnimatable*>(mShieldMovie.get()),
              static_cast<engine::animation::IAnimatable*>(mExplosionMovie.get()),
              static_cast<engine::animation::IAnimatable*>(mTouchdown.get()),
              static_cast<engine::animation::IAnimatable*>(mExplosionPS.get()),
              static_cast<engine::animation::IAnimatable*>(mSoundDelay.get())})
            if (animatable) juggler->remove(animatable);
    }
    // The touchdown completion and each playOnce completion capture this, so their listeners are
    // removed.
    for (const auto& clip : {mTouchdown, mShieldMovie, mExplosionMovie})
        if (clip) clip->removeEventListeners();
    // Replaces a pending low-hull warning with an empty callback.
    if (mSoundDelay) mSoundDelay->reset(platform::Function(), 1.0);
}

// ---------------------------------------------------------------------------
// Reset and controls

void PlayerShip::reset(const Vector2D* startPosition) {
    // A null start position keeps the current position, so only the flight values are reset.
    if (startPosition) {
        mPosition.setXY(startPosition->x(), startPosition->y());
        x(mPosition.x());
        y(mPosition.y());
    }
    // Heading (0, -1) points up, since y grows downward. The bounding box stays 2 points below the
    // position, as in update.
    mHeading.setXY(0.0, -1.0);
    mBoundingBox.moveAndResize(mPosition.x(), mPosition.y() + 2.0, HALF_WIDTH, HALF_HEIGHT);
    mHitBox.moveAndResize(mPosition.x(), mPosition.y(), 13.0, 11.0);
    mThrust = 0.0;
    mThrustEnded = true;
    mVelocity.zero();
    mSpin = 0.0;
    mFlightState = SHIP_READY_FOR_TAKEOFF;

    mMaxFuel = mServices.getValueForUpgrade("fuelCapacity");
    // A START_FUEL of 0 means a full tank of the upgrade's capacity, and START_HULL works the same
    // way; shields always start at START_SHIELD.
    mFuel = START_FUEL == 0.0 ? mMaxFuel : START_FUEL;
    mTotalFuel = 0.0;
    mTotalDistance = 0.0;
    mMaxAltitude = 0;
    // Altitude is -y, so a start at y = -500 records 500.
    mStartAltitude = static_cast<int32_t>(-mPosition.y());

    mMaxHull = static_cast<int32_t>(mServices.getValueForUpgrade("hullArmor"));
    mHullIntegrity = START_HULL == 0 ? mMaxHull : START_HULL;
    mMaxShield = static_cast<int32_t>(mServices.getValueForUpgrade("shieldCapacity"));
    mShieldCapacity = START_SHIELD;
    mShieldTimer = 0.0;

    mHasMagnet = false;
    mMagnetRange = mServices.getValueForUpgrade("tractorRange");
    mHasAltimeter = false;
    if (mListener) mListener->hideAltimeter();
    mHasRelicfinder = false;
    mNearestRelic.zero();
    mNearestRelicDirection.zero();
    if (mListener) mListener->hideRelicfinder();
    mHasPadfinder = false;
    mNearestPad.zero();
    mNearestPadDirection.zero();
    if (mListener) mListener->hidePadfinder();

    mGlowing = 0;
    mFlashing = 0;
    mFlashInterval = 0;
    mRefuelStartAmount = 0.0;
    mBounceCount = 0;
    mHeadlessRunningTimer = 0;
    mLastDamage = 0;
    mCauseOfDeath = DEATH_NONE;
    mGameOverCondition = false;
    mLowFuelWarning = false;

    // Undoes the wreck's look from an earlier flight: the particles are hidden, the normal texture
    // returns, and the explosion clip and particles leave the display and the juggler.
    mExplosionPS->visible(false);
    mShipImage->texture(mPlayerTexture);
    mShipImage->visible(true);
    removeChild(mExplosionMovie.get());
    const auto& juggler = mJuggler;
    juggler->remove(mExplosionPS.get());
    juggler->remove(mExplosionMovie.get());
}

// The heading moves toward newHeading by a share of the difference on each call: 0.37 while
// flying, 0.03 while drifting, a ramp during lift-off, and nothing on a pad, while exploding or
// when dead.
void PlayerShip::setHeading(const Vector2D& newHeading) {
    double factor;
    if (mFlightState == SHIP_FLYING) {
        factor = 0.37;
    } else if (mFlightState == SHIP_DRIFTING) {
        factor = 0.03;
    } else if (mFlightState == SHIP_LIFTOFF) {
        // Steering takes hold gradually over the lift-off second. A missing
        // delay (none pending) counts as the end of the ramp rather than a
        // division by zero, and a late frame cannot overshoot it.
        double ramp = 1.0;
        if (mDelay > 0)
            ramp = std::clamp(static_cast<double>(platform::getTimer() - mDelayStartTime) / mDelay,
                              0.0, 1.0);
        // 500 ms into the 1000 ms lift-off delay gives 0.5 × 0.37 = 0.185.
        factor = ramp * 0.37;
    } else {
        return;
    }
    // The lerp can shorten the vector, so it is normalized again.
    mHeading.lerp(newHeading, factor);
    mHeading.normalize();
}

void PlayerShip::thrustOn() {
    // A request is ignored while thrust is already on or when the tank is at exactly 0.
    if (mThrust > 0.0 || mFuel == 0.0) return;
    if (mFlightState == SHIP_FLYING) {
        mThrust = POWER;
        // The thruster sound and the flame start only when thrust begins anew, not on a repeated
        // call.
        if (mThrustEnded) {
            mThrustEnded = false;
            mMaestro->playSound("thrusterSound", 0.03);
            addChild(mBlastMovie);
            mBlastMovie->play();
        }
    } else if (mFlightState == SHIP_READY_FOR_TAKEOFF) {
        // changeFlightState runs first: it clears the pad and arms the one-second lift-off delay
        // before thrust is set.
        changeFlightState(SHIP_LIFTOFF);
        mThrust = LIFTOFF_POWER;
        addChild(mBlastMovie);
        mBlastMovie->play();
        mThrustEnded = false;
        if (liftoffCallback) liftoffCallback();
        mMaestro->playSound("liftoffSound", 0.3);
        mMaestro->playSound("thrusterSound", 0.03);
    }
}

void PlayerShip::thrustOff() {
    // Thrust cannot be cut during lift-off, so lift-off always runs its full second.
    if (mThrust == 0.0 || mFlightState == SHIP_LIFTOFF) return;
    mThrust = 0.0;
    mBlastMovie->stop();
    removeChild(mBlastMovie.get());
    mThrustEnded = true;
    mMaestro->fadeOut("thrusterSound", 0.5);
}

// ---------------------------------------------------------------------------
// The frame

bool PlayerShip::isOnPad() const {
    // In these three pad states the ship skips tile collisions and pickups and is drawn on whole
    // points.
    return mFlightState == SHIP_LANDED || mFlightState == SHIP_REFUELING ||
           mFlightState == SHIP_READY_FOR_TAKEOFF;
}

void PlayerShip::update(int32_t deltaTime) {
    const int32_t now = platform::getTimer();

    // Fuel eases in over the refuel delay: g runs from 1 to 0 and the tank fills by 1 - g².
    // Starting empty with a capacity of 2000, halfway gives 2000 × 0.75 = 1500.
    if (mFlightState == SHIP_REFUELING && mDelay > 0) {
        double g = 1.0 - static_cast<double>(now - mDelayStartTime) / mDelay;
        if (g < 0.0) g = 0.0;
        mFuel = mRefuelStartAmount + (mMaxFuel - mRefuelStartAmount) * (1.0 - g * g);
        if (mFuel > mMaxFuel) mFuel = mMaxFuel;
    }

    const bool dead = mFlightState == SHIP_DEAD;
    if (mFlightState == SHIP_FLYING || mFlightState == SHIP_LIFTOFF ||
        mFlightState == SHIP_DRIFTING || dead) {
        // Frame steps of 1/60 s; a long frame counts as 2.5 steps at most.
        double dt = deltaTime * 0.06;
        if (dt > 2.5) dt = 2.5;
        eulerIntegration(dt);

        if (dead) {
            // The wreck turns by mSpin each frame, and the spin loses 8% per frame.
            mHeading.rotate(mSpin);
            mSpin *= 0.92;
        }

        // Fuel burns only while thrusting outside drifting, and always during lift-off, at one
        // unit per 1/60 s step: 2000 units last about 33 s of thrust. With unlimited fuel,
        // mTotalFuel still counts.
        if ((mThrust > 0.0 && mFlightState != SHIP_DRIFTING) || mFlightState == SHIP_LIFTOFF) {
            if (!mUnlimitedFuel) mFuel -= dt;
            mTotalFuel += dt;
            if (mFuel <= 0.0) {
                // An empty tank is set to exactly 0, the value that thrustOn, delayEndCallback and
                // explode test for.
                mFuel = 0.0;
                changeFlightState(SHIP_DRIFTING);
                lowFuelWarningOff();
                mMaestro->playSound("powerdown", 0.5);
            } else {
                flickerFlame(deltaTime);
                lowFuelCheck();
            }
        }

        const int32_t altitude = static_cast<int32_t>(-mPosition.y());
        if (altitude > mMaxAltitude) mMaxAltitude = altitude;
        if (mHasAltimeter && mListener) mListener->updateAltimeter(altitude);

        updateFinders();

        // The boxes follow the position here and after pushes, so collision checks later in the
        // frame see them at the new place.
        mBoundingBox.moveTo(mPosition.x(), mPosition.y() + 2.0);
        mHitBox.moveTo(mPosition.x(), mPosition.y());
    }

    // Delays run on the wall clock of platform::getTimer rather than on deltaTime, and they fire
    // on the first update after they pass, in every state, on the pad included.
    if (mDelay > 0 && now - mDelayStartTime > mDelay) delayEnded();

    if (mShieldTimer > 0.0) {
        // Counted in deltaTime milliseconds and held at 0.
        mShieldTimer -= deltaTime;
        if (mShieldTimer < 0.0) mShieldTimer = 0.0;
    }
    if (mFlightState == SHIP_DEAD) mHeadlessRunningTimer -= deltaTime;

    updateGraphics(deltaTime);
}

// A y of 0 marks "none" for both finders. A finder's display is shown when a target appears after
// none and hidden when the target disappears; the stored target keeps the previous frame's answer
// for that test.
void PlayerShip::updateFinders() {
    if (mHasPadfinder) {
        const Vector2D& pad = mServices.nearestFuelPadPosition(mPosition, 3);
        if (pad.y() != 0.0) {
            if (mNearestPad.y() == 0.0 && mListener) mListener->showPadfinder();
            // The pad arrow aims 40 points above the pad.
            mNearestPadDirection.setXY(pad.x() - mPosition.x(), pad.y() - 40.0 - mPosition.y());
            if (mListener) mListener->updatePadfinder(mNearestPadDirection);
        } else if (mNearestPad.y() != 0.0 && mListener) {
            mListener->hidePadfinder();
        }
        mNearestPad.setXY(pad.x(), pad.y());
    }
    if (mHasRelicfinder) {
        const Vector2D& relic = mServices.nearestRelicPosition();
        if (relic.y() != 0.0) {
            if (mNearestRelic.y() == 0.0 && mListener) mListener->showRelicfinder();
            mNearestRelicDirection.setXY(relic.x() - mPosition.x(), relic.y() - mPosition.y());
            if (mListener) mListener->updateRelicfinder(mNearestRelicDirection);
        } else if (mNearestRelic.y() != 0.0 && mListener) {
            mListener->hideRelicfinder();
        }
        mNearestRelic.setXY(relic.x(), relic.y());
    }
}

// Acceleration is heading × thrust plus gravity minus velocity × DAMPING_CONSTANT, scaled by the
// step. The velocity is updated and capped at MAX_SPEED before it moves the position, so each step
// uses the new velocity.
void PlayerShip::eulerIntegration(double timeFactor) {
    mAccelerationVector.setTo(mHeading);
    mAccelerationVector.multiply(mThrust);
    mAccelerationVector.add(mGravityVector);
    mDampingVector.setTo(mVelocity);
    mDampingVector.multiply(DAMPING_CONSTANT);
    mAccelerationVector.subtract(mDampingVector);

    mAccelerationVector.multiply(timeFactor);
    mVelocity.add(mAccelerationVector);
    mVelocity.limit(MAX_SPEED);

    mTempVelocity.setTo(mVelocity);
    mTempVelocity.multiply(timeFactor);
    mPosition.add(mTempVelocity);
    // The distance flown sums the length of each step.
    mTotalDistance += mTempVelocity.length();
}

void PlayerShip::flickerFlame(int32_t deltaTime) {
    MovieClip& flame = *mBlastMovie;
    const int32_t frame = flame.currentFrame();
    if (frame < FLICKER_FRAME) return;  // still igniting
    // The juggler advances the flame after this update, by about this
    // frame's time: a new flicker texture is due when that advance would
    // carry the flame past the flicker frame (or it already went past).
    double flickerEnd = 0.0;
    // If frames 0 to 4 last 0.31 s in all, currentTime is 0.30 and the frame took 16 ms, then
    // 0.316 passes the end: a new flicker texture is set and the flame is put back on frame 4. At
    // 0.29 it waits.
    for (int32_t i = 0; i <= FLICKER_FRAME; ++i) flickerEnd += flame.getFrameDuration(i);
    if (frame == FLICKER_FRAME && flame.currentTime() + deltaTime / 1000.0 < flickerEnd) return;
    const auto pick = static_cast<std::size_t>(platform::mathRandom() * 10.0);
    // The index is held to 9, so a random value of 1.0 cannot pick index 10.
    flame.setFrameTexture(FLICKER_FRAME, mFlickerTextures[pick < 10 ? pick : 9]);
    flame.currentFrame(FLICKER_FRAME);
}

void PlayerShip::updateGraphics(int32_t deltaTime) {
    // On a pad the drawn position is rounded to whole points; in flight it is exact.
    if (isOnPad()) {
        x(roundToPoint(mPosition.x()));
        y(roundToPoint(mPosition.y()));
    } else {
        x(mPosition.x());
        y(mPosition.y());
    }
    // The textures point up while a direction of 0 points along +x, so π/2 is added: heading (0,
    // -1) has direction -π/2 and draws unrotated.
    const double angle = mHeading.dir() + HALFPI;
    mBlastMovie->rotation(angle);
    mShipImage->rotation(angle);

    // Flashing counts down one step every FLASH_INT ms: odd counts show red, even counts normal,
    // and 0 leaves the normal texture. Flashing takes precedence over glowing.
    if (mFlashing > 0) {
        mFlashInterval -= deltaTime;
        if (mFlashInterval > 0) return;
        --mFlashing;
        if (mFlashing == 0) {
            mShipImage->texture(mPlayerTexture);
        } else {
            mShipImage->texture(mFlashing % 2 == 1 ? mPlayerRedTexture : mPlayerTexture);
            mFlashInterval = FLASH_INT;
        }
    } else if (mGlowing > 0) {
        mFlashInterval -= deltaTime;
        if (mFlashInterval > 0) return;
        --mGlowing;
        if (mGlowing == 0) {
            mShipImage->texture(mPlayerBlackTexture);
        } else {
            mShipImage->texture(mGlowing % 2 == 1 ? mPlayerHitTexture : mPlayerTexture);
            mFlashInterval = GLOW_INT;
        }
    }
}

void PlayerShip::lowFuelCheck() {
    // The warning starts once below 75 units while flying. It stays until lowFuelWarningOff, which
    // refuelling, a fuel pickup, an empty tank and an explosion call.
    if (mFlightState == SHIP_FLYING && !mLowFuelWarning && mFuel < 75.0) {
        mLowFuelWarning = true;
        mMaestro->playSound("lowfuelwarning", 0.6, 0.0, true);
    }
}

void PlayerShip::lowFuelWarningOff() {
    if (!mLowFuelWarning) return;
    mLowFuelWarning = false;
    mMaestro->stopSound("lowfuelwarning");
}

// ---------------------------------------------------------------------------
// Flight states and delays

void PlayerShip::setupDelay(double delaySeconds, std::function<void()> callback) {
    // Only one delay runs at a time: a new one replaces the pending delay and its callback. The
    // seconds become whole milliseconds, so 0.85 gives 850.
    mDelay = static_cast<int32_t>(delaySeconds * 1000.0);
    mDelayCallback = std::move(callback);
    mDelayStartTime = platform::getTimer();
}

void PlayerShip::clearDelay() {
    mDelayStartTime = 0;
    mDelay = 0;
    mDelayCallback = nullptr;
}

void PlayerShip::delayEnded() {
    // Zeroed before the callback so that update does not fire it again. The stored callback stays,
    // but it cannot run without a positive mDelay.
    mDelayStartTime = 0;
    mDelay = 0;
    // A copy: the callback may set up the next delay.
    auto callback = mDelayCallback;
    if (callback) callback();
}

void PlayerShip::delayEndCallback() {
    if (mFlightState == SHIP_LIFTOFF) {
        changeFlightState(SHIP_FLYING);
    } else if (mFlightState == SHIP_LANDED) {
        // The runtime's garbage-collection hint has no counterpart here.
        const bool padHasFuel = mCurrentPad && mCurrentPad->hasFuel;
        // A ship that lands with an empty tank on a pad without fuel is stranded, and the game
        // ends after the longer 2.1 s landed delay. With fuel on the pad the ship refuels;
        // otherwise it is ready for take-off.
        if (mFuel == 0.0 && !padHasFuel) {
            mCauseOfDeath = DEATH_NO_FUEL;
            mGameOverCondition = true;
        } else {
            changeFlightState(padHasFuel ? SHIP_REFUELING : SHIP_READY_FOR_TAKEOFF);
        }
    } else if (mFlightState == SHIP_REFUELING) {
        // After refuelling the pad is emptied and the pad finder forgets it, so it looks for
        // another pad.
        if (mCurrentPad) mCurrentPad->setFuelEmpty();
        mNearestPad.zero();
        if (mListener) mListener->hidePadfinder();
        changeFlightState(SHIP_READY_FOR_TAKEOFF);
    } else if (mFlightState == SHIP_EXPLODING) {
        changeFlightState(SHIP_DEAD);
    }
}

void PlayerShip::changeFlightState(const std::string& newState) {
    // A repeated state does nothing, not even the state callback. The state is stored before the
    // entry actions, so those actions see it: thrustOff in drifting passes its lift-off test. A
    // pending delay is dropped, so only the new state's delay can fire.
    if (newState == mFlightState) return;
    platform::trace("PlayerShip.changeFlightState(): Change to " + newState);
    mFlightState = newState;
    if (mDelay > 0) clearDelay();

    if (newState == SHIP_READY_FOR_TAKEOFF || newState == SHIP_FLYING) {
        // no entry actions
    } else if (newState == SHIP_LIFTOFF) {
        mCurrentPad = nullptr;
        setupDelay(1.0, [this] { delayEndCallback(); });
    } else if (newState == SHIP_DRIFTING) {
        thrustOff();
    } else if (newState == SHIP_LANDED) {
        // Landing squares the ship up: heading up, no velocity and a whole-point position, with
        // the bounding box moved to match.
        mHeading.setXY(0.0, -1.0);
        mVelocity.zero();
        mPosition.setXY(roundToPoint(mPosition.x()), roundToPoint(mPosition.y()));
        x(mPosition.x());
        y(mPosition.y());
        mBoundingBox.moveTo(mPosition.x(), mPosition.y() + 2.0);
        // The touchdown clip starts only when it is not already shown, so it is never added twice.
        if (getChildIndex(mTouchdown.get()) < 0) {
            addChild(mTouchdown);
            mShipImage->visible(false);
            mJuggler->add(mTouchdown);
            mTouchdown->play();
            mMaestro->playSound("pad_touchdown", 0.4);
        }
        const bool padHasFuel = mCurrentPad && mCurrentPad->hasFuel;
        setupDelay(mFuel == 0.0 && !padHasFuel ? 2.1 : 0.85, [this] { delayEndCallback(); });
    } else if (newState == SHIP_REFUELING) {
        lowFuelWarningOff();
        mRefuelStartAmount = mFuel;
        // The achievement counts only when the tank is exactly empty on arrival, and only the
        // first time; the flag is saved at once.
        if (mFuel == 0.0 && !mServices.fuelEfficiency()) {
            mServices.submitAchievement("delvaroon_fuelefficiency", 100.0);
            mServices.fuelEfficiency(true);
            mServices.savePlayerData();
        }
        mMaestro->playSound("pad_refuel", 0.45);
        if (mListener) mListener->refuelEvent();
        setupDelay(1.2, [this] { delayEndCallback(); });
    } else if (newState == SHIP_EXPLODING) {
        lowFuelWarningOff();
        mHasPadfinder = false;
        mHasRelicfinder = false;
        if (mListener) {
            mListener->hidePadfinder();
            mListener->hideRelicfinder();
        }
        thrustOff();
        setupDelay(0.1, [this] { delayEndCallback(); });
    } else if (newState == SHIP_DEAD) {
        mHeadlessRunningTimer = HEADLESS_TIME;
        // Entered 0.1 s after exploding; from here the wreck has HEADLESS_TIME before a rest can
        // end the game.
        checkCauseOfDeath();
    } else {
        platform::trace("PlayerShip.changeFlightState(): unknown state (" + newState + ")");
    }

    // The callback gets every real state change, after its entry actions.
    if (stateCallback) stateCallback(mFlightState);
}

void PlayerShip::checkCauseOfDeath() {
    // A cause set earlier, such as an empty tank or an empty-tank crash, is kept; otherwise the
    // cause comes from the last damage type.
    if (mCauseOfDeath.empty()) {
        switch (mLastDamage) {
            case HIT_WALL:
                mCauseOfDeath = DEATH_WALL_CRASH;
                break;
            case HIT_PAD:
                mCauseOfDeath = DEATH_PAD_CRASH;
                break;
            case HIT_ENTITY:
                mCauseOfDeath = DEATH_ENTITY_CRASH;
                break;
            case HIT_MINE:
                mCauseOfDeath = DEATH_MINE_CRASH;
                break;
            case HIT_GATE:
                mCauseOfDeath = DEATH_GATE_CRASH;
                break;
            case HIT_MINE_EXPLOSION:
                mCauseOfDeath = DEATH_MINE;
                break;
            case HIT_GATE_CRUSH:
                mCauseOfDeath = DEATH_GATE_CRUSH;
                break;
            case HIT_LASERBEAM:
                mCauseOfDeath = DEATH_LASER;
                break;
            case HIT_SPIKES:
                mCauseOfDeath = DEATH_SPIKES;
                break;
            default:
                mCauseOfDeath = DEATH_UNKNOWN;
                break;
        }
    }
    platform::trace("PlayerShip.checkCauseOfDeath(): mCauseOfDeath=" + mCauseOfDeath);
}

void PlayerShip::touchdownAnimationComplete() {
    mTouchdown->stop();
    removeChild(mTouchdown.get());
    mShipImage->visible(true);
    mJuggler->remove(mTouchdown.get());
}

// ---------------------------------------------------------------------------
// Tile collisions

void PlayerShip::mapCollision(const WorldMap& map) {
    const WorldMapTiles tiles(map);
    mapCollision(static_cast<const TileQuery&>(tiles));
}

void PlayerShip::mapCollision(const TileQuery& map) {
    // No tile collisions on a pad or during lift-off.
    if (isOnPad() || mFlightState == SHIP_LIFTOFF) return;
    // All four corners measure the hit box where it stands now: a push moves
    // the position, and the hit box follows only in the next update.
    const double inverse = map.inverseTilesize();
    const double hw = mHitBox.hw();
    const double hh = mHitBox.hh();
    // Tile indices from world points: with 32-point tiles and a hit box at x = 100 with hw 13,
    // left is floor(87 / 32) = 2 and right is floor(113 / 32) = 3.
    const auto left = static_cast<int32_t>(std::floor((mHitBox.x() - hw) * inverse));
    const auto right = static_cast<int32_t>(std::floor((mHitBox.x() + hw) * inverse));
    const auto top = static_cast<int32_t>(std::floor((mHitBox.y() - hh) * inverse));
    const auto bottom = static_cast<int32_t>(std::floor((mHitBox.y() + hh) * inverse));
    const int32_t corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    for (const auto& corner : corners)
        if (map.tileTypeAtPosition(corner[0], corner[1]) != TileTypes::T_EMPTY)
            tileCollision(map, corner[0], corner[1]);
}

// Axis-aligned overlap of the hit box with the tile's square; the smaller overlap becomes the
// push, pointing away from the tile's centre. For a 32-point tile centred at (80, 80) and a box at
// x = 100 with hw 13: dx = 20 and ox = 13 + 16 - 20 = 9, so if oy is larger the push is (+9, 0).
// Boxes that only touch give false.
bool PlayerShip::tileCollision(const TileQuery& map, int32_t mapX, int32_t mapY) {
    const double ts = map.tilesize();
    const double cx = (mapX + 0.5) * ts;
    const double cy = (mapY + 0.5) * ts;

    const double dx = mHitBox.x() - cx;
    const double ox = mHitBox.hw() + ts * 0.5 - std::abs(dx);
    if (ox <= 0.0) return false;
    const double dy = mHitBox.y() - cy;
    const double oy = mHitBox.hh() + ts * 0.5 - std::abs(dy);
    if (oy <= 0.0) return false;

    if (ox < oy)
        mAxisProjection.setXY(dx < 0.0 ? -ox : ox, 0.0);
    else
        mAxisProjection.setXY(0.0, dy < 0.0 ? -oy : oy);

    const TileData& tileData = map.tileDataAtPosition(mapX, mapY);
    // Tiles whose "spikes" property is 1 count as spikes, which damage even at slow speed.
    const int32_t wallType = tileData.getNamedProperty("spikes") == 1 ? HIT_SPIKES : HIT_WALL;
    const uint32_t type = tileData.tileType();
    // Each shape's orientations form one contiguous range of TileTypes, from its _TR value to its
    // _TL value, so the order of those constants matters.
    if (type >= TileTypes::T_45_TR && type <= TileTypes::T_45_TL)
        return tileCollision45deg(cx, cy, mAxisProjection, tileData, wallType);
    if (type >= TileTypes::T_22S_TR && type <= TileTypes::T_22S_TL)
        return tileCollision22degS(cx, cy, mAxisProjection, tileData, wallType);
    if (type >= TileTypes::T_22L_TR && type <= TileTypes::T_22L_TL)
        return tileCollision22degL(cx, cy, mAxisProjection, tileData, wallType);
    if (type >= TileTypes::T_67S_TR && type <= TileTypes::T_67S_TL)
        return tileCollision67degS(cx, cy, mAxisProjection, tileData, wallType);
    if (type >= TileTypes::T_67L_TR && type <= TileTypes::T_67L_TL)
        return tileCollision67degL(cx, cy, mAxisProjection, tileData, wallType);
    if (type >= TileTypes::T_HALF_T && type <= TileTypes::T_HALF_R)
        return tileCollisionHalf(cx, cy, mAxisProjection, tileData, wallType);
    // Full, special and unknown tiles are solid as a whole.
    resolveCollision(mAxisProjection, wallType);
    return true;
}

// The 45-degree slope: normal (sx, sy) through the tile's centre.
bool PlayerShip::tileCollision45deg(double tileX, double tileY, Vector2D& axisProjection,
                                    const TileData& tileData, int32_t wallType) {
    const double sx = tileData.signX();
    const double sy = tileData.signY();
    return slopeCollision(axisProjection, tileData, sx, sy, tileX, tileY, 0.0, 0.0, wallType);
}

bool PlayerShip::tileCollision22degS(double tileX, double tileY, Vector2D& axisProjection,
                                     const TileData& tileData, int32_t wallType) {
    const double sx = tileData.signX();
    const double sy = tileData.signY();
    // Only the half next to the solid side holds anything.
    const double e = tileY - (mHitBox.y() - sy * mHitBox.hh());
    if (sy * e < 0.0) return false;
    // A normal twice as steep in y, through a point half a tile from the centre, gives the shallow
    // slope.
    return slopeCollision(axisProjection, tileData, sx, 2.0 * sy, tileX + HALF_TILESIZE * sx,
                          tileY - HALF_TILESIZE * sy, 0.0, e, wallType);
}

bool PlayerShip::tileCollision22degL(double tileX, double tileY, Vector2D& axisProjection,
                                     const TileData& tileData, int32_t wallType) {
    const double sx = tileData.signX();
    const double sy = tileData.signY();
    // The large piece fills the whole tile, so there is no edge test, and its slope point is
    // shifted the other way.
    return slopeCollision(axisProjection, tileData, sx, 2.0 * sy, tileX - HALF_TILESIZE * sx,
                          tileY + HALF_TILESIZE * sy, 0.0, 0.0, wallType);
}

bool PlayerShip::tileCollision67degS(double tileX, double tileY, Vector2D& axisProjection,
                                     const TileData& tileData, int32_t wallType) {
    const double sx = tileData.signX();
    const double sy = tileData.signY();
    // As in the small 22-degree piece, with the roles of x and y swapped.
    const double e = tileX - (mHitBox.x() - sx * mHitBox.hw());
    if (sx * e < 0.0) return false;
    return slopeCollision(axisProjection, tileData, 2.0 * sx, sy, tileX, tileY - HALF_TILESIZE * sy,
                          e, 0.0, wallType);
}

bool PlayerShip::tileCollision67degL(double tileX, double tileY, Vector2D& axisProjection,
                                     const TileData& tileData, int32_t wallType) {
    const double sx = tileData.signX();
    const double sy = tileData.signY();
    return slopeCollision(axisProjection, tileData, 2.0 * sx, sy, tileX, tileY + HALF_TILESIZE * sy,
                          0.0, 0.0, wallType);
}

bool PlayerShip::tileCollisionHalf(double tileX, double tileY, Vector2D& axisProjection,
                                   const TileData& tileData, int32_t wallType) {
    const double sx = tileData.signX();
    const double sy = tileData.signY();
    // Same normal and point as the 45-degree case, at the tile's centre.
    return slopeCollision(axisProjection, tileData, sx, sy, tileX, tileY, 0.0, 0.0, wallType);
}

bool PlayerShip::slopeCollision(Vector2D& axisProjection, const TileData& tileData, double normalX,
                                double normalY, double refX, double refY, double edgeX,
                                double edgeY, int32_t wallType) {
    const double sx = tileData.signX();
    const double sy = tileData.signY();
    // The hit box's corner that reaches deepest against the signs (the
    // middle of an edge for a sign of 0).
    mDistVector.setXY(mHitBox.x() - sx * mHitBox.hw() - refX,
                      mHitBox.y() - sy * mHitBox.hh() - refY);
    mSlopeNormal.setXY(normalX, normalY);
    mSlopeNormal.normalize();
    // A negative depth is how far the corner lies past the slope line, and the push along the
    // normal is -depth.
    const double depth = mDistVector.dot(mSlopeNormal);
    if (depth >= 0.0) return false;  // on the open side

    mProjection.setTo(mSlopeNormal);
    mProjection.multiply(-depth);
    // The shorter of the axis push and the slope push wins; on a tie the slope push is used.
    Vector2D* push =
        axisProjection.length() < mProjection.length() ? &axisProjection : &mProjection;
    // The small pieces: putting the box's edge on the tile's middle line may
    // be the shorter way out.
    if (edgeX != 0.0 || edgeY != 0.0) {
        // For example, an edge offset of 3 beats a slope push of 5.
        const double edge = std::abs(edgeX != 0.0 ? edgeX : edgeY);
        if (edge < push->length()) {
            axisProjection.setXY(edgeX, edgeY);
            push = &axisProjection;
        }
    }
    resolveCollision(*push, wallType);
    return true;
}

// ---------------------------------------------------------------------------
// Collision response, damage and landing

void PlayerShip::resolveCollision(Vector2D& projection, int32_t collisionObject) {
    // The velocity is split into its part along the push (mImpact, f = v · n) and the tangential
    // rest. The position is always pushed out, but only motion into the surface (f < 0) bounces.
    mImpact.setTo(projection);
    mImpact.normalize();
    const double f = mVelocity.dot(mImpact);
    mImpact.multiply(f);
    mTangential.setTo(mVelocity);
    mTangential.subtract(mImpact);

    mPosition.add(projection);
    mBoundingBox.moveTo(mPosition.x(), mPosition.y() + 2.0);
    if (f >= 0.0) return;

    // Bounce.
    const double pushY = projection.y();
    projection.normalize();
    // Reflects about the push normal and keeps 80% of the speed.
    mVelocity.reflect(projection);
    mVelocity.multiply(0.8);

    // A slow touch of a floor always leaves at 0.9: the ship cannot rest
    // outside a pad.
    if (mVelocity.length() < 0.8 && std::abs(mVelocity.x()) < std::abs(mVelocity.y()) &&
        pushY < 0.0) {
        mVelocity.normalize();
        mVelocity.multiply(0.9);
        // Only slow floor bounces of a drifting or dead ship are counted; they decide game over
        // below.
        if (mFlightState == SHIP_DRIFTING || mFlightState == SHIP_DEAD) ++mBounceCount;
    }

    if (mFlightState == SHIP_DRIFTING) {
        const double speed = mVelocity.length();
        // A drifting ship ends the game when it nearly rests against a floor or side (speed under
        // 0.1), or after more than one counted bounce at a speed under 2.
        if ((projection.y() <= 0.0 && speed < 0.1) || (mBounceCount > 1 && speed < 2.0)) {
            mCauseOfDeath = DEATH_NO_FUEL;
            mGameOverCondition = true;
            if (mListener) mListener->takeSnapshot();
        }
    }
    if (mFlightState == SHIP_DEAD && mHeadlessRunningTimer <= 0) {
        // A dead ship can end the game only after its headless time has run out, and then on
        // resting or after any counted bounce.
        if ((projection.y() <= 0.0 && mVelocity.length() < 0.1) || mBounceCount != 0)
            mGameOverCondition = true;
    }

    if (mFlightState == SHIP_EXPLODING || mFlightState == SHIP_DEAD) {
        // The wreck spins with its tangential speed, so a tangential length of 2 gives 0.24 per
        // frame. The sign comes from the tangential x or, when that is 0, from the impact; a
        // head-on hit still spins at 0.04.
        const bool positive =
            mTangential.x() > 0.0 || (mTangential.x() == 0.0 && mImpact.x() < 0.0);
        mSpin = (positive ? 1.0 : -1.0) * mTangential.length() * 0.12;
        if (mSpin == 0.0) mSpin = 0.04;
    }

    const double impact = mImpact.length();
    // impact is the speed into the surface. A hit counts only when not flashing, and then above
    // 1.1, or on spikes at any speed unless dead; lesser bumps above 0.4 only make a sound.
    const bool counts =
        mFlashing == 0 &&
        (impact > 1.1 || (collisionObject == HIT_SPIKES && mFlightState != SHIP_DEAD));
    if (!counts) {
        if (impact > 0.4) mMaestro->playSound("crash_small", 0.15);
        return;
    }

    // For a second after a charge was used no hit counts, also when that was
    // the last charge: the protection must not end with the charges.
    if (mShieldTimer > 0.0) return;

    const bool wrecked = mFlightState == SHIP_EXPLODING || mFlightState == SHIP_DEAD;
    auto& camera = mServices.camera();
    // Without shield charges the hull takes 12 on spikes (except a wreck), 2 above 1.6 and 1
    // otherwise, each with its sound and camera shake; with charges the shield animation plays
    // instead.
    if (mShieldCapacity < 1) {
        if (collisionObject == HIT_SPIKES && !wrecked) {
            hullDamage(12);
            mMaestro->playSound("crash_spike", 0.5);
            camera.shake(400, 18, 18);
        } else if (impact > 1.6) {
            hullDamage(2);
            mMaestro->playSound(collisionObject == HIT_SPIKES ? "crash_spike" : "crash_big_1", 0.5);
            camera.shake(500, 24, 24);
        } else {
            hullDamage(1);
            mMaestro->playSound("crash_medium_1", 0.3);
            camera.shake(300, 12, 12);
        }
    } else {
        shieldHit();
    }

    // With the hull gone the ship explodes, recording the damage type. A hull hit starts 16
    // flashes, which also block further hits until they end. A shielded hit spends one charge and
    // gives 1000 ms of protection.
    if (mHullIntegrity < 1) {
        mLastDamage = collisionObject;
        explode();
    } else if (mShieldCapacity < 1) {
        mFlashing = 16;
    } else {
        --mShieldCapacity;
        if (mListener) mListener->updateDamage(mHullIntegrity, mShieldCapacity);
        mShieldTimer = SHIELD_TIME;
        if (mShieldCapacity == 0) mMaestro->playSound("shield_down", 0.25);
    }
}

bool PlayerShip::checkLanding(Vector2D& projection, entities::Landingpad& pad) {
    // Only a flying or drifting ship can land; a drifting one then meets the stranded check in
    // delayEndCallback.
    if (mFlightState != SHIP_FLYING && mFlightState != SHIP_DRIFTING) return false;
    const double tilt = mHeading.dir() + HALFPI;
    // Tilt is the drawn rotation, which is 0 when heading straight up.
    if (tilt > MAX_LANDING_ROTATAION || tilt < -MAX_LANDING_ROTATAION) return false;
    // The pad must push the ship straight up.
    if (projection.y() >= 0.0 || projection.x() != 0.0) return false;
    const BoundingBox& top = pad.topBoundingBox;
    // The ship's box must lie wholly over the pad's top: with a top half-width of 30 and a ship
    // half-width of 12, the centres may differ by 18 at most.
    if (std::abs(mBoundingBox.x() - top.x()) > top.hw() - mBoundingBox.hw()) return false;

    mImpact.setTo(projection);
    mImpact.normalize();
    // The speed into the pad may reach 1.1, the level at which a hit starts to count as damage,
    // and the sideways speed 0.4.
    const double k = mVelocity.dot(mImpact);
    if (k >= 0.0) return false;
    mImpact.multiply(k);
    if (mImpact.length() > 1.1) return false;
    mTangential.setTo(mVelocity);
    mTangential.subtract(mImpact);
    if (mTangential.length() > 0.4) return false;

    mCurrentPad = &pad;
    pad.hideArrows();
    changeFlightState(SHIP_LANDED);
    return true;
}

void PlayerShip::checkPadCollision(entities::Landingpad& pad) {
    // Landing is tried first on the top box, and a failed landing bounces as a pad hit; the base
    // is checked only when the top is not touched.
    if (mBoundingBox.projection(pad.topBoundingBox)) {
        Vector2D& push = mBoundingBox.projectionVector();
        if (!checkLanding(push, pad)) resolveCollision(push, HIT_PAD);
    } else {
        checkEntityCollision(pad.baseBoundingBox, HIT_PAD);
    }
}

bool PlayerShip::checkEntityCollision(BoundingBox& entityBoundingBox, int32_t collisionObject) {
    // Uses the bounding box 2 points below the position, while mines test the hit box.
    if (!mBoundingBox.projection(entityBoundingBox)) return false;
    resolveCollision(mBoundingBox.projectionVector(), collisionObject);
    return true;
}

void PlayerShip::checkMineCollision(entities::Mine& mine) {
    BoundingBox* box = mine.boundingBox();
    // A triggered mine no longer collides; a touch pushes the ship and then triggers the mine.
    if (mine.triggered() || !box || !mHitBox.projection(*box)) return;
    resolveCollision(mHitBox.projectionVector(), HIT_MINE);
    mine.trigger(false);
}

bool PlayerShip::checkGatewayCollision(entities::Gateway& gate) {
    // A door pushes along the gate's closing direction when its push is
    // across a horizontal gate or along a vertical one.
    bool pushedL = false;
    if (mBoundingBox.projection(gate.gateBoundingBoxL)) {
        Vector2D& push = mBoundingBox.projectionVector();
        // pushedL is judged from the left door's push before that push is resolved, and the right
        // door is then tested against the already pushed position.
        pushedL = (push.x() != 0.0 && !gate.isVertical()) || (push.y() != 0.0 && gate.isVertical());
        resolveCollision(push, HIT_GATE);
    }
    if (mBoundingBox.projection(gate.gateBoundingBoxR)) {
        Vector2D& push = mBoundingBox.projectionVector();
        const bool pushedR =
            (push.x() != 0.0 && !gate.isVertical()) || (push.y() != 0.0 && gate.isVertical());
        resolveCollision(push, HIT_GATE);
        // Crushed when both doors push along the closing direction in the same frame while the
        // gate closes: the gate stops, the hull goes to 0 and the ship explodes with the crush
        // cause.
        if (pushedR && pushedL && gate.isClosing()) {
            platform::trace("PlayerShip.checkGatewayCollision: Crushed!");
            mLastDamage = HIT_GATE_CRUSH;
            gate.stopClosing();
            mVelocity.zero();
            hullDamage(100000);
            explode();
            return true;
        }
    }
    checkEntityCollision(gate.frameBoundingBoxL, HIT_GATE);
    checkEntityCollision(gate.frameBoundingBoxR, HIT_GATE);
    return false;
}

void PlayerShip::hullDamage(int32_t damageAmount) {
    // An indestructible ship, or one whose hull is already 0, takes no damage, and the hull never
    // drops below 0.
    if (mIndestructible || mHullIntegrity == 0) return;
    mHullIntegrity -= damageAmount;
    if (mHullIntegrity < 0) mHullIntegrity = 0;
    // The warning sounds half a second later only when the hull lands on exactly 1: 3 minus 2
    // warns, 2 minus 2 does not. The lambda captures the maestro, not the ship.
    if (mHullIntegrity == 1) {
        kel::core::Maestro* maestro = mMaestro;
        mSoundDelay->reset(
            platform::Function([maestro] { maestro->playSound("warning_low_hull", 0.5); }), 0.5);
        mJuggler->add(mSoundDelay);
    }
    if (mListener) mListener->updateDamage(mHullIntegrity, mShieldCapacity);
}

void PlayerShip::playOnce(const std::shared_ptr<MovieClip>& clip) {
    addChild(clip);
    // Each play restarts at frame 0 and replaces earlier COMPLETE listeners, so repeated hits do
    // not stack them. On completion the clip stops and leaves the juggler and the display.
    clip->currentFrame(0);
    clip->play();
    const auto& juggler = mJuggler;
    juggler->add(clip);
    MovieClip* raw = clip.get();
    clip->removeEventListeners(engine::events::Event::COMPLETE);
    clip->addEventListener(engine::events::Event::COMPLETE, platform::Function([this, raw] {
                               raw->stop();
                               mJuggler->remove(raw);
                               removeChild(raw);
                           }));
}

void PlayerShip::shieldHit() {
    // A wreck shows no shield animation.
    if (mFlightState == SHIP_EXPLODING || mFlightState == SHIP_DEAD) return;
    playOnce(mShieldMovie);
    mMaestro->playSound("shield", 0.15);
}

void PlayerShip::mineDamage() {
    // A mine's blast takes 4 hull points directly, past shields and flashing.
    mLastDamage = HIT_MINE_EXPLOSION;
    hullDamage(4);
    if (mHullIntegrity < 1) explode();
}

void PlayerShip::explode() {
    if (mIndestructible || mFlightState == SHIP_EXPLODING || mFlightState == SHIP_DEAD) return;
    // The cause is decided before the fuel is zeroed below, so only a ship whose tank was already
    // empty counts as an empty-tank crash.
    if (mFuel == 0.0) mCauseOfDeath = DEATH_NO_FUEL_CRASH;
    mMaestro->playSound("explosionSound", 1.0);
    mFlashing = 0;
    mGlowing = 0;
    mFuel = 0.0;
    // Fuel and shields go to 0, and exploding turns into dead after its 0.1 s delay.
    mShieldCapacity = 0;
    changeFlightState(SHIP_EXPLODING);
    mShipImage->texture(mPlayerBlackTexture);
    if (mListener) mListener->takeSnapshot();
    playOnce(mExplosionMovie);
    mExplosionPS->visible(true);
    mJuggler->add(mExplosionPS);
    mExplosionPS->start(2.0);
    mServices.camera().shake(400, 18, 18);
    if (mListener) mListener->flashScreen(1.0, 0xFFBB88);
    if (explodeCallback) explodeCallback();
}

void PlayerShip::zap() {
    if (mIndestructible || mFlightState == SHIP_EXPLODING || mFlightState == SHIP_DEAD) return;
    mLastDamage = HIT_LASERBEAM;
    // A laser destroys the ship outright whatever its shields. mGlowing 10 shows the hit glow in
    // place of the explosion clip, with a shorter particle burst.
    mShieldCapacity = 0;
    hullDamage(100000);
    if (mFuel == 0.0) mCauseOfDeath = DEATH_NO_FUEL_CRASH;
    mMaestro->playSound("explosionSound", 1.0);
    mFlashing = 0;
    mGlowing = 10;
    mFuel = 0.0;
    changeFlightState(SHIP_EXPLODING);
    mShipImage->texture(mPlayerHitTexture);
    if (mListener) mListener->takeSnapshot();
    mExplosionPS->visible(true);
    mJuggler->add(mExplosionPS);
    mExplosionPS->start(1.0);
    if (explodeCallback) explodeCallback();
}

// ---------------------------------------------------------------------------
// Pickups

void PlayerShip::checkItemCollect(entities::Collectible& item) {
    // No pickups on a pad.
    if (isOnPad()) return;
    Vector2D& itemPosition = item.position();
    const double d2 = mPosition.distanceSquared(itemPosition);
    const double reach = item.collectRadius + PICKUP_DISTANCE;
    const double reach2 = reach * reach;
    if (d2 > reach2) {
        // Outside reach but inside the tractor range, the item is drawn toward the ship, harder
        // the closer it is: a range of 50 and a distance of 30 give (1 - 900 / 2500) × 0.28 ≈ 0.18
        // of the way.
        if (mHasMagnet && d2 <= mMagnetRange * mMagnetRange)
            itemPosition.lerp(mPosition, (1.0 - d2 / (mMagnetRange * mMagnetRange)) * 0.28);
        return;
    }
    // Within reach the item moves a smaller share, at most 0.1, and is collected only when
    // isCollectible.
    itemPosition.lerp(mPosition, (1.0 - d2 / reach2) * 0.1);
    if (!item.isCollectible) return;
    item.collect();

    const bool wrecked = mFlightState == SHIP_EXPLODING || mFlightState == SHIP_DEAD;
    if (item.type() == entities::SpecialItem::TYPE) {
        const uint32_t subtype = item.subtype();
        // A wreck gets only 50 points for subtypes 1 to 10 except 9; clusters (0) and relic parts
        // (9) still count in full.
        if (wrecked && subtype >= 1 && subtype <= 10 && subtype != 9) {
            if (mListener) mListener->addScore(50);
            mMaestro->playSound("pickup_dead", 0.2);
        } else {
            collectSpecial(subtype);
        }
        return;
    }
    mCoinSounds->play();
    const bool large =
        item.type() == entities::Crystal::TYPE && static_cast<entities::Crystal&>(item).isLarge();
    if (mListener) {
        mListener->addScore(large ? 20 : 10);
        mListener->addCrystals(large ? 2 : 1);
        mListener->crystalEvent();
    }
}

void PlayerShip::installGadget(bool& installed, const char* message) {
    // A second copy of a gadget gives 100 points, and the message and sound play either way.
    if (installed && mListener) mListener->addScore(100);
    installed = true;
    mServices.showMessage(message, PICKUP_MESSAGE_TIME);
    mMaestro->playSound("magnet", 0.75);
}

void PlayerShip::collectSpecial(uint32_t subtype) {
    switch (subtype) {
        case 0:  // luminum cluster
            if (mListener) {
                mListener->addScore(100);
                mListener->addCrystals(10);
                mListener->crystalEvent();
            }
            mMaestro->playSound("pickup_cluster", 0.35);
            break;
        case 1:
            installGadget(mHasMagnet, "TRACTOR BEAM INSTALLED");
            break;
        case 2:  // fuel
            // Adds a quarter of the capacity, up to the maximum, and restarts a drifting ship.
            mFuel = std::min(mFuel + mMaxFuel * 0.25, mMaxFuel);
            lowFuelWarningOff();
            if (mFlightState == SHIP_DRIFTING) changeFlightState(SHIP_FLYING);
            mMaestro->playSound("refuel", 0.35);
            break;
        case 3:  // repair
            if (mHullIntegrity >= mMaxHull) {
                if (mListener) mListener->addScore(50);
                mServices.showMessage("MAX HULL ARMOR", PICKUP_MESSAGE_TIME);
            } else {
                // Repairs 2 points, up to the upgrade's maximum.
                mHullIntegrity = std::min(mHullIntegrity + 2, mMaxHull);
                if (mListener) mListener->updateDamage(mHullIntegrity, mShieldCapacity);
            }
            mMaestro->playSound("repair", 0.4);
            break;
        case 4:  // luminum doubler
            if (mListener) {
                // A second doubler while one is active gives 100 points instead.
                if (mListener->crystalsMultiplier() == 2) mListener->addScore(100);
                mListener->crystalsMultiplier(2);
            }
            mServices.showMessage("LUMINUM DOUBLER", PICKUP_MESSAGE_TIME);
            mMaestro->playSound("magnet", 0.75);
            break;
        case 5:  // shield
            if (mShieldCapacity >= mMaxShield) {
                if (mListener) mListener->addScore(50);
                mServices.showMessage("MAX SHIELDS", PICKUP_MESSAGE_TIME);
            } else {
                // Adds 4 charges, up to the upgrade's maximum.
                mShieldCapacity = std::min(mShieldCapacity + 4, mMaxShield);
                mServices.showMessage("SHIELD UP", PICKUP_MESSAGE_TIME);
                if (mListener) mListener->updateDamage(mHullIntegrity, mShieldCapacity);
            }
            mMaestro->playSound("shield_up", 0.8);
            break;
        case 6:  // hull armor
            // Raises the maximum for this flight only, since reset reads it from the upgrade
            // again, and fills the hull.
            mMaxHull += 2;
            mHullIntegrity = mMaxHull;
            if (mListener) mListener->updateDamage(mHullIntegrity, mShieldCapacity);
            mServices.showMessage("HULL ARMOR UPGRADED", PICKUP_MESSAGE_TIME);
            mMaestro->playSound("hull_upgrade", 0.8);
            break;
        case 7:
            installGadget(mHasAltimeter, "ALTIMETER INSTALLED");
            if (mListener) mListener->showAltimeter();
            break;
        case 8:
            installGadget(mHasPadfinder, "FUEL PAD TRACKER INSTALLED");
            break;
        case 9: {  // relic part
            const uint32_t parts = mServices.relicsManager().foundRelicPart();
            if (parts > 0) {
                // With parts found, for example 3, the score is 100 + 200 × 3 = 700; a 0 from
                // foundRelicPart gives a flat 100.
                if (mListener) mListener->addScore(static_cast<int32_t>(100 + 200 * parts));
                mMaestro->playSound("relic07", 0.2);
                mMaestro->playSound("relic01", 0.75);
            } else {
                if (mListener) mListener->addScore(100);
                mMaestro->playSound("relic07", 0.35);
            }
            break;
        }
        case 10:
            installGadget(mHasRelicfinder, "LET'S GO TREASURE HUNTING");
            break;
        // Unknown subtypes still play a coin sound.
        default:
            mCoinSounds->play();
            platform::trace("PlayerShip.checkItemCollect(): Special, unregistered subtype=" +
                            std::to_string(subtype));
            break;
    }
}

}  // namespace delvaroon
