#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene/display/Sprite.h"
#include "platform/Function.h"

namespace engine::display {
class Button;
}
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

namespace ui::components {

// A labelled on/off switch in a row 276 points wide. A tap flips it and
// reports "UIToggled" (bubbling, data: the new state); the button's own
// "triggered" goes no further. While pressed it shows the state it is about
// to take.
class ToggleButton : public engine::display::Sprite {
public:
    ToggleButton(engine::utils::AssetManager& assets, const std::string& label, bool state,
                 uint32_t labelColor = 0xE0E0E0);
    // Sets the state and the look without an event.
    void setState(bool state);
    bool state() const { return mState; }
    void dispose() override;

    const std::shared_ptr<engine::display::Button>& button() const { return mButton; }
    const std::shared_ptr<engine::text::TextField>& label() const { return mLabel; }

private:
    void updateTextures();
    void onTriggered(engine::events::Event* event);

    std::shared_ptr<engine::textures::TextureAtlas> mUIAtlas;
    std::shared_ptr<engine::text::TextField> mLabel;
    std::shared_ptr<engine::display::Button> mButton;
    bool mState;
    platform::Function mTriggeredHandler;
};

}  // namespace ui::components
