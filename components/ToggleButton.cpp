/*
 * Builds an on/off switch row from a left-aligned label and a Button whose textures come from the
 * UI atlas, and turns the button's "triggered" event into a bubbling UIToggled event that carries
 * the flipped state. mState is the only source of the look: updateTextures reads it at
 * construction, in setState and after each trigger. The handler is kept as a member so dispose can
 * remove the same listener before detaching and disposing the children.
 */
#include "components/ToggleButton.h"

#include "components/AtlasTextures.h"
#include "components/UIEvents.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/scene/events/Event.h"
#include "engine/widgets/Button.h"

namespace ui::components {

ToggleButton::ToggleButton(engine::utils::AssetManager& assets, const std::string& label,
                           bool state, uint32_t labelColor)
    : mUIAtlas(requireAtlas(assets, UI_ATLAS)), mState(state) {
    mLabel = std::make_shared<engine::text::TextField>(200, 16, label, "cpix9", -1, labelColor);
    mLabel->x(16);
    mLabel->y(7);
    mLabel->hAlign("left");
    addChild(mLabel);

    mButton = std::make_shared<engine::display::Button>(requireTexture(*mUIAtlas, "toggle_on"), "",
                                                        requireTexture(*mUIAtlas, "toggle_off"));
    mButton->x(276 - (mButton->width() + 10));
    addChild(mButton);
    // The button was built with the "on" pair, so without this call a switch starting off would
    // show on.
    updateTextures();

    // Stored so that removeEventListener in dispose is given the same Function that was added
    // here.
    mTriggeredHandler = platform::Function([this](engine::events::Event* e) { onTriggered(e); });
    addEventListener("triggered", mTriggeredHandler);
}

void ToggleButton::setState(bool state) {
    mState = state;
    updateTextures();
}

void ToggleButton::updateTextures() {
    const char* up = mState ? "toggle_on" : "toggle_off";
    // The down texture is the opposite of the up one, so a press shows the state a tap is about to
    // set.
    const char* down = mState ? "toggle_off" : "toggle_on";
    mButton->upState(requireTexture(*mUIAtlas, up));
    mButton->downState(requireTexture(*mUIAtlas, down));
}

void ToggleButton::onTriggered(engine::events::Event* event) {
    // Listeners above this widget see only UIToggled, never the button's raw "triggered".
    event->stopImmediatePropagation();
    mState = !mState;
    updateTextures();
    // true makes the event bubble; the data is the state after the flip.
    dispatchEventWith(UIEvents::TOGGLED, true, mState);
}

void ToggleButton::dispose() {
    removeEventListener("triggered", mTriggeredHandler);
    removeChildren();
    mLabel->dispose();
    mButton->dispose();
    Sprite::dispose();
}

}  // namespace ui::components
