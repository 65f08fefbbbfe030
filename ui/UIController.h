#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/scene/display/Sprite.h"

namespace engine::core {
class Engine;
}
namespace engine::display {
class DisplayObjectContainer;
class Quad;
}  // namespace engine::display

namespace ui {

class UIScreen;

// Shows one registered screen at a time over a dimming overlay, inside the
// parent container it was given, and remembers the screen shown before.
// Hidden (not in its parent, no children) until a screen is shown.
class UIController : public engine::display::Sprite {
public:
    // The overlay covers the engine's stage as it is now.
    UIController(engine::core::Engine& engine, engine::display::DisplayObjectContainer& parent);

    // Stores the screen under the name (replacing an earlier one) and
    // places it: screens are 404 points high, centred vertically.
    void registerScreen(std::shared_ptr<UIScreen> screen, const std::string& name);
    // Hides the current screen (or puts the controller into its parent) and
    // shows the named one; an unknown name throws platform::Error after the
    // current screen is gone, leaving both names as they were.
    void showScreen(const std::string& screenName);
    // Throws platform::Error while no screen was shown before.
    void showLastScreen();
    // Takes the current screen, the overlay and the controller away without
    // calling the screen's hide().
    void hide();

    const std::string& currentScreen() const { return mCurrentScreen; }
    const std::string& lastScreen() const { return mLastScreen; }
    std::shared_ptr<UIScreen> getScreen(const std::string& name) const;
    const std::shared_ptr<engine::display::Quad>& overlay() const { return mOverlay; }

private:
    engine::display::DisplayObjectContainer* mParent;
    std::map<std::string, std::shared_ptr<UIScreen>> mScreens;
    std::string mCurrentScreen;
    std::string mLastScreen;
    std::shared_ptr<engine::display::Quad> mOverlay;
    int32_t mStageHeight;
};

}  // namespace ui
