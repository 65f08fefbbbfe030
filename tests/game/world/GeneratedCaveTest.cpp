// Worlds generated from the cave's own maps (the build's generated map file
// and tile table), for 10,000 seeds in ten shards that ctest runs side by
// side: every world is built, and a ship can fly from the start pad to the
// surface, reaching every placed pad on the way with the fuel of a fresh ship.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "foundation/tilemap/MapData.h"
#include "foundation/tilemap/TileData.h"
#include "tests/game/world/WorldFixture.h"
#include "tools/assetgen/CaveFlight.h"

using assetgen::cave::FlightGrid;
using delvaroon::MapChunk;
using delvaroon::WorldMap;

namespace {

constexpr double T = 48;
constexpr double CHUNK = 960;
// A fresh ship: 2000 units of fuel, one burnt per frame step of thrust, at
// most 3.4 points per frame step.
constexpr double FRESH_FUEL = 2000;
constexpr double MAX_SPEED = 3.4;
// Building a world costs most of the time; a shard is a few seconds' work.
constexpr int kShards = 10;
constexpr int kSeedsPerShard = 1000;

// Flight through one chunk as the world built it (its map, mirrored or not),
// between a row of the opening below and above it: the chunks above and
// below open over the same columns, so a flight through every chunk of a
// column is a flight through the world.
struct ChunkFlight {
    std::unique_ptr<FlightGrid> grid;
    std::vector<int> fromBottom;
    double bottomX = 0;
    int bottomToTop = -1;
    // From a pad at a local position to the chunk's top opening.
    std::map<std::pair<long, long>, int> padToTop;
};

}  // namespace

class GeneratedCaveTest : public worldtest::WorldTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        const auto assets = testsupport::binaryDir() / "assets";
        FakeEngineTest::SetUp();
        makeEngine();
        kel::core::AssetManager::getInstance().clearForTesting();
        mTileset =
            worldtest::registerTileset(mDir.path(), worldtest::readFile(assets / "tileset.txt"));
        mMaps =
            std::make_shared<kel::tilemap::MapCollection>(worldtest::readFile(assets / "maps.txt"));
        mPool = std::make_shared<delvaroon::EntityManager>(mServices, worldtest::testFactory());
        mServices.entities = mPool.get();
        mWorld = std::make_shared<WorldMap>(mServices, mMaps, 48, 320, 480);
        mServices.world = mWorld.get();
    }

    // The chunk's flight, computed once per map and mirroring.
    const ChunkFlight& flightOf(const MapChunk& chunk) {
        const auto key = std::make_pair(chunk.getMapID(), chunk.isMirrored());
        auto& flight = mFlights[key];
        if (flight.grid) return flight;
        const bool top = chunk.mapData()->typeCode == 25;
        auto open = [&](int x, int row) { return chunk.tileDataAt(x, row).tileType() == 0; };
        flight.grid = std::make_unique<FlightGrid>(20, 22, [&](int x, int y) -> int {
            if (y == 0)
                return top || !open(x, 0) ? 1 : 0;    // the opening above (rock above the world)
            if (y == 21) return open(x, 19) ? 0 : 1;  // the opening below
            return static_cast<int>(chunk.tileDataAt(x, y - 1).tileType());
        });
        int first = -1, last = -1;
        for (int x = 0; x < 20; ++x)
            if (open(x, 19)) {
                if (first < 0) first = x;
                last = x;
            }
        flight.bottomX = (first + last + 1) * T / 2;
        flight.fromBottom = flight.grid->reach(flight.bottomX, 21.5 * T);
        flight.bottomToTop = flight.grid->distanceAbove(flight.fromBottom, top ? T + 132 : T - 8);
        return flight;
    }

    // The flight from a pad standing at (x, y) in the chunk to its top.
    int padToTop(const MapChunk& chunk, double x, double y) {
        auto& flight = const_cast<ChunkFlight&>(flightOf(chunk));
        const auto key = std::make_pair(std::lround(x), std::lround(y));
        const auto known = flight.padToTop.find(key);
        if (known != flight.padToTop.end()) return known->second;
        const auto fromPad = flight.grid->reach(x, y - 60 + T);
        const bool top = chunk.mapData()->typeCode == 25;
        return flight.padToTop[key] = flight.grid->distanceAbove(fromPad, top ? T + 132 : T - 8);
    }

    std::map<std::pair<std::string, bool>, ChunkFlight> mFlights;
};

TEST_P(GeneratedCaveTest, EveryWorldFliesFromTheStartPadToTheSurfaceAndReachesEveryPad) {
    const int first = GetParam() * kSeedsPerShard + 1;
    int failures = 0;
    double longestLeg = 0;
    for (int seed = first; seed < first + kSeedsPerShard && failures < 5; ++seed) {
        mServices.level = 1 + seed % 5;
        ASSERT_NO_THROW(createWorld(static_cast<uint32_t>(seed))) << "seed " << seed;
        const int32_t start = mWorld->startChunk();
        // From the start pad up through its chunk.
        const MapChunk* startChunk = mWorld->mapChunk(start);
        const auto& pad = startChunk->padPosition();
        const double chunkTop = -CHUNK * (start + 1);
        const int startLeg = padToTop(*startChunk, pad.x(), pad.y() - chunkTop);
        if (startLeg < 0) {
            ADD_FAILURE() << "seed " << seed << ": no flight from the start pad out of chunk "
                          << start << " '" << startChunk->getMapID() << "'";
            ++failures;
            continue;
        }
        // Up through every chunk above; every placed pad on the way is
        // reached, and the flight between two pads fits a fresh tank.
        double sinceLastPad = startLeg;
        for (int32_t slot = start + 1; slot < WorldMap::TOTAL_CHUNKS; ++slot) {
            const MapChunk* chunk = mWorld->mapChunk(slot);
            const auto& flight = flightOf(*chunk);
            if (chunk->pad()) {
                const auto& p = chunk->padPosition();
                const double top = -CHUNK * (slot + 1);
                const int toPad =
                    flight.grid->distanceAt(flight.fromBottom, p.x(), p.y() - top - 60 + T);
                if (toPad < 0) {
                    ADD_FAILURE() << "seed " << seed << ": the pad of chunk " << slot << " '"
                                  << chunk->getMapID() << "'"
                                  << (chunk->isMirrored() ? " (mirrored)" : "")
                                  << " cannot be reached";
                    ++failures;
                    break;
                }
                longestLeg = std::max(longestLeg, sinceLastPad + toPad);
                sinceLastPad = padToTop(*chunk, p.x(), p.y() - top);
                if (sinceLastPad < 0) {
                    ADD_FAILURE() << "seed " << seed << ": no flight from the pad of chunk " << slot
                                  << " to its top";
                    ++failures;
                    break;
                }
                continue;
            }
            if (flight.bottomToTop < 0) {
                ADD_FAILURE() << "seed " << seed << ": no flight through chunk " << slot << " '"
                              << chunk->getMapID() << "'"
                              << (chunk->isMirrored() ? " (mirrored)" : "");
                ++failures;
                break;
            }
            sinceLastPad += flight.bottomToTop;
        }
        longestLeg = std::max(longestLeg, sinceLastPad);
    }
    // The longest flight between two pads (or from the last pad to the
    // surface) within a fresh ship's fuel, at full speed.
    EXPECT_LE(longestLeg / MAX_SPEED, FRESH_FUEL) << "longest leg " << longestLeg << " points";
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedCaveTest, ::testing::Range(0, kShards));
