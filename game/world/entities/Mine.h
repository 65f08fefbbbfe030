#pragma once

#include <cstdint>
#include <memory>

#include "foundation/utils/BoundingBox.h"
#include "game/world/entities/GameEntity.h"
#include "platform/Function.h"

namespace engine::display {
class Image;
class MovieClip;
}  // namespace engine::display

namespace entities {

// A charge the ship sets off by touching it. It blinks for the record's
// "delay" (200 ms when set off by another explosion), then explodes with
// "mineExplode" (bubbling, data: the mine) and is gone for good.
class Mine : public GameEntity {
public:
    static constexpr uint32_t TYPE = 24;
    static constexpr int32_t FLASH_INTERVAL = 40;
    static constexpr const char* EXPLODE = "mineExplode";
    // Milliseconds from a nearby explosion to this one.
    static constexpr int32_t CHAIN_DELAY = 200;

    explicit Mine(delvaroon::GameServices& services);

    void addToGame(delvaroon::MapChunk* mapChunk,
                   std::shared_ptr<kel::tilemap::EntityData> entityData) override;
    void removeFromGame() override;
    void update(int32_t deltaTime) override;
    void destroy() override;

    bool exploding() const { return mExploding; }
    bool triggered() const override { return mTriggered; }
    bool hitPlayer() const { return mHitPlayer; }
    void hitPlayer(bool value) { mHitPlayer = value; }
    kel::utils::BoundingBox* boundingBox() override { return &mBoundingBox; }
    // Starts the fuse of an armed mine.
    void trigger(bool triggeredByExplosion = false) override;
    void explode();

    int32_t triggerDelay() const { return mTriggerDelay; }
    const std::shared_ptr<engine::display::Image>& mineImage() const { return mMineImage; }
    const std::shared_ptr<engine::display::MovieClip>& explosionMovie() const {
        return mExplosionMovie;
    }

private:
    void explosionComplete();

    bool mTriggered = false;
    bool mExploding = false;
    int32_t mTriggerDelay = 0;
    int32_t mFlashInterval = 0;
    bool mHitPlayer = false;
    // The explosion has ended and the record is gone.
    bool mSpent = false;
    kel::utils::BoundingBox mBoundingBox;
    std::shared_ptr<engine::display::Image> mMineImage;
    std::shared_ptr<engine::display::MovieClip> mExplosionMovie;
    platform::Function mExplosionComplete;
};

}  // namespace entities
