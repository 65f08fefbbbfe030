#pragma once

#include <cstdint>
#include <memory>

#include "engine/scene/display/Sprite.h"

namespace engine::display {
class Image;
}
namespace engine::text {
class TextField;
}
namespace engine::utils {
class AssetManager;
}

namespace ui::components {

// A small badge with a number, pointing right (or left, mirrored over the
// same area). It takes no touches: what lies below it does.
class NumberFlag : public engine::display::Sprite {
public:
    NumberFlag(engine::utils::AssetManager& assets, uint32_t number, bool left = false);
    // Replaces the shown number.
    void number(uint32_t value);
    void dispose() override;

    const std::shared_ptr<engine::display::Image>& flag() const { return mFlag; }
    const std::shared_ptr<engine::text::TextField>& numberText() const { return mNumber; }

private:
    std::shared_ptr<engine::display::Image> mFlag;
    std::shared_ptr<engine::text::TextField> mNumber;
};

}  // namespace ui::components
