/*
 * Places a laser emitter facing one of four directions and runs its beam on a timed cycle.
 * addToGame reads the direction and timings from the record, positions the emitter and beam boxes,
 * and adds the looping beam clip to the juggler once. After that, update only adds the beam to or
 * removes it from the display list, and plays or stops it, as the cycle time crosses the on and
 * period limits.
 */
#include "game/world/entities/MiningLaser.h"

#include <numbers>
#include <string>

#include "engine/render/display/Image.h"
#include "engine/render/display/MovieClip.h"
#include "engine/scene/animation/Juggler.h"
#include "foundation/tilemap/EntityData.h"
#include "game/world/GameServices.h"
#include "platform/Trace.h"

namespace entities {

namespace {

// Per fire direction: the beam clip's place relative to the laser and its
// rotation. The beam box is a line 256 long and 1 thick along the clip.
struct BeamPlacement {
    double x;
    double y;
    double rotation;
};
// Indexed by fire direction: 0 up, 1 right, 2 down, 3 left. The rotated entries turn the upright
// beam clip sideways.
constexpr BeamPlacement BEAMS[4] = {
    {-6, -270, 0},
    {14, 3, -std::numbers::pi / 2},
    {-3, 14, 0},
    {-270, 6, -std::numbers::pi / 2},
};

}  // namespace

MiningLaser::MiningLaser(delvaroon::GameServices& services) : GameEntity(TYPE, services) {
    for (const char* name : {"laser1", "laser2", "laser3", "laser4"}) mLaserSounds.addSound(name);
    mLaserSounds.setOrder(kel::core::SoundCollection::PLAY_RANDOM);
    mLaserSounds.setVolume(1.0);
    mBeam = std::make_shared<engine::display::MovieClip>(spriteTextures("laser_"), 15);
    mBeam->loop(true);
    for (std::size_t i = 0; i < mLaserImages.size(); ++i)
        mLaserImages[i] = centredImage("laser0" + std::to_string(i + 1));
}

void MiningLaser::addToGame(delvaroon::MapChunk* mapChunk,
                            std::shared_ptr<kel::tilemap::EntityData> entityData) {
    GameEntity::addToGame(mapChunk, std::move(entityData));
    const kel::tilemap::EntityData& data = *mEntityData;
    mFireDirection = static_cast<uint32_t>(data.getNamedPropertyAsInteger("fireDirection"));
    if (mFireDirection > 3) {
        // The chunk writes 0 to 3; anything else fires up.
        platform::trace("MiningLaser.addToGame(): invalid fire direction " +
                        std::to_string(mFireDirection));
        mFireDirection = 0;
    }
    mCycleOn = static_cast<uint32_t>(data.getNamedPropertyAsInteger("cycleOn"));
    // Example: cycleOn 500 and cycleOff 1000 give 1500, so the beam fires from 0 to 500 ms and
    // restarts at 1500.
    mCycleOff = static_cast<uint32_t>(data.getNamedPropertyAsInteger("cycleOff")) + mCycleOn;
    mCycleTime = reduceCycleTime(
        static_cast<uint32_t>(data.getNamedPropertyAsInteger("cycleStart")), mCycleOff);

    const double x = mPosition.x();
    const double y = mPosition.y();
    mLaser = mLaserImages[mFireDirection];
    laserBoundingBox.moveAndResize(x, y, mLaser->width() * 0.5 - 4, mLaser->height() * 0.5 - 4);

    const BeamPlacement& beam = BEAMS[mFireDirection];
    mBeam->x(beam.x);
    mBeam->y(beam.y);
    mBeam->rotation(beam.rotation);
    if (beam.rotation == 0)
        beamBoundingBox.moveAndResize(x + beam.x + 4.5, y + beam.y + 128, 0.5, 128);
    else
        beamBoundingBox.moveAndResize(x + beam.x + 128, y + beam.y - 4.5, 128, 0.5);

    addChild(mLaser);
    services().juggler()->add(mBeam);
    // The beam stays on the juggler while it is off; only its display and play state follow the
    // cycle.
    firing = mCycleTime < mCycleOn;
    if (firing) {
        addChild(mBeam);
        mBeam->play();
    }
}

void MiningLaser::update(int32_t deltaTime) {
    mCycleTime += static_cast<uint32_t>(deltaTime);
    if (mCycleTime >= mCycleOff && !firing) {
        // Resets to 0 rather than subtracting the period, so any time beyond the period is
        // dropped.
        mCycleTime = 0;
        firing = true;
        addChild(mBeam);
        mBeam->play();
        mLaserSounds.playAtPosition(mPosition.x(), mPosition.y(), &services().camera());
    } else if (mCycleTime >= mCycleOn && firing) {
        removeChild(mBeam.get());
        mBeam->stop();
        firing = false;
    }
}

void MiningLaser::removeFromGame() {
    GameEntity::removeFromGame();
    services().juggler()->remove(mBeam.get());
    removeChild(mBeam.get());
    if (mLaser) removeChild(mLaser.get());
}

void MiningLaser::destroy() {
    platform::trace("MiningLaser.destroy()");
    GameEntity::destroy();
    removeChildren();
    for (const auto& image : mLaserImages) image->dispose();
    mBeam->dispose();
    beamBoundingBox.destroy();
    laserBoundingBox.destroy();
}

}  // namespace entities
