#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/display/Sprite.h"
#include "foundation/utils/Vector2D.h"

namespace engine::display {
class Image;
}
namespace engine::textures {
class Texture;
class TextureAtlas;
}  // namespace engine::textures
namespace kel::core {
class Maestro;
}
namespace kel::tilemap {
class EntityData;
}
namespace kel::utils {
class BoundingBox;
}

namespace delvaroon {
class GameServices;
class MapChunk;
}  // namespace delvaroon

namespace entities {

// Everything a map chunk places in the cave. Entities are built once, in the
// entity pool, and lent to chunks: addToGame gives one a chunk and a record,
// removeFromGame takes it back. The record belongs to the chunk.
//
// The game reaches entities through these virtual members; each kind
// overrides what it has, and the others answer safe defaults, so no caller
// needs to know the concrete class.
class GameEntity : public engine::display::Sprite {
public:
    ~GameEntity() override;

    uint32_t type() const { return mType; }
    bool isAdded() const { return mIsAdded; }
    delvaroon::MapChunk* mapChunk() const { return mMapChunk; }
    // The live position object (others may move it), not a copy.
    kel::utils::Vector2D& position() { return mPosition; }
    const std::shared_ptr<kel::tilemap::EntityData>& entityData() const { return mEntityData; }

    virtual void addToGame(delvaroon::MapChunk* mapChunk,
                           std::shared_ptr<kel::tilemap::EntityData> entityData);
    virtual void removeFromGame();
    // Passed time in whole milliseconds.
    virtual void update(int32_t deltaTime);
    virtual void destroy();
    virtual void pause() {}
    virtual void unpause() {}

    // --- members the session reads on whatever entity it holds ---
    // Link identifier of gates and gate triggers (0 for others).
    virtual int32_t linkID() const { return 0; }
    // Kind of special item (0 for others).
    virtual uint32_t subtype() const { return 0; }
    // The entity's collision box, or null when it has none.
    virtual kel::utils::BoundingBox* boundingBox() { return nullptr; }
    // Gates and gate triggers: triggers them; mines: starts the fuse.
    virtual void trigger(bool triggeredByExplosion = false) { (void)triggeredByExplosion; }
    // Message and gate triggers: reacts to the ship's position.
    virtual void checkTrigger(const kel::utils::Vector2D& shipPosition) { (void)shipPosition; }
    // Gateways: a one-way gate opens as the ship comes near.
    virtual void checkApproach(const kel::utils::Vector2D& shipPosition) { (void)shipPosition; }
    // Mines: set off; message triggers: their message was shown.
    virtual bool triggered() const { return false; }

protected:
    // Takes the sound director and the atlas "delvaroon_sprites".
    GameEntity(uint32_t type, delvaroon::GameServices& services);

    delvaroon::GameServices& services() const { return mServices; }

    // Atlas look-ups that fail with a clear error naming the missing region
    // (a broken atlas must not become a null texture deep in the engine).
    std::shared_ptr<engine::textures::Texture> spriteTexture(const std::string& name) const;
    std::vector<std::shared_ptr<engine::textures::Texture>> spriteTextures(
        const std::string& prefix) const;
    // An image of the region with its pivot at (integer half width, integer
    // half height): centred on the entity's position.
    std::shared_ptr<engine::display::Image> centredImage(const std::string& name) const;
    // A start time reduced into a cycle as by "while (time > period) time -=
    // period", without the loop: a period of 0 leaves the time as it is.
    static uint32_t reduceCycleTime(uint32_t time, uint32_t period) {
        return period == 0 || time <= period ? time : (time - 1) % period + 1;
    }
    // The size truncated to an integer and halved by a shift.
    static int32_t half(double size) { return static_cast<int32_t>(size) >> 1; }
    // Callbacks handed to jugglers and clips test this first: an entity that
    // is gone is never called back.
    std::weak_ptr<void> liveness() const { return mLiveness; }

    uint32_t mType;
    bool mIsAdded = false;
    kel::utils::Vector2D mPosition;
    std::shared_ptr<kel::tilemap::EntityData> mEntityData;
    delvaroon::MapChunk* mMapChunk = nullptr;
    kel::core::Maestro* mMaestro = nullptr;
    std::shared_ptr<engine::textures::TextureAtlas> mSpriteAtlas;

private:
    delvaroon::GameServices& mServices;
    std::shared_ptr<void> mLiveness = std::make_shared<int>(0);
};

}  // namespace entities
