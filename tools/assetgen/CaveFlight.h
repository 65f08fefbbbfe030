#pragma once

#include <functional>
#include <vector>

// Where the ship fits in a piece of cave: the tiles' solid geometry sampled
// every 4 points, and the positions at which the ship's box (28 x 26 points,
// with a margin) touches nothing solid. A breadth-first search over those
// positions tells what a ship can reach from where.
namespace assetgen::cave {

class FlightGrid {
public:
    static constexpr int STEP = 4;  // points per sample

    // `shapeAt(column, row)` gives the shape code of a tile cell of the
    // `columns` x `rows` area (top-left at (0, 0)).
    FlightGrid(int columns, int rows, const std::function<int(int, int)>& shapeAt);

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    bool solidPoint(double x, double y) const;
    // Whether the ship's box centred on (x, y) points touches nothing solid.
    bool shipFits(double x, double y) const;
    // Search from the ship at (x, y): the distance in points to every
    // reachable sample (-1: unreachable).
    std::vector<int> reach(double x, double y) const;
    // The reach's distance at (x, y); -1 when the point is not reachable.
    int distanceAt(const std::vector<int>& reach, double x, double y) const;
    // The smallest distance of a reachable sample with y below `maxY`.
    int distanceAbove(const std::vector<int>& reach, double maxY) const;
    // Share of all samples where the ship fits.
    double freeShare() const;

private:
    bool freeSample(int sx, int sy) const;
    int mWidth, mHeight;
    std::vector<unsigned char> mSolid;
    std::vector<int> mSum;  // summed solid samples, (width + 1) x (height + 1)
};

}  // namespace assetgen::cave
