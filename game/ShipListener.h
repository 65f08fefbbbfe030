#pragma once

#include <cstdint>

namespace kel::utils {
class Vector2D;
}

namespace delvaroon {

// What the player ship tells the parts of the game around it: the heads-up
// display (altimeter, pad and relic finders, damage), the tutorial and the
// session's screen effects. The session implements it (forwarding to its HUD
// and tutorial) and hands it to the ship with PlayerShip::setListener; every
// member does nothing by default, so a listener overrides what it shows.
class ShipListener {
public:
    virtual ~ShipListener() = default;

    // --- heads-up display ---
    virtual void showAltimeter() {}
    virtual void hideAltimeter() {}
    virtual void updateAltimeter(int32_t altitude) { (void)altitude; }
    virtual void showPadfinder() {}
    virtual void hidePadfinder() {}
    // The offset from the ship to the point 40 above the nearest fuel pad.
    virtual void updatePadfinder(const kel::utils::Vector2D& direction) { (void)direction; }
    virtual void showRelicfinder() {}
    virtual void hideRelicfinder() {}
    // The offset from the ship to the nearest relic part.
    virtual void updateRelicfinder(const kel::utils::Vector2D& direction) { (void)direction; }
    // Hull points and shield charges left.
    virtual void updateDamage(int32_t hull, int32_t shield) {
        (void)hull;
        (void)shield;
    }

    // --- tutorial ---
    // The ship has started refuelling on a pad.
    virtual void refuelEvent() {}
    // The ship has picked up crystals.
    virtual void crystalEvent() {}

    // --- session ---
    // Points and crystals of a pickup, before the session's multipliers.
    virtual void addScore(int32_t points) { (void)points; }
    virtual void addCrystals(int32_t crystals) { (void)crystals; }
    // The crystal multiplier of the run (the luminum doubler sets 2).
    virtual int32_t crystalsMultiplier() const { return 1; }
    virtual void crystalsMultiplier(int32_t value) { (void)value; }
    // Draws the whole stage, with transparency, into the session's snapshot
    // (the picture behind the game-over panel).
    virtual void takeSnapshot() {}
    // Flashes the screen in the colour (0xRRGGBB) for the duration in
    // main-loop frames.
    virtual void flashScreen(double duration, uint32_t color) {
        (void)duration;
        (void)color;
    }
};

}  // namespace delvaroon
