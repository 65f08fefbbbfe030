/*
 * Builds a landing pad's display pieces once in the constructor, then in addToGame chooses which
 * to show from the record's "isStart" and "hasFuel" flags and places the two collision boxes
 * around the pad's position. A start pad shows its own textures and an antenna. A fuel pad runs
 * the green beacon and the arrows on the services' juggler, and an empty pad shows the red beacon.
 * setFuelEmpty, hideArrows and showArrows swap these pieces later, and removeFromGame and destroy
 * take them off the juggler and the display list.
 */
#include "game/world/entities/Landingpad.h"

#include "engine/render/display/Image.h"
#include "engine/render/display/MovieClip.h"
#include "engine/scene/animation/Juggler.h"
#include "foundation/tilemap/EntityData.h"
#include "game/world/GameServices.h"
#include "platform/Trace.h"

namespace entities {

Landingpad::Landingpad(delvaroon::GameServices& services)
    : GameEntity(TYPE, services), topBoundingBox(0, 0, 42, 7), baseBoundingBox(0, 0, 16, 34) {
    mPadImage = centredImage("landingpad");
    addChild(mPadImage);

    mRedBeacon = std::make_shared<engine::display::Image>(spriteTexture("pad_redbeacon"));
    mRedBeacon->x(24);
    mRedBeacon->y(-83);

    // Bright for 1.2 s, then a quick flicker up and down again.
    mGreenBeacon = std::make_shared<engine::display::MovieClip>(spriteTextures("pad_beacon"), 16);
    mGreenBeacon->addFrame(spriteTexture("pad_beacon3"));
    mGreenBeacon->addFrame(spriteTexture("pad_beacon2"));
    mGreenBeacon->setFrameDuration(0, 1.2);
    mGreenBeacon->setFrameDuration(3, 0.2);
    mGreenBeacon->x(24);
    mGreenBeacon->y(-83);

    mArrows = std::make_shared<engine::display::MovieClip>(spriteTextures("fuel_"), 10);
    mArrows->setFrameDuration(9, 1.5);
    // Centres the arrows horizontally over the pad's x.
    mArrows->pivotX(half(mArrows->width()));
    mArrows->x(0);
    mArrows->y(-110);
}

void Landingpad::addToGame(delvaroon::MapChunk* mapChunk,
                           std::shared_ptr<kel::tilemap::EntityData> entityData) {
    GameEntity::addToGame(mapChunk, std::move(entityData));
    // A missing record reads as no fuel and not a start pad.
    hasFuel = mEntityData && mEntityData->getNamedPropertyAsBoolean("hasFuel");
    mIsStart = mEntityData && mEntityData->getNamedPropertyAsBoolean("isStart");
    const double x = mPosition.x();
    const double y = mPosition.y();
    topBoundingBox.moveTo(x, y - 31);

    // The start branch returns before any fuel check, so a start pad never animates the beacon or
    // the arrows even when its record says it has fuel.
    if (mIsStart) {
        mPadImage->texture(spriteTexture("landingpad_start"));
        baseBoundingBox.moveAndResize(x + 6, y + 7, 24, 34);
        mRedBeacon->texture(spriteTexture("pad_antennae"));
        addChild(mRedBeacon);
        return;
    }
    // Textures are set again on every addToGame because an earlier start-pad placement may have
    // swapped them on these same images.
    mPadImage->texture(spriteTexture("landingpad"));
    baseBoundingBox.moveAndResize(x - 2, y + 7, 16, 34);
    mRedBeacon->texture(spriteTexture("pad_redbeacon"));
    if (!hasFuel) {
        addChild(mRedBeacon);
    } else {
        addChild(mGreenBeacon);
        services().juggler()->add(mGreenBeacon);
        addChild(mArrows);
        services().juggler()->add(mArrows);
    }
}

void Landingpad::setFuelEmpty() {
    if (!hasFuel) return;
    const auto& juggler = services().juggler();
    juggler->remove(mGreenBeacon.get());
    juggler->remove(mArrows.get());
    removeChild(mGreenBeacon.get());
    removeChild(mArrows.get());
    addChild(mRedBeacon);
    hasFuel = false;
    // Writing 0 into the record keeps the pad empty when the chunk later builds it again from that
    // record.
    if (mEntityData) mEntityData->setNamedProperty("hasFuel", 0);
}

void Landingpad::hideArrows() {
    services().juggler()->remove(mArrows.get());
    removeChild(mArrows.get());
}

void Landingpad::showArrows() {
    // The start pad never shows arrows, whatever its record says.
    if (!hasFuel || mIsStart) return;
    services().juggler()->add(mArrows);
    addChild(mArrows);
}

void Landingpad::removeFromGame() {
    GameEntity::removeFromGame();
    const auto& juggler = services().juggler();
    juggler->remove(mGreenBeacon.get());
    juggler->remove(mArrows.get());
    removeChild(mGreenBeacon.get());
    removeChild(mRedBeacon.get());
    removeChild(mArrows.get());
}

void Landingpad::update(int32_t /*deltaTime*/) {}

void Landingpad::destroy() {
    platform::trace("Landingpad.destroy()");
    GameEntity::destroy();
    removeChildren();
    mPadImage->dispose();
    mRedBeacon->dispose();
    mGreenBeacon->dispose();
    mArrows->dispose();
    topBoundingBox.destroy();
    baseBoundingBox.destroy();
}

}  // namespace entities
