/*
 * Draws the generator's artwork with cairo in unscaled units: the ship in four looks, a thruster
 * flame, a bevelled button face and twenty relics. Every function draws into whatever transform
 * the caller has set, so one drawing serves any pixel scale. drawShip and drawRelic wrap their
 * work in save and restore; drawFlame and drawButton leave the source and, in drawButton, the line
 * width as they set them. The colour helpers rgb, mix, scale and setColor, and the shape helpers
 * glow and roundedRect, come from the included Draw and Palette headers.
 */
#include "tools/assetgen/Art.h"

#include <cmath>

#include "tools/assetgen/Draw.h"
#include "tools/assetgen/Palette.h"

namespace assetgen {

using namespace palette;

void drawShip(cairo_t* cr, ShipLook look, double squash) {
    // Normal keeps the palette colours; Red, Hit and Black swap in their own, and Red keeps the
    // palette glass.
    Rgb hull = rgb(HULL), shade = rgb(HULL_SHADE), accent = rgb(ACCENT), glass = rgb(GLASS);
    if (look == ShipLook::Red) hull = rgb(0xFF6A5E), shade = rgb(0xB3322A), accent = rgb(0xFFD0C0);
    if (look == ShipLook::Hit)
        hull = rgb(0xE6FBFF), shade = rgb(0x7FE3FF), accent = rgb(0xFFFFFF), glass = rgb(0xFFFFFF);
    if (look == ShipLook::Black)
        hull = rgb(0x3A3A40), shade = rgb(0x1C1C20), accent = rgb(0x5A3A2A), glass = rgb(0x202830);
    // Squash 1 lowers the body by 2.5 units; the nozzle's bottom moves only 0.3 of that, and the
    // feet do not move.
    double drop = 2.5 * squash;
    cairo_save(cr);
    // The Hit glow is drawn first, so everything else covers it.
    if (look == ShipLook::Hit) glow(cr, 18, 13, 17, 0x9FEFFF, 0.8);

    // Legs: struts from the hull's flanks to wide feet.
    double footY = 25;
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, mix(shade, rgb(0x000000), 0.2));
    // The knees spread with squash: at 0 they sit at x 6 and 30, at 1 at x 4 and 32. The feet stay
    // at y 24.2, so the legs bend instead of sinking.
    for (int side : {-1, 1}) {
        double kneeX = 18 + side * (12 + 2 * squash), kneeY = 19 + drop * 0.6;
        cairo_move_to(cr, 18 + side * 7, 17 + drop);
        cairo_line_to(cr, kneeX, kneeY);
        cairo_line_to(cr, 18 + side * 14, footY - 0.8);
        cairo_stroke(cr);
        cairo_move_to(cr, 18 + side * 11.5, footY - 0.8);
        cairo_line_to(cr, 18 + side * 16.5, footY - 0.8);
        cairo_stroke(cr);
    }

    // Nozzle under the body.
    cairo_move_to(cr, 15.5, 19 + drop);
    cairo_line_to(cr, 20.5, 19 + drop);
    cairo_line_to(cr, 21.5, 24 + drop * 0.3);
    cairo_line_to(cr, 14.5, 24 + drop * 0.3);
    cairo_close_path(cr);
    setColor(cr, mix(shade, rgb(0x000000), 0.35));
    cairo_fill(cr);

    // Hull: a rounded wedge, lit from the top left.
    cairo_move_to(cr, 18, 2 + drop);
    cairo_curve_to(cr, 25, 2 + drop, 30, 10 + drop, 31, 17 + drop);
    cairo_curve_to(cr, 31, 20 + drop, 27, 21 + drop, 18, 21 + drop);
    cairo_curve_to(cr, 9, 21 + drop, 5, 20 + drop, 5, 17 + drop);
    cairo_curve_to(cr, 6, 10 + drop, 11, 2 + drop, 18, 2 + drop);
    cairo_close_path(cr);
    // The gradient runs from the top left (8, 2 + drop) to (26, 21 + drop), giving the light hull
    // colour there and the shade at the lower right.
    cairo_pattern_t* p = cairo_pattern_create_linear(8, 2 + drop, 26, 21 + drop);
    cairo_pattern_add_color_stop_rgb(p, 0, hull.r, hull.g, hull.b);
    cairo_pattern_add_color_stop_rgb(p, 1, shade.r, shade.g, shade.b);
    cairo_set_source(cr, p);
    // fill_preserve keeps the path for the outline stroke; the pattern can be destroyed once set,
    // since the context holds its own reference.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    setColor(cr, mix(shade, rgb(0x000000), 0.5));
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);

    // Accent stripe and cockpit.
    cairo_rectangle(cr, 6.5, 15.5 + drop, 23, 2);
    setColor(cr, accent);
    cairo_fill(cr);
    // The cockpit is a dark ring of radius 4.2 under a glass disc of radius 3.2, with a small
    // highlight up and to the left; the wreck dims that highlight to 0.2 alpha.
    cairo_arc(cr, 18, 10 + drop, 4.2, 0, 2 * M_PI);
    setColor(cr, mix(glass, rgb(0x000000), 0.45));
    cairo_fill(cr);
    cairo_arc(cr, 18, 10 + drop, 3.2, 0, 2 * M_PI);
    setColor(cr, glass);
    cairo_fill(cr);
    cairo_arc(cr, 16.8, 8.8 + drop, 1.1, 0, 2 * M_PI);
    setColor(cr, 0xFFFFFF, look == ShipLook::Black ? 0.2 : 0.9);
    cairo_fill(cr);

    if (look == ShipLook::Black) {
        // Scorch cracks and embers on the wreck.
        cairo_set_line_width(cr, 0.6);
        setColor(cr, 0xFF6A1E, 0.8);
        cairo_move_to(cr, 9, 14);
        cairo_line_to(cr, 13, 12);
        cairo_line_to(cr, 15, 15);
        cairo_move_to(cr, 24, 8);
        cairo_line_to(cr, 26, 12);
        cairo_line_to(cr, 23, 16);
        cairo_stroke(cr);
    }
    // Restore undoes the line cap and line width set above.
    cairo_restore(cr);
}

// The flame gradient runs from near white and opaque at `top` to fully transparent at the tip.
// Heat scales the green of the middle stops: at the 0.25 stop, heat 1 gives 0.95 (yellow) and heat
// 0 gives 0.1 (red). Two curves narrow from the full width at the top to the point (cx, top +
// length).
void drawFlame(cairo_t* cr, double cx, double top, double width, double length, double heat) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, top, 0, top + length);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 0.9, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.25, 1, 0.85 * heat + 0.1, 0.35, 0.95);
    cairo_pattern_add_color_stop_rgba(p, 0.7, 1, 0.45 * heat, 0.05, 0.6);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.9, 0.2, 0.0, 0);
    cairo_move_to(cr, cx - width / 2, top);
    cairo_curve_to(cr, cx - width / 2, top + length * 0.4, cx - width * 0.15, top + length * 0.8,
                   cx, top + length);
    cairo_curve_to(cr, cx + width * 0.15, top + length * 0.8, cx + width / 2, top + length * 0.4,
                   cx + width / 2, top);
    cairo_close_path(cr);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void drawButton(cairo_t* cr, double w, double h, uint32_t base, bool pressed, double radius) {
    Rgb c = rgb(base);
    // A pressed face is darkened to 0.7 and drawn one pixel lower through `inset`.
    if (pressed) c = scale(c, 0.7);
    double inset = pressed ? 1 : 0;
    // Drop shadow, rim, face and the top highlight.
    if (!pressed) {
        // The shadow, one pixel below the rim, is drawn only when the button is raised; a pressed
        // rim moves down to cover that spot.
        roundedRect(cr, 1, 2, w - 2, h - 2, radius);
        setColor(cr, 0x000000, 0.45);
        cairo_fill(cr);
    }
    roundedRect(cr, 1, 1 + inset, w - 2, h - 3, radius);
    setColor(cr, scale(c, 0.45));
    cairo_fill(cr);
    // The face sits one pixel inside the rim with a corner radius one smaller, so a rim of 0.45 of
    // the colour shows around it.
    roundedRect(cr, 2, 2 + inset, w - 4, h - 5, radius - 1);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 2 + inset, 0, h - 3 + inset);
    // A raised face lightens 25% toward white at the top, a pressed one only 5%; both darken to
    // 0.8 at the bottom.
    Rgb top = mix(c, rgb(0xFFFFFF), pressed ? 0.05 : 0.25), bottom = scale(c, 0.8);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 0.5, c.r, c.g, c.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    if (!pressed) {
        // The highlight line runs across the top between the corner curves and is drawn only on a
        // raised button.
        cairo_move_to(cr, 2 + radius, 2.75);
        cairo_line_to(cr, w - 2 - radius, 2.75);
        cairo_set_line_width(cr, 1);
        setColor(cr, 0xFFFFFF, 0.35);
        cairo_stroke(cr);
    }
}

void drawRelic(cairo_t* cr, int id, double size) {
    // Twenty artefacts from five families (idol, disc, blade, orb, tablet), four hues each.
    static const uint32_t hues[4] = {RELIC, 0x62F0C8, 0xFF7A9C, 0x9C8CFF};
    // Ids are 1-based: ids 1 to 4 share family 0 in the four hues, and id 7 gives hue index 2 and
    // family 1, a disc.
    uint32_t hue = hues[(id - 1) % 4];
    int family = ((id - 1) / 4) % 5;
    double c = size / 2, r = size * 0.42;
    Rgb h = rgb(hue), dark = scale(h, 0.35);
    cairo_save(cr);
    glow(cr, c, c, size / 2, hue, 0.35);
    // The seed depends only on the id.
    Rng rng(static_cast<uint64_t>(id) * 31);
    switch (family) {
        case 0:  // idol: a little figure
            cairo_arc(cr, c, c - r * 0.5, r * 0.3, 0, 2 * M_PI);
            cairo_move_to(cr, c - r * 0.45, c + r * 0.85);
            cairo_line_to(cr, c - r * 0.25, c - r * 0.15);
            cairo_line_to(cr, c + r * 0.25, c - r * 0.15);
            cairo_line_to(cr, c + r * 0.45, c + r * 0.85);
            cairo_close_path(cr);
            break;
        case 1:  // disc with a hole
            cairo_arc(cr, c, c, r * 0.85, 0, 2 * M_PI);
            cairo_new_sub_path(cr);
            // The inner circle is traced in the other direction, and together with the even-odd
            // rule below it leaves the hole.
            cairo_arc_negative(cr, c, c, r * 0.3, 2 * M_PI, 0);
            break;
        case 2:  // blade
            cairo_move_to(cr, c - r * 0.7, c + r * 0.7);
            cairo_line_to(cr, c + r * 0.75, c - r * 0.8);
            cairo_line_to(cr, c + r * 0.35, c - r * 0.1);
            cairo_line_to(cr, c - r * 0.45, c + r * 0.85);
            cairo_close_path(cr);
            break;
        case 3:  // orb in a claw
            cairo_arc(cr, c, c - r * 0.1, r * 0.55, 0, 2 * M_PI);
            cairo_new_sub_path(cr);
            cairo_move_to(cr, c - r * 0.7, c + r * 0.2);
            cairo_line_to(cr, c, c + r * 0.9);
            cairo_line_to(cr, c + r * 0.7, c + r * 0.2);
            cairo_line_to(cr, c, c + r * 0.6);
            cairo_close_path(cr);
            break;
        default:  // tablet with glyphs
            roundedRect(cr, c - r * 0.6, c - r * 0.85, r * 1.2, r * 1.7, r * 0.2);
            break;
    }
    cairo_pattern_t* p = cairo_pattern_create_linear(c - r, c - r, c + r, c + r);
    Rgb light = mix(h, rgb(0xFFFFFF), 0.5);
    cairo_pattern_add_color_stop_rgb(p, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(p, 1, dark.r, dark.g, dark.b);
    cairo_set_source(cr, p);
    // Under even-odd filling, wherever sub-paths overlap, as in the disc's hole or where the orb
    // covers the top of its claw, the overlap stays unfilled.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    // The outline scales with the relic: size / 40.
    cairo_set_line_width(cr, size / 40);
    setColor(cr, scale(h, 0.25));
    cairo_stroke(cr);
    // Engraved marks that make each relic its own.
    setColor(cr, scale(h, 0.2), 0.8);
    // Three squares of size / 14 land within 0.3 r on each side of the centre and from 0.3 r above
    // to 0.5 r below it; a single fill draws all three.
    for (int i = 0; i < 3; ++i) {
        double x = c + rng.range(-r * 0.3, r * 0.3), y = c + rng.range(-r * 0.3, r * 0.5);
        cairo_rectangle(cr, x, y, size / 14, size / 14);
    }
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace assetgen
