#pragma once

#include <cstdint>
#include <string>

namespace engine::core {
class Engine;
}
namespace engine::events {
class Event;
}
namespace engine::utils {
class AssetManager;
}

namespace ui {

// Asks the player on the third start of a version to rate the game, and
// opens the store page when the player agrees.
class RateReminder {
public:
    RateReminder();

    static void popup(engine::core::Engine& engine, engine::utils::AssetManager& assets,
                      int32_t launches);
    // confirmed: the first button, "NO THANKS".
    static void dialogDoneHandler(engine::events::Event* event, bool confirmed = false);
    // The store page for a platform ("IOS", "AND") and its system text;
    // empty on any other platform.
    static std::string storeAddress(const std::string& platformName, const std::string& os);
};

}  // namespace ui
