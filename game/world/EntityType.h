#pragma once

#include <cstdint>

namespace delvaroon {

// The entity kinds that pooled entities and entity records carry once a
// chunk has been built (the chunk maps the map file's codes onto these).
struct EntityType {
    static constexpr uint32_t LANDINGPAD = 1;
    static constexpr uint32_t MESSAGE_TRIGGER = 2;
    static constexpr uint32_t CRYSTAL = 10;
    static constexpr uint32_t MINING_LASER = 20;
    static constexpr uint32_t MINE = 24;
    static constexpr uint32_t SPECIAL_ITEM = 30;
    static constexpr uint32_t GATEWAY = 40;
    static constexpr uint32_t GATE_TRIGGER = 50;
    static constexpr uint32_t SCENERY = 60;
};

}  // namespace delvaroon
