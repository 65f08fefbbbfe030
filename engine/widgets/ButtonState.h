#pragma once

namespace engine::display {

// The states of a button.
class ButtonState {
public:
    static constexpr const char* UP = "up";
    static constexpr const char* DOWN = "down";
    static constexpr const char* OVER = "over";
    static constexpr const char* DISABLED = "disabled";

    ButtonState();  // static members only: always throws AbstractClassError
};

}  // namespace engine::display
