/*
 * Works out where the ship can fly in a block of tile cells. The constructor samples each cell's
 * collision shape into a grid of solid and free samples, 12 per tile side, and builds a
 * summed-area table from it. `freeSample` uses that table to test in constant time whether the
 * ship's 9 x 9 sample box around a sample is clear. `reach` runs a shortest-path search over the
 * samples where the box fits. `distanceAt` and `distanceAbove` read that search's result, so
 * `reach` must run first and its vector be passed back in.
 */
#include "tools/assetgen/CaveFlight.h"

#include <cmath>
#include <functional>
#include <queue>
#include <utility>

#include "tools/assetgen/CaveShapes.h"

namespace assetgen::cave {

namespace {
constexpr int TILE = 48;
// 48 / 4 = 12 samples per tile side.
constexpr int PER_TILE = TILE / FlightGrid::STEP;
// Half the ship's box in samples, with one sample of margin: 16 x 15 points.
constexpr int HALF_W = 4;
// The box test reads from sx - 4 up to sx + 4 inclusive: 9 samples, or 36 points, each way.
constexpr int HALF_H = 4;
}  // namespace

// Grid sample (tx * 12 + i, ty * 12 + j) is sample (i, j) of tile (tx, ty). Shape 0 cells are
// skipped, so their samples stay free.
FlightGrid::FlightGrid(int columns, int rows, const std::function<int(int, int)>& shapeAt)
    : mWidth(columns * PER_TILE), mHeight(rows * PER_TILE) {
    mSolid.assign(static_cast<std::size_t>(mWidth) * mHeight, 0);
    for (int ty = 0; ty < rows; ++ty)
        for (int tx = 0; tx < columns; ++tx) {
            const int shape = shapeAt(tx, ty);
            if (shape == 0) continue;
            for (int j = 0; j < PER_TILE; ++j)
                for (int i = 0; i < PER_TILE; ++i) {
                    // Tile-local coordinates from 0 to 1: sample i = 0 sits at u = 0.5 / 12 ≈
                    // 0.042, and its corners at 0 and 0.083.
                    const double u = (i + 0.5) / PER_TILE, v = (j + 0.5) / PER_TILE;
                    // Sample corners too, so a thin solid sliver is never missed.
                    const double e = 0.5 / PER_TILE;
                    bool solid = solidAt(shape, u, v) || solidAt(shape, u - e, v - e) ||
                                 solidAt(shape, u + e, v - e) || solidAt(shape, u - e, v + e) ||
                                 solidAt(shape, u + e, v + e);
                    // Shapes 1 and 6 are whole solid cells, so every one of their samples is
                    // marked solid without testing.
                    if (shape == 1 || shape == 6) solid = true;
                    if (solid)
                        mSolid[static_cast<std::size_t>(ty * PER_TILE + j) * mWidth +
                               tx * PER_TILE + i] = 1;
                }
        }
    // The table has one extra leading row and column of zeros, so entry (x, y) holds the solid
    // count of samples [0, x) x [0, y). A box starting at sample 0 then needs no special case.
    mSum.assign(static_cast<std::size_t>(mWidth + 1) * (mHeight + 1), 0);
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x)
            mSum[(y + 1) * (mWidth + 1) + x + 1] =
                mSolid[y * mWidth + x] + mSum[y * (mWidth + 1) + x + 1] +
                mSum[(y + 1) * (mWidth + 1) + x] - mSum[y * (mWidth + 1) + x];
}

bool FlightGrid::solidPoint(double x, double y) const {
    const int sx = static_cast<int>(std::floor(x / STEP)),
              sy = static_cast<int>(std::floor(y / STEP));
    // A point outside the grid counts as solid.
    if (sx < 0 || sy < 0 || sx >= mWidth || sy >= mHeight) return true;
    return mSolid[sy * mWidth + sx] != 0;
}

bool FlightGrid::freeSample(int sx, int sy) const {
    const int x0 = sx - HALF_W, x1 = sx + HALF_W + 1, y0 = sy - HALF_H, y1 = sy + HALF_H + 1;
    // A box that sticks out of the grid is never free, so the ship cannot be placed within 4
    // samples of any grid edge.
    if (x0 < 0 || y0 < 0 || x1 > mWidth || y1 > mHeight) return false;
    const int w = mWidth + 1;
    // Inclusion-exclusion over the four corners gives the solid count inside the box. Zero means
    // the ship fits.
    return mSum[y1 * w + x1] - mSum[y0 * w + x1] - mSum[y1 * w + x0] + mSum[y0 * w + x0] == 0;
}

bool FlightGrid::shipFits(double x, double y) const {
    return freeSample(static_cast<int>(std::floor(x / STEP)),
                      static_cast<int>(std::floor(y / STEP)));
}

std::vector<int> FlightGrid::reach(double x, double y) const {
    // Dijkstra over the samples, eight neighbours: 10 per straight step, 14
    // per diagonal one (tenths of a sample), turned into points at the end.
    std::vector<int> dist(static_cast<std::size_t>(mWidth) * mHeight, -1);
    const int sx = static_cast<int>(std::floor(x / STEP)),
              sy = static_cast<int>(std::floor(y / STEP));
    // If the ship does not fit where it starts, nothing is reachable and every entry stays -1.
    if (!freeSample(sx, sy)) return dist;
    using Entry = std::pair<int, int>;  // distance, sample
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    dist[sy * mWidth + sx] = 0;
    queue.push({0, sy * mWidth + sx});
    static const int DX[8] = {1, -1, 0, 0, 1, 1, -1, -1}, DY[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    while (!queue.empty()) {
        const auto [d, at] = queue.top();
        queue.pop();
        // Entries are never removed from the queue when a shorter distance is found. A popped
        // entry whose distance no longer matches is stale and is skipped.
        if (d != dist[at]) continue;
        const int ax = at % mWidth, ay = at / mWidth;
        for (int k = 0; k < 8; ++k) {
            const int nx = ax + DX[k], ny = ay + DY[k];
            if (nx < 0 || ny < 0 || nx >= mWidth || ny >= mHeight) continue;
            const int n = ny * mWidth + nx;
            const int nd = d + (k < 4 ? 10 : 14);
            // A neighbour is skipped when it already has an equal or shorter distance, or when the
            // ship's box does not fit there.
            if ((dist[n] >= 0 && dist[n] <= nd) || !freeSample(nx, ny)) continue;
            // A diagonal step needs both straight neighbours free.
            if (k >= 4 && (!freeSample(nx, ay) || !freeSample(ax, ny))) continue;
            dist[n] = nd;
            queue.push({nd, n});
        }
    }
    for (int& d : dist)
        if (d > 0) d = d * STEP / 10;
    return dist;
}

int FlightGrid::distanceAt(const std::vector<int>& reach, double x, double y) const {
    const int sx = static_cast<int>(std::floor(x / STEP)),
              sy = static_cast<int>(std::floor(y / STEP));
    if (sx < 0 || sy < 0 || sx >= mWidth || sy >= mHeight) return -1;
    return reach[sy * mWidth + sx];
}

int FlightGrid::distanceAbove(const std::vector<int>& reach, double maxY) const {
    int best = -1;
    // With maxY = 40 and STEP 4, the scan covers sample rows 0 to 9. A negative maxY scans nothing
    // and gives -1.
    const int rows = std::min(mHeight, static_cast<int>(std::ceil(maxY / STEP)));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < mWidth; ++x) {
            const int d = reach[y * mWidth + x];
            if (d >= 0 && (best < 0 || d < best)) best = d;
        }
    return best;
}

double FlightGrid::freeShare() const {
    long free = 0;
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x) free += freeSample(x, y);
    return static_cast<double>(free) / (static_cast<double>(mWidth) * mHeight);
}

}  // namespace assetgen::cave
