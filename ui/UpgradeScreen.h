#pragma once

#include <memory>
#include <vector>

#include "platform/Function.h"
#include "ui/UIScreen.h"

namespace delvaroon {
class GameServices;
class PlayerData;
}  // namespace delvaroon
namespace ui::components {
class ScrollWindow;
}

namespace ui {

class UpgradeButton;

// The upgrade shop: the five upgrades in a scrolling column and the
// crystals the player holds. Purchases change the player data at once; it
// is saved on leaving with BACK, which first tells the root with
// "UIUpgradesChanged" when anything was bought.
class UpgradeScreen : public UIScreen {
public:
    UpgradeScreen(engine::core::Engine& engine, engine::utils::AssetManager& assets,
                  delvaroon::PlayerData& playerData, delvaroon::GameServices& services);

    void show() override;
    void hide() override;
    void destroy() override;
    void updateText();

    const std::vector<std::shared_ptr<UpgradeButton>>& upgradeComponents() const {
        return mUpgradeComponents;
    }
    const std::shared_ptr<engine::text::TextField>& crystalsText() const { return mCrystalsText; }
    const std::shared_ptr<engine::display::Button>& buttonBack() const { return mButtonBack; }
    const std::shared_ptr<components::ScrollWindow>& scroller() const {
        return mComponentsScroller;
    }

private:
    void addedToStage();
    void backButtonHandler();

    engine::utils::AssetManager& mAssets;
    delvaroon::PlayerData& mPlayerData;
    delvaroon::GameServices& mServices;
    std::shared_ptr<engine::display::Image> mCrystalsPanel;
    std::shared_ptr<engine::text::TextField> mCrystalsText;
    std::shared_ptr<engine::display::Button> mButtonBack;
    std::shared_ptr<components::ScrollWindow> mComponentsScroller;
    std::shared_ptr<engine::display::Sprite> mComponentsContainer;
    std::vector<std::shared_ptr<UpgradeButton>> mUpgradeComponents;
    platform::Function mAddedToStage;
    platform::Function mBackButtonHandler;
    platform::Function mUpgradesChangedHandler;
};

}  // namespace ui
