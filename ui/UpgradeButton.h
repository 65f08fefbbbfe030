#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/display/Sprite.h"
#include "platform/Function.h"

namespace delvaroon {
class GameServices;
class PlayerData;
class Upgrade;
}  // namespace delvaroon
namespace engine::core {
class Engine;
}
namespace engine::display {
class Button;
class Image;
class Quad;
}  // namespace engine::display
namespace engine::events {
class Event;
}
namespace engine::text {
class TextField;
}
namespace engine::textures {
class TextureAtlas;
}
namespace engine::utils {
class AssetManager;
}

namespace ui {

// One row of the upgrade shop, 276 × 60: the upgrade's name, a block per
// level (lit for the bought ones) and the buy button with the next level's
// price. Buying asks for confirmation and reports "UIChanged" (bubbling).
class UpgradeButton : public engine::display::Sprite {
public:
    static constexpr double WIDTH = 276;
    static constexpr double HEIGHT = 60;

    // The services answer whether the playtest mode makes everything free.
    UpgradeButton(engine::core::Engine& engine, engine::utils::AssetManager& assets,
                  delvaroon::PlayerData& playerData, delvaroon::GameServices& services,
                  const std::string& label, const std::string& upgradeName);

    void update();
    void upgradeHandler(engine::events::Event* event);
    void confirmUpgradeHandler(engine::events::Event* event, bool confirmed = false);
    void dispose() override;

    const std::shared_ptr<engine::display::Button>& button() const { return mButton; }
    const std::shared_ptr<engine::text::TextField>& label() const { return mLabel; }
    const std::vector<std::shared_ptr<engine::display::Image>>& levelBlocks() const {
        return mLevelBlocks;
    }

private:
    engine::core::Engine& mEngine;
    engine::utils::AssetManager& mAssets;
    delvaroon::GameServices& mServices;
    std::shared_ptr<engine::textures::TextureAtlas> mUIAtlas;
    delvaroon::Upgrade* mUpgrade;
    std::string mLabelText;
    std::string mUpgradeName;
    delvaroon::PlayerData& mPlayerData;
    std::shared_ptr<engine::display::Quad> mBGQuad;
    std::shared_ptr<engine::display::Button> mButton;
    std::shared_ptr<engine::text::TextField> mLabel;
    std::vector<std::shared_ptr<engine::display::Image>> mLevelBlocks;
    platform::Function mUpgradeHandler;
};

}  // namespace ui
