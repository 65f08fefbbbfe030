#pragma once

#include <cstdint>
#include <memory>

namespace delvaroon {
class GameServices;
}

namespace entities {

class GameEntity;

// Makes one pooled entity of a kind (an EntityType code) for the entity
// pool. Throws platform::Error for a code that names no pooled kind.
std::shared_ptr<GameEntity> createPooledEntity(uint32_t type, delvaroon::GameServices& services);

}  // namespace entities
