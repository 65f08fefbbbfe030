#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/AssetManager.h"
#include "engine/scene/display/DisplayObject.h"
#include "foundation/tilemap/EntityData.h"
#include "platform/Png.h"
#include "tests/game/world/FakeGameServices.h"

namespace kel::core {
class SoundObject;
}

namespace worldtest {

// The generated sprite atlas ("assets/" at scale 1 or "assets/hd/" at scale
// 2) loaded through the engine's asset queue on a real GL engine. The engine
// and the queues are made once per process; null when no GL context can be
// had.
engine::utils::AssetManager* spriteAssets(const std::string& assetPath = "assets/",
                                          double scale = 1.0);

// Draws the object on the 64 x 64 stage of that engine (clear colour:
// black) and reads the frame back; empty without an engine.
platform::RgbaImage renderOnStage(const std::shared_ptr<engine::display::DisplayObject>& object);

// The sounds the entities play, loaded into the sound director once.
void loadEntitySounds();
bool soundPlaying(const std::string& name);
double soundVolume(const std::string& name);

// An entity record of a type at a position with named properties.
std::shared_ptr<kel::tilemap::EntityData> record(
    uint32_t type, double x, double y,
    std::initializer_list<std::pair<const char*, kel::tilemap::EntityData::Value>> properties = {});

// Entities on the sprite atlas with a recording game, sounds stopped before
// every test and the camera at the origin.
class EntityTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Advances the session's juggler by `seconds` in steps of `step`.
    void advanceJuggler(double seconds, double step = 1.0 / 60.0);

    std::unique_ptr<FakeGameServices> mServices;
};

}  // namespace worldtest
