#pragma once

#include <cstdint>
#include <memory>

#include "foundation/utils/BoundingBox.h"
#include "game/world/entities/GameEntity.h"

namespace engine::animation {
class Tween;
}
namespace engine::display {
class Image;
class MovieClip;
}  // namespace engine::display

namespace entities {

// A projector with a beam rising above it. It hums louder as the ship comes
// near and fires "TriggerEvent" (bubbling, data: its link id) while the ship
// is in the beam. The beam shrinks while its gate is open; the shrinking
// and growing run on the engine's juggler with the trigger's own tween.
class GateTrigger : public GameEntity {
public:
    static constexpr uint32_t TYPE = 50;
    static constexpr const char* TRIGGER_EVENT = "TriggerEvent";
    // Milliseconds the trigger stays quiet after its gate starts closing.
    static constexpr double LOCK_TIME = 500;
    // Squared distance inside which the trigger hums.
    static constexpr double HUM_DISTANCE = 9000;

    explicit GateTrigger(delvaroon::GameServices& services);
    ~GateTrigger() override;

    void addToGame(delvaroon::MapChunk* mapChunk,
                   std::shared_ptr<kel::tilemap::EntityData> entityData) override;
    void removeFromGame() override;
    void update(int32_t deltaTime) override;
    void destroy() override;
    void pause() override;

    int32_t linkID() const override { return mLinkID; }
    kel::utils::BoundingBox* boundingBox() override { return &mBoundingBox; }
    void checkTrigger(const kel::utils::Vector2D& playerPosition) override;
    // Its gate started closing.
    void gateClosing();
    // Its gate was triggered open.
    void trigger(bool triggeredByExplosion = false) override;

    bool isOpen() const { return mIsOpen; }
    bool isActive() const { return mIsActive; }
    double triggerLocked() const { return mTriggerLocked; }
    const std::shared_ptr<engine::display::Image>& projectorImage() const {
        return mProjectorImage;
    }
    const std::shared_ptr<engine::display::MovieClip>& projectorBlink() const {
        return mProjectorBlink;
    }
    const std::shared_ptr<engine::display::MovieClip>& beamMovie() const { return mBeamMovie; }

private:
    void tweenBeam(double time, const char* transition, double scaleY, double y);
    void stopHum();

    bool mIsOpen = false;
    bool mIsActive = false;
    int32_t mLinkID = 0;
    kel::utils::BoundingBox mBoundingBox;
    std::shared_ptr<engine::display::Image> mProjectorImage;
    std::shared_ptr<engine::display::MovieClip> mProjectorBlink;
    std::shared_ptr<engine::display::MovieClip> mBeamMovie;
    std::shared_ptr<engine::animation::Tween> mBeamTween;
    kel::utils::Vector2D mRelativePosition;
    double mTriggerLocked = 0;
};

}  // namespace entities
