#pragma once

#include <array>
#include <vector>

// The solid geometry of the cave's tile shapes, in tile units (0..1, y down).
// The shape codes are the ones of the tile table: 0 empty, 1 full, 2-5 45°,
// 6 special (solid as a whole), 7-10 22° small, 11-14 22° large, 15-18 67°
// small, 19-22 67° large, 23-26 the half tiles (top, bottom, left, right).
// Within a slope family the four codes are the corners TR, BR, BL, TL, named
// by the direction their open side faces (signX, signY).
namespace assetgen::cave {

struct Pt {
    double x, y;
};

constexpr int SHAPE_COUNT = 27;

// The solid polygon of a shape (clockwise in screen space); empty for 0.
std::vector<Pt> shapePolygon(int shape);
// Whether the point (u, v) of the tile lies in the shape's solid part.
bool solidAt(int shape, double u, double v);
// The shape's open-side signs, as the tile table derives them.
int signX(int shape);
int signY(int shape);
// Left-right and top-bottom mirror images of a shape.
int mirrorShapeX(int shape);
int mirrorShapeY(int shape);
// The parts of the polygon's outline that face open space inside the tile
// (the slope or the cut), as segments.
std::vector<std::array<Pt, 2>> surfaceSegments(int shape);
// Whether the tile's edge (0 top, 1 right, 2 bottom, 3 left) is solid over
// its whole length.
bool edgeSolid(int shape, int edge);
// The shapes a map may be drawn with (every code but 6).
const std::vector<int>& fittableShapes();

}  // namespace assetgen::cave
