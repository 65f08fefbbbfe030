#pragma once

#include <cstdint>
#include <memory>

#include "foundation/utils/BoundingBox.h"
#include "game/world/entities/GameEntity.h"

namespace engine::display {
class Image;
class MovieClip;
}  // namespace engine::display

namespace entities {

// The start pad the ship takes off from, or a fuel pad that refills the ship
// once. A pad with fuel blinks green and shows arrows; an empty one shows a
// red beacon. Emptying is written into the record, so it survives streaming.
class Landingpad : public GameEntity {
public:
    static constexpr uint32_t TYPE = 1;

    explicit Landingpad(delvaroon::GameServices& services);

    void addToGame(delvaroon::MapChunk* mapChunk,
                   std::shared_ptr<kel::tilemap::EntityData> entityData) override;
    void removeFromGame() override;
    void update(int32_t deltaTime) override;
    void destroy() override;

    // Called by the ship when its refuelling here ends; no-op on an empty pad.
    void setFuelEmpty();
    void showArrows();
    void hideArrows();

    bool isStart() const { return mIsStart; }
    const std::shared_ptr<engine::display::Image>& padImage() const { return mPadImage; }
    const std::shared_ptr<engine::display::Image>& redBeacon() const { return mRedBeacon; }
    const std::shared_ptr<engine::display::MovieClip>& greenBeacon() const { return mGreenBeacon; }
    const std::shared_ptr<engine::display::MovieClip>& arrows() const { return mArrows; }

    bool hasFuel = false;
    // The landing surface.
    kel::utils::BoundingBox topBoundingBox;
    // The pad's body.
    kel::utils::BoundingBox baseBoundingBox;

private:
    bool mIsStart = false;
    std::shared_ptr<engine::display::Image> mPadImage;
    std::shared_ptr<engine::display::Image> mRedBeacon;
    std::shared_ptr<engine::display::MovieClip> mGreenBeacon;
    std::shared_ptr<engine::display::MovieClip> mArrows;
};

}  // namespace entities
