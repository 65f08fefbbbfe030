/*
 * Maps the cave's shape codes to solid geometry in tile units. Each slope family is stored once,
 * as its TR polygon, and the other three corners are made by mirroring it across the tile's axes.
 * The square, the special tile and the half tiles are listed directly. The point test, the edge
 * test and the surface segments all start from shapePolygon, so a change to a polygon reaches
 * collision checks and drawing alike.
 */
#include "tools/assetgen/CaveShapes.h"

#include <cmath>

namespace assetgen::cave {

namespace {

// Slope families: the code of the TR corner; TR, BR, BL, TL follow.
bool isSlope(int shape) {
    return (shape >= 2 && shape <= 5) || (shape >= 7 && shape <= 22);
}
int familyBase(int shape) {
    if (shape <= 5) return 2;
    // Families of four start at 7, so integer division finds the group. For example, shape 13
    // gives 7 + (6/4)*4 = 11 with corner 2 (BL).
    return 7 + ((shape - 7) / 4) * 4;
}
int corner(int shape) {
    return shape - familyBase(shape);
}  // 0 TR, 1 BR, 2 BL, 3 TL
const int CORNER_SX[4] = {1, 1, -1, -1};
const int CORNER_SY[4] = {-1, 1, 1, -1};

// The TR member of each family (open side up and right).
std::vector<Pt> basePolygon(int base) {
    switch (base) {
        case 2:
            return {{0, 0}, {1, 1}, {0, 1}};
        case 7:
            return {{0, 0.5}, {1, 1}, {0, 1}};
        case 11:
            return {{0, 0}, {1, 0.5}, {1, 1}, {0, 1}};
        case 15:
            return {{0, 0}, {0.5, 1}, {0, 1}};
        case 19:
            return {{0, 0}, {0.5, 0}, {1, 1}, {0, 1}};
    }
    return {};
}

}  // namespace

std::vector<Pt> shapePolygon(int shape) {
    switch (shape) {
        case 1:
        case 6:
            return {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        case 23:
            return {{0, 0}, {1, 0}, {1, 0.5}, {0, 0.5}};
        case 24:
            return {{0, 0.5}, {1, 0.5}, {1, 1}, {0, 1}};
        case 25:
            return {{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}};
        case 26:
            return {{0.5, 0}, {1, 0}, {1, 1}, {0.5, 1}};
    }
    if (!isSlope(shape)) return {};
    std::vector<Pt> poly = basePolygon(familyBase(shape));
    const int c = corner(shape);
    // Corners whose open side faces left (BL, TL) mirror x, and those facing down (BR, BL) mirror
    // y. Shape 3 (BR) mirrors y only, so {0,0},{1,1},{0,1} becomes {0,1},{1,0},{0,0}.
    const bool flipX = CORNER_SX[c]<0, flipY = CORNER_SY[c]> 0;
    for (Pt& p : poly) {
        if (flipX) p.x = 1 - p.x;
        if (flipY) p.y = 1 - p.y;
    }
    // One mirror reverses the vertices' turn, so the list is reversed to stay clockwise; two
    // mirrors make a rotation and keep it. Shape 3 thus ends as {0,0},{1,0},{0,1}, the solid
    // top-left triangle.
    if (flipX != flipY) {  // keep the winding
        std::vector<Pt> reversed(poly.rbegin(), poly.rend());
        poly = reversed;
    }
    return poly;
}

bool solidAt(int shape, double u, double v) {
    const std::vector<Pt> poly = shapePolygon(shape);
    bool inside = false;
    // Even-odd crossing test: a ray from (u, v) towards +x toggles inside at each edge it crosses.
    // For an empty polygon the body never runs and the result is false. A point exactly on an edge
    // may fall either way, which is why edgeSolid samples just inside.
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Pt& a = poly[i];
        const Pt& b = poly[j];
        if ((a.y > v) != (b.y > v) && u < (b.x - a.x) * (v - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

int signX(int shape) {
    if (isSlope(shape)) return CORNER_SX[corner(shape)];
    if (shape == 25) return 1;
    if (shape == 26) return -1;
    return 0;
}

int signY(int shape) {
    if (isSlope(shape)) return CORNER_SY[corner(shape)];
    if (shape == 23) return 1;
    if (shape == 24) return -1;
    return 0;
}

int mirrorShapeX(int shape) {
    if (isSlope(shape)) {
        // TR swaps with TL and BR with BL inside the same family. The half tiles swap left with
        // right, and every other code is its own image.
        static const int MX[4] = {3, 2, 1, 0};
        return familyBase(shape) + MX[corner(shape)];
    }
    if (shape == 25) return 26;
    if (shape == 26) return 25;
    return shape;
}

int mirrorShapeY(int shape) {
    if (isSlope(shape)) {
        static const int MY[4] = {1, 0, 3, 2};
        return familyBase(shape) + MY[corner(shape)];
    }
    if (shape == 23) return 24;
    if (shape == 24) return 23;
    return shape;
}

std::vector<std::array<Pt, 2>> surfaceSegments(int shape) {
    std::vector<std::array<Pt, 2>> out;
    const std::vector<Pt> poly = shapePolygon(shape);
    auto onBorder = [](const Pt& a, const Pt& b) {
        // An edge is border only when it lies wholly on one side of the tile; every other edge
        // faces open space. The full square yields no segments, and shape 25 yields only its cut
        // at x = 0.5.
        return (a.x == b.x && (a.x == 0 || a.x == 1)) || (a.y == b.y && (a.y == 0 || a.y == 1));
    };
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Pt& a = poly[i];
        const Pt& b = poly[(i + 1) % poly.size()];
        if (!onBorder(a, b)) out.push_back({a, b});
    }
    return out;
}

bool edgeSolid(int shape, int edge) {
    // Sample the edge just inside the tile.
    for (int k = 0; k < 8; ++k) {
        // Eight samples at the middles of eighths, set 0.01 inside the border where solidAt is
        // ambiguous. One open sample makes the whole edge open.
        const double t = (k + 0.5) / 8, e = 0.01;
        double u = 0, v = 0;
        switch (edge) {
            case 0:
                u = t, v = e;
                break;
            case 1:
                u = 1 - e, v = t;
                break;
            case 2:
                u = t, v = 1 - e;
                break;
            default:
                u = e, v = t;
                break;
        }
        if (!solidAt(shape, u, v)) return false;
    }
    return true;
}

const std::vector<int>& fittableShapes() {
    static const std::vector<int> shapes = [] {
        std::vector<int> s;
        for (int i = 0; i < SHAPE_COUNT; ++i)
            if (i != 6) s.push_back(i);
        return s;
    }();
    return shapes;
}

}  // namespace assetgen::cave
