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
namespace platform::text {
class StageTextEvent;
}

namespace ui::components {

class NativeText;

// A modal question for one line of text (at most 30 characters), typed
// into the platform's text input over the dialog's text-field frame. It
// answers once with "UIDone" (not bubbling; data: the text as a
// std::string for DONE or Enter, an empty value for CANCEL) and then takes
// itself down, after that event's listeners have run.
class InputDialog : public engine::display::Sprite {
    struct Key {};

public:
    // Builds the dialog, puts it on top of the engine's stage and the text
    // input on the native overlay, with the caret after the preset text.
    static std::shared_ptr<InputDialog> create(engine::core::Engine& engine,
                                               engine::utils::AssetManager& assets,
                                               const std::string& infoText,
                                               const std::string& presetText);
    InputDialog(Key, engine::core::Engine& engine, engine::utils::AssetManager& assets,
                const std::string& infoText, const std::string& presetText);

    // Takes the dialog down (once; later calls do nothing).
    void destroy();
    bool answered() const { return mAnswered; }

    const std::shared_ptr<engine::display::Button>& buttonOk() const { return mButtonOk; }
    const std::shared_ptr<engine::display::Button>& buttonCancel() const { return mButtonCancel; }
    const std::shared_ptr<engine::display::Image>& window() const { return mWindowBG; }
    const std::shared_ptr<engine::display::Image>& textFieldFrame() const { return mTextFieldBG; }
    const std::shared_ptr<NativeText>& nativeText() const { return mNativeText; }

private:
    void show(const std::string& presetText);
    void buttonHandler(engine::events::Event* event);
    void keyHandler(platform::text::StageTextEvent* event);
    void answer(std::any data);

    std::shared_ptr<engine::display::Quad> mOverlay;
    std::shared_ptr<engine::display::Image> mWindowBG;
    std::shared_ptr<engine::display::Image> mTextFieldBG;
    std::shared_ptr<engine::text::TextField> mInfoText;
    std::shared_ptr<NativeText> mNativeText;
    std::shared_ptr<engine::display::Button> mButtonOk;
    std::shared_ptr<engine::display::Button> mButtonCancel;

    engine::core::Engine& mEngine;
    platform::Function mButtonHandler;
    platform::Function mKeyHandler;
    bool mAnswered = false;
    bool mDestroyed = false;
};

}  // namespace ui::components
