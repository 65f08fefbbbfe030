#pragma once

#include <cstdint>
#include <memory>

#include "game/world/entities/Collectible.h"
#include "platform/Function.h"

namespace engine::display {
class Image;
class MovieClip;
}  // namespace engine::display
namespace engine::events {
class Event;
}

namespace entities {

// A luminum crystal, normal or large. Collected, it plays its sparkle once
// on the session's juggler and then leaves the game for good (its chunk
// forgets the record).
class Crystal : public Collectible {
public:
    static constexpr uint32_t TYPE = 10;

    explicit Crystal(delvaroon::GameServices& services);

    void addToGame(delvaroon::MapChunk* mapChunk,
                   std::shared_ptr<kel::tilemap::EntityData> entityData) override;
    // Also ends a collect animation that is still running.
    void removeFromGame() override;
    void update(int32_t deltaTime) override;
    void collect() override;
    void destroy() override;

    bool isLarge() const { return mIsLarge; }
    // The end of the collect animation.
    void animationComplete(engine::events::Event* event);

    const std::shared_ptr<engine::display::Image>& crystalImage() const { return mCrystalImage; }
    const std::shared_ptr<engine::display::MovieClip>& crystalMovie() const {
        return mCrystalMovie;
    }

private:
    void stopAnimation();

    bool mIsLarge = false;
    // Between collect() and the end of the animation.
    bool mAnimating = false;
    std::shared_ptr<engine::display::Image> mCrystalImage;
    std::shared_ptr<engine::display::MovieClip> mCrystalMovie;
    platform::Function mAnimationComplete;
};

}  // namespace entities
