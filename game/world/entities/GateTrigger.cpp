/*
 * Drives a gate trigger's sound, beam and event. checkTrigger takes the ship's position, fades a
 * looping hum by distance and fires the trigger event while the ship is inside the beam. trigger
 * and gateClosing swap the projector between blinking and static and shrink or regrow the beam
 * with one reused tween. update counts down the lock that gateClosing sets, which keeps
 * checkTrigger from firing again at once.
 */
#include "game/world/entities/GateTrigger.h"

#include "engine/render/display/Image.h"
#include "engine/render/display/MovieClip.h"
#include "engine/scene/animation/Juggler.h"
#include "engine/scene/animation/Transitions.h"
#include "engine/scene/animation/Tween.h"
#include "foundation/core/Maestro.h"
#include "foundation/core/SoundObject.h"
#include "foundation/tilemap/EntityData.h"
#include "game/world/GameServices.h"
#include "platform/Trace.h"

namespace entities {

using engine::animation::Transitions;

GateTrigger::GateTrigger(delvaroon::GameServices& services) : GameEntity(TYPE, services) {
    mProjectorImage = std::make_shared<engine::display::Image>(spriteTexture("trigger_green"));
    mProjectorImage->pivotX(half(mProjectorImage->width()));
    // Projector pieces pivot 5 units below their top edge.
    mProjectorImage->pivotY(5);
    mProjectorBlink =
        std::make_shared<engine::display::MovieClip>(spriteTextures("trigger_blink_"), 3);
    mProjectorBlink->pivotX(half(mProjectorBlink->width()));
    mProjectorBlink->pivotY(5);
    // Pivot at the bottom: the beam rises above the trigger's position.
    mBeamMovie = std::make_shared<engine::display::MovieClip>(spriteTextures("keybeam_"), 15);
    mBeamMovie->pivotX(half(mBeamMovie->width()));
    mBeamMovie->pivotY(mBeamMovie->height());
    mBeamTween = std::make_shared<engine::animation::Tween>(mBeamMovie, 0.35);
    // The box uses half the projector's size, with 2 less in height; addToGame then places it
    // under the trigger's position.
    mBoundingBox.resizeTo(half(mProjectorImage->width()), half(mProjectorImage->height()) - 2);
}

GateTrigger::~GateTrigger() = default;

void GateTrigger::addToGame(delvaroon::MapChunk* mapChunk,
                            std::shared_ptr<kel::tilemap::EntityData> entityData) {
    GameEntity::addToGame(mapChunk, std::move(entityData));
    // Unlike the base, this dereferences the record, so a trigger must be added with one.
    mLinkID = mEntityData->getNamedPropertyAsInteger("linkID");
    mBoundingBox.moveTo(mPosition.x(), mPosition.y() + mBoundingBox.hh() + 2);
    // A pooled trigger may come back open or humming, so it is reset to closed and silent with the
    // full-length beam.
    mIsOpen = false;
    mIsActive = false;
    mTriggerLocked = 0;
    mBeamMovie->scaleY(1);
    mBeamMovie->y(0);
    const auto& juggler = services().juggler();
    juggler->add(mBeamMovie);
    juggler->add(mProjectorBlink);
    // Only the blinking projector is shown; the static image replaces it when trigger() runs.
    addChild(mBeamMovie);
    addChild(mProjectorBlink);
    mBeamMovie->play();
    mProjectorBlink->play();
}

void GateTrigger::checkTrigger(const kel::utils::Vector2D& playerPosition) {
    const double distance = mPosition.distanceSquared(playerPosition);
    mRelativePosition.setTo(mPosition);
    mRelativePosition.subtract(playerPosition);

    if (distance < HUM_DISTANCE && !mIsOpen) {
        if (!mIsActive) {
            mIsActive = true;
            // The looping hum is started once; later frames only change its volume.
            mMaestro->playSound("energy_hum", 1.0, 0.0, true);
        }
        if (auto hum = mMaestro->getSound("energy_hum"))
            hum->setVolume(1.0 - distance / HUM_DISTANCE);
    } else {
        stopHum();
    }

    // The relative position is trigger minus ship, so ry between 0 and 102 puts the ship up to 102
    // units above the trigger (smaller y), and rx between -18 and 18 keeps it within the beam's
    // width.
    const double rx = mRelativePosition.x();
    const double ry = mRelativePosition.y();
    // While the ship stays in the beam the event goes out every frame; the
    // gates ignore it while they are opening or open.
    if (ry > 0 && ry < 102 && rx > -18 && rx < 18 && mTriggerLocked == 0) {
        trigger();
        dispatchEventWith(TRIGGER_EVENT, true, mLinkID);
    }
}

void GateTrigger::stopHum() {
    // The guard makes repeated calls cheap and means stopSound runs only once per hum.
    if (!mIsActive) return;
    mIsActive = false;
    mMaestro->stopSound("energy_hum");
}

void GateTrigger::trigger(bool /*triggeredByExplosion*/) {
    // Firing again while open does nothing, so the events checkTrigger sends every frame leave the
    // beam alone.
    if (mIsOpen) return;
    mIsOpen = true;
    // The beam tweens to half height and moves down 50 units over 0.35 s, and the green static
    // projector replaces the blinking one.
    tweenBeam(0.35, Transitions::EASE_OUT, 0.5, 50);
    removeChild(mProjectorBlink.get());
    addChild(mProjectorImage);
}

void GateTrigger::gateClosing() {
    mIsOpen = false;
    removeChild(mProjectorImage.get());
    addChild(mProjectorBlink);
    tweenBeam(0.25, Transitions::EASE_IN_OUT, 1, 0);
    // The lock lets the ship stay in the beam while the gate closes without firing again for 500
    // ms.
    mTriggerLocked = LOCK_TIME;
}

void GateTrigger::tweenBeam(double time, const char* transition, double scaleY, double y) {
    auto& juggler = services().engineJuggler();
    // Any running beam tween is dropped first so two tweens never drive scaleY and y at once; the
    // single tween object is then reset and added again.
    juggler.removeTweens(mBeamMovie.get());
    mBeamTween->reset(mBeamMovie, time, transition);
    mBeamTween->animate("scaleY", scaleY);
    mBeamTween->animate("y", y);
    juggler.add(mBeamTween);
}

void GateTrigger::update(int32_t deltaTime) {
    if (mTriggerLocked > 0) {
        mTriggerLocked -= deltaTime;
        // Clamped at 0 because checkTrigger tests for exactly 0: 500 ms counted down in 16 ms
        // frames reaches -12 on the 32nd frame and becomes 0.
        if (mTriggerLocked < 0) mTriggerLocked = 0;
    }
}

void GateTrigger::pause() {
    platform::trace("GateTrigger.pause()");
    // Clearing mIsActive lets the next checkTrigger near the trigger start the hum again.
    stopHum();
}

void GateTrigger::removeFromGame() {
    removeChildren();
    const auto& juggler = services().juggler();
    juggler->remove(mBeamMovie.get());
    juggler->remove(mProjectorBlink.get());
    // The beam tween runs on the engine's juggler, not the session's, so it has to be removed
    // there.
    services().engineJuggler().remove(mBeamTween.get());
    // A trigger that leaves while humming would otherwise hum for ever.
    stopHum();
    GameEntity::removeFromGame();
}

void GateTrigger::destroy() {
    platform::trace("GateTrigger.destroy()");
    // Base destroy calls removeFromGame when the trigger is added; the removals that follow also
    // cover a trigger that was never added.
    GameEntity::destroy();
    removeChildren();
    const auto& juggler = services().juggler();
    juggler->remove(mBeamMovie.get());
    juggler->remove(mProjectorBlink.get());
    mProjectorImage->dispose();
    mProjectorBlink->dispose();
    mBeamMovie->dispose();
    mBoundingBox.destroy();
}

}  // namespace entities
