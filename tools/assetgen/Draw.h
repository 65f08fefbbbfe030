#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

namespace assetgen {

// A small deterministic generator: the same seed draws the same art on every run.
class Rng {
public:
    explicit Rng(uint64_t seed) : mState(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t next();
    double unit();                       // [0, 1)
    double range(double lo, double hi);  // [lo, hi)
    int below(int n);

private:
    uint64_t mState;
};

struct Rgb {
    double r, g, b;
};
Rgb rgb(uint32_t hex);
Rgb mix(Rgb a, Rgb b, double t);
Rgb scale(Rgb c, double f);

void setColor(cairo_t* cr, uint32_t hex, double alpha = 1.0);
void setColor(cairo_t* cr, Rgb c, double alpha = 1.0);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// Soft radial light, brightest at the centre and fading out at radius r.
void glow(cairo_t* cr, double cx, double cy, double r, uint32_t hex, double alpha);
void verticalGradient(cairo_t* cr, double y0, double y1, uint32_t top, uint32_t bottom,
                      double alpha = 1.0);
// A faceted crystal standing on (cx, baseY): a bright core and darker facets.
void crystal(cairo_t* cr, double cx, double baseY, double w, double h, uint32_t hex);
// A jagged rock outline around a box, filled with a lit gradient.
void rock(cairo_t* cr, Rng& rng, double x, double y, double w, double h, uint32_t light,
          uint32_t dark);

// Writes an ARGB32 surface as an 8-bit RGBA PNG; throws std::runtime_error on failure.
void writePng(cairo_surface_t* surface, const std::string& path);

}  // namespace assetgen
