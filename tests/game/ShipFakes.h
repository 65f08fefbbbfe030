#pragma once

// Stand-ins for what the player ship meets in the game: fake game services,
// a recording listener, a landing pad and small hand-made tile grids. No
// test framework here: the ship benchmark uses them too.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/AssetManager.h"
#include "engine/scene/animation/Juggler.h"
#include "foundation/core/Camera.h"
#include "foundation/tilemap/TileData.h"
#include "game/ShipListener.h"
#include "game/world/GameServices.h"
#include "game/world/TileQuery.h"
#include "game/world/entities/Landingpad.h"

namespace shiptest {

using kel::utils::Vector2D;

// The world map and entity manager throw logic_error until a test assigns `world` or `entities`;
// relicsManager throws on every call.
class FakeServices : public delvaroon::GameServices {
public:
    // Dereferences mAssets, which is null until a fixture creates it, so this must not be called
    // before then.
    engine::utils::AssetManager& assets() override { return *mAssets; }
    const std::shared_ptr<engine::animation::Juggler>& juggler() override { return mJuggler; }
    engine::animation::Juggler& engineJuggler() override { return *mEngineJuggler; }
    kel::core::Camera& camera() override { return mCamera; }
    delvaroon::WorldMap& worldMap() override {
        if (!world) throw std::logic_error("no world map here");
        return *world;
    }
    delvaroon::EntityManager& entityManager() override {
        if (!entities) throw std::logic_error("no entity manager here");
        return *entities;
    }
    delvaroon::RelicsManager& relicsManager() override {
        throw std::logic_error("no relics manager here");
    }
    int32_t startLevel() const override { return 1; }
    // A name missing from `upgrades` yields 0.0 rather than throwing, so a test can clear an
    // upgrade by erasing its entry.
    double getValueForUpgrade(const std::string& name) override {
        auto it = upgrades.find(name);
        return it == upgrades.end() ? 0.0 : it->second;
    }
    std::string relics() const override { return ""; }
    void relics(const std::string&) override {}
    // Nothing is written; each call only increments `saves`.
    void savePlayerData() override { ++saves; }
    std::string resetRelicCollection() override { return ""; }
    void resetAchievements() override {}
    bool fuelEfficiency() const override { return mFuelEfficiency; }
    void fuelEfficiency(bool value) override { mFuelEfficiency = value; }
    // Joins the text and the time with one space, so showMessage("SHIELD UP", 2200, ...) records
    // "SHIELD UP 2200", the form the pickup tests compare against; the third argument is dropped.
    void showMessage(const std::string& message, int32_t timeMs, const std::string&) override {
        messages.push_back(message + " " + std::to_string(timeMs));
    }
    void showNotice(const std::string&) override {}
    bool playtestMode() const override { return false; }
    int32_t openGates() const override { return 0; }
    void openGates(int32_t) override {}
    // Records the requested range and ignores the query position. The reference points at the
    // member, so a test that moves padPosition later also changes what a caller still holding it
    // sees.
    const Vector2D& nearestFuelPadPosition(const Vector2D&, int32_t range) override {
        padRange = range;
        return padPosition;
    }
    const Vector2D& nearestRelicPosition() override { return relicPosition; }
    void submitAchievement(const std::string& achievement, double percent) override {
        achievements.emplace_back(achievement, percent);
    }

    std::unique_ptr<engine::utils::AssetManager> mAssets;
    std::shared_ptr<engine::animation::Juggler> mJuggler =
        std::make_shared<engine::animation::Juggler>();
    std::shared_ptr<engine::animation::Juggler> mEngineJuggler =
        std::make_shared<engine::animation::Juggler>();
    kel::core::Camera mCamera;
    // Defaults the ship reads as its upgrades; tests overwrite an entry and then reset the ship,
    // as with hullArmor 5 in the repair test.
    std::map<std::string, double> upgrades = {
        {"fuelCapacity", 2000}, {"hullArmor", 3}, {"shieldCapacity", 2}, {"tractorRange", 100}};
    bool mFuelEfficiency = false;
    int saves = 0;
    std::vector<std::pair<std::string, double>> achievements;
    Vector2D padPosition;
    int32_t padRange = 0;
    Vector2D relicPosition;
    std::vector<std::string> messages;
    // Plugged in by tests that build a world.
    delvaroon::WorldMap* world = nullptr;
    delvaroon::EntityManager* entities = nullptr;
};

// Writes down what the ship tells the HUD, tutorial and session.
class RecordingListener : public delvaroon::ShipListener {
public:
    void showAltimeter() override { calls.push_back("showAltimeter"); }
    void hideAltimeter() override { calls.push_back("hideAltimeter"); }
    void showPadfinder() override { calls.push_back("showPadfinder"); }
    void hidePadfinder() override { calls.push_back("hidePadfinder"); }
    // The recorded text depends on Vector2D::toString, so an expected string must match that
    // format exactly.
    void updatePadfinder(const Vector2D& d) override {
        calls.push_back("updatePadfinder " + d.toString());
    }
    void showRelicfinder() override { calls.push_back("showRelicfinder"); }
    void hideRelicfinder() override { calls.push_back("hideRelicfinder"); }
    // Records both values, e.g. hull 5 and shield 0 give "updateDamage 5 0".
    void updateDamage(int32_t hull, int32_t shield) override {
        calls.push_back("updateDamage " + std::to_string(hull) + " " + std::to_string(shield));
    }
    void refuelEvent() override { calls.push_back("refuelEvent"); }
    void crystalEvent() override { calls.push_back("crystalEvent"); }
    // Score and crystal counts are summed here and never appear in `calls`.
    void addScore(int32_t points) override { score += points; }
    void addCrystals(int32_t count) override { crystals += count; }
    // Starts at 1; the doubler item sets it to 2 through the setter below.
    int32_t crystalsMultiplier() const override { return multiplier; }
    void crystalsMultiplier(int32_t value) override { multiplier = value; }
    void takeSnapshot() override { calls.push_back("takeSnapshot"); }
    // Both arguments are dropped; only the fact of the flash is recorded.
    void flashScreen(double, uint32_t) override { calls.push_back("flashScreen"); }
    std::vector<std::string> calls;
    int32_t score = 0;
    int32_t crystals = 0;
    int32_t multiplier = 1;
};

// A landing pad whose landing surface (84 wide) has its top at y.
inline std::shared_ptr<entities::Landingpad> makePad(delvaroon::GameServices& services, double x,
                                                     double y, bool fuel = true) {
    // The fuel flag is set before the boxes are placed and is independent of them.
    auto pad = std::make_shared<entities::Landingpad>(services);
    pad->hasFuel = fuel;
    // Offsetting by half heights stacks the boxes: the top box spans y to y + 2·hh, and the base
    // box's centre lies one base half-height below that, so the base begins where the top box
    // ends.
    pad->topBoundingBox.moveTo(x, y + pad->topBoundingBox.hh());
    pad->baseBoundingBox.moveTo(x, y + 2 * pad->topBoundingBox.hh() + pad->baseBoundingBox.hh());
    return pad;
}

// A small cave: tiles of 48 points at integer positions, empty elsewhere.
class TileGrid : public delvaroon::TileQuery {
public:
    // Both sizes must agree, since callers may use either the size or its inverse.
    double tilesize() const override { return 48.0; }
    double inverseTilesize() const override { return 1.0 / 48.0; }
    uint32_t tileTypeAtPosition(int32_t x, int32_t y) const override {
        return tileDataAtPosition(x, y).tileType();
    }
    // A cell never set returns the shared default mEmpty, so lookups never insert entries; the
    // reference lives as long as the grid.
    const kel::tilemap::TileData& tileDataAtPosition(int32_t x, int32_t y) const override {
        auto it = mTiles.find({x, y});
        return it == mTiles.end() ? mEmpty : it->second;
    }
    // spikes < 0: no "spikes" property at all.
    void set(int32_t x, int32_t y, uint32_t type, int32_t spikes = -1) {
        // operator[] creates the cell or reuses it, and assigning a fresh TileData clears any
        // property left by an earlier set on the same cell.
        kel::tilemap::TileData& data = mTiles[{x, y}];
        data = kel::tilemap::TileData();
        data.setTileType(type);
        // A spikes value of 0 still adds the property, which differs from leaving it out.
        if (spikes >= 0) data.setNamedProperty("spikes", spikes);
    }

private:
    std::map<std::pair<int32_t, int32_t>, kel::tilemap::TileData> mTiles;
    kel::tilemap::TileData mEmpty;
};

// Every sound the ship plays (and the mines it sets off), as a short tone
// under its name.
inline const std::vector<std::string>& shipSoundNames() {
    // Built once on first call and returned by reference; ShipTest writes and loads one tone per
    // entry, so any sound the ship plays must be listed here to be loaded.
    static const std::vector<std::string> names = {
        "thrusterSound", "liftoffSound",   "powerdown",      "lowfuelwarning",   "pad_touchdown",
        "pad_refuel",    "explosionSound", "crash_spike",    "crash_big_1",      "crash_medium_1",
        "crash_small",   "shield",         "shield_down",    "warning_low_hull", "luminum01",
        "luminum04",     "luminum05",      "luminum08",      "luminum09",        "luminum12",
        "mine_trigger",  "mine_explosion", "pickup_cluster", "magnet",           "refuel",
        "repair",        "shield_up",      "hull_upgrade",   "relic07",          "relic01",
        "pickup_dead"};
    return names;
}

}  // namespace shiptest
