/*
 * Shared support for the entity tests. It keeps one headless 64 × 64 GL world per process, started
 * on first use. Sprite atlases are loaded into it once per asset path and scale and then served
 * from a cache. Loading steps a manual clock and runs due timers until the work is done, then puts
 * the clock back the way it was. Entity sounds are loaded once per process. A global gtest
 * environment disposes of the assets, engine and window at exit. EntityTest::SetUp skips any test
 * for which no atlas can be loaded.
 */
#include "tests/game/world/EntityTestSupport.h"

#include <map>

#include "engine/render/core/Engine.h"
#include "engine/scene/display/Stage.h"
#include "foundation/core/Maestro.h"
#include "foundation/core/SoundObject.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/NativeStage.h"
#include "platform/Timers.h"
#include "platform/gpu/Stage3D.h"
#include "platform/media/SoundMixer.h"
#include "tests/support/TestSupport.h"

namespace worldtest {

namespace {

// One hidden window, one engine and the loaded queues for the whole run.
struct GlWorld {
    platform::NativeStage stage;
    std::shared_ptr<platform::gpu::Stage3D> stage3D;
    // Created only after the window has opened. A non-null engine is what later calls take to mean
    // the world is ready.
    std::unique_ptr<engine::core::Engine> engine;
    std::map<std::string, std::unique_ptr<engine::utils::AssetManager>> assets;
    // Set after a failed start, so later calls return at once instead of trying again.
    bool failed = false;
};

// A function-local static, so it is built on first use rather than during static initialisation.
GlWorld& glWorld() {
    static GlWorld world;
    return world;
}

// Each pass moves the clock forward 1 s and runs any timers that are due, stopping early once
// done() is true. The result is done() after the last pass.
template <class Done>
bool pump(Done done, int passes) {
    for (int i = 0; i < passes && !done(); ++i) {
        platform::Clock::advance(1.0);
        platform::runDueTimers();
    }
    return done();
}

bool startEngine(GlWorld& world) {
    if (world.engine) return true;
    if (world.failed) return false;
    platform::StageOptions options;
    options.width = 64;
    options.height = 64;
    options.headless = true;
    if (!world.stage.open(options)) {
        world.failed = true;
        return false;
    }
    world.stage3D = std::make_shared<platform::gpu::Stage3D>();
    world.engine = std::make_unique<engine::core::Engine>(
        engine::core::RootClass{}, &world.stage, engine::geom::Rectangle(0, 0, 64, 64),
        world.stage3D, "auto", std::string("auto"));
    // Allows 50 passes (50 s of clock time) for the GL context to become valid before giving up
    // for good.
    if (!pump([&] { return world.engine->contextValid(); }, 50)) {
        world.failed = true;
        return false;
    }
    return true;
}

class GlWorldEnvironment : public ::testing::Environment {
public:
    // The asset managers are released before the engine is disposed, and the window is closed
    // last. Maestro's sounds are cleared as well.
    void TearDown() override {
        GlWorld& world = glWorld();
        world.assets.clear();
        if (world.engine) world.engine->dispose();
        world.engine.reset();
        world.stage.close();
        kel::core::Maestro::getInstance().clearForTesting();
    }
};

// Registered during static initialisation, so its TearDown runs after all the tests.
[[maybe_unused]] auto* const sEnvironment =
    ::testing::AddGlobalTestEnvironment(new GlWorldEnvironment);

const char* const ENTITY_SOUNDS[] = {"door_open",     "door_closing", "door_bang",  "negative",
                                     "confirm_blip",  "gate_timer",   "energy_hum", "laser1",
                                     "laser2",        "laser3",       "laser4",     "mine_trigger",
                                     "mine_explosion"};

}  // namespace

engine::utils::AssetManager* spriteAssets(const std::string& assetPath, double scale) {
    GlWorld& world = glWorld();
    // Other tests make engines of their own: this one becomes current again.
    if (world.engine) world.engine->makeCurrent();
    // The key joins the path and the scale as printed by std::to_string. For example, "assets/hd/"
    // at 2.0 gives "assets/hd/@2.000000".
    const std::string key = assetPath + "@" + std::to_string(scale);
    if (auto it = world.assets.find(key); it != world.assets.end()) return it->second.get();
    // The caller's clock mode is saved here and restored below, so pumping with a manual clock
    // does not leak into other tests.
    const bool manual = platform::Clock::isManual();
    platform::Clock::setManual(true);
    engine::utils::AssetManager* result = nullptr;
    if (startEngine(world)) {
        platform::Files::setApplicationDirectory(testsupport::binaryDir());
        auto assets = std::make_unique<engine::utils::AssetManager>(scale, false);
        assets->verbose(false);
        assets->enqueue(assetPath + "delvaroon_sprites.png", assetPath + "delvaroon_sprites.xml");
        double progress = 0;
        assets->loadQueue([&](double p) { progress = p; });
        // Loading counts as successful only if progress reaches 1.0 within 500 passes and the
        // atlas can then be looked up. Otherwise the manager is discarded and nullptr is returned.
        if (pump([&] { return progress == 1.0; }, 500) &&
            assets->getTextureAtlas("delvaroon_sprites")) {
            result = assets.get();
            world.assets[key] = std::move(assets);
        }
    }
    platform::Clock::setManual(manual);
    return result;
}

void loadEntitySounds() {
    static bool loaded = false;
    if (loaded) return;
    // The flag is set before loading, so a failed load is never retried in the same process.
    loaded = true;
    platform::SoundMixer::open();
    platform::Files::setApplicationDirectory(testsupport::binaryDir());
    auto& maestro = kel::core::Maestro::getInstance();
    for (const char* name : ENTITY_SOUNDS)
        maestro.loadSound(std::string("assets/soundfx/") + name +
                          kel::core::Maestro::SOUND_EXTENSION);
    // Runs due timers up to 100 times without moving the clock, then returns whether or not
    // loading has finished.
    for (int i = 0; i < 100 && !maestro.loadComplete(); ++i) platform::runDueTimers();
}

// Returns an empty image when no engine exists. Otherwise the object is put on the engine's stage
// only for this one render and capture, then removed again.
platform::RgbaImage renderOnStage(const std::shared_ptr<engine::display::DisplayObject>& object) {
    GlWorld& world = glWorld();
    if (!world.engine) return {};
    world.engine->makeCurrent();
    auto& stage = world.engine->stage();
    stage.addChild(object);
    world.stage.requestCapture();
    world.engine->render();
    platform::RgbaImage image = world.stage.capture();
    stage.removeChild(object.get());
    return image;
}

bool soundPlaying(const std::string& name) {
    auto sound = kel::core::Maestro::getInstance().getSound(name);
    return sound && sound->isPlaying();
}

double soundVolume(const std::string& name) {
    auto sound = kel::core::Maestro::getInstance().getSound(name);
    // Returns −1 when no sound has that name, which can never be a real volume.
    return sound ? sound->volume() : -1.0;
}

std::shared_ptr<kel::tilemap::EntityData> record(
    uint32_t type, double x, double y,
    std::initializer_list<std::pair<const char*, kel::tilemap::EntityData::Value>> properties) {
    auto data = std::make_shared<kel::tilemap::EntityData>();
    data->setType(type);
    data->position.setXY(x, y);
    for (const auto& [name, value] : properties) data->setNamedProperty(name, value);
    return data;
}

void EntityTest::SetUp() {
    auto* assets = spriteAssets();
    // Skipping from SetUp means the test body never runs, so tests can assume the atlas is
    // present.
    if (!assets) GTEST_SKIP() << "no GL context or no generated sprite atlas";
    loadEntitySounds();
    kel::core::Maestro::getInstance().stopAllSounds();
    mServices = std::make_unique<FakeGameServices>();
    mServices->sharedAssets = assets;
}

void EntityTest::TearDown() {
    kel::core::Maestro::getInstance().stopAllSounds();
}

// Advances in whole steps and rounds up, so 0.25 s with a step of 0.1 gives three steps (0.3 s).
// The 1e-9 margin stops a floating-point sum that falls just short of `seconds` from adding one
// more step.
void EntityTest::advanceJuggler(double seconds, double step) {
    for (double t = 0; t < seconds - 1e-9; t += step) mServices->juggler()->advanceTime(step);
}

}  // namespace worldtest
