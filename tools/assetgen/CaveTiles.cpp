/*
 * Builds the tile catalogue, writes it as a text table and draws the tileset images.
 * buildCatalogue fills one TileDef per id, once, using the shape geometry. Plain shapes sit at ids
 * equal to their codes, followed by blocks of full rock with open sides, decorated full rock,
 * spiked tiles and background tiles, each naming its left-right and top-bottom mirror ids.
 * tileTableText writes the catalogue as the collision table. writeTilesetImage draws every entry
 * into its grid cell through drawTile, clipped to the shape's polygon and filled with a rock
 * texture that repeats seamlessly, then saves the image and an extruded copy.
 */
#include "tools/assetgen/CaveTiles.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "tools/assetgen/CaveShapes.h"
#include "tools/assetgen/Draw.h"
#include "tools/assetgen/Palette.h"

namespace assetgen::cave {

using namespace palette;

// Holds the codes 2 to 26 without 6, 24 in all. A spiked tile's id is SPIKED plus its position
// here, so shape 7 sits at SPIKED + 4.
const std::vector<int>& spikedShapes() {
    static const std::vector<int> shapes = [] {
        std::vector<int> s;
        for (int i = 2; i <= 26; ++i)
            if (i != 6) s.push_back(i);
        return s;
    }();
    return shapes;
}

const std::vector<int>& backShapes() {
    static const std::vector<int> shapes = {1, 2, 3, 4, 5, 23, 24, 25, 26};
    return shapes;
}

// Returns -1 for 0, 1 and 6. Mirroring a shape in this set always gives another shape in it, so
// the mirror ids built from it are never -1.
int spikedId(int shape) {
    const auto& s = spikedShapes();
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == shape) return ids::SPIKED + static_cast<int>(i);
    return -1;
}

// Likewise returns -1 outside the nine background shapes. The 45° corners and half tiles mirror
// among themselves and 1 mirrors to itself, so the mirror lookups stay inside.
int backId(int shape) {
    const auto& s = backShapes();
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == shape) return ids::BACK + static_cast<int>(i);
    return -1;
}

namespace {

// Exchanges two flag bits. For example, swapBits(3, 2, 8) moves bit 2 to bit 8 and gives 9.
int swapBits(int mask, int a, int b) {
    const bool hasA = mask & a, hasB = mask & b;
    mask &= ~(a | b);
    if (hasA) mask |= b;
    if (hasB) mask |= a;
    return mask;
}

std::vector<TileDef> buildCatalogue() {
    std::vector<TileDef> t(TILE_COUNT);
    t[0] = {TileKind::Empty, 0, false, 0, 0, 0, 0};
    for (int shape = 1; shape < SHAPE_COUNT; ++shape) {
        TileDef& d = t[shape];
        d.kind = shape == 6 ? TileKind::Metal : TileKind::Rock;
        d.shape = shape;
        d.mirrorX = mirrorShapeX(shape);
        d.mirrorY = mirrorShapeY(shape);
    }
    for (int mask = 1; mask <= 15; ++mask) {
        TileDef& d = t[ids::FULL_EDGED + mask];
        d.kind = TileKind::Rock;
        d.shape = 1;
        d.openSides = mask;
        // Open-side bits follow sideSegments: 1 top, 2 right, 4 bottom, 8 left. A left-right
        // mirror therefore swaps 2 and 8, and a top-bottom mirror swaps 1 and 4. Mask 3 (top and
        // right) mirrors in x to 9 (top and left).
        d.mirrorX = ids::FULL_EDGED + swapBits(mask, 2, 8);
        d.mirrorY = ids::FULL_EDGED + swapBits(mask, 1, 4);
    }
    for (int v = 0; v < 6; ++v) {
        TileDef& d = t[ids::FULL_VARIANT + v];
        d.kind = TileKind::Rock;
        d.shape = 1;
        d.variant = v + 1;
        d.mirrorX = d.mirrorY = ids::FULL_VARIANT + v;
    }
    for (int shape : spikedShapes()) {
        TileDef& d = t[spikedId(shape)];
        d.kind = TileKind::Rock;
        d.shape = shape;
        d.spikes = true;
        d.mirrorX = spikedId(mirrorShapeX(shape));
        d.mirrorY = spikedId(mirrorShapeY(shape));
    }
    for (int side = 0; side < 4; ++side) {
        TileDef& d = t[ids::SPIKED_FULL + side];
        d.kind = TileKind::Rock;
        d.shape = 1;
        d.spikes = true;
        // Each tile has one open side, bit 1 << side in the same order. The tables swap right (1)
        // with left (3) in x and top (0) with bottom (2) in y.
        d.openSides = 1 << side;
        static const int MX[4] = {0, 3, 2, 1}, MY[4] = {2, 1, 0, 3};
        d.mirrorX = ids::SPIKED_FULL + MX[side];
        d.mirrorY = ids::SPIKED_FULL + MY[side];
    }
    for (int shape : backShapes()) {
        TileDef& d = t[backId(shape)];
        d.kind = TileKind::Back;
        d.shape = shape;  // the picture's outline; the table gives it no collision
        d.mirrorX = backId(mirrorShapeX(shape));
        d.mirrorY = backId(mirrorShapeY(shape));
    }
    return t;
}

// Value noise on a lattice that wraps every `period` cells, so the rock
// continues seamlessly from one tile into the next.
class WrapNoise {
public:
    // Holds one seeded value per lattice point, row by row.
    WrapNoise(int period, uint64_t seed) : mPeriod(period), mValues(period * period) {
        Rng rng(seed);
        for (double& v : mValues) v = rng.unit();
    }
    double at(double x, double y) const {
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        double fx = x - x0, fy = y - y0;
        // Smoothstep 3f² − 2f³ flattens the weights at lattice points so the grid doesn't show.
        // The four corner values are then mixed bilinearly.
        fx = fx * fx * (3 - 2 * fx), fy = fy * fy * (3 - 2 * fy);
        auto v = [&](int i, int j) { return mValues[wrap(j) * mPeriod + wrap(i)]; };
        const double a = v(x0, y0) + (v(x0 + 1, y0) - v(x0, y0)) * fx;
        const double b = v(x0, y0 + 1) + (v(x0 + 1, y0 + 1) - v(x0, y0 + 1)) * fx;
        return a + (b - a) * fy;
    }

private:
    // Also wraps negative indices: with period 3, -1 becomes 2 and 3 becomes 0, so the last cell
    // blends back into the first.
    int wrap(int i) const { return ((i % mPeriod) + mPeriod) % mPeriod; }
    int mPeriod;
    std::vector<double> mValues;
};

// One tile of rock at `ppp` pixels per point; it tiles with itself.
cairo_surface_t* rockTexture(int ppp) {
    const int size = TILE_POINTS * ppp;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    std::vector<WrapNoise> octaves;
    // Uses periods 3, 6, 12 and 24 with seeds 700-703. Each octave is sampled across exactly one
    // period per tile, so the texture repeats with the tile.
    for (int k = 0; k < 4; ++k) octaves.emplace_back(3 << k, 700 + k);
    const Rgb dark = rgb(CAVE_DARK), light = rgb(ROCK), glint = rgb(ROCK_LIGHT);
    // Cairo needs a flush before its pixel data is written directly and mark_dirty afterwards.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < size; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < size; ++x) {
            double v = 0, amp = 0.5, total = 0;
            for (int k = 0; k < 4; ++k) {
                const int period = 3 << k;
                v += amp * octaves[k].at(x * period / static_cast<double>(size),
                                         y * period / static_cast<double>(size));
                total += amp;
                // The amplitudes 0.5, 0.275, 0.151 and 0.083 sum to about 1.009. Dividing by that
                // sum keeps v in one octave's range.
                amp *= 0.55;
            }
            v /= total;
            // Strata: soft diagonal bands through the noise.
            const double band = 0.5 + 0.5 * std::sin((x + y * 0.5) * 2 * M_PI / size * 2 + v * 6);
            // A v of 0.3 or less gives the darkest rock and about 0.83 or more the lightest; v =
            // 0.5 takes 38% of the light colour.
            Rgb c = mix(dark, light, std::clamp((v - 0.3) * 1.9, 0.0, 1.0));
            // Glint shows only where the band passes 0.85, at most 0.15 × 1.2 = 0.18 of it.
            c = mix(c, glint, std::max(0.0, band - 0.85) * 1.2);
            auto ch = [](double f) { return static_cast<uint32_t>(std::lround(f * 255)); };
            // Alpha is always 0xFF, so the premultiplied format takes the colour channels
            // unchanged.
            row[x] = 0xFF000000u | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

void polygonPath(cairo_t* cr, const std::vector<Pt>& poly) {
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const double x = poly[i].x * TILE_POINTS, y = poly[i].y * TILE_POINTS;
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

using Segment = std::array<Pt, 2>;

// Segments of the tile's border for a mask of sides.
std::vector<Segment> sideSegments(int sides) {
    std::vector<Segment> out;
    if (sides & 1) out.push_back({Pt{0, 0}, Pt{1, 0}});
    if (sides & 2) out.push_back({Pt{1, 0}, Pt{1, 1}});
    if (sides & 4) out.push_back({Pt{1, 1}, Pt{0, 1}});
    if (sides & 8) out.push_back({Pt{0, 1}, Pt{0, 0}});
    return out;
}

// The unit normal of a surface segment pointing into the solid part.
Pt inwardNormal(const Segment& s, int shape) {
    const double dx = s[1].x - s[0].x, dy = s[1].y - s[0].y;
    const double len = std::hypot(dx, dy);
    // (-dy, dx) is one of the two unit normals. A probe 0.05 tile from the midpoint decides
    // whether to keep or flip it. For the TR 45° slope from (0,0) to (1,1), the probe lands near
    // (0.465, 0.535), inside the solid triangle, so the normal is kept.
    Pt n{-dy / len, dx / len};
    const Pt mid{(s[0].x + s[1].x) / 2, (s[0].y + s[1].y) / 2};
    if (!solidAt(shape, mid.x + n.x * 0.05, mid.y + n.y * 0.05)) n = {-n.x, -n.y};
    return n;
}

void strokeSegments(cairo_t* cr, const std::vector<Segment>& segments, double width, uint32_t hex,
                    double alpha) {
    for (const Segment& s : segments) {
        cairo_move_to(cr, s[0].x * TILE_POINTS, s[0].y * TILE_POINTS);
        cairo_line_to(cr, s[1].x * TILE_POINTS, s[1].y * TILE_POINTS);
    }
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, hex, alpha);
    cairo_stroke(cr);
}

// Teeth whose tips lie on the surface and whose bases sit `depth` points
// inside the rock, over a recess that shows them standing in a groove.
void drawSpikes(cairo_t* cr, const std::vector<Segment>& segments, int shape) {
    const double depth = 12;
    for (const Segment& s : segments) {
        const Pt n = inwardNormal(s, shape);
        const double ax = s[0].x * TILE_POINTS, ay = s[0].y * TILE_POINTS;
        const double bx = s[1].x * TILE_POINTS, by = s[1].y * TILE_POINTS;
        const double len = std::hypot(bx - ax, by - ay);
        // The groove.
        cairo_move_to(cr, ax, ay);
        cairo_line_to(cr, bx, by);
        cairo_line_to(cr, bx + n.x * depth, by + n.y * depth);
        cairo_line_to(cr, ax + n.x * depth, ay + n.y * depth);
        cairo_close_path(cr);
        setColor(cr, CAVE_DEEP, 0.85);
        cairo_fill(cr);
        // Gives about one tooth per 8 points, at least two. A 48-point edge gets 6 teeth and a 45°
        // diagonal of about 67.9 points gets 8.
        const int teeth = std::max(2, static_cast<int>(std::lround(len / 8)));
        for (int k = 0; k < teeth; ++k) {
            const double t0 = static_cast<double>(k) / teeth, t1 = (k + 1.0) / teeth,
                         tm = (t0 + t1) / 2;
            auto at = [&](double t, double d) {
                return Pt{ax + (bx - ax) * t + n.x * d, ay + (by - ay) * t + n.y * d};
            };
            // The bases lie on the groove's inner line, and the tip sits 0.3 points inside the
            // surface so the polygon clip doesn't cut it.
            const Pt p0 = at(t0, depth), p1 = at(t1, depth), tip = at(tm, 0.3);
            cairo_move_to(cr, p0.x, p0.y);
            cairo_line_to(cr, tip.x, tip.y);
            cairo_line_to(cr, p1.x, p1.y);
            cairo_close_path(cr);
            cairo_pattern_t* g =
                cairo_pattern_create_linear(at(tm, depth).x, at(tm, depth).y, tip.x, tip.y);
            cairo_pattern_add_color_stop_rgb(g, 0, 0.30, 0.33, 0.38);
            cairo_pattern_add_color_stop_rgb(g, 0.7, 0.78, 0.80, 0.84);
            cairo_pattern_add_color_stop_rgb(g, 1, 1.0, 0.55, 0.50);
            cairo_set_source(cr, g);
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(g);
            cairo_set_line_width(cr, 0.6);
            setColor(cr, DANGER, 0.7);
            cairo_stroke(cr);
        }
        // strokeSegments works in tile units, so the depth in points is divided by TILE_POINTS
        // before the ends are offset.
        const double k = depth / TILE_POINTS;
        const Segment base = {Pt{s[0].x + n.x * k, s[0].y + n.y * k},
                              Pt{s[1].x + n.x * k, s[1].y + n.y * k}};
        strokeSegments(cr, {base}, 1.2, DANGER, 0.35);
    }
}

void drawTile(cairo_t* cr, const TileDef& d, cairo_surface_t* rock, int ppp) {
    if (d.kind == TileKind::Unused || d.kind == TileKind::Empty) return;
    const std::vector<Pt> poly = shapePolygon(d.shape);
    // From here on everything is clipped to the solid polygon: paints fill only the solid part,
    // and strokes along a surface show only their inner half. Each return is preceded by the
    // matching restore.
    cairo_save(cr);
    polygonPath(cr, poly);
    cairo_clip(cr);

    // Metal uses fixed 48-point coordinates: a plate inset by 1, stripes clipped to the 6..42
    // panel, and rivets at that panel's corners.
    if (d.kind == TileKind::Metal) {
        setColor(cr, METAL_DARK);
        cairo_paint(cr);
        roundedRect(cr, 1, 1, 46, 46, 3);
        verticalGradient(cr, 0, 48, METAL, METAL_DARK);
        cairo_fill(cr);
        cairo_save(cr);
        roundedRect(cr, 6, 6, 36, 36, 2);
        cairo_clip(cr);
        for (int k = -3; k < 6; ++k) {
            cairo_move_to(cr, k * 12, 48);
            cairo_line_to(cr, k * 12 + 6, 48);
            cairo_line_to(cr, k * 12 + 54, 0);
            cairo_line_to(cr, k * 12 + 48, 0);
            cairo_close_path(cr);
        }
        setColor(cr, ACCENT, 0.55);
        cairo_fill(cr);
        cairo_restore(cr);
        for (int k = 0; k < 4; ++k) {
            cairo_arc(cr, k % 2 ? 42 : 6, k / 2 ? 42 : 6, 1.8, 0, 2 * M_PI);
            setColor(cr, HULL_SHADE);
            cairo_fill(cr);
        }
        cairo_restore(cr);
        return;
    }

    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(rock);
    cairo_matrix_t m;
    // The pattern matrix maps user points to texture pixels, so scaling by ppp stretches one
    // texture over one tile. Because the source is set after the tile's translation, every tile
    // starts the texture at its own corner and neighbours join seamlessly.
    cairo_matrix_init_scale(&m, ppp, ppp);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);

    if (d.kind == TileKind::Back) {
        // Rock far behind the passage: dark, without a lit rim.
        setColor(cr, CAVE_DEEP, 0.62);
        cairo_paint(cr);
        // A full background tile has no surface segments, so only the half and slope shapes get an
        // outline.
        strokeSegments(cr, surfaceSegments(d.shape), 2, ROCK, 0.5);
        cairo_restore(cr);
        return;
    }

    if (d.variant > 0) {
        // The fixed seed gives the same marks on every run. variant % 3 picks the mark: 1 and 4
        // crack, 2 and 5 get pebbles, 3 and 6 get a vein.
        Rng rng(900 + d.variant);
        if (d.variant % 3 == 1) {  // a crack
            double x = rng.range(10, 38), y = 4;
            cairo_move_to(cr, x, y);
            // Each step moves 4-9 points down and up to 5 sideways until y reaches 44; the clip
            // trims anything outside the shape.
            while (y < 44) {
                x += rng.range(-5, 5);
                y += rng.range(4, 9);
                cairo_line_to(cr, x, y);
            }
            cairo_set_line_width(cr, 1.1);
            setColor(cr, CAVE_DEEP, 0.8);
            cairo_stroke(cr);
        } else if (d.variant % 3 == 2) {  // pebbles
            for (int k = 0; k < 5; ++k) {
                cairo_arc(cr, rng.range(8, 40), rng.range(8, 40), rng.range(1.5, 3.5), 0, 2 * M_PI);
                setColor(cr, k % 2 ? ROCK_LIGHT : CAVE_DEEP, 0.55);
                cairo_fill(cr);
            }
        } else {  // a faint vein of crystal
            const double x0 = rng.range(6, 20), y0 = rng.range(30, 42);
            cairo_move_to(cr, x0, y0);
            cairo_curve_to(cr, x0 + 10, y0 - 12, x0 + 16, y0 - 4, x0 + 28, y0 - 22);
            cairo_set_line_width(cr, 1.4);
            setColor(cr, CRYSTAL, 0.35);
            cairo_stroke(cr);
            glow(cr, x0 + 28, y0 - 22, 5, CRYSTAL, 0.35);
        }
    }

    // Deep rock is darker than the rock at a surface.
    setColor(cr, CAVE_DEEP, 0.3);
    cairo_paint(cr);
    std::vector<Segment> surface = surfaceSegments(d.shape);
    // A full tile has no surface inside its square, so its lit surfaces are the open sides in its
    // mask. With mask 0, as for plain rock and the variants, it gets no light, rim or specks.
    if (d.shape == 1) surface = sideSegments(d.openSides);
    // Light from the passage falls a little way into the rock.
    for (const Segment& seg : surface) {
        const Pt n = inwardNormal(seg, d.shape);
        const double mx = (seg[0].x + seg[1].x) / 2 * TILE_POINTS,
                     my = (seg[0].y + seg[1].y) / 2 * TILE_POINTS;
        // The light fades from alpha 0.55 at the surface to nothing 20 points in along the inward
        // normal.
        cairo_pattern_t* light = cairo_pattern_create_linear(mx, my, mx + n.x * 20, my + n.y * 20);
        const Rgb c = rgb(ROCK_LIGHT);
        cairo_pattern_add_color_stop_rgba(light, 0, c.r, c.g, c.b, 0.55);
        cairo_pattern_add_color_stop_rgba(light, 1, c.r, c.g, c.b, 0);
        cairo_set_source(cr, light);
        cairo_paint(cr);
        cairo_pattern_destroy(light);
    }
    if (d.spikes) drawSpikes(cr, surface, d.shape);
    // The lit rim along every surface that faces the passage, drawn inside.
    if (!d.spikes) {
        // The clip shows each centred stroke's inner half, so the rim bands reach about 2.5, 3.5
        // and 1.2 points into the rock.
        strokeSegments(cr, surface, 5, 0x7C8AA6, 0.95);
        strokeSegments(cr, surface, 7, CRYSTAL, 0.12);
        strokeSegments(cr, surface, 2.4, 0x8FF4FF, 0.6);
        // A few glowing specks of crystal in the rim.
        Rng specks(static_cast<uint64_t>(d.shape * 31 + d.openSides * 7 + 5));
        for (const Segment& seg : surface) {
            const Pt n = inwardNormal(seg, d.shape);
            if (specks.unit() < 0.5) continue;
            const double t = specks.range(0.2, 0.8), depth = specks.range(5, 9);
            const double x = (seg[0].x + (seg[1].x - seg[0].x) * t) * TILE_POINTS + n.x * depth;
            const double y = (seg[0].y + (seg[1].y - seg[0].y) * t) * TILE_POINTS + n.y * depth;
            glow(cr, x, y, 4, CRYSTAL, 0.7);
        }
    }
    cairo_restore(cr);
}

}  // namespace

// Built on first use and shared afterwards; the language initialises the static once.
const std::vector<TileDef>& tileCatalogue() {
    static const std::vector<TileDef> catalogue = buildCatalogue();
    return catalogue;
}

std::string tileTableText() {
    std::string text;
    const auto& tiles = tileCatalogue();
    for (int id = 0; id < TILE_COUNT; ++id) {
        const TileDef& d = tiles[id];
        // Background tiles report shape 0, so they collide as empty while their outline is still
        // drawn.
        const int shape = d.kind == TileKind::Back ? 0 : d.shape;
        // Lines are joined by line feeds with none at the end. For example, spiked shape 3 (BR)
        // mirrors to 4 in x and 2 in y, so its line reads 3, then SPIKED + 2 and SPIKED + 0, then
        // spikes:1.
        if (id > 0) text += '\n';
        text += std::to_string(shape) + "," + std::to_string(d.mirrorX) + "," +
                std::to_string(d.mirrorY);
        if (d.spikes) text += ",spikes:1";
    }
    return text;
}

namespace {

// Every tile of g × g pixels moved into a cell of g + 2 with its edge pixels
// repeated around it, corners included.
cairo_surface_t* extrudeTiles(cairo_surface_t* tiles, int g) {
    const int c = g + 2;
    cairo_surface_flush(tiles);
    cairo_surface_t* out =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c * TILE_COLUMNS, c * TILE_ROWS);
    const auto* from = cairo_image_surface_get_data(tiles);
    auto* to = cairo_image_surface_get_data(out);
    const int fromStride = cairo_image_surface_get_stride(tiles);
    const int toStride = cairo_image_surface_get_stride(out);
    for (int y = 0; y < c * TILE_ROWS; ++y) {
        // In each cell of g + 2 pixels, offset 0 reads source pixel 0, offsets 1..g read 0..g-1,
        // and offset g+1 repeats g-1. With g = 96, output row 97 reads source row 95, and row 98,
        // the next cell's border, reads row 96.
        const int sy = (y / c) * g + std::clamp(y % c - 1, 0, g - 1);
        for (int x = 0; x < c * TILE_COLUMNS; ++x) {
            const int sx = (x / c) * g + std::clamp(x % c - 1, 0, g - 1);
            std::memcpy(to + y * toStride + x * 4, from + sy * fromStride + sx * 4, 4);
        }
    }
    cairo_surface_mark_dirty(out);
    return out;
}

}  // namespace

void writeTilesetImage(const std::filesystem::path& file, const std::filesystem::path& extrudedFile,
                       int ppp) {
    const int w = TILE_COLUMNS * TILE_POINTS * ppp, h = TILE_ROWS * TILE_POINTS * ppp;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_t* rock = rockTexture(ppp);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, ppp, ppp);
    const auto& tiles = tileCatalogue();
    for (int id = 0; id < TILE_COUNT; ++id) {
        cairo_save(cr);
        // Tile id goes to column id % TILE_COLUMNS and row id / TILE_COLUMNS. The clip keeps its
        // paints and strokes inside its own cell.
        cairo_translate(cr, (id % TILE_COLUMNS) * TILE_POINTS, (id / TILE_COLUMNS) * TILE_POINTS);
        cairo_rectangle(cr, 0, 0, TILE_POINTS, TILE_POINTS);
        cairo_clip(cr);
        drawTile(cr, tiles[id], rock, ppp);
        cairo_restore(cr);
    }
    // The context is destroyed before the surface is written or extruded, so every tile is drawn
    // by then.
    cairo_destroy(cr);
    cairo_surface_destroy(rock);
    writePng(surface, file.string());
    // The extruded copy is made from the finished pixels with g = TILE_POINTS × ppp, one tile in
    // pixels.
    cairo_surface_t* extruded = extrudeTiles(surface, TILE_POINTS * ppp);
    writePng(extruded, extrudedFile.string());
    cairo_surface_destroy(extruded);
    cairo_surface_destroy(surface);
}

}  // namespace assetgen::cave
