#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/world/entities/GameEntity.h"

namespace entities {

// An invisible point that shows a notice on the heads-up display once, when
// the ship comes within the record's "radius". Every addToGame arms it again.
class MessageTrigger : public GameEntity {
public:
    static constexpr uint32_t TYPE = 2;

    explicit MessageTrigger(delvaroon::GameServices& services);

    void addToGame(delvaroon::MapChunk* mapChunk,
                   std::shared_ptr<kel::tilemap::EntityData> entityData) override;
    void update(int32_t deltaTime) override;
    void destroy() override;

    // Strictly inside the radius.
    void checkTrigger(const kel::utils::Vector2D& playerPosition) override;
    bool triggered() const override { return mTriggered; }

    const std::string& message() const { return mMessage; }
    // The square of the trigger radius.
    int32_t triggerRadius() const { return mTriggerRadius; }

private:
    int32_t mTriggerRadius = 0;
    bool mTriggered = false;
    std::string mMessage;
};

}  // namespace entities
