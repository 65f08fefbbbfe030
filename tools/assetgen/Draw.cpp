/*
 * Drawing helpers shared by the image writers. Rng is a seeded xorshift generator whose draws
 * depend only on the seed. The colour functions work on doubles from 0 to 1. The cairo helpers
 * either only set the source (setColor, verticalGradient) or build and fill a path themselves
 * (glow, crystal, rock). rock fills its outline through verticalGradient. writePng is the last
 * step, run once drawing on a surface is done.
 */
#include "tools/assetgen/Draw.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace assetgen {

uint32_t Rng::next() {
    // xorshift64*: plenty for art, and identical everywhere.
    mState ^= mState >> 12;
    mState ^= mState << 25;
    mState ^= mState >> 27;
    // Multiplies the state and keeps the top 32 bits of the 64-bit product.
    return static_cast<uint32_t>((mState * 0x2545F4914F6CDD1Dull) >> 32);
}

double Rng::unit() {
    // Dividing by 2^32 keeps the result below 1: the largest draw, 4294967295, gives about
    // 0.99999999977.
    return next() / 4294967296.0;
}
double Rng::range(double lo, double hi) {
    return lo + (hi - lo) * unit();
}
int Rng::below(int n) {
    // When n is 0 or negative it returns 0 without drawing, so the state does not advance and
    // later draws are not shifted.
    return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint32_t>(n));
}

Rgb rgb(uint32_t hex) {
    return {((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0};
}

Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scale(Rgb c, double f) {
    return {std::clamp(c.r * f, 0.0, 1.0), std::clamp(c.g * f, 0.0, 1.0),
            std::clamp(c.b * f, 0.0, 1.0)};
}

void setColor(cairo_t* cr, uint32_t hex, double alpha) {
    setColor(cr, rgb(hex), alpha);
}
void setColor(cairo_t* cr, Rgb c, double alpha) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Caps the radius at half the shorter side so the corner arcs never overlap, e.g. w 10, h 4, r
    // 5 gives r 2 and round ends.
    r = std::min({r, w / 2, h / 2});
    // A new sub-path keeps cairo from joining the first arc to whatever point the path was at.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void glow(cairo_t* cr, double cx, double cy, double r, uint32_t hex, double alpha) {
    Rgb c = rgb(hex);
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 0.35, c.r, c.g, c.b, alpha * 0.45);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void verticalGradient(cairo_t* cr, double y0, double y1, uint32_t top, uint32_t bottom,
                      double alpha) {
    Rgb a = rgb(top), b = rgb(bottom);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, a.r, a.g, a.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, b.r, b.g, b.b, alpha);
    cairo_set_source(cr, p);
    // cairo_set_source takes its own reference, so the pattern can be released here while the
    // caller still fills with it.
    cairo_pattern_destroy(p);
}

void crystal(cairo_t* cr, double cx, double baseY, double w, double h, uint32_t hex) {
    Rgb c = rgb(hex);
    Rgb light = mix(c, rgb(0xFFFFFF), 0.6);
    Rgb dark = scale(c, 0.45);
    // With h 10 and baseY 100 the apex is at 90 and the shoulders at 92.8, 28% of the height below
    // the apex.
    double top = baseY - h, shoulder = baseY - h * 0.72;
    // Left facet, right facet, then the bright ridge.
    cairo_move_to(cr, cx, top);
    cairo_line_to(cr, cx - w / 2, shoulder);
    cairo_line_to(cr, cx - w * 0.3, baseY);
    cairo_line_to(cr, cx, baseY);
    cairo_close_path(cr);
    setColor(cr, mix(c, light, 0.35));
    cairo_fill(cr);
    cairo_move_to(cr, cx, top);
    cairo_line_to(cr, cx + w / 2, shoulder);
    cairo_line_to(cr, cx + w * 0.3, baseY);
    cairo_line_to(cr, cx, baseY);
    cairo_close_path(cr);
    setColor(cr, dark);
    cairo_fill(cr);
    cairo_move_to(cr, cx, top);
    cairo_line_to(cr, cx - w * 0.12, shoulder);
    cairo_line_to(cr, cx, baseY - h * 0.1);
    cairo_line_to(cr, cx + w * 0.12, shoulder);
    cairo_close_path(cr);
    setColor(cr, light);
    cairo_fill(cr);
}

void rock(cairo_t* cr, Rng& rng, double x, double y, double w, double h, uint32_t light,
          uint32_t dark) {
    // The eleven points each take one draw from rng, so a call always advances it by eleven
    // values.
    const int n = 11;
    double cx = x + w / 2, cy = y + h / 2;
    for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * i / n;
        double k = rng.range(0.78, 1.0);
        double px = cx + std::cos(a) * w / 2 * k, py = cy + std::sin(a) * h / 2 * k;
        if (i == 0)
            cairo_move_to(cr, px, py);
        else
            cairo_line_to(cr, px, py);
    }
    cairo_close_path(cr);
    verticalGradient(cr, y, y + h, light, dark);
    cairo_fill(cr);
}

void writePng(cairo_surface_t* surface, const std::string& path) {
    // Flushing first makes drawing that cairo has not yet applied reach the pixels before they are
    // written.
    cairo_surface_flush(surface);
    if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace assetgen
