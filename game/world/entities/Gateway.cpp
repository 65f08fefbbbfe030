/*
 * Runs a sliding double door through closed, opening, open and closing states. addToGame reads the
 * cycle, link and one-way settings from the chunk's record, picks the starting state and lays out
 * the collision boxes. update advances timed cycles, while trigger, checkApproach, lockShut and
 * stopClosing are called from outside. openGate and closeGate re-arm the shared tweens, and their
 * completion callbacks settle the state and reset the cycle clock. trigger and uncountOpenGate
 * keep the session's open-gate count and its looping timer sound, using mCountedOpen so each gate
 * counts once.
 */
#include "game/world/entities/Gateway.h"

#include <numbers>

#include "engine/render/display/Image.h"
#include "engine/render/display/MovieClip.h"
#include "engine/scene/animation/DelayedCall.h"
#include "engine/scene/animation/Juggler.h"
#include "engine/scene/animation/Transitions.h"
#include "engine/scene/animation/Tween.h"
#include "engine/scene/display/Sprite.h"
#include "foundation/core/Maestro.h"
#include "foundation/tilemap/EntityData.h"
#include "game/world/GameServices.h"
#include "platform/Trace.h"

namespace entities {

using engine::animation::Transitions;

Gateway::Gateway(delvaroon::GameServices& services) : GameEntity(TYPE, services) {
    mFrameLeft = std::make_shared<engine::display::Image>(spriteTexture("gate1"));
    mFrameRight = std::make_shared<engine::display::Image>(spriteTexture("gate2"));
    mFrameLeftBlink =
        std::make_shared<engine::display::MovieClip>(spriteTextures("gate1_blink_"), 3);
    mFrameRightBlink =
        std::make_shared<engine::display::MovieClip>(spriteTextures("gate2_blink_"), 3);
    mGateLeft = std::make_shared<engine::display::Image>(spriteTexture("gate3"));
    mGateRight = std::make_shared<engine::display::Image>(spriteTexture("gate4"));

    const double wL = mFrameLeft->width();
    const double hL = mFrameLeft->height();
    const double wR = mFrameRight->width();
    const double hR = mFrameRight->height();

    mGateLeft->pivotY(half(mGateLeft->height()));
    // The left door pivots on its left edge at wL, the inner edge of the left frame; the right
    // door pivots on its right edge at WIDTH minus wR, the inner edge of the right frame.
    mGateLeft->x(wL);
    mGateRight->pivotX(mGateRight->width());
    mGateRight->pivotY(half(mGateRight->height()));
    mGateRight->x(WIDTH - wR);
    // The doors sit in their own clipped sprite, added before any frame, so the frames that
    // showStaticFrames or showBlinkingFrames add later draw over them.
    mGate = std::make_shared<engine::display::Sprite>();
    mGate->addChild(mGateLeft);
    mGate->addChild(mGateRight);
    addChild(mGate);

    mFrameLeft->pivotY(half(hL));
    mFrameLeft->x(0);
    mFrameLeftBlink->pivotY(half(hL));
    // The right frame and its blink pivot on their right edge, so placing them at WIDTH puts that
    // edge at 144.
    mFrameRight->pivotX(wR);
    mFrameRight->pivotY(half(hR));
    mFrameRight->x(WIDTH);
    mFrameRightBlink->pivotX(wR);
    mFrameRightBlink->pivotY(half(hR));
    mFrameRightBlink->x(WIDTH);

    // The doors show only in the opening, 2 units under each frame.
    mClipRect.setTo(wL - 2, -half(hL), WIDTH - wR - wL + 4, hL);
    mGate->clipRect(&mClipRect);

    // The approach is measured from a fixed point (the left door's end as
    // built), not from wherever a previous use left the door.
    mCenterOffset = mGateLeft->x() + mGateLeft->width();

    // Each callback holds only a weak handle to the liveness token, so once the entity is gone the
    // juggler's call does nothing instead of touching a dead object.
    auto alive = liveness();
    mOpenComplete = platform::Function([this, alive] {
        if (!alive.expired()) openComplete();
    });
    mCloseComplete = platform::Function([this, alive] {
        if (!alive.expired()) closeComplete();
    });
    mPlayClosingSound = platform::Function([this, alive] {
        if (!alive.expired()) playClosingSound();
    });
    // One pair of tweens and one delayed call are built here and reset for every movement.
    mTweenL = std::make_shared<engine::animation::Tween>(mGateLeft, OPENING_TIME);
    mTweenR = std::make_shared<engine::animation::Tween>(mGateRight, OPENING_TIME);
    mSoundDelay = std::make_shared<engine::animation::DelayedCall>(mPlayClosingSound, 1.33);
}

Gateway::~Gateway() = default;

void Gateway::addToGame(delvaroon::MapChunk* mapChunk,
                        std::shared_ptr<kel::tilemap::EntityData> entityData) {
    GameEntity::addToGame(mapChunk, std::move(entityData));
    const kel::tilemap::EntityData& data = *mEntityData;
    mCycleClosed = static_cast<uint32_t>(data.getNamedPropertyAsInteger("cycleClosed"));
    // mCycleOpen is the end of the whole cycle, not the open length: with cycleClosed 2000 and
    // cycleOpen 3000 the gate is closed from 0 to 2000 and open until 5000.
    mCycleOpen = static_cast<uint32_t>(data.getNamedPropertyAsInteger("cycleOpen")) + mCycleClosed;
    mCycleTime = static_cast<uint32_t>(data.getNamedPropertyAsInteger("cycleStart"));
    mVertical = data.getNamedPropertyAsBoolean("isVertical");
    mOneWay = data.getNamedPropertyAsBoolean("isOneWay");
    mLinkID = data.getNamedPropertyAsInteger("linkID");
    if (mOneWay) mCycleTime = mCycleClosed = mCycleOpen = 0;
    // With a period of 5000, a start of 12000 becomes 11999 % 5000 + 1 = 2000 (still closed), and
    // 7500 becomes 2500 (open).
    mCycleTime = reduceCycleTime(mCycleTime, mCycleOpen);
    mGateBlocked = false;
    mCountedOpen = false;

    // Turning by 90 degrees maps the local x along the gate to world y, so the vertical branch
    // swaps the axes of every box.
    rotation(mVertical ? std::numbers::pi / 2 : 0.0);
    const double x = mPosition.x();
    const double y = mPosition.y();
    const double wL = mFrameLeft->width(), hL = mFrameLeft->height();
    const double wR = mFrameRight->width(), hR = mFrameRight->height();
    const double w3 = mGateLeft->width(), h3 = mGateLeft->height();
    const double w4 = mGateRight->width(), h4 = mGateRight->height();
    mCenterPosition.setTo(mPosition);
    if (!mVertical) {
        // Box sizes are the halved image sizes less 4; the door boxes get their position along the
        // gate from updateDoorBoxes below.
        const double lw = half(wL) - 4, rw = half(wR) - 4;
        frameBoundingBoxL.moveAndResize(x + lw, y, lw, half(hL) - 4);
        frameBoundingBoxR.moveAndResize(x + WIDTH - rw, y, rw, half(hR) - 4);
        gateBoundingBoxL.moveAndResize(x, y, half(w3), half(h3) - 4);
        gateBoundingBoxR.moveAndResize(x, y, half(w4), half(h4) - 4);
        // The approach point lies mCenterOffset along the gate from the entity's position.
        mCenterPosition.setX(x + mCenterOffset);
    } else {
        const double lh = half(wL) - 4, rh = half(wR) - 4;
        frameBoundingBoxL.moveAndResize(x, y + lh, half(hL) - 4, lh);
        frameBoundingBoxR.moveAndResize(x, y + WIDTH - rh, half(hR) - 4, rh);
        gateBoundingBoxL.moveAndResize(x, y, half(h3) - 4, half(w3));
        gateBoundingBoxR.moveAndResize(x, y, half(h4) - 4, half(w4));
        mCenterPosition.setY(y + mCenterOffset);
    }

    // Only an opened one-way gate (2) or a locked one (0) saves its state.
    if (data.hasNamedProperty("savedState"))
        mGateState =
            static_cast<uint32_t>(data.getNamedPropertyAsInteger("savedState")) == GATE_OPEN
                ? GATE_OPEN
                : GATE_CLOSED;
    else
        mGateState = mCycleTime > mCycleClosed ? GATE_OPEN : GATE_CLOSED;
    // The doors jump to their end positions without animating, since a pooled gate may have been
    // left mid-movement.
    placeDoors(mGateState == GATE_OPEN);
    updateDoorBoxes();

    // Textures are set on every add because the pooled gate may have been a triggered gate or a
    // plain one last time.
    if (isTriggeredGate()) {
        mFrameLeft->texture(spriteTexture("gate1_green"));
        mFrameRight->texture(spriteTexture("gate2_green"));
        const auto& juggler = services().juggler();
        juggler->add(mFrameLeftBlink);
        juggler->add(mFrameRightBlink);
        mFrameLeftBlink->play();
        mFrameRightBlink->play();
        // An open triggered gate shows steady green frames and a closed one blinks.
        if (mGateState == GATE_OPEN)
            showStaticFrames();
        else
            showBlinkingFrames();
    } else {
        mFrameLeft->texture(spriteTexture("gate1"));
        mFrameRight->texture(spriteTexture("gate2"));
        showStaticFrames();
    }
}

void Gateway::placeDoors(bool open) {
    mGateLeft->x(open ? LEFT_OPEN : LEFT_CLOSED);
    mGateRight->x(open ? RIGHT_OPEN : RIGHT_CLOSED);
}

void Gateway::updateDoorBoxes() {
    // Both doors use the left door box's half size.
    if (!mVertical) {
        // The left door's box centre lies hw to the right of its left-edge pivot, and the right
        // door's box centre lies hw to the left of its right-edge pivot.
        const double hw = gateBoundingBoxL.hw();
        gateBoundingBoxL.setX(mPosition.x() + mGateLeft->x() + hw);
        gateBoundingBoxR.setX(mPosition.x() + mGateRight->x() - hw);
    } else {
        const double hh = gateBoundingBoxL.hh();
        gateBoundingBoxL.setY(mPosition.y() + mGateLeft->x() + hh);
        gateBoundingBoxR.setY(mPosition.y() + mGateRight->x() - hh);
    }
}

void Gateway::showStaticFrames() {
    removeChild(mFrameLeftBlink.get());
    removeChild(mFrameRightBlink.get());
    addChild(mFrameLeft);
    addChild(mFrameRight);
}

void Gateway::showBlinkingFrames() {
    removeChild(mFrameLeft.get());
    removeChild(mFrameRight.get());
    addChild(mFrameLeftBlink);
    addChild(mFrameRightBlink);
}

void Gateway::update(int32_t deltaTime) {
    // Only a resting gate counts time: an open gate with a nonzero cycle, or a closed gate with no
    // link id. Opening and closing gates, and closed triggered gates, wait.
    const bool cycling =
        (mGateState == GATE_OPEN && mCycleOpen != 0) || (mGateState == GATE_CLOSED && mLinkID == 0);
    if (cycling) {
        mCycleTime += static_cast<uint32_t>(deltaTime);
        // A blocked gate keeps counting but never changes state here.
        if (mGateState == GATE_OPEN && mCycleTime > mCycleOpen && !mGateBlocked)
            closeGate();
        else if (mGateState == GATE_CLOSED && mCycleTime > mCycleClosed && !mGateBlocked)
            openGate();
    }
    // Door boxes are refreshed every frame because the tweens move the doors.
    updateDoorBoxes();
}

void Gateway::openGate() {
    const auto& juggler = services().juggler();
    mGateState = GATE_OPENING;
    // A pending bang from an interrupted close is cancelled so it does not sound while the doors
    // open.
    juggler->remove(mSoundDelay.get());
    mTweenL->reset(mGateLeft, OPENING_TIME, Transitions::EASE_IN_OUT);
    mTweenL->animate("x", LEFT_OPEN);
    // Only the left tween carries the callback; both tweens last 1.8 s, so its end marks the end
    // of the whole movement.
    mTweenL->onComplete(mOpenComplete);
    juggler->add(mTweenL);
    mTweenR->reset(mGateRight, OPENING_TIME, Transitions::EASE_IN_OUT);
    mTweenR->animate("x", RIGHT_OPEN);
    juggler->add(mTweenR);
    if (isTriggeredGate()) showStaticFrames();
    playAtGate("door_open", 0.6);
}

void Gateway::openComplete() {
    mGateState = GATE_OPEN;
    // Starting the open phase at mCycleClosed makes it last cycleOpen: from 2000 it closes after
    // passing 5000, 3000 ms later.
    mCycleTime = mCycleClosed;
}

void Gateway::closeGate() {
    const auto& juggler = services().juggler();
    mGateState = GATE_CLOSING;
    mTweenL->reset(mGateLeft, CLOSING_TIME, Transitions::EASE_IN_OUT);
    mTweenL->animate("x", LEFT_CLOSED);
    mTweenL->onComplete(mCloseComplete);
    juggler->add(mTweenL);
    mTweenR->reset(mGateRight, CLOSING_TIME, Transitions::EASE_IN_OUT);
    mTweenR->animate("x", RIGHT_CLOSED);
    juggler->add(mTweenR);
    // The bang is timed 1.33 s into the 1.8 s close.
    mSoundDelay->reset(mPlayClosingSound, 1.33);
    juggler->add(mSoundDelay);
    playAtGate("door_closing", 0.6);
    if (isTriggeredGate()) {
        showBlinkingFrames();
        // This bubbling event carries the link id so linked triggers can react to the close.
        dispatchEventWith(CLOSING_EVENT, true, mLinkID);
        mMaestro->playSound("negative", 0.6);
    }
    // Closing ends this gate's place in the open-gate count.
    uncountOpenGate();
}

void Gateway::closeComplete() {
    mGateState = GATE_CLOSED;
    // Zero restarts the closed phase of the cycle.
    mCycleTime = 0;
}

void Gateway::playClosingSound() {
    playAtGate("door_bang", 0.7);
}

void Gateway::trigger(bool /*triggeredByExplosion*/) {
    // A closing gate is not excluded, so triggering one mid-close reverses the doors.
    if (mGateState == GATE_OPEN || mGateState == GATE_OPENING) return;
    openGate();
    mMaestro->playSound("confirm_blip", 0.35);
    // A gate joins the session's count once per opening, however often it is triggered.
    if (mCountedOpen) return;
    mCountedOpen = true;
    const int32_t openGates = services().openGates() + 1;
    services().openGates(openGates);
    // The first open gate starts the looping timer sound.
    if (openGates == 1) mMaestro->playSound("gate_timer", 0.2, 0.0, true);
}

void Gateway::uncountOpenGate() {
    if (!mCountedOpen) return;
    mCountedOpen = false;
    const int32_t openGates = services().openGates();
    // The count never goes below zero.
    if (openGates <= 0) return;
    services().openGates(openGates - 1);
    if (openGates == 1) mMaestro->stopSound("gate_timer");
}

void Gateway::checkApproach(const kel::utils::Vector2D& playerPosition) {
    if (!mOneWay || mGateState != GATE_CLOSED) return;
    // A squared distance of 36000 is a radius of about 190 units around the approach point.
    if (mCenterPosition.distanceSquared(playerPosition) < 36000) {
        mMaestro->playSound("confirm_blip", 0.35);
        openGate();
        // Writing to the chunk's record makes a later addToGame restore this gate open.
        mEntityData->setNamedProperty("savedState", static_cast<int>(GATE_OPEN));
    }
}

void Gateway::lockShut() {
    if (!mOneWay) return;
    // Any state other than closed, including opening, is sent to close.
    if (mGateState != GATE_CLOSED) closeGate();
    mEntityData->setNamedProperty("savedState", static_cast<int>(GATE_CLOSED));
    // The record stops marking the gate as one-way, so the next addToGame treats it as an ordinary
    // gate, and mGateBlocked stops update from cycling it for the rest of this stay.
    mEntityData->setNamedProperty("isOneWay", 0);
    mOneWay = false;
    mGateBlocked = true;
}

void Gateway::stopClosing() {
    const auto& juggler = services().juggler();
    juggler->remove(mTweenL.get());
    juggler->remove(mTweenR.get());
    juggler->remove(mSoundDelay.get());
    mMaestro->stopSound("door_closing");
    // The doors stay where the tweens stopped; closeComplete is not called.
    mGateState = GATE_CLOSED;
    // Wraps for a closed phase under 800 ms: the gate then opens at once.
    mCycleTime = mCycleClosed - 800u;
}

void Gateway::removeFromGame() {
    // The base runs first to detach the gate from its parent before its animations are dropped.
    GameEntity::removeFromGame();
    uncountOpenGate();
    const auto& juggler = services().juggler();
    juggler->remove(mTweenL.get());
    juggler->remove(mTweenR.get());
    juggler->remove(mFrameLeftBlink.get());
    juggler->remove(mFrameRightBlink.get());
    juggler->remove(mSoundDelay.get());
    // Both frame sets are removed so that the next addToGame adds back only the right one; the
    // door sprite stays a child.
    removeChild(mFrameLeftBlink.get());
    removeChild(mFrameRightBlink.get());
    removeChild(mFrameLeft.get());
    removeChild(mFrameRight.get());
}

void Gateway::destroy() {
    platform::trace("Gateway.destroy()");
    // Base destroy calls removeFromGame if the gate is still added.
    GameEntity::destroy();
    mGate->removeChildren();
    removeChildren();
    for (const auto& image : {mFrameLeft, mFrameRight, mGateLeft, mGateRight}) image->dispose();
    mFrameLeftBlink->dispose();
    mFrameRightBlink->dispose();
    gateBoundingBoxL.destroy();
    gateBoundingBoxR.destroy();
    frameBoundingBoxL.destroy();
    frameBoundingBoxR.destroy();
}

void Gateway::playAtGate(const char* sound, double volume) {
    // The sound is played at the gate's position, with the session camera passed in.
    mMaestro->playSoundAtPosition(sound, mPosition, volume, &services().camera());
}

}  // namespace entities
