/*
 * Runs a mine through armed, triggered, exploding and spent states. trigger starts a fuse, and
 * update counts it down while blinking the mine. explode swaps the image for the explosion clip on
 * the juggler and dispatches EXPLODE, and the clip's COMPLETE event ends the mine by deleting its
 * record from the chunk. addToGame resets every state flag, so the same object can be placed
 * again.
 */
#include "game/world/entities/Mine.h"

#include "engine/render/display/Image.h"
#include "engine/render/display/MovieClip.h"
#include "engine/scene/animation/Juggler.h"
#include "engine/scene/events/Event.h"
#include "foundation/core/Maestro.h"
#include "foundation/tilemap/EntityData.h"
#include "game/world/GameServices.h"
#include "game/world/MapChunk.h"
#include "platform/Trace.h"

namespace entities {

Mine::Mine(delvaroon::GameServices& services) : GameEntity(TYPE, services) {
    mMineImage = centredImage("mine");
    mExplosionMovie =
        std::make_shared<engine::display::MovieClip>(spriteTextures("explosion2_"), 12);
    mExplosionMovie->pivotX(half(mExplosionMovie->width()));
    mExplosionMovie->pivotY(half(mExplosionMovie->height()));
    // Permanent: the clip only runs (and completes) while on the juggler.
    mExplosionComplete = platform::Function([this, alive = liveness()] {
        if (!alive.expired()) explosionComplete();
    });
    mExplosionMovie->addEventListener(engine::events::Event::COMPLETE, mExplosionComplete);
    addChild(mMineImage);
    // Sizes the collision box as half the image size less 4 on each axis; addToGame only moves it.
    mBoundingBox.resizeTo(half(mMineImage->width()) - 4, half(mMineImage->height()) - 4);
}

void Mine::addToGame(delvaroon::MapChunk* mapChunk,
                     std::shared_ptr<kel::tilemap::EntityData> entityData) {
    GameEntity::addToGame(mapChunk, std::move(entityData));
    mMineImage->visible(true);
    mExploding = mTriggered = mHitPlayer = mSpent = false;
    mTriggerDelay = 0;
    mFlashInterval = 0;
    mBoundingBox.moveToVector(mPosition);
}

void Mine::trigger(bool triggeredByExplosion) {
    // A second touch, or a chain hit on a mine that is already counting down or exploding, changes
    // nothing.
    if (mTriggered || mExploding) return;
    mTriggered = true;
    mFlashInterval = FLASH_INTERVAL;
    if (triggeredByExplosion) {
        mTriggerDelay = CHAIN_DELAY;
    } else {
        // A missing record gives a delay of 0, which explodes on the next update.
        mTriggerDelay = mEntityData ? mEntityData->getNamedPropertyAsInteger("delay") : 0;
        mMaestro->playSoundAtPosition("mine_trigger", mPosition, 1.0, &services().camera());
    }
}

void Mine::update(int32_t deltaTime) {
    if (!mTriggered || mExploding) return;
    mTriggerDelay -= deltaTime;
    // Example: with a 500 ms delay and 16 ms frames, the flash counter runs 40, 24, 8, -8, so
    // visibility toggles every third frame (about every 48 ms) until the delay falls below 1.
    if (mTriggerDelay < 1) {
        mTriggerDelay = 0;
        mFlashInterval = 0;
        explode();
        return;
    }
    mFlashInterval -= deltaTime;
    if (mFlashInterval < 1) {
        mFlashInterval = FLASH_INTERVAL;
        mMineImage->visible(!mMineImage->visible());
    }
}

void Mine::explode() {
    if (mExploding) return;
    mExploding = true;
    mMaestro->playSoundAtPosition("mine_explosion", mPosition, 0.6, &services().camera());
    mMineImage->visible(false);
    addChild(mExplosionMovie);
    // Starts the clip from its first frame each time the mine explodes.
    mExplosionMovie->currentFrame(0);
    mExplosionMovie->play();
    services().juggler()->add(mExplosionMovie);
    dispatchEventWith(EXPLODE, true, platform::toAny(static_cast<GameEntity*>(this)));
}

void Mine::explosionComplete() {
    mExplosionMovie->stop();
    services().juggler()->remove(mExplosionMovie.get());
    removeChild(mExplosionMovie.get());
    // Deleting the record keeps the chunk from building this mine again.
    if (mMapChunk) mMapChunk->deleteEntity(mEntityData);
    mSpent = true;
    mHitPlayer = true;
}

void Mine::removeFromGame() {
    // Streamed out during its explosion: spent all the same.
    if (mExploding && !mSpent && mMapChunk) mMapChunk->deleteEntity(mEntityData);
    services().juggler()->remove(mExplosionMovie.get());
    removeChild(mExplosionMovie.get());
    GameEntity::removeFromGame();
}

void Mine::destroy() {
    platform::trace("Mine.destroy()");
    GameEntity::destroy();
    removeChildren();
    mMineImage->dispose();
    mExplosionMovie->dispose();
}

}  // namespace entities
