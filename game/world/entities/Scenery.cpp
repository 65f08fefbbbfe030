/*
 * Prepares one centred image for each scenery subtype up front. addToGame then shows the image the
 * record's "subtype" picks, or none when that code is out of range. removeFromGame and destroy
 * take the shown image off again, and destroy also disposes every prepared image.
 */
#include "game/world/entities/Scenery.h"

#include <string>

#include "engine/render/display/Image.h"
#include "foundation/tilemap/EntityData.h"
#include "platform/Trace.h"

namespace entities {

namespace {

const char* const TEXTURES[Scenery::NUM_SUBTYPES] = {
    "vines1", "area2",     "area3",      "area4",  "area5",  "arrows", "nest",
    "matrix", "shipwreck", "floodlight", "bones1", "bones2", "mole"};

}  // namespace

Scenery::Scenery(delvaroon::GameServices& services) : GameEntity(TYPE, services) {
    for (int32_t i = 0; i < NUM_SUBTYPES; ++i) {
        mImages[static_cast<std::size_t>(i)] =
            std::make_shared<engine::display::Image>(spriteTexture(TEXTURES[i]));
        mImages[static_cast<std::size_t>(i)]->alignPivot("center", "center");
    }
}

void Scenery::addToGame(delvaroon::MapChunk* mapChunk,
                        std::shared_ptr<kel::tilemap::EntityData> entityData) {
    GameEntity::addToGame(mapChunk, std::move(entityData));
    // A missing record gives subtype 0, the vines picture.
    mSubtype = mEntityData ? mEntityData->getNamedPropertyAsInteger("subtype") : 0;
    if (mSubtype >= 0 && mSubtype < NUM_SUBTYPES) {
        mImage = mImages[static_cast<std::size_t>(mSubtype)];
        addChild(mImage);
    } else {
        // The map's codes 73 to 75 have no picture: such a piece shows nothing.
        mImage = nullptr;
        platform::trace("Scenery.addToGame(): no picture for subtype " + std::to_string(mSubtype));
    }
}

void Scenery::removeFromGame() {
    // Only an image that addToGame added is removed; a subtype without a picture left mImage null.
    if (mImage) removeChild(mImage.get());
    GameEntity::removeFromGame();
}

void Scenery::update(int32_t /*deltaTime*/) {}

void Scenery::destroy() {
    platform::trace("Scenery.destroy()");
    GameEntity::destroy();
    if (mImage) removeChild(mImage.get());
    mImage = nullptr;
    // Nulling each pointer lets a second destroy skip the images it has already disposed.
    for (auto& image : mImages) {
        if (image) image->dispose();
        image = nullptr;
    }
}

}  // namespace entities
