#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/utils/Vector2D.h"

namespace engine::animation {
class Juggler;
}
namespace engine::utils {
class AssetManager;
}
namespace kel::core {
class Camera;
}

namespace delvaroon {

class WorldMap;
class EntityManager;
class RelicsManager;

// What the world and its entities use of the running game: the application's
// asset queue, the session's juggler, camera and world objects, the player's
// progress, the message window, the HUD's notices and the game services.
//
// The game session implements it and hands itself to the world objects it
// creates (constructor argument); tests hand in a fake. World code never
// reaches for a global to find the session.
class GameServices {
public:
    virtual ~GameServices() = default;

    // The application's asset queue (atlas "delvaroon_sprites" and the rest).
    virtual engine::utils::AssetManager& assets() = 0;
    // The session's juggler: it stands still while the game is paused.
    virtual const std::shared_ptr<engine::animation::Juggler>& juggler() = 0;
    // The engine's default juggler: it runs on while the game is paused.
    virtual engine::animation::Juggler& engineJuggler() = 0;
    virtual kel::core::Camera& camera() = 0;
    virtual WorldMap& worldMap() = 0;
    virtual EntityManager& entityManager() = 0;
    virtual RelicsManager& relicsManager() = 0;

    // --- the player's saved progress ---
    // The level at which the next run starts.
    virtual int32_t startLevel() const = 0;
    // The current value of the named upgrade ("largeCrystals": the percentage
    // of crystals that are large); 0 with an error trace for unknown names.
    virtual double getValueForUpgrade(const std::string& name) = 0;
    // The relic progress text; writing it marks the progress as changed.
    virtual std::string relics() const = 0;
    virtual void relics(const std::string& value) = 0;
    // Saves the progress when it changed since the last save.
    virtual void savePlayerData() = 0;
    // Sets every relic's found count to 0 and answers the collection's new
    // progress text (a reset of the player's progress).
    virtual std::string resetRelicCollection() = 0;
    // Whether the fuel-efficiency achievement was earned (refuelling from an
    // empty tank); the player ship sets it. The defaults keep implementers
    // that do not need it (world tests) unchanged.
    virtual bool fuelEfficiency() const { return false; }
    virtual void fuelEfficiency(bool value) { (void)value; }

    // --- messages and notices ---
    // Shows the message (upper case) in the in-game message window for
    // timeMs milliseconds (0: the window's default), with the named image.
    virtual void showMessage(const std::string& message, int32_t timeMs = 0,
                             const std::string& image = "") = 0;
    // A short notice on the heads-up display.
    virtual void showNotice(const std::string& text) = 0;

    // --- session state ---
    virtual bool playtestMode() const = 0;
    // The number of triggered gates that are open (the "gate_timer" sound).
    virtual int32_t openGates() const = 0;
    virtual void openGates(int32_t value) = 0;

    // --- what the player ship's relic finder reads ---
    // The session's nearest relic part in play, or (0, 0) (the default: the
    // session overrides it).
    virtual const kel::utils::Vector2D& nearestRelicPosition() { return noPosition(); }

    // --- game services ---
    virtual void submitAchievement(const std::string& achievement, double percent) = 0;
    // Clears every achievement's progress (a reset of the player's progress).
    virtual void resetAchievements() = 0;

protected:
    // (0, 0): "none found".
    static const kel::utils::Vector2D& noPosition() {
        static const kel::utils::Vector2D none;
        return none;
    }
};

}  // namespace delvaroon
