#pragma once

// A player ship on a real GL engine with the generated sprite atlas and
// explosion emitter, short tones under every sound name it plays, a manual
// clock, fake game services, a recording listener and small hand-made tile
// grids.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/AssetManager.h"
#include "engine/scene/animation/Juggler.h"
#include "foundation/core/Camera.h"
#include "foundation/core/Maestro.h"
#include "foundation/core/SoundObject.h"
#include "foundation/tilemap/TileData.h"
#include "game/PlayerShip.h"
#include "game/ShipListener.h"
#include "game/world/FuelPad.h"
#include "game/world/GameServices.h"
#include "game/world/TileQuery.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Random.h"
#include "platform/Timers.h"
#include "tests/engine/render/RenderFixtures.h"
#include "tests/support/TestSupport.h"

namespace delvaroon {

// Reads and sets what the ship keeps to itself.
class PlayerShipTestAccess {
public:
    explicit PlayerShipTestAccess(PlayerShip& ship) : s(ship) {}
    kel::utils::Vector2D& velocity() { return s.mVelocity; }
    kel::utils::Vector2D& heading() { return s.mHeading; }
    kel::utils::Vector2D& position() { return s.mPosition; }
    double thrust() const { return s.mThrust; }
    int32_t delay() const { return s.mDelay; }
    bool lowFuelWarning() const { return s.mLowFuelWarning; }
    uint32_t flashing() const { return s.mFlashing; }
    double shieldTimer() const { return s.mShieldTimer; }
    engine::display::MovieClip& flame() { return *s.mBlastMovie; }
    engine::display::Image& shipImage() { return *s.mShipImage; }
    const std::shared_ptr<engine::textures::Texture>& flickerTexture(int i) const {
        return s.mFlickerTextures[i];
    }
    const std::shared_ptr<engine::textures::Texture>& redTexture() const {
        return s.mPlayerRedTexture;
    }
    const std::shared_ptr<engine::textures::Texture>& plainTexture() const {
        return s.mPlayerTexture;
    }
    // Puts the ship into a state without entry actions (as reset does).
    void setState(const std::string& state) { s.mFlightState = state; }
    void setFuel(double fuel) { s.mFuel = fuel; }
    void setShield(int32_t charges) { s.mShieldCapacity = charges; }
    void changeFlightState(const std::string& state) { s.changeFlightState(state); }
    bool tileCollision(const TileQuery& map, int32_t x, int32_t y) {
        return s.tileCollision(map, x, y);
    }
    // Puts the ship and both boxes at the point, as an update would.
    void placeAt(double x, double y) {
        s.mPosition.setXY(x, y);
        s.mHitBox.moveTo(x, y);
        s.mBoundingBox.moveTo(x, y + 2.0);
    }

private:
    PlayerShip& s;
};

}  // namespace delvaroon

namespace shiptest {

using delvaroon::PlayerShip;
using kel::utils::Vector2D;

class FakeServices : public delvaroon::GameServices {
public:
    engine::utils::AssetManager& assets() override { return *mAssets; }
    const std::shared_ptr<engine::animation::Juggler>& juggler() override { return mJuggler; }
    engine::animation::Juggler& engineJuggler() override { return *mEngineJuggler; }
    kel::core::Camera& camera() override { return mCamera; }
    delvaroon::WorldMap& worldMap() override { throw std::logic_error("no world map here"); }
    delvaroon::EntityManager& entityManager() override {
        throw std::logic_error("no entity manager here");
    }
    delvaroon::RelicsManager& relicsManager() override {
        throw std::logic_error("no relics manager here");
    }
    int32_t startLevel() const override { return 1; }
    double getValueForUpgrade(const std::string& name) override {
        auto it = upgrades.find(name);
        return it == upgrades.end() ? 0.0 : it->second;
    }
    std::string relics() const override { return ""; }
    void relics(const std::string&) override {}
    void savePlayerData() override { ++saves; }
    std::string resetRelicCollection() override { return std::string(); }
    bool fuelEfficiency() const override { return mFuelEfficiency; }
    void fuelEfficiency(bool value) override { mFuelEfficiency = value; }
    void showMessage(const std::string&, int32_t, const std::string&) override {}
    void showNotice(const std::string&) override {}
    bool playtestMode() const override { return false; }
    int32_t openGates() const override { return 0; }
    void openGates(int32_t) override {}
    const Vector2D& nearestFuelPadPosition(const Vector2D&, int32_t range) override {
        padRange = range;
        return padPosition;
    }
    const Vector2D& nearestRelicPosition() override { return relicPosition; }
    void submitAchievement(const std::string& achievement, double percent) override {
        achievements.emplace_back(achievement, percent);
    }
    void resetAchievements() override { achievements.clear(); }

    std::unique_ptr<engine::utils::AssetManager> mAssets;
    std::shared_ptr<engine::animation::Juggler> mJuggler =
        std::make_shared<engine::animation::Juggler>();
    std::shared_ptr<engine::animation::Juggler> mEngineJuggler =
        std::make_shared<engine::animation::Juggler>();
    kel::core::Camera mCamera;
    std::map<std::string, double> upgrades = {
        {"fuelCapacity", 2000}, {"hullArmor", 3}, {"shieldCapacity", 2}, {"tractorRange", 100}};
    bool mFuelEfficiency = false;
    int saves = 0;
    std::vector<std::pair<std::string, double>> achievements;
    Vector2D padPosition;
    Vector2D relicPosition;
    int32_t padRange = 0;
};

// Writes down what the ship tells the HUD, tutorial and session.
class RecordingListener : public delvaroon::ShipListener {
public:
    void showAltimeter() override { calls.push_back("showAltimeter"); }
    void hideAltimeter() override { calls.push_back("hideAltimeter"); }
    void showPadfinder() override { calls.push_back("showPadfinder"); }
    void hidePadfinder() override { calls.push_back("hidePadfinder"); }
    void updatePadfinder(const Vector2D& d) override {
        calls.push_back("updatePadfinder " + d.toString());
    }
    void showRelicfinder() override { calls.push_back("showRelicfinder"); }
    void hideRelicfinder() override { calls.push_back("hideRelicfinder"); }
    void updateDamage(int32_t hull, int32_t shield) override {
        calls.push_back("updateDamage " + std::to_string(hull) + " " + std::to_string(shield));
    }
    void refuelEvent() override { calls.push_back("refuelEvent"); }
    void takeSnapshot() override { calls.push_back("takeSnapshot"); }
    void flashScreen(double, uint32_t) override { calls.push_back("flashScreen"); }
    std::vector<std::string> calls;
};

class FakePad : public delvaroon::FuelPad {
public:
    // A pad whose landing surface is 80 wide and whose top is at y.
    FakePad(double x, double y) : top(x, y + 4, 40, 4), base(x, y + 20, 30, 12) {}
    kel::utils::BoundingBox& topBoundingBox() override { return top; }
    kel::utils::BoundingBox& baseBoundingBox() override { return base; }
    bool hasFuel() const override { return fuel; }
    void setFuelEmpty() override { fuel = false; }
    void hideArrows() override { arrowsHidden = true; }
    kel::utils::BoundingBox top;
    kel::utils::BoundingBox base;
    bool fuel = true;
    bool arrowsHidden = false;
};

// A small cave: tiles of 48 points at integer positions, empty elsewhere.
class TileGrid : public delvaroon::TileQuery {
public:
    double tilesize() const override { return 48.0; }
    double inverseTilesize() const override { return 1.0 / 48.0; }
    uint32_t tileTypeAtPosition(int32_t x, int32_t y) const override {
        return tileDataAtPosition(x, y).tileType();
    }
    const kel::tilemap::TileData& tileDataAtPosition(int32_t x, int32_t y) const override {
        auto it = mTiles.find({x, y});
        return it == mTiles.end() ? mEmpty : it->second;
    }
    // spikes < 0: no "spikes" property at all.
    void set(int32_t x, int32_t y, uint32_t type, int32_t spikes = -1) {
        kel::tilemap::TileData& data = mTiles[{x, y}];
        data = kel::tilemap::TileData();
        data.setTileType(type);
        if (spikes >= 0) data.setNamedProperty("spikes", spikes);
    }

private:
    std::map<std::pair<int32_t, int32_t>, kel::tilemap::TileData> mTiles;
    kel::tilemap::TileData mEmpty;
};

// Every sound the ship plays, as a short tone under its name.
inline const std::vector<std::string>& shipSoundNames() {
    static const std::vector<std::string> names = {
        "thrusterSound", "liftoffSound",   "powerdown",   "lowfuelwarning",   "pad_touchdown",
        "pad_refuel",    "explosionSound", "crash_spike", "crash_big_1",      "crash_medium_1",
        "crash_small",   "shield",         "shield_down", "warning_low_hull", "luminum01",
        "luminum04",     "luminum05",      "luminum08",   "luminum09",        "luminum12"};
    return names;
}

class ShipTest : public rendertest::GlEngineTest {
protected:
    void SetUp() override {
        GlEngineTest::SetUp();
        if (HasFatalFailure()) return;
        platform::Files::setApplicationDirectory(testsupport::binaryDir());
        auto& maestro = kel::core::Maestro::getInstance();
        maestro.clearForTesting();
        for (const auto& name : shipSoundNames()) {
            const auto file = mSounds.path() / (name + ".wav");
            testsupport::writeToneWav(file, 30);
            maestro.loadSound(file.string(), name);
        }
        platform::runDueTimers();
        ASSERT_TRUE(maestro.loadComplete());

        mServices.mAssets = std::make_unique<engine::utils::AssetManager>(1, false);
        mServices.mAssets->verbose(false);
        mServices.mAssets->enqueue("assets/delvaroon_sprites.png", "assets/delvaroon_sprites.xml",
                                   "assets/explosion.pex");
        double progress = 0;
        mServices.mAssets->loadQueue([&](double p) { progress = p; });
        ASSERT_TRUE(rendertest::pumpUntil([&] { return progress == 1.0; }, 500));

        mShip = std::make_shared<PlayerShip>(mServices);
        mShip->setListener(&mListener);
        mShip->stateCallback = [this](const std::string& state) { states.push_back(state); };
        mShip->liftoffCallback = [this] { ++liftoffs; };
        mShip->explodeCallback = [this] { ++explosions; };
        Vector2D start(240, -100);
        mShip->reset(&start);
        mListener.calls.clear();
        platform::Clock::resetManual(5000);
    }
    void TearDown() override {
        mShip.reset();
        mServices.mJuggler->purge();
        mServices.mAssets.reset();
        kel::core::Maestro::getInstance().clearForTesting();
        platform::setMathRandomSource({});
        GlEngineTest::TearDown();
    }

    // One frame as the session runs it: the ship, then the session juggler.
    void frame(int32_t ms) {
        platform::Clock::advance(ms);
        mShip->update(ms);
        mServices.mJuggler->advanceTime(ms / 1000.0);
    }
    // Launches from the pad and runs the lift-off second out: FLYING, at rest.
    void launch() {
        mShip->thrustOn();
        platform::Clock::advance(1001);
        mShip->update(0);
        mShip->thrustOff();
        access().velocity().zero();
    }
    bool soundPlaying(const std::string& name) {
        return kel::core::Maestro::getInstance().getSound(name)->isPlaying();
    }
    delvaroon::PlayerShipTestAccess access() { return delvaroon::PlayerShipTestAccess(*mShip); }

    testsupport::TempDir mSounds;
    FakeServices mServices;
    RecordingListener mListener;
    std::shared_ptr<PlayerShip> mShip;
    std::vector<std::string> states;
    int liftoffs = 0;
    int explosions = 0;
};

}  // namespace shiptest
