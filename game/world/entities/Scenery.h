#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "game/world/entities/GameEntity.h"

namespace engine::display {
class Image;
}

namespace entities {

// A decorative picture placed in the cave. It does nothing but show one of
// its prepared images, chosen by the record's "subtype".
class Scenery : public GameEntity {
public:
    static constexpr uint32_t TYPE = 60;

    static constexpr int32_t SCENERY_VINES1 = 0;
    static constexpr int32_t SCENERY_AREA2 = 1;
    static constexpr int32_t SCENERY_AREA3 = 2;
    static constexpr int32_t SCENERY_AREA4 = 3;
    static constexpr int32_t SCENERY_AREA5 = 4;
    static constexpr int32_t SCENERY_ARROWS = 5;
    static constexpr int32_t SCENERY_NEST = 6;
    static constexpr int32_t SCENERY_MATRIX = 7;
    static constexpr int32_t SCENERY_SHIPWRECK = 8;
    static constexpr int32_t SCENERY_FLOODLIGHT = 9;
    static constexpr int32_t SCENERY_BONES1 = 10;
    static constexpr int32_t SCENERY_BONES2 = 11;
    static constexpr int32_t SCENERY_MOLE = 12;
    static constexpr int32_t NUM_SUBTYPES = 13;

    explicit Scenery(delvaroon::GameServices& services);

    void addToGame(delvaroon::MapChunk* mapChunk,
                   std::shared_ptr<kel::tilemap::EntityData> entityData) override;
    void removeFromGame() override;
    void update(int32_t deltaTime) override;
    void destroy() override;

    // The image shown, or null (nothing added, or a subtype without picture).
    const std::shared_ptr<engine::display::Image>& image() const { return mImage; }

private:
    int32_t mSubtype = 0;
    std::array<std::shared_ptr<engine::display::Image>, NUM_SUBTYPES> mImages;
    std::shared_ptr<engine::display::Image> mImage;
};

}  // namespace entities
