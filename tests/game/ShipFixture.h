/*
 * Builds a player ship for tests and gives them a way into its private state. PlayerShipTestAccess
 * wraps a ship reference and reads or writes its members directly, skipping the ship's own
 * transitions except through changeFlightState. ShipTest sets up in a fixed order: the GL engine,
 * then a tone per sound name loaded into Maestro, then the sprite atlas and explosion emitter, and
 * only then the ship, wired to the recording listener and callbacks, reset at (240, -100) and
 * given a manual clock at 5000 ms. The frame and launch helpers drive the ship by moving that
 * clock and calling update, and TearDown releases the ship before the juggler and assets it drew
 * on.
 */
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
#include "game/world/GameServices.h"
#include "game/world/TileQuery.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Random.h"
#include "platform/Timers.h"
#include "tests/engine/render/RenderFixtures.h"
#include "tests/game/ShipFakes.h"
#include "tests/support/TestSupport.h"

namespace delvaroon {

// Reads and sets what the ship keeps to itself.
class PlayerShipTestAccess {
public:
    // Holds only a reference, so a wrapper must not outlive its ship; access() builds a fresh one
    // on each call.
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
    void installFinders() {
        s.mHasPadfinder = true;
        s.mHasRelicfinder = true;
    }
    void setHull(int32_t hull) { s.mHullIntegrity = hull; }
    // The run's bookkeeping: the start and highest altitudes, fuel burnt.
    void setRecord(int32_t startAltitude, int32_t maxAltitude, double totalFuel) {
        s.mStartAltitude = startAltitude;
        s.mMaxAltitude = maxAltitude;
        s.mTotalFuel = totalFuel;
    }
    void setCauseOfDeath(const std::string& cause) { s.mCauseOfDeath = cause; }
    void setFlashing(uint32_t steps) { s.mFlashing = steps; }
    const std::shared_ptr<engine::textures::Texture>& hitTexture() const {
        return s.mPlayerHitTexture;
    }
    const std::shared_ptr<engine::textures::Texture>& blackTexture() const {
        return s.mPlayerBlackTexture;
    }
    // Unlike setState, this goes through the ship's own transition, entry actions included.
    void changeFlightState(const std::string& state) { s.changeFlightState(state); }
    bool tileCollision(const TileQuery& map, int32_t x, int32_t y) {
        return s.tileCollision(map, x, y);
    }
    // Puts the ship and both boxes at the point, as an update would.
    void placeAt(double x, double y) {
        s.mPosition.setXY(x, y);
        s.mHitBox.moveTo(x, y);
        // The bounding box sits 2 points lower than the hit box, matching what an update produces.
        s.mBoundingBox.moveTo(x, y + 2.0);
    }

private:
    PlayerShip& s;
};

}  // namespace delvaroon

namespace shiptest {

using delvaroon::PlayerShip;
using kel::utils::Vector2D;

class ShipTest : public rendertest::GlEngineTest {
protected:
    void SetUp() override {
        GlEngineTest::SetUp();
        // Returns when engine setup failed fatally, so nothing below runs without a GL context.
        if (HasFatalFailure()) return;
        platform::Files::setApplicationDirectory(testsupport::binaryDir());
        auto& maestro = kel::core::Maestro::getInstance();
        // Clears sounds left by an earlier test before this test's names are loaded.
        maestro.clearForTesting();
        for (const auto& name : shipSoundNames()) {
            const auto file = mSounds.path() / (name + ".wav");
            testsupport::writeToneWav(file, 30);
            maestro.loadSound(file.string(), name);
        }
        // Sound loading completes on platform timers, so due timers are run before the load is
        // checked.
        platform::runDueTimers();
        ASSERT_TRUE(maestro.loadComplete());

        mServices.mAssets = std::make_unique<engine::utils::AssetManager>(1, false);
        mServices.mAssets->verbose(false);
        mServices.mAssets->enqueue("assets/delvaroon_sprites.png", "assets/delvaroon_sprites.xml",
                                   "assets/explosion.pex");
        double progress = 0;
        mServices.mAssets->loadQueue([&](double p) { progress = p; });
        // Waits until the progress callback reports 1.0 and fails setup fatally if that never
        // happens within the pump limit.
        ASSERT_TRUE(rendertest::pumpUntil([&] { return progress == 1.0; }, 500));

        mShip = std::make_shared<PlayerShip>(mServices);
        mShip->setListener(&mListener);
        // The three callbacks append to the fixture's states, liftoffs and explosions, which tests
        // inspect.
        mShip->stateCallback = [this](const std::string& state) { states.push_back(state); };
        mShip->liftoffCallback = [this] { ++liftoffs; };
        mShip->explodeCallback = [this] { ++explosions; };
        Vector2D start(240, -100);
        mShip->reset(&start);
        // Drops the calls made by reset, so each test sees only the calls it causes.
        mListener.calls.clear();
        // Set after reset so every test starts from the same manual time.
        platform::Clock::resetManual(5000);
    }
    void TearDown() override {
        // The ship goes first, before the juggler is purged and the assets it took textures from
        // are released.
        mShip.reset();
        mServices.mJuggler->purge();
        mServices.mAssets.reset();
        kel::core::Maestro::getInstance().clearForTesting();
        // Restores the default random source in case a test replaced it.
        platform::setMathRandomSource({});
        GlEngineTest::TearDown();
    }

    // One frame as the session runs it: the ship, then the session juggler.
    void frame(int32_t ms) {
        // The clock moves before update so the ship sees the new time; the juggler takes seconds,
        // e.g. 16 ms becomes 0.016.
        platform::Clock::advance(ms);
        mShip->update(ms);
        mServices.mJuggler->advanceTime(ms / 1000.0);
    }
    // Launches from the pad and runs the lift-off second out: FLYING, at rest.
    void launch() {
        mShip->thrustOn();
        // Jumps 1001 ms, just past the one-second lift-off, and update(0) lets the ship act on
        // clock time alone with no elapsed step.
        platform::Clock::advance(1001);
        mShip->update(0);
        mShip->thrustOff();
        // Clears the velocity so each test starts from rest.
        access().velocity().zero();
    }
    bool soundPlaying(const std::string& name) {
        // Assumes the name was loaded in SetUp; every name from shipSoundNames is.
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
