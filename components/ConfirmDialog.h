#pragma once

#include <memory>
#include <string>

#include "engine/scene/display/Sprite.h"
#include "platform/Function.h"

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
namespace engine::utils {
class AssetManager;
}

namespace ui::components {

// A modal yes/no question over everything on the engine's stage. It answers
// once with "UIDone" (not bubbling; data: true for the first button, false
// for the second) and then takes itself down, after that event's listeners
// have run.
class ConfirmDialog : public engine::display::Sprite {
    struct Key {};

public:
    // Builds the dialog and puts it on top of the engine's stage.
    static std::shared_ptr<ConfirmDialog> create(engine::core::Engine& engine,
                                                 engine::utils::AssetManager& assets,
                                                 const std::string& text,
                                                 const std::string& buttonOkText,
                                                 const std::string& buttonCancelText);
    ConfirmDialog(Key, engine::core::Engine& engine, engine::utils::AssetManager& assets,
                  const std::string& text, const std::string& buttonOkText,
                  const std::string& buttonCancelText);

    // Takes the dialog down (once; later calls do nothing).
    void destroy();
    bool answered() const { return mAnswered; }

    const std::shared_ptr<engine::display::Button>& buttonOk() const { return mButtonOk; }
    const std::shared_ptr<engine::display::Button>& buttonCancel() const { return mButtonCancel; }
    const std::shared_ptr<engine::display::Image>& window() const { return mWindowBG; }
    const std::shared_ptr<engine::text::TextField>& textField() const { return mText; }

private:
    void buttonHandler(engine::events::Event* event);

    std::shared_ptr<engine::display::Quad> mOverlay;
    std::shared_ptr<engine::display::Image> mWindowBG;
    std::shared_ptr<engine::text::TextField> mText;
    std::shared_ptr<engine::display::Button> mButtonOk;
    std::shared_ptr<engine::display::Button> mButtonCancel;

    engine::core::Engine& mEngine;
    platform::Function mButtonHandler;
    bool mAnswered = false;
    bool mDestroyed = false;
};

}  // namespace ui::components
