#pragma once

#include <memory>

#include "engine/scene/display/Sprite.h"
#include "platform/Function.h"

namespace engine::display {
class Button;
class Quad;
}  // namespace engine::display
namespace engine::events {
class Event;
class TouchEvent;
}  // namespace engine::events
namespace engine::text {
class TextField;
}
namespace engine::utils {
class AssetManager;
}

namespace ui::components {

// The overlay over a paused run: it dims the game, shows "PAUSED" and
// "Touch to resume" and offers QUIT GAME. A touch that ends on the overlay
// (the texts let touches through) reports "UIMenuResume", the button
// "UIMenuQuit"; neither bubbles. Built when it reaches the stage; one menu
// serves one pause.
class PauseMenu : public engine::display::Sprite {
public:
    explicit PauseMenu(engine::utils::AssetManager& assets);

    // Releases the parts; the caller takes the menu off its parent.
    void destroy();

    const std::shared_ptr<engine::display::Quad>& overlay() const { return mOverlayQuad; }
    const std::shared_ptr<engine::text::TextField>& titleText() const { return mTitleTextField; }
    const std::shared_ptr<engine::text::TextField>& resumeText() const { return mResumeTextField; }
    const std::shared_ptr<engine::display::Button>& buttonQuit() const { return mButtonQuit; }

private:
    void addedToStage();
    void overlayTouchHandler(engine::events::TouchEvent* event);
    void buttonHandler(engine::events::Event* event);

    std::shared_ptr<engine::display::Quad> mOverlayQuad;
    std::shared_ptr<engine::text::TextField> mTitleTextField;
    std::shared_ptr<engine::text::TextField> mResumeTextField;
    std::shared_ptr<engine::display::Button> mButtonQuit;

    engine::utils::AssetManager& mAssets;
    platform::Function mAddedToStage;
    platform::Function mOverlayTouchHandler;
    platform::Function mButtonHandler;
};

}  // namespace ui::components
