/*
 * Draws the large pictures: five tiling cave backgrounds, the sky picture at two scales, and two
 * title cards. Each background first gets a noise rock field. Glows, crystals and specks are then
 * drawn through wrapped, so each feature near an edge continues on the opposite side. Every
 * picture draws from its own fixed-seed Rng in a fixed order. Because of that, reordering or
 * adding draws changes everything drawn after them.
 */
#include <cmath>
#include <vector>

#include "tools/assetgen/Art.h"
#include "tools/assetgen/Draw.h"
#include "tools/assetgen/Generator.h"
#include "tools/assetgen/Palette.h"

namespace assetgen {

using namespace palette;

namespace {

// Value noise on a lattice that wraps every `period` cells, so the picture tiles.
class TileNoise {
public:
    // Holds period × period values in row-major order, filled from one Rng seeded per octave.
    TileNoise(int period, uint64_t seed) : mPeriod(period), mValues(period * period) {
        Rng rng(seed);
        for (double& v : mValues) v = rng.unit();
    }
    double at(double x, double y) const {  // x, y in cells
        int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        double fx = x - x0, fy = y - y0;
        // Smoothstep, 3t² − 2t³, flattens the blend at lattice points. fx 0.5 stays 0.5 and fx
        // 0.25 becomes 0.15625.
        fx = fx * fx * (3 - 2 * fx), fy = fy * fy * (3 - 2 * fy);
        auto v = [&](int i, int j) { return mValues[wrap(j) * mPeriod + wrap(i)]; };
        double a = v(x0, y0) + (v(x0 + 1, y0) - v(x0, y0)) * fx;
        double b = v(x0, y0 + 1) + (v(x0 + 1, y0 + 1) - v(x0, y0 + 1)) * fx;
        return a + (b - a) * fy;
    }

private:
    // Wraps negative indices too: with period 4, -1 becomes 3.
    int wrap(int i) const { return ((i % mPeriod) + mPeriod) % mPeriod; }
    int mPeriod;
    std::vector<double> mValues;
};

struct Mood {
    uint32_t dark, light, glint;
    double ridges;  // 0 = soft clouds of rock, 1 = hard strata
};

// Fills the surface with layered, tiling rock; returns it ready for details.
void rockField(cairo_surface_t* s, const Mood& mood, uint64_t seed) {
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    std::vector<TileNoise> octaves;
    // Five octaves with periods 4, 8, 16, 32 and 64. Seeds seed*10+k keep the octaves and the five
    // backgrounds apart.
    for (int k = 0; k < 5; ++k) octaves.emplace_back(4 << k, seed * 10 + k);
    Rgb dark = rgb(mood.dark), light = rgb(mood.light);
    // Flush before writing pixels directly, and mark the surface dirty afterwards, so cairo's view
    // and the raw data agree.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        // Rows are addressed through the stride, which may exceed width × 4.
        uint32_t* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            double v = 0, amp = 0.5, total = 0;
            for (int k = 0; k < 5; ++k) {
                int period = 4 << k;
                // Scaling x by period/w spans exactly `period` cells across the image. The lattice
                // wrap then makes the left and right edges match, and the top and bottom likewise.
                v += amp * octaves[k].at(x * period / static_cast<double>(w),
                                         y * period / static_cast<double>(h));
                total += amp;
                amp *= 0.5;
            }
            // The amplitudes add up to 0.96875, so dividing by total brings v back into 0..1.
            v /= total;
            // Strata: fold the value into bands so the rock reads as layered stone.
            double band = std::fabs(std::sin(v * 18)) * mood.ridges;
            // Values at or below 0.3 stay fully dark. With ridges 0, v 0.6 gives t 0.48 and a mix
            // weight of t² = 0.2304. Strong bands lower t by up to 35%.
            double t = std::clamp((v - 0.3) * 1.6, 0.0, 1.0) * (1 - 0.35 * band);
            Rgb c = mix(dark, light, t * t);
            auto ch = [](double f) {
                return static_cast<uint32_t>(std::lround(std::clamp(f, 0.0, 1.0) * 255));
            };
            // Alpha is 255, so these premultiplied ARGB32 values equal the plain colour.
            row[x] = 0xFF000000u | ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
        }
    }
    cairo_surface_mark_dirty(s);
}

// Draws `draw` at every wrapped copy so features cross the edges seamlessly.
void wrapped(cairo_t* cr, double w, double h, const std::function<void(cairo_t*)>& draw) {
    // Draws nine copies, one picture size apart in each direction. Anything within one size of an
    // edge reappears on the opposite side.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            cairo_save(cr);
            cairo_translate(cr, dx * w, dy * h);
            draw(cr);
            cairo_restore(cr);
        }
}

void background(const std::filesystem::path& path, const Mood& mood, uint64_t seed) {
    const int size = 512;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    rockField(s, mood, seed);
    cairo_t* cr = cairo_create(s);
    Rng rng(seed);
    // Distant glows and crystal glints.
    for (int k = 0; k < 6; ++k) {
        // Each feature's values are drawn before the copies, so all nine copies are identical and
        // the draw count per feature stays fixed.
        double x = rng.range(0, size), y = rng.range(0, size), r = rng.range(40, 110);
        wrapped(cr, size, size, [&](cairo_t* c) { glow(c, x, y, r, mood.glint, 0.10); });
    }
    for (int k = 0; k < 26; ++k) {
        double x = rng.range(0, size), y = rng.range(0, size), cw = rng.range(3, 7),
               ch = rng.range(6, 16);
        double a = rng.range(-0.6, 0.6);
        wrapped(cr, size, size, [&](cairo_t* c) {
            // The glow is centred half a crystal height above the base point, around the crystal's
            // body.
            glow(c, x, y - ch / 2, ch, mood.glint, 0.25);
            cairo_save(c);
            cairo_translate(c, x, y);
            cairo_rotate(c, a);
            crystal(c, 0, 0, cw, ch, mood.glint);
            cairo_restore(c);
        });
    }
    for (int k = 0; k < 120; ++k) {
        double x = rng.range(0, size), y = rng.range(0, size);
        wrapped(cr, size, size, [&](cairo_t* c) {
            cairo_rectangle(c, x, y, 1, 1);
            setColor(c, mood.glint, 0.5);
            cairo_fill(c);
        });
    }
    // Keep it behind the action: darken the whole picture a little.
    cairo_rectangle(cr, 0, 0, size, size);
    // Drawn once and unwrapped, because it covers the whole surface.
    setColor(cr, 0x000000, 0.25);
    cairo_fill(cr);
    cairo_destroy(cr);
    writePng(s, path.string());
    cairo_surface_destroy(s);
}

// The sky above the cave: stars at the top, a dusty horizon at the bottom.
void ending(const std::filesystem::path& path, double scale) {
    // All drawing below uses 320 × 960 units; cairo_scale maps them onto the 1x or 2x surface.
    int w = static_cast<int>(320 * scale), h = static_cast<int>(960 * scale);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 960);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.02, 0.03, 0.09);
    cairo_pattern_add_color_stop_rgb(p, 0.45, 0.08, 0.12, 0.30);
    cairo_pattern_add_color_stop_rgb(p, 0.75, 0.45, 0.38, 0.48);
    cairo_pattern_add_color_stop_rgb(p, 1, 0xAF / 255.0, 0x9F / 255.0, 0x91 / 255.0);
    cairo_rectangle(cr, 0, 0, 320, 960);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    Rng rng(5);
    for (int k = 0; k < 260; ++k) {
        // Stars only in the top 650 units. Their alpha falls with height through (1 − y/700): full
        // at y 0 and about 0.07 at y 650, times a second random factor.
        double y = rng.range(0, 650), x = rng.range(0, 320), r = rng.range(0.3, 1.1);
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        setColor(cr, 0xFFFFFF, (1 - y / 700) * rng.range(0.4, 1));
        cairo_fill(cr);
    }
    glow(cr, 240, 150, 60, 0xCFE8FF, 0.25);
    cairo_arc(cr, 240, 150, 14, 0, 2 * M_PI);
    setColor(cr, 0xE8F0FF);
    cairo_fill(cr);
    // Far mountains on the horizon.
    for (int layer = 0; layer < 2; ++layer) {
        cairo_move_to(cr, 0, 960);
        // Two ridges, with bases at 860 and 900. The nearer one's peaks are scaled to 60% of the
        // height.
        double base = 860 + layer * 40;
        for (int x = 0; x <= 320; x += 20)
            cairo_line_to(cr, x, base - rng.range(10, 60) * (1 - layer * 0.4));
        cairo_line_to(cr, 320, 960);
        cairo_close_path(cr);
        setColor(cr, layer ? 0x6A5A5E : 0x8A7A80, 0.9);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    writePng(s, path.string());
    cairo_surface_destroy(s);
}

// A title card: the ship rising out of the cave under the game's name.
void card(const std::filesystem::path& path, int w, int h, const Fonts& fonts,
          const std::string& caption) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    // The gradient is only set as the source; cairo_paint then covers the whole surface with it.
    verticalGradient(cr, 0, h, 0x0A1A30, 0x05060A);
    cairo_paint(cr);
    Rng rng(12);
    for (int k = 0; k < 80; ++k) {
        cairo_arc(cr, rng.range(0, w), rng.range(0, h * 0.5), rng.range(0.5, 1.5), 0, 2 * M_PI);
        setColor(cr, 0xFFFFFF, rng.range(0.3, 0.9));
        cairo_fill(cr);
    }
    // Cave walls rising from the bottom, crystals glowing in them.
    for (int side : {0, 1}) {
        cairo_move_to(cr, side ? w : 0, h);
        for (int k = 0; k <= 10; ++k) {
            double y = h - k * h * 0.06;
            // x grows by 1.2% of the width per step up, so each wall leans inward as it rises.
            // Each wall is mirrored for side 1.
            double x = w * (0.12 + rng.range(0, 0.12) + k * 0.012);
            cairo_line_to(cr, side ? w - x : x, y);
        }
        cairo_line_to(cr, side ? w : 0, h * 0.4);
        cairo_close_path(cr);
        verticalGradient(cr, h * 0.4, h, 0x2C3342, 0x0B0D14);
        cairo_fill(cr);
        for (int k = 0; k < 5; ++k) {
            double x = side ? w - rng.range(5, w * 0.14) : rng.range(5, w * 0.14),
                   y = rng.range(h * 0.55, h * 0.95);
            glow(cr, x, y, h * 0.04, CRYSTAL, 0.5);
            crystal(cr, x, y, h * 0.015, h * 0.035, k % 2 ? CRYSTAL : CRYSTAL_LARGE);
        }
    }
    // One font cell is 1/128 of the height: 4 pixels on the 512 card and 7.5 on the 960 one. The
    // ship scale is h/160: 3.2 and 6.
    double cell = h / 128.0;
    double shipScale = h / 160.0;
    cairo_save(cr);
    cairo_translate(cr, w / 2.0 - 18 * shipScale, h * 0.55);
    cairo_scale(cr, shipScale, shipScale);
    drawFlame(cr, 18, 24, 5, 22, 1);
    drawShip(cr, ShipLook::Normal, 0);
    cairo_restore(cr);
    double tw = fonts.label.textWidth("DELVAROON") * cell;
    setColor(cr, 0x001018, 0.9);
    // A dark copy offset 0.6 cells right and down is drawn first as a shadow. Positions are
    // rounded to whole pixels so the cells land on pixel edges.
    fonts.label.drawText(cr, "DELVAROON", std::round((w - tw) / 2 + cell * 0.6),
                         std::round(h * 0.18 + cell * 0.6), cell);
    setColor(cr, CRYSTAL);
    fonts.label.drawText(cr, "DELVAROON", std::round((w - tw) / 2), std::round(h * 0.18), cell);
    if (!caption.empty()) {
        // The caption uses half the title's cell size, but never less than one pixel, and sits 10
        // title cells below the title.
        double c2 = std::max(1.0, cell / 2);
        double cw = fonts.label.textWidth(caption) * c2;
        setColor(cr, 0xFFFFFF, 0.85);
        fonts.label.drawText(cr, caption, std::round((w - cw) / 2),
                             std::round(h * 0.18 + 10 * cell), c2);
    }
    cairo_destroy(cr);
    writePng(s, path.string());
    cairo_surface_destroy(s);
}

}  // namespace

void writeImages(const std::filesystem::path& assets, const Fonts& fonts) {
    const Mood moods[5] = {
        {0x0A0D15, 0x36405A, CRYSTAL, 0.6},        // the upper caves: blue-grey stone
        {0x07100B, 0x2A4A30, 0x8CFF6A, 0.3},       // overgrown, glowing moss
        {0x0E0816, 0x45305E, CRYSTAL_LARGE, 0.5},  // amethyst halls
        {0x140806, 0x5A2A1A, 0xFF8A3A, 0.8},       // the hot depths
        {0x061216, 0x2A5060, 0xBFF4FF, 0.4},       // the frozen shaft to the surface
    };
    for (int i = 0; i < 5; ++i)
        background(assets / ("bg" + std::to_string(i + 1) + ".png"), moods[i], 100 + i);
    ending(assets / "ending.png", 1);
    ending(assets / "hd" / "ending.png", 2);
    card(assets / "t_end.png", 512, 512, fonts, "I MADE IT OUT!");
    // The empty caption skips the caption text on the loading image.
    card(assets / "loading.png", 640, 960, fonts, "");
}

}  // namespace assetgen
