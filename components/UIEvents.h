#pragma once

#include "engine/scene/errors/AbstractClassError.h"

namespace ui {

// The type strings of the events by which screens, dialogs, widgets and the
// pause menu report decisions. Header-only, so that the widgets below the
// game can use it without the screens' library.
class UIEvents {
public:
    // A toggle switch flipped (bubbles; data: the new state).
    static constexpr const char* TOGGLED = "UIToggled";
    // An upgrade was bought (bubbles).
    static constexpr const char* CHANGED = "UIChanged";
    // A dialog's answer (does not bubble; data: the answer).
    static constexpr const char* DONE = "UIDone";
    static constexpr const char* MENU_PLAY = "UIMenuPlay";
    static constexpr const char* MENU_QUIT = "UIMenuQuit";
    static constexpr const char* MENU_RESUME = "UIMenuResume";
    static constexpr const char* OPTIONS_CHANGED = "UIOptionsChanged";
    static constexpr const char* UPGRADES_CHANGED = "UIUpgradesChanged";

    UIEvents() { throw engine::errors::AbstractClassError(); }
};

}  // namespace ui
