// The tile shapes the cave's art, maps and checker are drawn from, against
// the ship's collision rules: each shape's solid part is the side of its
// surface line away from the normal, and its open side is the tile table's
// signs.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/tilemap/TileData.h"
#include "tools/assetgen/CaveShapes.h"

using namespace assetgen::cave;

namespace {

// The collision's surface of a shape, in tile units from the tile's centre
// (y down): a reference point and a normal toward the open side, and for the
// small pieces the half of the tile they fill.
struct Surface {
    double rx, ry, nx, ny;
    int half;  // 0 none, 1 the half toward -sy (22° small), 2 the half toward -sx (67° small)
};

Surface surfaceOf(int shape, int sx, int sy) {
    if (shape >= 2 && shape <= 5) return {0, 0, double(sx), double(sy), 0};
    if (shape >= 7 && shape <= 10) return {0.5 * sx, -0.5 * sy, double(sx), 2.0 * sy, 1};
    if (shape >= 11 && shape <= 14) return {-0.5 * sx, 0.5 * sy, double(sx), 2.0 * sy, 0};
    if (shape >= 15 && shape <= 18) return {0, -0.5 * sy, 2.0 * sx, double(sy), 2};
    if (shape >= 19 && shape <= 22) return {0, 0.5 * sy, 2.0 * sx, double(sy), 0};
    return {0, 0, double(sx), double(sy), 0};  // halves
}

}  // namespace

TEST(CaveShapes, SolidPartsFollowTheShipsCollisionSurfaces) {
    for (int shape = 0; shape < SHAPE_COUNT; ++shape) {
        SCOPED_TRACE(shape);
        kel::tilemap::TileData table;
        table.setTileType(static_cast<uint32_t>(shape));
        EXPECT_EQ(signX(shape), table.signX());
        EXPECT_EQ(signY(shape), table.signY());
        const int sx = table.signX(), sy = table.signY();
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i) {
                // Off the lines, where the two tests could differ only by rounding.
                const double u = (i + 0.3141) / 16, v = (j + 0.5) / 16;
                const double x = u - 0.5, y = v - 0.5;  // from the centre
                bool solid;
                if (shape == 0)
                    solid = false;
                else if (shape == 1 || shape == 6)
                    solid = true;
                else {
                    const Surface s = surfaceOf(shape, sx, sy);
                    const double depth = (x - s.rx) * s.nx + (y - s.ry) * s.ny;
                    solid = depth < 0;
                    // The small pieces fill only the half beside their solid side.
                    if (s.half == 1 && y * sy > 0) solid = false;
                    if (s.half == 2 && x * sx > 0) solid = false;
                }
                EXPECT_EQ(solidAt(shape, u, v), solid) << "at (" << u << ", " << v << ")";
            }
        // Mirror images flip the signs.
        EXPECT_EQ(signX(mirrorShapeX(shape)), -sx);
        EXPECT_EQ(signY(mirrorShapeX(shape)), sy);
        EXPECT_EQ(signY(mirrorShapeY(shape)), -sy);
        EXPECT_EQ(mirrorShapeX(mirrorShapeX(shape)), shape);
    }
}
