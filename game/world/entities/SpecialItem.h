#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "game/world/entities/Collectible.h"

namespace engine::display {
class Image;
class MovieClip;
}  // namespace engine::display

namespace entities {

// A special pick-up: a cluster of crystals, one of the ship's power-ups, or
// a relic part (an animation). Collected, it vanishes at once and its chunk
// forgets the record.
class SpecialItem : public Collectible {
public:
    static constexpr uint32_t TYPE = 30;

    static constexpr uint32_t SPECIAL_CLUSTER = 0;
    static constexpr uint32_t SPECIAL_MAGNET = 1;
    static constexpr uint32_t SPECIAL_FUEL = 2;
    static constexpr uint32_t SPECIAL_REPAIR = 3;
    static constexpr uint32_t SPECIAL_MULTIPLIER = 4;
    static constexpr uint32_t SPECIAL_SHIELD = 5;
    static constexpr uint32_t SPECIAL_ARMOR = 6;
    static constexpr uint32_t SPECIAL_ALTIMETER = 7;
    static constexpr uint32_t SPECIAL_PADFINDER = 8;
    static constexpr uint32_t SPECIAL_RELIC = 9;
    static constexpr uint32_t SPECIAL_RELICFINDER = 10;

    explicit SpecialItem(delvaroon::GameServices& services);

    void addToGame(delvaroon::MapChunk* mapChunk,
                   std::shared_ptr<kel::tilemap::EntityData> entityData) override;
    void removeFromGame() override;
    void update(int32_t deltaTime) override;
    void collect() override;
    void destroy() override;

    const std::shared_ptr<engine::display::Image>& image() const { return mImage; }
    const std::shared_ptr<engine::display::MovieClip>& movie() const { return mMovie; }
    // The index into the prepared images that a subtype shows.
    static std::size_t imageIndex(uint32_t subtype);

private:
    std::array<std::shared_ptr<engine::display::Image>, 10> mImages;
    std::shared_ptr<engine::display::Image> mImage;
    std::shared_ptr<engine::display::MovieClip> mMovie;
};

}  // namespace entities
