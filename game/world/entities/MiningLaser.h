#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/core/SoundCollection.h"
#include "foundation/utils/BoundingBox.h"
#include "game/world/entities/GameEntity.h"

namespace engine::display {
class Image;
class MovieClip;
}  // namespace engine::display

namespace entities {

// A fixed emitter that fires a 256-unit beam up, right, down or left, on
// for "cycleOn" ms and off for "cycleOff" ms. Every burst restarts the
// period at 0 with one of four sounds.
class MiningLaser : public GameEntity {
public:
    static constexpr uint32_t TYPE = 20;

    explicit MiningLaser(delvaroon::GameServices& services);

    void addToGame(delvaroon::MapChunk* mapChunk,
                   std::shared_ptr<kel::tilemap::EntityData> entityData) override;
    void removeFromGame() override;
    void update(int32_t deltaTime) override;
    void destroy() override;

    uint32_t fireDirection() const { return mFireDirection; }
    uint32_t cycleTime() const { return mCycleTime; }
    const std::shared_ptr<engine::display::Image>& laserImage() const { return mLaser; }
    const std::shared_ptr<engine::display::MovieClip>& beam() const { return mBeam; }

    bool firing = false;
    kel::utils::BoundingBox beamBoundingBox;
    kel::utils::BoundingBox laserBoundingBox;

private:
    void startBeam();

    uint32_t mFireDirection = 0;
    uint32_t mCycleOn = 0;
    // The whole period: on plus off.
    uint32_t mCycleOff = 0;
    uint32_t mCycleTime = 0;
    kel::core::SoundCollection mLaserSounds;
    std::array<std::shared_ptr<engine::display::Image>, 4> mLaserImages;
    std::shared_ptr<engine::display::Image> mLaser;
    std::shared_ptr<engine::display::MovieClip> mBeam;
};

}  // namespace entities
