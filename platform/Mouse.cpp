#include "platform/Mouse.h"

#include <SDL.h>

namespace platform {

namespace {

std::string& currentCursor() {
    static std::string name = "auto";
    return name;
}

// The hand is made while it is shown and freed when the arrow returns; SDL
// frees its cursors itself when video stops, and ignores a cursor it no
// longer knows.
SDL_Cursor* sHand = nullptr;

}  // namespace

const std::string& Mouse::cursor() {
    return currentCursor();
}

void Mouse::cursor(std::string_view name) {
    if (currentCursor() == name) return;
    currentCursor().assign(name);
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    if (name == "button") {
        if (sHand) SDL_FreeCursor(sHand);
        sHand = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
        if (sHand) SDL_SetCursor(sHand);
    } else {
        SDL_SetCursor(SDL_GetDefaultCursor());
        if (sHand) SDL_FreeCursor(sHand);
        sHand = nullptr;
    }
}

}  // namespace platform
