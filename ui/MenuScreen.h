/*
 * Declares the main menu screen, which builds its widgets on reaching the stage, refreshes its
 * badges in show and disposes of them in destroy. The accessors expose each button and badge, all
 * null until the screen has been added to the stage.
 */
#pragma once

#include <memory>

#include "platform/Function.h"
#include "ui/UIScreen.h"

namespace delvaroon {
class GameCenter;
class PlayerData;
class RelicsManager;
}  // namespace delvaroon
namespace engine::events {
class Event;
}
namespace ui::components {
class NumberFlag;
}

namespace ui {

// The hub of the menus: PLAY, the highscores, upgrades, options and
// collection screens and the game services' achievements, with a badge of
// the affordable upgrades and one for newly found relics.
class MenuScreen : public UIScreen {
public:
    // The three game objects are held by reference for the screen's whole life, so they must
    // outlive it.
    MenuScreen(engine::core::Engine& engine, engine::utils::AssetManager& assets,
               delvaroon::PlayerData& playerData, delvaroon::RelicsManager& relics,
               delvaroon::GameCenter& gameCenter);

    void show() override;
    // Does nothing: the button listeners stay attached between showings.
    void hide() override;
    void destroy() override;

    const std::shared_ptr<engine::display::Button>& buttonPlay() const { return mButtonPlay; }
    const std::shared_ptr<engine::display::Button>& buttonUpgrades() const {
        return mButtonUpgrades;
    }
    const std::shared_ptr<engine::display::Button>& buttonOptions() const { return mButtonOptions; }
    const std::shared_ptr<engine::display::Button>& buttonHighscores() const {
        return mButtonHighscores;
    }
    const std::shared_ptr<engine::display::Button>& buttonCollection() const {
        return mButtonCollection;
    }
    const std::shared_ptr<engine::display::Button>& buttonGC() const { return mButtonGC; }
    // Badge with the count of available upgrades, a child only while that count is non-zero.
    const std::shared_ptr<components::NumberFlag>& upgradesFlag() const { return mUpgradesFlag; }
    // Badge for newly found relics, a child only while their count is non-zero.
    const std::shared_ptr<engine::display::Image>& relicsFlag() const { return mRelicsFlag; }

private:
    void addedToStage();
    void buttonHandler(engine::events::Event* event);

    // Read in show for the available-upgrades count.
    delvaroon::PlayerData& mPlayerData;
    // Read in show for the new-relic count.
    delvaroon::RelicsManager& mRelics;
    // Gives the alias that decides the achievements button's visibility, and opens the
    // achievements.
    delvaroon::GameCenter& mGameCenter;
    engine::utils::AssetManager& mAssets;
    std::shared_ptr<engine::display::Button> mButtonPlay;
    std::shared_ptr<engine::display::Button> mButtonUpgrades;
    std::shared_ptr<engine::display::Button> mButtonOptions;
    std::shared_ptr<engine::display::Button> mButtonHighscores;
    std::shared_ptr<engine::display::Button> mButtonCollection;
    std::shared_ptr<engine::display::Button> mButtonGC;
    std::shared_ptr<components::NumberFlag> mUpgradesFlag;
    std::shared_ptr<engine::display::Image> mRelicsFlag;
    // Kept so the listener can remove itself once it has run.
    platform::Function mAddedToStage;
    // The one handler shared by all six buttons.
    platform::Function mButtonHandler;
};

}  // namespace ui
