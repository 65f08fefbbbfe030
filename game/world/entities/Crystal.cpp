/*
 * A crystal shows a still image while it can be picked up. collect() swaps the image for a
 * one-shot animation run by the shared juggler. When the animation completes, the crystal deletes
 * its record from the chunk and leaves the game. addToGame resets the state each time a record is
 * assigned, and stopAnimation undoes the listener, juggler and child steps that collect() took.
 */
#include "game/world/entities/Crystal.h"

#include "engine/render/display/Image.h"
#include "engine/render/display/MovieClip.h"
#include "engine/scene/animation/Juggler.h"
#include "engine/scene/events/Event.h"
#include "foundation/tilemap/EntityData.h"
#include "game/world/GameServices.h"
#include "game/world/MapChunk.h"
#include "platform/Trace.h"

namespace entities {

Crystal::Crystal(delvaroon::GameServices& services) : Collectible(TYPE, services) {
    mCrystalImage = centredImage("crystal");
    mCrystalMovie =
        std::make_shared<engine::display::MovieClip>(spriteTextures("crystal_animation"), 25);
    mCrystalMovie->loop(false);
    mCrystalMovie->pivotX(half(mCrystalMovie->width()));
    mCrystalMovie->pivotY(half(mCrystalMovie->height()));
    // The callback does nothing once the liveness handle has expired, so a late completion event
    // cannot reach a destroyed crystal.
    mAnimationComplete =
        platform::Function([this, alive = liveness()](engine::events::Event* event) {
            if (!alive.expired()) animationComplete(event);
        });
}

void Crystal::addToGame(delvaroon::MapChunk* mapChunk,
                        std::shared_ptr<kel::tilemap::EntityData> entityData) {
    Collectible::addToGame(mapChunk, std::move(entityData));
    // A missing record counts as a small crystal.
    mIsLarge = mEntityData && mEntityData->getNamedPropertyAsBoolean("isLarge");
    isCollectible = true;
    collectRadius = 8;
    // The movie is rewound and removeChildren drops any movie left from earlier use, so a reused
    // crystal starts with only its image.
    mCrystalMovie->currentFrame(0);
    // Only the texture changes: the image keeps the size of "crystal".
    mCrystalImage->texture(spriteTexture(mIsLarge ? "crystal_large" : "crystal"));
    removeChildren();
    addChild(mCrystalImage);
}

void Crystal::update(int32_t /*deltaTime*/) {
    x(mPosition.x());
    y(mPosition.y());
}

void Crystal::collect() {
    Collectible::collect();
    removeChild(mCrystalImage.get());
    addChild(mCrystalMovie);
    // The listener and the juggler entry are added on each collect and removed in stopAnimation.
    // mAnimating tells removeFromGame that this undo is still owed.
    mCrystalMovie->addEventListener(engine::events::Event::COMPLETE, mAnimationComplete);
    services().juggler()->add(mCrystalMovie);
    mCrystalMovie->currentFrame(0);
    mCrystalMovie->play();
    mAnimating = true;
}

void Crystal::stopAnimation() {
    mAnimating = false;
    mCrystalMovie->removeEventListener(engine::events::Event::COMPLETE, mAnimationComplete);
    mCrystalMovie->stop();
    removeChild(mCrystalMovie.get());
    services().juggler()->remove(mCrystalMovie.get());
}

void Crystal::animationComplete(engine::events::Event* /*event*/) {
    stopAnimation();
    // Deleting the record keeps a taken crystal from returning when its chunk's entities are added
    // again.
    if (mMapChunk) mMapChunk->deleteEntity(mEntityData);
    removeFromGame();
}

void Crystal::removeFromGame() {
    // Streamed out in the middle of its animation: the crystal was taken, so
    // its record goes now, and no stale callback may reach the crystal later
    // when it serves another record.
    if (mAnimating) {
        stopAnimation();
        if (mMapChunk) mMapChunk->deleteEntity(mEntityData);
    }
    Collectible::removeFromGame();
}

void Crystal::destroy() {
    platform::trace("Crystal.destroy()");
    Collectible::destroy();
    removeChildren();
    mCrystalImage->dispose();
    mCrystalMovie->dispose();
}

}  // namespace entities
