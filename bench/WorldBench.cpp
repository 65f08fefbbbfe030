// The world of a run, on a recording GPU context (CPU work only).
// - WorldCreate: world generation from one seed (55 chunks, their entity
//   lists, the pad walk). Read the time per iteration.
// - DrawMapClimb: drawMap once per frame while the camera climbs from the
//   start pad through all 55 chunks at 8 points per frame (the ship's top
//   speed is 12), streaming the chunks' entities into and out of the pool.
//   Read "time_per_frame" (CPU per frame), "rebuilds" (batch rebuilds per
//   climb) and "quads_per_rebuild"; the argument is the stage height.
// The shipped tile set and maps are used when the build tree has them;
// otherwise a generated stand-in collection of the same shape.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchEngine.h"
#include "engine/assets/AssetManager.h"
#include "engine/render/display/QuadBatch.h"
#include "engine/scene/animation/Juggler.h"
#include "foundation/core/AssetManager.h"
#include "foundation/core/Camera.h"
#include "foundation/tilemap/MapCollection.h"
#include "foundation/tilemap/Tileset.h"
#include "foundation/utils/SeededRandom.h"
#include "game/world/EntityManager.h"
#include "game/world/GameServices.h"
#include "game/world/WorldMap.h"
#include "game/world/entities/GameEntity.h"
#include "platform/Files.h"
#include "platform/Png.h"
#include "platform/Timers.h"
#include "platform/Trace.h"

namespace {

// Stage width in points, given both to the engine and to every WorldMap, so the drawn world and
// the stage share one width.
constexpr int kWidth = 320;

// Answers the world's and the pool's service queries with local objects; Fixture must fill world
// and pool before worldMap() or entityManager() is called, since both dereference them.
class BenchServices : public delvaroon::GameServices {
public:
    engine::utils::AssetManager& assets() override { return mAssets; }
    const std::shared_ptr<engine::animation::Juggler>& juggler() override { return mJuggler; }
    engine::animation::Juggler& engineJuggler() override { return *mJuggler; }
    kel::core::Camera& camera() override { return mCamera; }
    delvaroon::WorldMap& worldMap() override { return *world; }
    delvaroon::EntityManager& entityManager() override { return *pool; }
    // Any path in world generation or drawing that asks for relics ends the benchmark with this
    // exception.
    delvaroon::RelicsManager& relicsManager() override { throw std::logic_error("no relics"); }
    int32_t startLevel() const override { return 1; }
    // Every upgrade name reads as 20.
    double getValueForUpgrade(const std::string&) override { return 20; }
    std::string relics() const override { return ""; }
    void relics(const std::string&) override {}
    void savePlayerData() override {}
    std::string resetRelicCollection() override { return ""; }
    void showMessage(const std::string&, int32_t, const std::string&) override {}
    void showNotice(const std::string&) override {}
    bool playtestMode() const override { return false; }
    int32_t openGates() const override { return 0; }
    void openGates(int32_t) override {}
    void submitAchievement(const std::string&, double) override {}
    void resetAchievements() override {}

    // Not owned here: Fixture's shared pointers own both and outlive every call made through these
    // services.
    delvaroon::WorldMap* world = nullptr;
    delvaroon::EntityManager* pool = nullptr;

private:
    engine::utils::AssetManager mAssets{1.0, false};
    std::shared_ptr<engine::animation::Juggler> mJuggler =
        std::make_shared<engine::animation::Juggler>();
    kel::core::Camera mCamera;
};

// Entity of any type that does nothing on update, so the pool's cost is creating and streaming
// entities, not their behaviour.
class BenchEntity : public entities::GameEntity {
public:
    BenchEntity(uint32_t type, delvaroon::GameServices& services) : GameEntity(type, services) {}
    void update(int32_t) override {}
};

// A stand-in collection: every list world generation asks for, walls and
// slopes, and entities of every kind.
std::string standInMaps() {
    std::string text;
    int index = 0;
    const auto add = [&](int type, int rarity) {
        std::string tiles;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                // Columns 0-1 and 18-19 are tile 1, inner cells are 0 except where (x + y + index)
                // % 7 == 0, which get 2 to 5; for example map 0, x = 3, y = 4 gives 7 % 7 == 0 and
                // id 2 + 3 = 5.
                const int id = x < 2 || x > 17 ? 1 : (x + y + index) % 7 == 0 ? 2 + (x % 4) : 0;
                // Comma before every id except the first cell (0,0), giving 400 ids per map.
                tiles += (x || y ? "," : "") + std::to_string(id);
            }
        // index is bumped after use, so the maps are named map 0, map 1 and so on in the order
        // added.
        text += "MAP\n20,20,tileset," + std::to_string(type) + ",map " + std::to_string(index++) +
                ",true,false," + std::to_string(rarity) + "\nTILES\n" + tiles +
                "\nENTITIES\n1,480,900;10,200,300;10,300,300;11,400,400;12,500,500;30,480,400;"
                "24,300,200;21,100,500;41,300,600,linkID:3;50,300,650,linkID:3;60,700,700\n";
    };
    // 1 map here plus 4 for each q and one more for q from 2 to 5: 25 maps in all.
    add(11, 0);
    for (int q = 1; q <= 5; ++q) {
        add(q, 0);
        add(q, 0);
        add(q, 1);
        add(q + 20, 0);
        if (q > 1) add(q, 2);
    }
    return text;
}

// One engine, the tile set, the collection, the pool and the world, made
// once for the whole run.
struct Fixture {
    Fixture(int stageHeight) {
        // Trace output is dropped for the whole run; the destructor removes this sink.
        platform::setTraceSink([](const std::string&) {});
        engine =
            benchsupport::startEngine(false, fakeNative, stage3D, kWidth, stageHeight, "baseline");
        auto& registry = kel::core::AssetManager::getInstance();
        // The registry is a process-wide singleton, so assets left by an earlier fixture are
        // cleared before this one loads.
        registry.clearForTesting();
        // Benchmarks run from bench/ inside the build tree, the installation
        // directory.
        auto base = platform::Files::applicationDirectory();
        // Moves up one directory only when the current one lacks assets and its parent has them.
        if (!std::filesystem::exists(base / "assets") &&
            std::filesystem::exists(base.parent_path() / "assets"))
            platform::Files::setApplicationDirectory(base.parent_path());
        const auto assets = platform::Files::applicationDirectory() / "assets";
        std::string maps;
        if (std::filesystem::exists(assets / "maps.txt") &&
            std::filesystem::exists(assets / "tileset.png") &&
            std::filesystem::exists(assets / "tileset.txt")) {
            registry.loadBitmap("assets/tileset.png", "tilesetImage");
            registry.loadText("assets/tileset.txt", "tilesetData");
            registry.loadText("assets/maps.txt", "maps");
            // Loading completes through timers; the wait is bounded to 50 rounds, and if the text
            // never arrives maps stays empty through value_or.
            for (int i = 0; i < 50 && !registry.assetsLoaded(); ++i) platform::runDueTimers();
            maps = registry.getString("maps").value_or("");
            content = "shipped";
        } else {
            platform::RgbaImage image;
            image.width = 960;
            image.height = 480;
            // 960 × 480 pixels × 4 bytes, every byte 0x80; with 48-point tiles that is 20 × 10 =
            // 200 tiles, one per line of the table below.
            image.pixels.assign(960u * 480u * 4u, 0x80);
            const auto path = std::filesystem::temp_directory_path() / "world_bench_tiles.png";
            platform::savePng(path, image);
            std::string table;
            for (int i = 0; i < 200; ++i)
                table += (i ? "\n" : "") + std::string(i == 0 ? "0,0,0" : "1,1,1");
            const auto tablePath = std::filesystem::temp_directory_path() / "world_bench_tiles.txt";
            platform::Files::writeAtomic(tablePath, table);
            registry.loadBitmap(path.string(), "tilesetImage");
            registry.loadText(tablePath.string(), "tilesetData");
            for (int i = 0; i < 50 && !registry.assetsLoaded(); ++i) platform::runDueTimers();
            maps = standInMaps();
            content = "stand-in";
        }
        // Built only after the loop above, from the two keys the loads registered, with the same
        // 48-point tile size given to WorldMap.
        registry.addAsset(
            std::make_shared<kel::tilemap::Tileset>("tilesetImage", "tilesetData", 48, true),
            "tileset");
        pool = std::make_shared<delvaroon::EntityManager>(
            services, [](uint32_t type, delvaroon::GameServices& s) {
                return std::make_shared<BenchEntity>(type, s);
            });
        // Set before the WorldMap is made, because it receives these same services.
        services.pool = pool.get();
        world = std::make_shared<delvaroon::WorldMap>(
            services, std::make_shared<kel::tilemap::MapCollection>(maps), 48, kWidth, stageHeight);
        services.world = world.get();
    }
    // The world is disposed and released before the pool it reaches through services, then the
    // shared registry, engine and timers are reset for the next benchmark.
    ~Fixture() {
        world->dispose();
        world.reset();
        pool.reset();
        kel::core::AssetManager::getInstance().clearForTesting();
        engine->dispose();
        platform::clearAllTimers();
        platform::setTraceSink(nullptr);
    }

    platform::NativeStage fakeNative;
    std::shared_ptr<platform::gpu::Stage3D> stage3D = std::make_shared<platform::gpu::Stage3D>();
    std::unique_ptr<engine::core::Engine> engine;
    BenchServices services;
    std::shared_ptr<delvaroon::EntityManager> pool;
    std::shared_ptr<delvaroon::WorldMap> world;
    std::string content;
};

void WorldCreate(benchmark::State& state) {
    Fixture fixture(480);
    uint32_t seed = 1;
    for (auto _ : state) {
        // The seed changes each iteration, so the time is an average over many generated worlds
        // rather than one.
        tornhelm::utils::SeededRandom::instance().setSeed(seed++);
        fixture.world->create(true);
    }
    state.SetLabel(fixture.content + " content");
}

void DrawMapClimb(benchmark::State& state) {
    // The argument is the stage height, so taller stages show more rows per frame.
    const int height = static_cast<int>(state.range(0));
    Fixture fixture(height);
    tornhelm::utils::SeededRandom::instance().setSeed(4458739);
    fixture.world->create(true);
    auto& world = *fixture.world;
    kel::core::Camera camera(480, world.startPosition().y());
    double frames = 0, rebuilds = 0, quads = 0;
    for (auto _ : state) {
        camera.setY(world.startPosition().y());
        // The first draw of each climb passes true; the frames after it use the default.
        world.drawMap(camera, true);
        // INT32_MIN makes the first frame of each climb count as a rebuild.
        int32_t lastTop = INT32_MIN;
        for (double y = world.startPosition().y(); y > world.worldMinY(); y -= 8) {
            camera.setY(y);
            world.drawMap(camera);
            // Top tile row in view; for example y = 1000, height 480, 48-point tiles: (1000 - 240)
            // / 48 = 15.8, floor 15. At 8 points a frame the row changes about every 6 frames.
            const auto top =
                static_cast<int32_t>(std::floor((y - height / 2) * world.inverseTilesize()));
            // Rebuilds are inferred here from a change of top row, and quads are read from the
            // batch on that frame.
            if (top != lastTop) {
                lastTop = top;
                ++rebuilds;
                quads += world.quadBatch()->numQuads();
            }
            ++frames;
        }
    }
    // kIsRate divides frames by elapsed time and kInvert flips it, giving seconds per frame.
    state.counters["time_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Each iteration is one full climb, so this is rebuilds per climb.
    state.counters["rebuilds"] = rebuilds / static_cast<double>(state.iterations());
    // Guarded so a climb with no rebuilds reports 0 instead of dividing by zero.
    state.counters["quads_per_rebuild"] = rebuilds ? quads / rebuilds : 0;
    state.SetLabel(fixture.content + " content");
}

}  // namespace

BENCHMARK(WorldCreate)->Unit(benchmark::kMillisecond);
// One run per stage height: 480, 720 and 1000.
BENCHMARK(DrawMapClimb)->Arg(480)->Arg(720)->Arg(1000)->Unit(benchmark::kMillisecond);
