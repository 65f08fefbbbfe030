#pragma once

#include <memory>
#include <string>

#include "engine/scene/display/Sprite.h"

namespace engine::display {
class Button;
class Image;
}  // namespace engine::display
namespace kel::core {
class AssetManager;
class Maestro;
}  // namespace kel::core
namespace platform::services {
class Sharing;
}
namespace ui {
class GameOver;
class UIController;
}  // namespace ui

namespace delvaroon {

class DelvaroonGame;

// The root of the display tree. `start` finishes start-up once every asset
// and sound has loaded (backend client, tile set and maps, sound settings,
// fonts, options and the launch count, the session, the title and MENU),
// and from then on the root routes between the title view, the menus, the
// running game and the game-over panel.
class Main : public engine::display::Sprite {
public:
    static constexpr uint32_t TILESIZE = 48;

    Main();
    ~Main() override;

    void start();
    void fadeInTitle(double time);
    void fadeOutTitle(double time);

    // The launch count after reading the options (1 on a version's first launch).
    int32_t launchCount() const { return mLaunchCount; }
    bool needsRestart() const { return mNeedsRestart; }
    const std::shared_ptr<engine::display::Image>& titleOverlay() const { return mTitleOverlay; }
    const std::shared_ptr<engine::display::Button>& menuButton() const { return mMenuButton; }
    const std::shared_ptr<DelvaroonGame>& game() const { return mDelvaroonGame; }

    // Shows a menu screen ("menu" when the name is empty) with the menu music.
    void showMenuScreen(const std::string& screenName = "menu");
    const std::shared_ptr<ui::UIController>& uiController() const { return mUIController; }
    const std::shared_ptr<ui::GameOver>& gameOverScreen() const { return mGameOverScreen; }

    void menuButtonHandler();
    void mainMenuPlayHandler(bool sameGame = false);
    void gameOverPlayHandler(bool sameGame = false);
    void gameOverQuitHandler(const std::string& screenName);
    void firstLaunchHandler();
    void gameAbortHandler();
    void gameOverHandler();
    void optionsChangedHandler();
    void upgradesChangedHandler();
    void activateAppHandler();
    void resizeHandler(int32_t width, int32_t height);

private:
    void registerFonts();
    void readOptions();
    void createScreens();
    void removeGameOverScreen();

    bool mNeedsRestart = false;
    kel::core::AssetManager* mAssetManager = nullptr;
    kel::core::Maestro* mMaestro = nullptr;
    std::shared_ptr<DelvaroonGame> mDelvaroonGame;
    std::shared_ptr<engine::display::Image> mTitleOverlay;
    std::shared_ptr<engine::display::Button> mMenuButton;
    std::shared_ptr<ui::UIController> mUIController;
    std::shared_ptr<ui::GameOver> mGameOverScreen;
    std::unique_ptr<platform::services::Sharing> mSharing;
    int32_t mLaunchCount = 0;
    int mUncaughtErrorToken = 0;
    platform::Function mActivateListener;
};

}  // namespace delvaroon
