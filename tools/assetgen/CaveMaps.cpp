/*
 * Generates the cave maps and writes them out as text. `composeMaps` builds one recipe per map,
 * and `composeOne` retries a `Composer` with up to 60 derived seeds until one composes.
 * `Composer::compose` runs a fixed pipeline. First it carves a passage of capsules and boxes in
 * tile units. Then it fits collision shapes to that carving and forces the connector, pad and gate
 * cells. Next it checks with a `FlightGrid`, which has one border row above and one below the map,
 * that the top can be reached from the bottom. After that it places entities and finally picks
 * tile ids. `mapFileText` turns the finished maps into one text block.
 */
#include "tools/assetgen/CaveMaps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "tools/assetgen/CaveFlight.h"
#include "tools/assetgen/CaveShapes.h"
#include "tools/assetgen/CaveTiles.h"
#include "tools/assetgen/Draw.h"

namespace assetgen::cave {

// Maps a tile id back to its collision shape. Negative and out-of-catalogue ids count as solid
// rock. Ids of 1000 and up, which `dressTiles` writes for background tiles, count as open, as do
// catalogue tiles of kind Back.
int shapeOfId(int id) {
    if (id < 0) return 1;
    if (id >= 1000) return 0;
    const auto& tiles = tileCatalogue();
    if (id >= TILE_COUNT) return 1;
    return tiles[id].kind == TileKind::Back ? 0 : tiles[id].shape;
}

namespace {

constexpr int N = MAP_TILES;
// Points per tile side.
constexpr double T = 48;

// ---------------------------------------------------------------- rules

// What one map is made of. Every number that makes a level harder lives here.
struct Recipe {
    // Map type written to the file; 11 for start maps, the level for caves and singularities, 20 +
    // level for transitions.
    int type = 0;
    // Level 1 to 5; it indexes the per-level tables below as level - 1.
    int level = 1;
    int rarity = 0;
    bool start = false;
    bool transition = false;
    bool singularity = false;
    std::string name;
    // Base seed; `composeOne` derives each attempt's generator seed from it.
    uint64_t seed = 0;
};

// Passage radius in tiles, by level: narrower higher up.
const double RADIUS[5] = {2.45, 2.15, 1.9, 1.72, 1.58};
// Mines, lasers: [min, max] per map, by level.
const int MINES[5][2] = {{0, 1}, {2, 3}, {3, 5}, {5, 7}, {7, 10}};
const int LASERS[5][2] = {{0, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 4}};
// Chance that a map of the level has a gate across its passage.
const double GATE_CHANCE[5] = {0.0, 0.3, 0.45, 0.6, 0.75};
// Chance that a rock surface tile carries spikes.
const double SPIKE_CHANCE[5] = {0.0, 0.05, 0.09, 0.15, 0.21};

struct Capsule {
    // A segment from (ax, ay) to (bx, by) swollen by radius r, in tile units.
    double ax, ay, bx, by, r;
};
struct Box {
    double x0, y0, x1, y1;  // tiles
};

// Open space of the carved passage: a point is open when it lies inside any box or capsule.
struct Field {
    std::vector<Capsule> capsules;
    std::vector<Box> boxes;
    bool open(double x, double y) const {
        for (const Box& b : boxes)
            if (x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1) return true;
        for (const Capsule& c : capsules) {
            const double dx = c.bx - c.ax, dy = c.by - c.ay;
            const double len2 = dx * dx + dy * dy;
            // Projects the point onto the segment and clamps to the ends, giving the nearest
            // point. A zero-length capsule has t = 0 and acts as a circle.
            double t = len2 > 0 ? ((x - c.ax) * dx + (y - c.ay) * dy) / len2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double px = c.ax + dx * t - x, py = c.ay + dy * t - y;
            if (px * px + py * py <= c.r * c.r) return true;
        }
        return false;
    }
};

// The shape whose solid part matches the field's rock in cell (cx, cy) best.
int fitShape(const Field& field, int cx, int cy, const std::vector<int>& candidates) {
    // Each cell is tested at 8 x 8 points against the field.
    constexpr int S = 8;
    bool rock[S][S];
    int rockCount = 0;
    for (int j = 0; j < S; ++j)
        for (int i = 0; i < S; ++i) {
            rock[j][i] = !field.open(cx + (i + 0.5) / S, cy + (j + 0.5) / S);
            rockCount += rock[j][i];
        }
    // Fully open and fully rock cells skip the search and give shapes 0 and 1 directly.
    if (rockCount == 0) return 0;
    if (rockCount == S * S) return 1;
    int best = 0, bestCost = S * S + 1;
    for (int shape : candidates) {
        int cost = 0;
        for (int j = 0; j < S; ++j)
            for (int i = 0; i < S; ++i)
                cost += rock[j][i] != solidAt(shape, (i + 0.5) / S, (j + 0.5) / S);
        // The cost is the number of the 64 samples where the shape disagrees with the rock. Ties
        // keep the earlier candidate, and with no candidates the result is 0.
        if (cost < bestCost) best = shape, bestCost = cost;
    }
    return best;
}

struct Grid {
    std::array<int, N * N> shape{};  // collision shapes while composing
    int& at(int x, int y) { return shape[y * N + x]; }
    int get(int x, int y) const {
        // Columns off the map are rock. Rows off the map are open only in the connector columns,
        // so the fitting and dressing of edge cells see the shaft continue.
        if (x < 0 || x >= N) return 1;
        if (y < 0 || y >= N) {  // beyond the map: the connector shaft continues
            return (x >= CONNECTOR_FIRST && x <= CONNECTOR_LAST) ? 0 : 1;
        }
        return shape[y * N + x];
    }
    // Shapes 1 and 6 are solid cells, which other code treats as walls and floors.
    bool full(int x, int y) const { return get(x, y) == 1 || get(x, y) == 6; }
    bool empty(int x, int y) const { return get(x, y) == 0; }
};

std::string num(double v) {
    char buf[32];
    // `add` rounds every entity position, so positions normally print without a decimal. A value
    // such as 12.34 would print as "12.3".
    if (v == std::floor(v))
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// ---------------------------------------------------------------- composer

class Composer {
public:
    // Keeps a reference to the recipe, so the recipe must outlive the composer.
    Composer(const Recipe& recipe, uint64_t seed) : r(recipe), rng(seed) {}

    // Composes the map; false when the result does not fly (the caller tries
    // the next seed).
    bool compose(CaveMap& out);

private:
    void carve();
    void fitTiles();
    void forceCells();
    bool placeEntities();
    void dressTiles();

    bool protectedCell(int x, int y) const;
    bool areaClear(double cx, double cy, double w, double h) const;
    bool reachableNear(double x, double y, double radius) const;
    void add(int code, double x, double y,
             std::vector<std::pair<std::string, std::string>> props = {});
    void addCrystals(int perVariant);
    void addSpecials();
    void addMines(int count);
    void addLasers(int count);
    void addScenery(int count);
    bool addTrigger(int linkID);

    const Recipe& r;
    Rng rng;
    Field field;
    // Built from the same waypoints at half the radius, plus the alcove box.
    Field inner;  // the passage's core, for the background layer
    Grid grid;
    std::array<int, N * N> tiles{};
    std::vector<MapEntity> entities;
    std::unique_ptr<FlightGrid> flight;
    std::vector<int> reachFromBottom;
    int padX = 0, padFloor = 0;  // chamber centre column, floor row
    struct Bar {
        // Cell column holds a type 25 shape and column + 3 a type 26 shape; rows row - 1 and row +
        // 1 are cleared over those four columns.
        int row, column;  // opening: half tile at column, open column+1..+2, half at +3
        int link;         // 0 timed, 99 one-way, else the trigger's link id
    };
    std::vector<Bar> bars;
};

void Composer::carve() {
    // Start maps use a fixed radius; other maps take it from the level table.
    const double radius = r.start ? 2.4 : RADIUS[r.level - 1];
    // The pad's alcove.
    if (r.start) {
        padFloor = 16;
        padX = rng.below(2) ? 5 : 14;
    } else {
        padFloor = r.transition ? 6 + rng.below(5) : 6 + rng.below(10);
        padX = 3 + rng.below(14);
    }
    // Gate bars.
    if (r.transition) {
        // A transition always gets a one-way bar (link 99) at row 15.
        bars.push_back({15, 4 + rng.below(10), 99});
    } else if (!r.start && !r.singularity && rng.unit() < GATE_CHANCE[r.level - 1]) {
        int row = 5 + rng.below(9);
        // The row is redrawn up to 20 times while it lies within 5 rows of the pad floor. If it is
        // still that close, the map gets no gate.
        for (int tries = 0; tries < 20 && std::abs(row - padFloor) <= 5; ++tries)
            row = 4 + rng.below(11);
        if (std::abs(row - padFloor) > 5) {
            // From level 3, about half the gates are opened by a trigger with link 1 plus
            // `rng.below(9)`. The rest are timed (link 0).
            const int link = (r.level >= 3 && rng.unit() < 0.5) ? 1 + rng.below(9) : 0;
            bars.push_back({row, 2 + rng.below(13), link});
        }
    }
    // Waypoints from the bottom opening to the top opening, through the
    // alcove and every bar's opening.
    struct Way {
        double x, y;
    };
    // The path starts below the map in the shaft at column 10 and enters it.
    std::vector<Way> ways = {{10, 21}, {10, 17.2}};
    std::vector<Way> features;
    features.push_back({padX + 0.5, padFloor - 2.0});
    for (const Bar& b : bars) {
        // Two waypoints per bar, 1.6 rows below and 0.6 rows above it, at column + 2: the middle
        // of the two open cells column + 1 and column + 2.
        features.push_back({b.column + 2.0, b.row + 1.6});
        features.push_back({b.column + 2.0, b.row - 0.6});
    }
    // Wiggle points every 3 or 4 rows from row 15 upward, at random columns.
    for (int y = 15; y >= 4; y -= 3 + rng.below(2))
        features.push_back({rng.range(3.5, 16.5), y + 0.0});
    std::sort(features.begin(), features.end(),
              [](const Way& a, const Way& b) { return a.y > b.y; });
    // Drop wiggle points that crowd a fixed feature.
    std::vector<Way> kept;
    for (const Way& f : features) {
        bool crowd = false;
        for (const Way& k : kept)
            if (std::abs(k.y - f.y) < 1.6) crowd = true;
        // Fixed features are recognised by exact equality with the values pushed above. They are
        // always kept, even when crowded.
        const bool fixed = (f.x == padX + 0.5 && f.y == padFloor - 2.0) ||
                           std::any_of(bars.begin(), bars.end(),
                                       [&](const Bar& b) { return f.x == b.column + 2.0; });
        // A wiggle point is dropped when a point already kept lies within 1.6 rows of it; points
        // are taken from the bottom up.
        if (fixed || !crowd) kept.push_back(f);
    }
    std::sort(kept.begin(), kept.end(), [](const Way& a, const Way& b) { return a.y > b.y; });
    ways.insert(ways.end(), kept.begin(), kept.end());
    // The path leaves through the top of the map at column 10.
    ways.push_back({10, 2.6});
    ways.push_back({10, -1});
    for (std::size_t i = 0; i + 1 < ways.size(); ++i) {
        // Each segment's radius is jittered by -8% to +10%. The inner core uses half of it.
        const double rr = radius * rng.range(0.92, 1.1);
        field.capsules.push_back({ways[i].x, ways[i].y, ways[i + 1].x, ways[i + 1].y, rr});
        inner.capsules.push_back({ways[i].x, ways[i].y, ways[i + 1].x, ways[i + 1].y, rr * 0.5});
    }
    // Wider capsules at the bottom and top openings.
    field.capsules.push_back({10, 21, 10, 17, 3.1});
    field.capsules.push_back({10, -1, 10, 3, 3.1});
    // Caverns and dead-end pockets.
    const int rooms = r.singularity ? 3 : (r.level <= 2 ? 2 : 1);
    for (int k = 0; k < rooms; ++k) {
        // Rooms start on a waypoint past the first two.
        const Way& w = ways[2 + rng.below(static_cast<int>(ways.size()) - 4)];
        const double rr = radius + rng.range(0.6, r.singularity ? 3.5 : 1.6);
        field.capsules.push_back({w.x, w.y, w.x + rng.range(-1.5, 1.5), w.y, rr});
    }
    // With a 70% chance, a dead-end pocket runs 3 to 5.5 tiles from a waypoint in a random
    // direction. Its end is clamped into the map's interior.
    if (rng.unit() < 0.7) {
        const Way& w = ways[2 + rng.below(static_cast<int>(ways.size()) - 4)];
        const double a = rng.range(0, 2 * M_PI), len = rng.range(3, 5.5);
        field.capsules.push_back({w.x, w.y, std::clamp(w.x + std::cos(a) * len, 2.5, 17.5),
                                  std::clamp(w.y + std::sin(a) * len, 3.5, 16.0), radius * 0.85});
    }
    // The alcove above the pad floor: 5 columns wide, 4 rows high.
    field.boxes.push_back({padX - 2.0, padFloor - 4.0, padX + 3.0, padFloor + 0.0});
    inner.boxes.push_back({padX - 2.0, padFloor - 4.0, padX + 3.0, padFloor + 0.0});
}

void Composer::fitTiles() {
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) grid.at(x, y) = fitShape(field, x, y, fittableShapes());
}

// Runs after `fitTiles`, so these cells override the fitted shapes.
void Composer::forceCells() {
    for (int x = 0; x < N; ++x) {
        const bool open = x >= CONNECTOR_FIRST && x <= CONNECTOR_LAST;
        // Rows 0, 1, 18 and 19 become the connector: open in the connector columns, rock
        // elsewhere.
        for (int y : {0, 1, 18, 19}) grid.at(x, y) = open ? 0 : 1;
        // Type 25 maps also open the mouth columns down to row 2.
        if (r.type == 25 && x >= MOUTH_FIRST && x <= MOUTH_LAST)
            for (int y = 0; y <= 2; ++y) grid.at(x, y) = 0;
    }
    for (int x = padX - 2; x <= padX + 2; ++x) {
        for (int y = padFloor - 4; y < padFloor; ++y) grid.at(x, y) = 0;
        // The pad stands on a metal platform set into the rock.
        grid.at(x, padFloor) = std::abs(x - padX) <= 1 ? 6 : 1;
    }
    for (const Bar& b : bars) {
        // The bar's row becomes solid across the whole map, so the opening is the only way
        // through.
        for (int x = 0; x < N; ++x) grid.at(x, b.row) = 1;
        grid.at(b.column, b.row) = 25;
        grid.at(b.column + 1, b.row) = 0;
        grid.at(b.column + 2, b.row) = 0;
        grid.at(b.column + 3, b.row) = 26;
        for (int x = b.column; x <= b.column + 3; ++x) {
            grid.at(x, b.row - 1) = 0;
            grid.at(x, b.row + 1) = 0;
        }
    }
}

bool Composer::protectedCell(int x, int y) const {
    // No spikes, mines or lasers go in the three top and bottom rows, around the pad with a
    // one-cell margin, or next to a bar.
    if (y <= 2 || y >= 17) return true;
    if (x >= padX - 3 && x <= padX + 3 && y >= padFloor - 5 && y <= padFloor + 1) return true;
    for (const Bar& b : bars)
        if (std::abs(y - b.row) <= 1 && x >= b.column - 1 && x <= b.column + 4) return true;
    return false;
}

void Composer::dressTiles() {
    const int level = r.level;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const int s = grid.get(x, y);
            int id = s;
            // A full rock cell gets an edged id from a bitmask of its sides whose neighbouring
            // edge is not solid: 1 top, 2 right, 4 bottom, 8 left. Rock open only above gives 1:
            // id FULL_EDGED + 1, or SPIKED_FULL + 0 when spiked.
            if (s == 1) {
                int open = 0;
                if (!edgeSolid(grid.get(x, y - 1), 2)) open |= 1;
                if (!edgeSolid(grid.get(x + 1, y), 3)) open |= 2;
                if (!edgeSolid(grid.get(x, y + 1), 0)) open |= 4;
                if (!edgeSolid(grid.get(x - 1, y), 1)) open |= 8;
                if (open == 0) {
                    // Buried rock takes one of six variant ids 18% of the time.
                    id = rng.unit() < 0.18 ? ids::FULL_VARIANT + rng.below(6) : ids::FULL;
                } else {
                    id = ids::FULL_EDGED + open;
                    const bool oneSide = open == 1 || open == 2 || open == 4 || open == 8;
                    if (oneSide && !protectedCell(x, y) && rng.unit() < SPIKE_CHANCE[level - 1]) {
                        const int side = open == 1 ? 0 : open == 2 ? 1 : open == 4 ? 2 : 3;
                        id = ids::SPIKED_FULL + side;
                    }
                }
            } else if (s != 0 && s != 6 && !protectedCell(x, y) &&
                       rng.unit() < SPIKE_CHANCE[level - 1]) {
                id = spikedId(s);
            }
            tiles[y * N + x] = id;
        }
    // The background layer: rock far from the passage's core, drawn behind it.
    std::vector<int> backFit(backShapes().begin(), backShapes().end());
    for (int y = 3; y < 17; ++y)
        for (int x = 0; x < N; ++x) {
            if (grid.get(x, y) != 0 || protectedCell(x, y)) continue;
            const int s = fitShape(inner, x, y, backFit);
            if (s == 0) continue;
            // Only against a wall: a shadowed recess behind the lit rim.
            const bool byWall = grid.full(x - 1, y) || grid.full(x + 1, y) || grid.full(x, y - 1) ||
                                grid.full(x, y + 1);
            // Background ids are offset by 1000, which `shapeOfId` reads as open.
            if (byWall) tiles[y * N + x] = 1000 + backId(s);
        }
}

// Takes a rectangle in map points and tests it every 4 points. It fails when any test point leaves
// the map or is solid.
bool Composer::areaClear(double cx, double cy, double w, double h) const {
    for (double y = cy - h / 2; y <= cy + h / 2; y += 4)
        for (double x = cx - w / 2; x <= cx + w / 2; x += 4)
            if (x < 0 || x > MAP_POINTS || y < 0 || y > MAP_POINTS || flight->solidPoint(x, y + T))
                return false;
    return true;
}

// True when any point within the radius, tested every 4 points, is reachable from the bottom
// opening.
bool Composer::reachableNear(double x, double y, double radius) const {
    for (double dy = -radius; dy <= radius; dy += 4)
        for (double dx = -radius; dx <= radius; dx += 4)
            if (dx * dx + dy * dy <= radius * radius &&
                flight->distanceAt(reachFromBottom, x + dx, y + dy + T) >= 0)
                return true;
    return false;
}

void Composer::add(int code, double x, double y,
                   std::vector<std::pair<std::string, std::string>> props) {
    entities.push_back({code, std::round(x), std::round(y), std::move(props)});
}

void Composer::addCrystals(int perVariant) {
    for (int variant = 10; variant <= 12; ++variant) {
        int placed = 0;
        for (int tries = 0; tries < 400 && placed < perVariant; ++tries) {
            // Crystals use codes 10, 11 and 12. Each variant gets up to 400 tries, in rows 3 to 16
            // only.
            const int x = rng.below(N), y = 3 + rng.below(14);
            if (!grid.empty(x, y)) continue;
            const bool floor = grid.full(x, y + 1);
            // A crystal on a floor sits 16 points above the floor; otherwise it floats at the cell
            // centre.
            const double px = (x + 0.5) * T, py = floor ? (y + 1) * T - 16 : (y + 0.5) * T;
            if (!areaClear(px, py, 24, 24) || !reachableNear(px, py, 24)) continue;
            bool crowded = false;
            for (const MapEntity& e : entities)
                if (e.code == variant && std::hypot(e.x - px, e.y - py) < 60) crowded = true;
            if (crowded) continue;
            add(variant, px, py);
            ++placed;
        }
    }
}

void Composer::addSpecials() {
    std::vector<int> codes;
    // Codes 30, 31 and 32 by map kind. Each code gets up to 400 tries, and a code that finds no
    // place is left out.
    if (r.singularity)
        codes = {30, 30, 31};
    else if (r.rarity == 1)
        codes = {30, 31, 32};
    else if (r.start)
        codes = {32};
    else if (r.transition)
        codes = {30};
    else
        codes = rng.unit() < 0.5 ? std::vector<int>{30} : std::vector<int>{30, 32};
    for (int code : codes)
        for (int tries = 0; tries < 400; ++tries) {
            const int x = rng.below(N), y = 3 + rng.below(14);
            if (!grid.empty(x, y)) continue;
            const double px = (x + 0.5) * T, py = (y + 0.5) * T;
            if (!areaClear(px, py, 32, 32) || !reachableNear(px, py, 20)) continue;
            add(code, px, py);
            break;
        }
}

void Composer::addMines(int count) {
    // Delay is 1500 at level 1, dropping 200 per level to 700 at level 5.
    const int delay = 1500 - 200 * (r.level - 1);
    int placed = 0;
    // Against the walls first; what does not fit there floats in the passage.
    for (int tries = 0; tries < 1200 && placed < count; ++tries) {
        const int x = rng.below(N), y = 3 + rng.below(14);
        if (!grid.empty(x, y) || protectedCell(x, y)) continue;
        const bool byWall = grid.full(x - 1, y) || grid.full(x + 1, y) || grid.full(x, y - 1) ||
                            grid.full(x, y + 1);
        // During the first 600 tries only cells touching a wall are taken. After that,
        // free-floating cells are accepted too.
        if (!byWall && tries < 600) continue;
        const double px = (x + 0.5) * T, py = (y + 0.5) * T;
        if (!areaClear(px, py, 28, 28)) continue;
        bool crowded = false;
        for (const MapEntity& e : entities)
            if (e.code == 24 && std::hypot(e.x - px, e.y - py) < 90) crowded = true;
        if (crowded) continue;
        add(24, px, py, {{"delay", std::to_string(delay)}});
        ++placed;
    }
}

void Composer::addLasers(int count) {
    // The off-time base falls with level: 3000 at level 1, 1400 at level 5.
    const int offBase = 3400 - 400 * r.level;
    int placed = 0;
    for (int tries = 0; tries < 600 && placed < count; ++tries) {
        const int x = rng.below(N), y = 3 + rng.below(14);
        if (!grid.empty(x, y) || protectedCell(x, y)) continue;
        // The wall the emitter sits on decides where it fires.
        struct Mount {
            bool wall;
            int code;
            double px, py, bx, by;  // emitter position; beam direction
        };
        // Codes 20 to 23 sit on the floor, left wall, ceiling and right wall, 14 points out from
        // it. Each fires away from its wall.
        const Mount mounts[4] = {
            {grid.full(x, y + 1), 20, (x + 0.5) * T, (y + 1) * T - 14, 0, -1},
            {grid.full(x - 1, y), 21, x * T + 14, (y + 0.5) * T, 1, 0},
            {grid.full(x, y - 1), 22, (x + 0.5) * T, y * T + 14, 0, 1},
            {grid.full(x + 1, y), 23, (x + 1) * T - 14, (y + 0.5) * T, -1, 0},
        };
        // One side is drawn at random. If that side has no wall, the try is spent.
        const Mount& m = mounts[rng.below(4)];
        if (!m.wall) continue;
        // The beam must cross open space for a while and never reach the pad.
        bool ok = true;
        // Points 20 to 110 along the beam, every 6, must be open.
        for (double d = 20; d <= 110 && ok; d += 6)
            if (flight->solidPoint(m.px + m.bx * d, m.py + m.by * d + T)) ok = false;
        const double padY = padFloor * T;
        for (double d = 0; d <= 270 && ok; d += 6) {
            const double qx = m.px + m.bx * d, qy = m.py + m.by * d;
            // The beam's first 270 points must stay out of the pad's zone: the alcove's five
            // columns, from 5 tiles above the floor to 4 points below it. This test uses map
            // coordinates, so no T shift.
            if (qx > (padX - 2) * T && qx < (padX + 3) * T && qy > padY - 5 * T && qy < padY + 4)
                ok = false;
        }
        if (!ok) continue;
        bool crowded = false;
        for (const MapEntity& e : entities)
            if ((e.code >= 20 && e.code <= 24) && std::hypot(e.x - m.px, e.y - m.py) < 90)
                crowded = true;
        if (crowded) continue;
        // On-time is 1000 to 1800 in steps of 200, off-time the base plus 0 to 400. The start
        // offset is a multiple of 100 inside one cycle.
        const int on = 1000 + 200 * rng.below(5);
        const int off = offBase + 100 * rng.below(5);
        add(m.code, m.px, m.py,
            {{"cycleOn", std::to_string(on)},
             {"cycleOff", std::to_string(off)},
             {"cycleStart", std::to_string(100 * rng.below((on + off) / 100))}});
        ++placed;
    }
}

bool Composer::addTrigger(int linkID) {
    // Below the gate's bar, on a floor the ship reaches before the gate.
    const Bar& bar = bars.front();
    for (int tries = 0; tries < 600; ++tries) {
        const int x = 1 + rng.below(N - 2), y = bar.row + 2 + rng.below(std::max(1, 16 - bar.row));
        // The trigger needs an empty cell on a solid floor, with empty cells left and right, in
        // rows from row + 2 down to row 17.
        if (y >= 18 || !grid.empty(x, y) || !grid.full(x, y + 1)) continue;
        if (!grid.empty(x - 1, y) || !grid.empty(x + 1, y)) continue;
        const double px = (x + 0.5) * T, py = (y + 1) * T - 11;
        // The 36 x 80 point space above the trigger must be clear, and its middle, 50 points up,
        // reachable from the bottom.
        if (!areaClear(px, py - 50, 36, 80)) continue;
        if (flight->distanceAt(reachFromBottom, px, py - 50 + T) < 0) continue;
        add(50, px, py, {{"linkID", std::to_string(linkID)}});
        return true;
    }
    // Failing after 600 tries makes `placeEntities` fail, so the map is tried with the next seed.
    return false;
}

void Composer::addScenery(int count) {
    struct Piece {
        int code;
        double w, h;
        int mount;  // 0 floor, 1 ceiling, 2 anywhere
    };
    // Code, width and height in points, mount.
    static const Piece PIECES[] = {{60, 40, 72, 1}, {66, 64, 32, 0}, {67, 48, 48, 2},
                                   {68, 96, 48, 0}, {69, 32, 56, 0}, {70, 48, 24, 0},
                                   {71, 40, 20, 0}, {72, 40, 32, 0}};
    int placed = 0;
    for (int tries = 0; tries < 600 && placed < count; ++tries) {
        const Piece& p = PIECES[rng.below(8)];
        const int x = rng.below(N), y = 3 + rng.below(14);
        if (!grid.empty(x, y)) continue;
        double px = (x + 0.5) * T, py = (y + 0.5) * T;
        if (p.mount == 0) {
            if (!grid.full(x, y + 1)) continue;
            // Floor pieces stand on the floor and ceiling pieces hang from it. Mount 2 stays at
            // the cell centre.
            py = (y + 1) * T - p.h / 2;
        } else if (p.mount == 1) {
            if (!grid.full(x, y - 1)) continue;
            py = y * T + p.h / 2;
        }
        // The clear test is 4 points smaller than the piece each way.
        if (!areaClear(px, py, p.w - 4, p.h - 4)) continue;
        bool crowded = false;
        for (const MapEntity& e : entities)
            if (std::hypot(e.x - px, e.y - py) < 70) crowded = true;
        if (crowded) continue;
        add(p.code, px, py);
        ++placed;
    }
}

bool Composer::placeEntities() {
    // The pad stands on the alcove's floor.
    add(1, (padX + 0.5) * T, padFloor * T - 41);
    if (flight->distanceAt(reachFromBottom, (padX + 0.5) * T, padFloor * T - 100 + T) < 0)
        return false;
    if (r.start)
        add(2, (padX + 0.5) * T, padFloor * T - 150,
            {{"text", "Fly up through the cave. Land gently on pads to refuel."},
             {"radius", "200"}});
    for (const Bar& b : bars) {
        const double gx = (b.column + 0.5) * T, gy = (b.row + 0.5) * T;
        if (b.link == 99) {
            // A one-way gate (link 99) gets a hint sign 72 points right of and 48 points below the
            // gate cell.
            add(40, gx, gy, {{"linkID", "99"}});
            add(2, gx + 72, gy + 48,
                {{"text", "A one-way gate. There is no way back down."}, {"radius", "150"}});
        } else if (b.link > 0) {
            add(40, gx, gy, {{"linkID", std::to_string(b.link)}});
            // A linked gate fails the whole map when no trigger fits.
            if (!addTrigger(b.link)) return false;
        } else {
            // Timed gates: closed 2400 to 3400, open 3600 - 250 * level plus 0, 200 or 400. The
            // start offset is a multiple of 100 in one cycle.
            const int closed = 2400 + 200 * rng.below(6);
            const int open = 3600 - 250 * r.level + 200 * rng.below(3);
            add(40, gx, gy,
                {{"cycleClosed", std::to_string(closed)},
                 {"cycleOpen", std::to_string(open)},
                 {"cycleStart", std::to_string(100 * rng.below((closed + open) / 100))}});
        }
    }
    // Signs for the next area at the top of a level.
    if (r.transition && r.level <= 4) {
        bool signed_ = false;
        for (int tries = 0; tries < 400 && !signed_; ++tries) {
            const int x = 1 + rng.below(N - 2),
                      y = 3 + rng.below(std::max(1, bars.front().row - 4));
            if (!grid.empty(x, y) || !grid.full(x, y + 1)) continue;
            const double px = (x + 0.5) * T, py = (y + 1) * T - 22;
            if (!areaClear(px, py, 68, 40)) continue;
            // Sign codes 61 to 64 by level. They are at least 60, so they count as scenery below.
            add(60 + r.level, px, py);
            signed_ = true;
        }
    }
    if (r.transition) {
        // Code 65 goes two rows and a half below the bar's row, centred on its opening.
        const double ax = (bars.front().column + 2) * T, ay = (bars.front().row + 2.5) * T;
        if (areaClear(ax, ay, 36, 36)) add(65, ax, ay);
    }

    // Order matters. Crystals, specials, lasers, mines and scenery each check spacing only against
    // entities already placed, and scenery goes in last so it avoids them all.
    const int perVariant = r.singularity ? 12 : r.rarity == 1 ? 8 : r.start ? 3 : 4 + rng.below(3);
    addCrystals(perVariant);
    addSpecials();
    if (!r.start && !r.singularity) {
        const int level = r.level - 1;
        // Counts are drawn between the table's min and max for the level.
        addLasers(LASERS[level][0] + rng.below(LASERS[level][1] - LASERS[level][0] + 1));
        addMines(MINES[level][0] + rng.below(MINES[level][1] - MINES[level][0] + 1));
    }
    int scenery = 0;
    for (const MapEntity& e : entities) scenery += e.code >= 60;
    // Singularities aim for 3 pieces and other maps for 1 or 2. Signs and other codes of 60 and up
    // already placed count toward that.
    addScenery(std::max(0, (r.singularity ? 3 : 1 + rng.below(2)) - scenery));
    return true;
}

bool Composer::compose(CaveMap& out) {
    carve();
    fitTiles();
    forceCells();
    // Flight: the map between a row of the connector below and above it.
    auto shapeWithBorders = [this](int x, int y) {
        if (y == 0) return r.type == 25 ? 1 : grid.get(x, -1);
        if (y == N + 1) return grid.get(x, N);
        return grid.get(x, y - 1);
    };
    flight = std::make_unique<FlightGrid>(N, N + 2, shapeWithBorders);
    // The search starts at x 480 points, in the middle of the border row below the map.
    reachFromBottom = flight->reach(480, (N + 1.5) * T);
    // The exit must reach y under T - 8 points, the border row above. On type 25 the top is
    // closed, so it must reach within 140 points below the map's top instead.
    const double exitY = r.type == 25 ? T + 140 : T - 8;
    if (flight->distanceAbove(reachFromBottom, exitY) < 0) return false;
    if (!placeEntities()) return false;
    // Dressing runs last. It draws from the generator, so moving it would change every later
    // random choice.
    dressTiles();

    out.type = r.type;
    out.name = r.name;
    out.rarity = r.rarity;
    out.dontMirror = false;
    out.enabled = true;
    out.tiles = tiles;
    out.entities = entities;
    return true;
}

CaveMap composeOne(const Recipe& recipe) {
    for (int attempt = 0; attempt < 60; ++attempt) {
        CaveMap map;
        // Each attempt gets a fresh composer with seed seed * 1000003 + attempt * 7919.
        Composer composer(recipe, recipe.seed * 1000003ull + attempt * 7919ull);
        if (composer.compose(map)) return map;
    }
    // After 60 unflyable attempts, generation stops with an exception naming the map.
    throw std::runtime_error("no flyable layout for map \"" + recipe.name + "\"");
}

}  // namespace

std::vector<CaveMap> composeMaps() {
    std::vector<Recipe> recipes;
    auto named = [](const char* what, int level, int k) {
        char buf[64];
        // Example: "cave 3-07".
        std::snprintf(buf, sizeof buf, "%s %d-%02d", what, level, k);
        return std::string(buf);
    };
    for (int k = 1; k <= 2; ++k) {
        Recipe s;
        // Two start maps. Their names use level 0, while their recipe level is 1.
        s.type = 11, s.level = 1, s.start = true, s.name = named("landing site", 0, k);
        s.seed = 100 + k;
        recipes.push_back(s);
    }
    for (int level = 1; level <= 5; ++level) {
        for (int k = 1; k <= 12; ++k) {
            Recipe m;
            // Per level: 12 caves, the last being a rarity 1 grotto; 3 transitions of type 20 +
            // level; and, from level 2, one singularity of rarity 2. With the start maps that
            // makes 81.
            m.type = level, m.level = level, m.rarity = k == 12 ? 1 : 0;
            m.name = named(k == 12 ? "crystal grotto" : "cave", level, k);
            // Distinct seeds per map: 1000 * level + k for caves, + 50 + k for transitions, + 90
            // for the singularity.
            m.seed = 1000 * level + k;
            recipes.push_back(m);
        }
        for (int k = 1; k <= 3; ++k) {
            Recipe t;
            t.type = 20 + level, t.level = level, t.transition = true;
            t.name = named(level == 5 ? "cave mouth" : "gate shaft", level, k);
            t.seed = 1000 * level + 50 + k;
            recipes.push_back(t);
        }
        if (level >= 2) {
            Recipe s;
            s.type = level, s.level = level, s.rarity = 2, s.singularity = true;
            s.name = named("singularity", level, 1);
            s.seed = 1000 * level + 90;
            recipes.push_back(s);
        }
    }
    std::vector<CaveMap> maps;
    for (const Recipe& recipe : recipes) maps.push_back(composeOne(recipe));
    return maps;
}

std::string mapFileText(const std::vector<CaveMap>& maps) {
    std::string text;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const CaveMap& m = maps[i];
        if (i > 0) text += '\n';
        text += "MAP\n";
        // Header line, e.g. "MAP_TILES,MAP_TILES,tileset,3,cave 3-07,true,false,0". Fields are
        // comma-separated, so a name with a comma would shift them.
        text += std::to_string(MAP_TILES) + "," + std::to_string(MAP_TILES) + ",tileset," +
                std::to_string(m.type) + "," + m.name + "," + (m.enabled ? "true" : "false") + "," +
                (m.dontMirror ? "true" : "false") + "," + std::to_string(m.rarity) + "\n";
        text += "tiles\n";
        for (std::size_t k = 0; k < m.tiles.size(); ++k) {
            if (k > 0) text += ',';
            // Tile ids come row by row on one comma-separated line.
            text += std::to_string(m.tiles[k]);
        }
        text += "\nentities\n";
        for (std::size_t k = 0; k < m.entities.size(); ++k) {
            const MapEntity& e = m.entities[k];
            if (k > 0) text += ';';
            text += std::to_string(e.code) + "," + num(e.x) + "," + num(e.y);
            // Entities are separated by ';'. Each entity reads code, x, y, then key:value
            // properties, all comma-separated.
            for (const auto& [key, value] : e.properties) text += "," + key + ":" + value;
        }
    }
    return text;
}

}  // namespace assetgen::cave
