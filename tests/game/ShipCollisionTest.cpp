// The ship against the cave's tiles: the corner tests, the push out of full
// tiles, slopes and halves, spikes; and what a push does to the ship.

#include <cmath>

#include "foundation/tilemap/TileTypes.h"
#include "tests/game/ShipFixture.h"

namespace shiptest {
namespace {

using kel::tilemap::TileTypes;

class ShipTileTest : public ShipTest {
protected:
    void SetUp() override {
        ShipTest::SetUp();
        if (HasFatalFailure()) return;
        launch();
    }
    // Resolves tile (0, 0) for a ship at rest at (x, y); answers the push.
    Vector2D pushAt(double x, double y, bool* hit = nullptr) {
        access().placeAt(x, y);
        access().velocity().zero();
        const bool resolved = access().tileCollision(mGrid, 0, 0);
        if (hit) *hit = resolved;
        return Vector2D(mShip->position().x() - x, mShip->position().y() - y);
    }
    TileGrid mGrid;
};

TEST_F(ShipTileTest, BothCornersOverOneFullTilePushTwiceByTheOverlap) {
    mGrid.set(0, 1, TileTypes::T_FULL);
    // Hit box 11..37 across, bottom edge 2 points into the floor at y 48.
    access().placeAt(24, 39);
    mShip->mapCollision(mGrid);
    EXPECT_DOUBLE_EQ(mShip->position().y(), 39 - 2 * 2);
    EXPECT_DOUBLE_EQ(mShip->position().x(), 24);
}

TEST_F(ShipTileTest, FullTilesPushAlongTheSmallerOverlapVerticalOnATie) {
    mGrid.set(0, 0, TileTypes::T_FULL);
    struct Case {
        double x, y, px, py;
    };
    // Tile centre (24, 24); overlaps are 37 - |dx| across and 35 - |dy| down.
    for (const Case c : {Case{54, 52, 0, 7},     // 7 and 7: vertical
                         Case{-6, 20, -7, 0},    // from the left
                         Case{30, -9, 0, -2},    // from above
                         Case{24, 58, 0, 1}}) {  // from below
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const Vector2D push = pushAt(c.x, c.y);
        EXPECT_DOUBLE_EQ(push.x(), c.px);
        EXPECT_DOUBLE_EQ(push.y(), c.py);
    }
    // A special tile blocks like a full one; corners over empty tiles cost nothing.
    mGrid.set(0, 0, TileTypes::T_SPECIAL);
    EXPECT_DOUBLE_EQ(pushAt(54, 52).y(), 7);
    mGrid.set(0, 0, TileTypes::T_EMPTY);
    access().placeAt(24, 24);
    mShip->mapCollision(mGrid);
    EXPECT_EQ(mShip->position().y(), 24);
}

// The slope shapes for the signs (1, -1), as two points of their surface in
// tile coordinates; the solid part lies below the surface.
struct Shape {
    const char* name;
    uint32_t type;  // the (1, -1) member; the next three are the other signs
    double ax, ay, bx, by;
};

TEST_F(ShipTileTest, SlopesPushTheDeepestCornerOntoTheSurface) {
    const Shape shapes[] = {{"45", TileTypes::T_45_TR, 0, 0, 48, 48},
                            {"22 large", TileTypes::T_22L_TR, 0, 0, 48, 24},
                            {"22 small", TileTypes::T_22S_TR, 0, 24, 48, 48},
                            {"67 large", TileTypes::T_67L_TR, 24, 0, 48, 48},
                            {"67 small", TileTypes::T_67S_TR, 0, 0, 24, 48}};
    // Type offsets 0..3 carry the signs (1,-1), (1,1), (-1,1), (-1,-1).
    const int signs[4][2] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    for (const Shape& shape : shapes) {
        for (int k = 0; k < 4; ++k) {
            const int sx = signs[k][0];
            const int sy = signs[k][1];
            SCOPED_TRACE(testing::Message() << shape.name << " signs " << sx << ", " << sy);
            mGrid.set(0, 0, shape.type + k);
            // Mirror the surface: sx = -1 left to right, sy = 1 top to bottom.
            auto mx = [&](double v) { return sx == 1 ? v : 48 - v; };
            auto my = [&](double v) { return sy == -1 ? v : 48 - v; };
            const double ax = mx(shape.ax), ay = my(shape.ay);
            const double bx = mx(shape.bx), by = my(shape.by);
            // The deepest corner 3 points into the solid side below (or above)
            // the surface's middle.
            const double cx = (ax + bx) / 2;
            const double cy = (ay + by) / 2 - 3 * sy;
            const Vector2D push = pushAt(cx + sx * 13, cy + sy * 11);
            // The moved corner lies on the surface, the push is square to it
            // and points away from the solid side.
            const double ux = bx - ax, uy = by - ay;
            const double qx = cx + push.x() - ax, qy = cy + push.y() - ay;
            EXPECT_NEAR(ux * qy - uy * qx, 0.0, 1e-9);
            EXPECT_NEAR(ux * push.x() + uy * push.y(), 0.0, 1e-9);
            EXPECT_GT(push.x() * sx, 0.0);
            EXPECT_GT(push.y() * sy, 0.0);
        }
    }
}

TEST_F(ShipTileTest, SlopeSquaresTouchedOnTheOpenSideOrTheEmptyHalfDoNotPush) {
    struct Case {
        const char* what;
        uint32_t type;
        double x, y;
    };
    for (const Case c :
         {Case{"corner above the 45 diagonal", TileTypes::T_45_TR, 37, 9},
          Case{"above the 22 large surface", TileTypes::T_22L_TR, 37, -2},
          Case{"bottom edge above the 22 small middle row", TileTypes::T_22S_TR, 24, 10},
          Case{"left edge right of the 67 small middle column", TileTypes::T_67S_TR, 38, 30},
          Case{"right of the 67 large surface", TileTypes::T_67L_TR, 53, 10}}) {
        SCOPED_TRACE(c.what);
        mGrid.set(0, 0, c.type);
        bool hit = true;
        const Vector2D push = pushAt(c.x, c.y, &hit);
        EXPECT_FALSE(hit);
        EXPECT_EQ(push.x(), 0.0);
        EXPECT_EQ(push.y(), 0.0);
    }
}

TEST_F(ShipTileTest, SlopesPushLikeAWallFromTheirSolidEdgesAndSmallPiecesToTheMiddleLine) {
    // 2 points into the 45 tile's solid left edge: out to the left.
    mGrid.set(0, 0, TileTypes::T_45_TR);
    Vector2D push = pushAt(-11, 30);
    EXPECT_DOUBLE_EQ(push.x(), -2);
    EXPECT_DOUBLE_EQ(push.y(), 0);
    // The 22 small piece's surface starts at its middle row: a box reaching
    // in from the left, its bottom edge 2 below that row, is put back on it.
    mGrid.set(0, 0, TileTypes::T_22S_TR);
    push = pushAt(9, 15);  // corner (-4, 26)
    EXPECT_DOUBLE_EQ(push.x(), 0);
    EXPECT_DOUBLE_EQ(push.y(), -2);
    // The 67 small piece's surface ends at its middle column: a box reaching
    // in from below, its left edge 2 left of that column, is put back on it.
    mGrid.set(0, 0, TileTypes::T_67S_TR);
    push = pushAt(35, 40);  // corner (22, 51)
    EXPECT_DOUBLE_EQ(push.x(), 2);
    EXPECT_DOUBLE_EQ(push.y(), 0);
}

TEST_F(ShipTileTest, HalfTilesPushOutOfTheirSolidHalf) {
    struct Case {
        uint32_t type;
        double x, y, px, py;
    };
    for (const Case c : {Case{TileTypes::T_HALF_T, 24, 31, 0, 4},      // top half solid
                         Case{TileTypes::T_HALF_B, 24, 17, 0, -4},     // bottom half
                         Case{TileTypes::T_HALF_L, 33, 24, 4, 0},      // left half
                         Case{TileTypes::T_HALF_R, 15, 24, -4, 0}}) {  // right half
        SCOPED_TRACE(c.type);
        mGrid.set(0, 0, c.type);
        const Vector2D push = pushAt(c.x, c.y);
        EXPECT_DOUBLE_EQ(push.x(), c.px);
        EXPECT_DOUBLE_EQ(push.y(), c.py);
    }
    // Open half only: nothing.
    mGrid.set(0, 0, TileTypes::T_HALF_T);
    bool hit = true;
    pushAt(24, 40, &hit);
    EXPECT_FALSE(hit);
}

TEST_F(ShipTileTest, SpikedTilesAreNoticedByEveryShapeAndCostTwelveAtACrawl) {
    mServices.upgrades["hullArmor"] = 40;
    struct Case {
        uint32_t type;
        int32_t spikes;
        int32_t hullLost;
    };
    for (const Case c : {Case{TileTypes::T_FULL, 1, 12}, Case{TileTypes::T_HALF_B, 1, 12},
                         Case{TileTypes::T_45_TR, 1, 12}, Case{TileTypes::T_FULL, -1, 0},
                         Case{TileTypes::T_FULL, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " spikes " << c.spikes);
        mShip->reset(nullptr);
        launch();
        mGrid.set(0, 1, c.type, c.spikes);
        access().placeAt(24, 39 + 24 * (c.type != TileTypes::T_FULL));
        access().velocity().setXY(0, 0.3);  // into the floor, slowly
        mShip->mapCollision(mGrid);
        EXPECT_EQ(mShip->hullIntegrity(), 40 - c.hullLost);
        EXPECT_LT(mShip->position().y(), 39 + 24 * (c.type != TileTypes::T_FULL));
        EXPECT_EQ(access().flashing(), c.hullLost ? 16u : 0u);
    }
}

TEST_F(ShipTileTest, SpikesDestroyAWeakHullAndNameTheCause) {
    mGrid.set(0, 1, TileTypes::T_FULL, 1);
    access().placeAt(24, 39);
    access().velocity().setXY(0, 0.3);
    mShip->mapCollision(mGrid);
    EXPECT_EQ(mShip->hullIntegrity(), 0);
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_EXPLODING);
    EXPECT_EQ(explosions, 1);
    frame(16);
    platform::Clock::advance(101);
    mShip->update(16);
    EXPECT_EQ(mShip->flightState(), PlayerShip::SHIP_DEAD);
    EXPECT_EQ(mShip->causeOfDeath(), "Spikes");
}

TEST_F(ShipTileTest, TilesAreIgnoredOnThePadAndDuringLiftoff) {
    mGrid.set(0, 0, TileTypes::T_FULL);
    for (const char* state : {PlayerShip::SHIP_LIFTOFF, PlayerShip::SHIP_READY_FOR_TAKEOFF,
                              PlayerShip::SHIP_LANDED, PlayerShip::SHIP_REFUELING}) {
        access().setState(state);
        access().placeAt(24, 24);
        mShip->mapCollision(mGrid);
        EXPECT_EQ(mShip->position().y(), 24) << state;
    }
    access().setState(PlayerShip::SHIP_DRIFTING);
    mShip->mapCollision(mGrid);
    EXPECT_NE(mShip->position().y(), 24);
}

TEST_F(ShipTileTest, ImpactsAboveOnePointOneCostHullOrAChargeAboveOnePointSixTwo) {
    mServices.upgrades["hullArmor"] = 10;
    mGrid.set(0, 1, TileTypes::T_FULL);
    struct Case {
        double speed;
        int32_t shield;
        int32_t hull, charges;
    };
    for (const Case c :
         {Case{1.1, 0, 10, 0}, Case{1.2, 0, 9, 0}, Case{1.7, 0, 8, 0}, Case{1.7, 1, 10, 0}}) {
        SCOPED_TRACE(testing::Message() << c.speed << " with " << c.shield << " charges");
        mShip->reset(nullptr);
        launch();
        access().setShield(c.shield);
        access().placeAt(24, 37.5);  // half a point into the floor
        access().velocity().setXY(0, c.speed);
        mShip->mapCollision(mGrid);
        EXPECT_EQ(mShip->hullIntegrity(), c.hull);
        EXPECT_EQ(mShip->shieldCapacity(), c.charges);
        EXPECT_LT(access().velocity().y(), 0.0) << "bounced";
    }
    EXPECT_EQ(access().shieldTimer(), 1000.0);
    EXPECT_TRUE(soundPlaying("shield_down"));
}

TEST_F(ShipTileTest, ASlowTouchOfTheFloorBouncesUpAtNinePoints) {
    mGrid.set(0, 1, TileTypes::T_FULL);
    access().placeAt(24, 37.5);
    access().velocity().setXY(0, 0.2);
    mShip->mapCollision(mGrid);
    EXPECT_NEAR(access().velocity().y(), -0.9, 1e-12);
    EXPECT_EQ(mShip->hullIntegrity(), 3);
}

}  // namespace
}  // namespace shiptest

namespace shiptest {
namespace {

// A shaft 7 tiles wide between full walls, with a floor and a few ledges and
// slopes, flown with a scripted thrust and steering.
class ShipFlightTest : public ShipTest {
protected:
    void buildShaft() {
        for (int32_t row = -40; row <= 1; ++row) {
            mGrid.set(0, row, TileTypes::T_FULL);
            mGrid.set(8, row, TileTypes::T_FULL);
        }
        for (int32_t col = 1; col < 8; ++col) mGrid.set(col, 1, TileTypes::T_FULL);
        mGrid.set(1, -4, TileTypes::T_45_TR);
        mGrid.set(7, -7, TileTypes::T_45_TL);
        mGrid.set(1, -10, TileTypes::T_22L_TR);
        mGrid.set(2, -10, TileTypes::T_22S_TR);
        mGrid.set(7, -12, TileTypes::T_67S_TL);
        mGrid.set(7, -11, TileTypes::T_67L_TL);
        mGrid.set(4, -14, TileTypes::T_HALF_B);
    }
    // Frame by frame positions of one scripted flight of `frames` frames.
    std::vector<std::pair<double, double>> fly(int frames) {
        Vector2D start(216, 30);
        mShip->reset(&start);
        std::vector<std::pair<double, double>> track;
        Vector2D steer;
        for (int i = 0; i < frames; ++i) {
            // Sweep the steering from side to side every two seconds.
            const double t = i / 60.0;
            steer.setXY(std::sin(t * 3.14159 / 2) * 1.5, -1);
            steer.normalize();
            mShip->setHeading(steer);
            if (i % 90 < 80)
                mShip->thrustOn();
            else
                mShip->thrustOff();
            platform::Clock::advance(16);
            mShip->update(16);
            mShip->mapCollision(mGrid);
            mServices.mJuggler->advanceTime(0.016);
            track.emplace_back(mShip->position().x(), mShip->position().y());
        }
        return track;
    }
    TileGrid mGrid;
};

TEST_F(ShipFlightTest, AScriptedClimbStaysOutOfSolidCellsAndRepeatsExactly) {
    buildShaft();
    mServices.upgrades["hullArmor"] = 1000;  // a long flight, bumps and all
    const auto first = fly(480);
    for (std::size_t i = 0; i < first.size(); ++i) {
        const auto col = static_cast<int32_t>(std::floor(first[i].first / 48));
        const auto row = static_cast<int32_t>(std::floor(first[i].second / 48));
        ASSERT_NE(mGrid.tileTypeAtPosition(col, row), TileTypes::T_FULL)
            << "frame " << i << " at " << first[i].first << ", " << first[i].second;
    }
    EXPECT_LT(first.back().second, 30 - 48 * 3) << "it climbed";
    EXPECT_LT(mShip->hullIntegrity(), 1000) << "it bumped into the walls on the way";
    EXPECT_EQ(fly(480), first);
}

}  // namespace
}  // namespace shiptest
