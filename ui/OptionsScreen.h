/*
 * Declares the options screen. Its toggle, reset-confirmation and name-input handlers are public
 * beside the accessors. mAlive is shared with the weak_ptr held by each dialog callback.
 */
#pragma once

#include <any>
#include <memory>

#include "platform/Function.h"
#include "ui/UIScreen.h"

namespace delvaroon {
class GameCenter;
class PlayerData;
}  // namespace delvaroon
namespace engine::events {
class Event;
}
namespace kel::utils {
class HighscoreTable;
}
namespace ui::components {
class Panel;
class ToggleButton;
}  // namespace ui::components

namespace ui {

// Music, inverted steering and the tutorial switched on and off, progress
// reset after a confirmation, the player name changed, and the about screen.
// Changed options are written and announced ("UIOptionsChanged") on BACK.
class OptionsScreen : public UIScreen {
public:
    OptionsScreen(engine::core::Engine& engine, engine::utils::AssetManager& assets,
                  delvaroon::PlayerData& playerData, kel::utils::HighscoreTable& highscores,
                  delvaroon::GameCenter& gameCenter);

    void show() override;
    void hide() override;
    void destroy() override;

    // Expects a bool in data; any other type counts as off.
    void toggleHandler(engine::events::Event* event, std::any data);
    // With the default false, a call that passes only the event changes nothing.
    void confirmResetHandler(engine::events::Event* event, bool confirmed = false);
    // Expects a std::string in data; other types are ignored.
    void nameInputDoneHandler(engine::events::Event* event, std::any data);

    // True after a toggle or a confirmed reset since the screen was built; it decides whether BACK
    // writes the options file.
    bool optionsChanged() const { return mOptionsChanged; }
    const std::shared_ptr<components::ToggleButton>& toggleMusic() const { return mToggleMusic; }
    const std::shared_ptr<components::ToggleButton>& toggleControls() const {
        return mToggleControls;
    }
    const std::shared_ptr<components::ToggleButton>& toggleTutorial() const {
        return mToggleTutorial;
    }
    const std::shared_ptr<engine::display::Button>& buttonBack() const { return mButtonBack; }
    const std::shared_ptr<engine::display::Button>& buttonAbout() const { return mButtonAbout; }
    const std::shared_ptr<engine::display::Button>& buttonReset() const { return mButtonReset; }
    const std::shared_ptr<engine::display::Button>& buttonName() const { return mButtonName; }

private:
    void addedToStage();
    void resetButtonHandler();
    void nameButtonHandler();
    void closeButtonHandler();

    engine::utils::AssetManager& mAssets;
    // Reset on confirmation, renamed and saved by the name dialog.
    delvaroon::PlayerData& mPlayerData;
    // Cleared when a reset is confirmed.
    kel::utils::HighscoreTable& mHighscores;
    // Its player alias is the fallback preset for the name dialog.
    delvaroon::GameCenter& mGameCenter;
    bool mOptionsChanged = false;
    std::shared_ptr<components::Panel> mBGPanel;
    std::shared_ptr<engine::display::Button> mButtonBack;
    std::shared_ptr<engine::display::Button> mButtonAbout;
    std::shared_ptr<engine::display::Button> mButtonReset;
    std::shared_ptr<engine::display::Button> mButtonName;
    std::shared_ptr<components::ToggleButton> mToggleMusic;
    std::shared_ptr<components::ToggleButton> mToggleControls;
    std::shared_ptr<components::ToggleButton> mToggleTutorial;
    // Kept so the listener can remove itself once it has run.
    platform::Function mAddedToStage;
    // Dialogs answer after the player's choice; the screen may be gone.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace ui
