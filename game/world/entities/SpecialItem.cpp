/*
 * Prepares one centred image for each special kind plus a relic animation. addToGame shows the
 * image that imageIndex picks for the record's "subtype", or plays the animation for a relic. Each
 * update copies mPosition to the display position and spins a cluster, and collect deletes the
 * record from the chunk and takes the item out of the game.
 */
#include "game/world/entities/SpecialItem.h"

#include "engine/render/display/Image.h"
#include "engine/render/display/MovieClip.h"
#include "engine/scene/animation/Juggler.h"
#include "foundation/tilemap/EntityData.h"
#include "game/world/GameServices.h"
#include "game/world/MapChunk.h"
#include "platform/Trace.h"

namespace entities {

namespace {

const char* const TEXTURES[10] = {"cluster",           "special_magnet",      "special_fuel",
                                  "special_repair",    "special_mult",        "special_shield",
                                  "special_armor",     "special_positioning", "special_locator",
                                  "relic_animation_00"};

}  // namespace

SpecialItem::SpecialItem(delvaroon::GameServices& services) : Collectible(TYPE, services) {
    for (std::size_t i = 0; i < mImages.size(); ++i) {
        mImages[i] = std::make_shared<engine::display::Image>(spriteTexture(TEXTURES[i]));
        mImages[i]->alignPivot("center", "center");
    }
    mMovie = std::make_shared<engine::display::MovieClip>(spriteTextures("relic_animation_"), 12);
    mMovie->alignPivot("center", "center");
}

std::size_t SpecialItem::imageIndex(uint32_t subtype) {
    // The relic finder looks like the altimeter; unknown kinds like a cluster.
    if (subtype == SPECIAL_RELICFINDER) return SPECIAL_ALTIMETER;
    // Example: subtype 10 shows image 7, subtype 4 shows its own image 4, and 12 falls back to
    // image 0.
    return subtype <= SPECIAL_RELIC ? subtype : SPECIAL_CLUSTER;
}

void SpecialItem::addToGame(delvaroon::MapChunk* mapChunk,
                            std::shared_ptr<kel::tilemap::EntityData> entityData) {
    Collectible::addToGame(mapChunk, std::move(entityData));
    mSubtype = mEntityData
                   ? static_cast<uint32_t>(mEntityData->getNamedPropertyAsInteger("subtype"))
                   : SPECIAL_CLUSTER;
    mImage = mImages[imageIndex(mSubtype)];
    // Clears any spin a cluster built up during an earlier placement of this same image.
    mImage->rotation(0);
    isCollectible = true;
    // Every placement makes the item collectable within radius 13.
    collectRadius = 13;
    if (mSubtype == SPECIAL_RELIC) {
        addChild(mMovie);
        services().juggler()->add(mMovie);
        mMovie->play();
    } else {
        addChild(mImage);
    }
}

void SpecialItem::update(int32_t /*deltaTime*/) {
    x(mPosition.x());
    y(mPosition.y());
    // Once per frame, whatever the frame's length.
    if (mSubtype == SPECIAL_CLUSTER) mImage->rotation(mImage->rotation() + 0.04);
}

void SpecialItem::collect() {
    Collectible::collect();
    if (mMapChunk) mMapChunk->deleteEntity(mEntityData);
    removeFromGame();
}

void SpecialItem::removeFromGame() {
    mMovie->stop();
    services().juggler()->remove(mMovie.get());
    if (mImage) removeChild(mImage.get());
    removeChild(mMovie.get());
    Collectible::removeFromGame();
}

void SpecialItem::destroy() {
    Collectible::destroy();
    // Every prepared image and the movie, not only the one shown last.
    removeChildren();
    // Index 9's still image is never shown, since relics use the movie, but it is disposed like
    // the rest.
    for (auto& image : mImages) image->dispose();
    mMovie->dispose();
    mImage = nullptr;
}

}  // namespace entities
