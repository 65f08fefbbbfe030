/*
 * Builds the list of sprite definitions for one atlas, where each entry pairs a name and pixel
 * size with a cairo drawing closure and a trim flag. spritesAtlas appends every sprite in a fixed
 * order through add, which fills a SpriteDef and pushes it. Calls that change fields after add,
 * such as ship, go through out.back(), so they must come right after that add. Animation frames
 * get a two-digit suffix from frame, and random shapes use fixed Rng seeds so each build draws the
 * same pixels. The closures are stored here, not run, and most capture their inputs by value; the
 * HUD text and area signs keep a reference to fonts.
 */
#include <cmath>
#include <cstdio>

#include "tools/assetgen/Art.h"
#include "tools/assetgen/Draw.h"
#include "tools/assetgen/Generator.h"
#include "tools/assetgen/Palette.h"

namespace assetgen {

using namespace palette;

namespace {

// Zero-pads the index to at least two digits, so frame("smoke_", 3) gives "smoke_03" and an index
// of 100 or more gives three digits; 16 bytes hold any int with its sign and terminator.
std::string frame(const std::string& prefix, int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", i);
    return prefix + buf;
}

// Moves the name and closure into a new SpriteDef appended to out. Trim is on unless the caller
// passes false.
void add(std::vector<SpriteDef>& out, std::string name, int w, int h,
         std::function<void(cairo_t*)> draw, bool trim = true) {
    SpriteDef d;
    d.name = std::move(name);
    d.width = w;
    d.height = h;
    d.draw = std::move(draw);
    d.trim = trim;
    out.push_back(std::move(d));
}

// Every ship variant is 36 by 26 with fixedPixelScale 2. The closure copies look and squash, so
// the loop that builds the touchdown frames can reuse its table safely.
void ship(std::vector<SpriteDef>& out, const std::string& name, ShipLook look, double squash) {
    add(out, name, 36, 26, [=](cairo_t* cr) { drawShip(cr, look, squash); });
    out.back().fixedPixelScale = 2;
    out.back().trim = false;  // the touchdown clip swaps these frames and expects one size
}

// A glowing capsule holding an item's symbol.
void capsule(cairo_t* cr, double s, uint32_t hue) {
    glow(cr, s / 2, s / 2, s / 2, hue, 0.5);
    cairo_arc(cr, s / 2, s / 2, s * 0.36, 0, 2 * M_PI);
    setColor(cr, 0x10141C, 0.9);
    // fill_preserve keeps the circle as the current path, so the stroke below outlines the same
    // disc. For s = 24 the disc has radius 8.64 around (12, 12).
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.5);
    setColor(cr, hue);
    cairo_stroke(cr);
}

// Strokes whatever path the caller has built, with round caps and joins, in the hue mixed 40%
// toward white. The stroke consumes the path, so each symbol closure ends with this call.
void symbolStroke(cairo_t* cr, uint32_t hue, double width) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColor(cr, mix(rgb(hue), rgb(0xFFFFFF), 0.4));
    cairo_stroke(cr);
}

// t runs from 0 on the first frame to 1 on the last, so frames must be at least 2. The Rng is
// re-seeded with the same seed on every call, so all frames draw the same nine angles and base
// sizes, and only t grows or fades them. Example: frame 6 of 12 gives t = 6/11 ≈ 0.545, fade ≈
// 0.455, orange blobs, and no white core.
void explosionFrame(cairo_t* cr, double size, int i, int frames, uint64_t seed) {
    double t = static_cast<double>(i) / (frames - 1);
    double c = size / 2;
    Rng rng(seed);
    double fade = 1 - t;
    glow(cr, c, c, size * (0.2 + 0.3 * t), 0xFFD070, 0.9 * fade);
    for (int k = 0; k < 9; ++k) {
        // Blob distance scales with 0.4 + t and radius with 0.6 + t, so the cloud spreads and
        // swells as the frames advance.
        double a = rng.range(0, 2 * M_PI), d = rng.range(0.05, 0.3) * size * (0.4 + t);
        double r = size * rng.range(0.08, 0.16) * (0.6 + t);
        // Yellow below t 0.4, orange below 0.7, then grey. The alpha never drops under 0.1, so the
        // last frame still shows smoke.
        uint32_t col = t < 0.4 ? 0xFFC040 : (t < 0.7 ? 0xFF6A20 : 0x6A5A58);
        cairo_arc(cr, c + std::cos(a) * d, c + std::sin(a) * d, r, 0, 2 * M_PI);
        setColor(cr, col, 0.85 * fade + 0.1);
        cairo_fill(cr);
    }
    // The white core starts at full strength and reaches zero at t = 0.5, after which it is
    // skipped.
    if (t < 0.5) glow(cr, c, c, size * 0.18, 0xFFFFFF, 1 - 2 * t);
}

}  // namespace

// Returns the definitions in insertion order. The Fonts object must outlive every closure that
// captures it by reference, because those closures run after this function returns.
std::vector<SpriteDef> spritesAtlas(const Fonts& fonts) {
    std::vector<SpriteDef> out;

    // --- the ship ---
    ship(out, "player", ShipLook::Normal, 0);
    // These variants differ only in ShipLook and all use squash 0.
    ship(out, "player_red", ShipLook::Red, 0);
    ship(out, "player_hit", ShipLook::Hit, 0);
    ship(out, "player_black", ShipLook::Black, 0);
    // Squash per touchdown frame, touchdown_00 to touchdown_03. It rises to full at frame 2 and
    // settles back to 0.8.
    const double squashes[4] = {0.35, 0.7, 1.0, 0.8};
    for (int i = 0; i < 4; ++i) ship(out, frame("touchdown_", i), ShipLook::Normal, squashes[i]);

    // Per-frame lengths passed to drawFlame for blast_animation_00 to _04. They peak at 13 on
    // frame 2. The closure copies the whole array, so indexing it later is valid.
    const double flameLengths[5] = {5, 9, 13, 12, 7};
    for (int i = 0; i < 5; ++i)
        add(
            out, frame("blast_animation_", i), 4, 14,
            [=](cairo_t* cr) { drawFlame(cr, 2, 0, 4, flameLengths[i], 1); }, false);
    {
        // Seed 77 fixes the ten flicker variants. The length, width and heat are drawn once here
        // and copied into each closure, so a variant redraws identically. These names use
        // std::to_string, so they are blast_flicker_0 to blast_flicker_9, without zero padding.
        Rng rng(77);
        for (int i = 0; i < 10; ++i) {
            double len = rng.range(9, 14), wid = rng.range(3, 4), heat = rng.range(0.6, 1);
            add(
                out, "blast_flicker_" + std::to_string(i), 4, 14,
                [=](cairo_t* cr) { drawFlame(cr, 2, 0, wid, len, heat); }, false);
        }
    }
    // This sprite and the other multi-frame effects below leave trim at its default of on.
    add(out, "blast_ending_scene", 12, 40, [](cairo_t* cr) {
        glow(cr, 6, 6, 6, 0xFFE0A0, 0.8);
        drawFlame(cr, 6, 0, 10, 40, 1);
    });

    for (int i = 0; i < 6; ++i) {
        // Frame alphas: 0.5, 0.75, 0.82, 0.64, 0.46, 0.28. The first two rise by 0.25 steps and
        // the rest fall by 0.18 from 0.82.
        double a = i < 2 ? 0.5 + 0.25 * i : 1.0 - (i - 1) * 0.18;
        add(out, frame("shield_", i), 48, 40, [=](cairo_t* cr) {
            cairo_save(cr);
            cairo_translate(cr, 24, 20);
            // The y-scale turns the radius-23 circle into a 46 by 38 ellipse inside the 48 by 40
            // cell. save and restore keep this transform from leaking into later drawing.
            cairo_scale(cr, 1, 19.0 / 23.0);
            // Gradient offsets are fractions of the span from radius 10 to 23. Offset 0.8 sits at
            // radius 20.4 and 0.95 at 22.35, giving a clear centre, a faint band, a bright rim and
            // a transparent edge.
            cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 10, 0, 0, 23);
            Rgb c = rgb(SHIELD);
            cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0);
            cairo_pattern_add_color_stop_rgba(p, 0.8, c.r, c.g, c.b, 0.35 * a);
            cairo_pattern_add_color_stop_rgba(p, 0.95, 0.8, 0.95, 1, 0.9 * a);
            cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
            cairo_arc(cr, 0, 0, 23, 0, 2 * M_PI);
            cairo_set_source(cr, p);
            cairo_fill(cr);
            // cairo_set_source holds its own reference, so the pattern can be destroyed right
            // after the fill.
            cairo_pattern_destroy(p);
            cairo_restore(cr);
        });
    }
    // Twelve 64-pixel frames with seed 500. The smaller explosion2_ set at the end reuses
    // explosionFrame with other numbers.
    for (int i = 0; i < 12; ++i)
        add(out, frame("explosion_", i), 64, 64,
            [=](cairo_t* cr) { explosionFrame(cr, 64, i, 12, 500); });

    add(
        out, "particle1", 16, 16, [](cairo_t* cr) { glow(cr, 8, 8, 8, 0xFFFFFF, 1); }, false);
    // An eight-point star with tips 0.5 from each edge and inner corners at 3.2 and 4.8, filled
    // over a soft glow.
    add(
        out, "spark", 8, 8,
        [](cairo_t* cr) {
            glow(cr, 4, 4, 4, 0xFFFFFF, 0.7);
            cairo_move_to(cr, 4, 0.5);
            cairo_line_to(cr, 4.8, 3.2);
            cairo_line_to(cr, 7.5, 4);
            cairo_line_to(cr, 4.8, 4.8);
            cairo_line_to(cr, 4, 7.5);
            cairo_line_to(cr, 3.2, 4.8);
            cairo_line_to(cr, 0.5, 4);
            cairo_line_to(cr, 3.2, 3.2);
            cairo_close_path(cr);
            setColor(cr, 0xFFFFFF);
            cairo_fill(cr);
        },
        false);

    for (int i = 0; i < 10; ++i) {
        // t goes from 0 to 1 over ten frames. Seed 900 is re-applied in every frame, so the seven
        // puffs keep their places and only spread, rise and grow with t.
        double t = i / 9.0;
        add(out, frame("smoke_", i), 48, 28, [=](cairo_t* cr) {
            Rng rng(900);
            for (int k = 0; k < 7; ++k) {
                // The horizontal offset factor grows from 0.4 to 1.8, so at t = 1 puff centres
                // fall between x 6 and 42. The rise is up to 6 points.
                double x = 24 + rng.range(-10, 10) * (0.4 + t * 1.4), y = 20 - rng.range(0, 6) * t;
                double r = rng.range(3, 6) * (0.6 + t * 0.9);
                // The radius grows by up to 1.5 times but is capped at 8 so puffs stay inside the
                // 28-point height.
                cairo_arc(cr, x, y, std::min(r, 8.0), 0, 2 * M_PI);
                // Colour moves from light to dark grey while alpha falls from 0.8 to 0.05, never
                // reaching zero.
                setColor(cr, mix(rgb(0xC8C4BC), rgb(0x6A6660), t), 0.75 * (1 - t) + 0.05);
                cairo_fill(cr);
            }
        });
    }

    // --- HUD ---
    for (bool hi : {false, true})
        add(
            out, hi ? "button_pause_hi" : "button_pause", 48, 48,
            [=](cairo_t* cr) {
                // A 32-point rounded square sits in the 48-point cell. fill_preserve keeps its
                // path so the white border outlines the same shape. Both pause bars go into one
                // path and share one fill.
                roundedRect(cr, 10, 6, 32, 32, 7);
                setColor(cr, hi ? 0x2A5A66 : 0x12181E, hi ? 0.95 : 0.6);
                cairo_fill_preserve(cr);
                cairo_set_line_width(cr, 1.5);
                setColor(cr, 0xFFFFFF, 0.5);
                cairo_stroke(cr);
                setColor(cr, 0xFFFFFF, hi ? 1 : 0.85);
                roundedRect(cr, 19, 14, 5, 16, 1.5);
                roundedRect(cr, 28, 14, 5, 16, 1.5);
                cairo_fill(cr);
            },
            false);
    // Each pass emits a matching set of label, bar and end cap, plain first and then red.
    for (bool red : {false, true}) {
        uint32_t col = red ? DANGER : 0x9FE8FF;
        add(
            out, red ? "hud_text_red" : "hud_text", 24, 7,
            [=, &fonts](cairo_t* cr) {
                setColor(cr, col);
                fonts.small.drawText(cr, "FUEL", 0, 0, 1);
            },
            false);
        add(
            out, red ? "hud_fuel_red" : "hud_fuel", 298, 8,
            [=](cairo_t* cr) {
                // A dark base at 35% brightness covers rows 1 to 7. A gradient from the lightened
                // hue to 70% brightness covers rows 2 to 6, and tick marks cut across it.
                Rgb c = rgb(red ? DANGER : 0x27D3FF);
                cairo_rectangle(cr, 0, 1, 298, 6);
                setColor(cr, scale(c, 0.35), 0.9);
                cairo_fill(cr);
                cairo_pattern_t* p = cairo_pattern_create_linear(0, 1, 0, 7);
                Rgb light = mix(c, rgb(0xFFFFFF), 0.5);
                cairo_pattern_add_color_stop_rgb(p, 0, light.r, light.g, light.b);
                cairo_pattern_add_color_stop_rgb(p, 1, c.r * 0.7, c.g * 0.7, c.b * 0.7);
                cairo_rectangle(cr, 0, 2, 298, 4);
                cairo_set_source(cr, p);
                cairo_fill(cr);
                cairo_pattern_destroy(p);
                // Ticks at x = 10, 20, … 290 make 29 one-pixel marks. They are gathered into one
                // path and darkened with a single 25% black fill.
                for (int x = 10; x < 298; x += 10) cairo_rectangle(cr, x, 2, 1, 4);
                setColor(cr, 0x000000, 0.25);
                cairo_fill(cr);
            },
            false);
        add(
            out, red ? "hud_end_red" : "hud_end", 4, 8,
            [=](cairo_t* cr) {
                // The cap is 3 wide in a 4-wide cell and uses the bar's hue mixed 60% toward
                // white.
                roundedRect(cr, 0, 0, 3, 8, 1);
                setColor(cr, mix(rgb(red ? DANGER : 0x27D3FF), rgb(0xFFFFFF), 0.6));
                cairo_fill(cr);
            },
            false);
    }
    // Hull and shield bars: one segment per unit, 8.5 points apart, so two units make 17.
    auto segments = [](cairo_t* cr, int width, uint32_t hue) {
        Rgb c = rgb(hue);
        // The loop keeps going while a segment's start is under width. For 306 that gives i = 0 to
        // 35, or 36 segments, since 36 × 8.5 = 306 fails the test. The last segment spans 298 to
        // 305.
        for (int i = 0; i * 8.5 < width; ++i) {
            double x = i * 8.5;
            cairo_rectangle(cr, x + 0.5, 1, 7, 6);
            // Each segment fills on its own, so it gets a fresh gradient pattern that is destroyed
            // in the same pass.
            cairo_pattern_t* p = cairo_pattern_create_linear(0, 1, 0, 7);
            Rgb light = mix(c, rgb(0xFFFFFF), 0.45);
            cairo_pattern_add_color_stop_rgb(p, 0, light.r, light.g, light.b);
            cairo_pattern_add_color_stop_rgb(p, 1, c.r * 0.6, c.g * 0.6, c.b * 0.6);
            cairo_set_source(cr, p);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
        }
    };
    // Hull and shield share the 306-point width and segment layout and differ only in hue.
    add(
        out, "hud_hull", 306, 8, [=](cairo_t* cr) { segments(cr, 306, GOOD); }, false);
    add(
        out, "hud_shield", 306, 8, [=](cairo_t* cr) { segments(cr, 306, SHIELD); }, false);
    add(
        out, "altimeter", 12, 12,
        [](cairo_t* cr) {
            // A triangle with its tip at the left edge, filled with ACCENT, then outlined in
            // translucent black along the preserved path.
            cairo_move_to(cr, 1, 6);
            cairo_line_to(cr, 11, 1);
            cairo_line_to(cr, 11, 11);
            cairo_close_path(cr);
            setColor(cr, ACCENT);
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, 1);
            setColor(cr, 0x000000, 0.6);
            cairo_stroke(cr);
        },
        false);
    for (bool relic : {false, true})
        add(
            out, relic ? "pointer_relic" : "pointer", 32, 28,
            [=](cairo_t* cr) {
                // An upward arrowhead with a notch at (16, 18). The relic variant only swaps the
                // colour.
                uint32_t col = relic ? RELIC : GOOD;
                glow(cr, 16, 12, 16, col, 0.4);
                cairo_move_to(cr, 16, 2);
                cairo_line_to(cr, 28, 24);
                cairo_line_to(cr, 16, 18);
                cairo_line_to(cr, 4, 24);
                cairo_close_path(cr);
                setColor(cr, col);
                cairo_fill_preserve(cr);
                cairo_set_line_width(cr, 1.5);
                setColor(cr, 0xFFFFFF, 0.7);
                cairo_stroke(cr);
            },
            false);
    add(
        out, "hex", 72, 64,
        [](cairo_t* cr) {
            // Six vertices at 60° steps with a horizontal radius of 34 and a vertical radius of 30
            // around (36, 32). The hex spans x 2 to 70 and y ≈ 6 to 58, inside the gradient's 2 to
            // 62 range.
            for (int i = 0; i < 6; ++i) {
                double a = M_PI / 3 * i;
                double x = 36 + std::cos(a) * 34, y = 32 + std::sin(a) * 30;
                if (i == 0)
                    cairo_move_to(cr, x, y);
                else
                    cairo_line_to(cr, x, y);
            }
            cairo_close_path(cr);
            verticalGradient(cr, 2, 62, 0x3C5558, 0x172224);
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, 2.5);
            setColor(cr, 0x7FE3F0);
            cairo_stroke(cr);
        },
        false);
    // Ids start at 1 and are not zero-padded: relic_image1 to relic_image20.
    for (int id = 1; id <= 20; ++id)
        add(
            out, "relic_image" + std::to_string(id), 36, 36,
            [=](cairo_t* cr) { drawRelic(cr, id, 36); }, false);
    for (bool hi : {false, true})
        add(
            out, hi ? "button_large_hi" : "button_large", 180, 40,
            [=](cairo_t* cr) { drawButton(cr, 180, 40, 0x8A2A2A, hi); }, false);

    // --- the cave's contents ---
    auto gem = [](cairo_t* cr, uint32_t hue, double w, double h) {
        // The crystal is anchored at (8, 17), near the bottom of its 18-point cell, so taller gems
        // grow upward.
        glow(cr, 8, 10, 9, hue, 0.6);
        crystal(cr, 8, 17, w, h, hue);
    };
    add(
        out, "crystal", 16, 18, [=](cairo_t* cr) { gem(cr, CRYSTAL, 9, 14); }, false);
    add(
        out, "crystal_large", 16, 18, [=](cairo_t* cr) { gem(cr, CRYSTAL_LARGE, 12, 16); }, false);
    for (int i = 0; i < 8; ++i) {
        // t goes from 0 to 1. A ring of eight 3-point ticks moves out from radius 3 to 14 while
        // the glow widens and both fade to nothing.
        double t = i / 7.0;
        add(out, frame("crystal_animation_", i), 32, 32, [=](cairo_t* cr) {
            glow(cr, 16, 16, 6 + 10 * t, CRYSTAL, 0.9 * (1 - t));
            cairo_set_line_width(cr, 1.5);
            for (int k = 0; k < 8; ++k) {
                double a = M_PI / 4 * k, r0 = 3 + 11 * t, r1 = r0 + 3;
                cairo_move_to(cr, 16 + std::cos(a) * r0, 16 + std::sin(a) * r0);
                cairo_line_to(cr, 16 + std::cos(a) * r1, 16 + std::sin(a) * r1);
            }
            setColor(cr, 0xDFFBFF, 1 - t);
            // All eight ticks are in one path, so a single stroke draws them.
            cairo_stroke(cr);
        });
    }
    add(
        out, "cluster", 24, 24,
        [](cairo_t* cr) {
            glow(cr, 12, 13, 12, CRYSTAL, 0.5);
            crystal(cr, 7, 21, 6, 11, CRYSTAL);
            crystal(cr, 17, 21, 6, 12, CRYSTAL);
            // The tallest crystal is drawn last so it overlaps the two side ones.
            crystal(cr, 12, 22, 8, 18, CRYSTAL);
        },
        false);
    // One item capsule: its name, the capsule hue, and a closure that builds the symbol's path and
    // strokes it with symbolStroke.
    struct Special {
        const char* name;
        uint32_t hue;
        std::function<void(cairo_t*)> symbol;
    };
    // Each symbol passes symbolStroke the same hue as its entry's capsule. Every symbol is laid
    // out within the 24-point box around (12, 12).
    const std::vector<Special> specials = {
        {"special_magnet", DANGER,
         [](cairo_t* cr) {
             // Going negative from 0 to π sweeps the top half in cairo's y-down space. The two
             // legs start at 12 ∓ 4.5, where the arc ends.
             cairo_arc_negative(cr, 12, 11, 4.5, 0, M_PI);
             cairo_move_to(cr, 7.5, 11);
             cairo_line_to(cr, 7.5, 16);
             cairo_move_to(cr, 16.5, 11);
             cairo_line_to(cr, 16.5, 16);
             symbolStroke(cr, DANGER, 2.2);
         }},
        {"special_fuel", 0x27D3FF,
         [](cairo_t* cr) {
             roundedRect(cr, 8.5, 7.5, 7, 10, 1.5);
             cairo_move_to(cr, 10, 7);
             cairo_line_to(cr, 11, 5.5);
             cairo_line_to(cr, 14, 5.5);
             symbolStroke(cr, 0x27D3FF, 1.6);
         }},
        {"special_repair", GOOD,
         [](cairo_t* cr) {
             cairo_move_to(cr, 12, 7);
             cairo_line_to(cr, 12, 17);
             cairo_move_to(cr, 7, 12);
             cairo_line_to(cr, 17, 12);
             symbolStroke(cr, GOOD, 2.6);
         }},
        {"special_mult", ACCENT,
         [](cairo_t* cr) {
             cairo_move_to(cr, 7.5, 8.5);
             cairo_line_to(cr, 12, 15.5);
             cairo_move_to(cr, 12, 8.5);
             cairo_line_to(cr, 7.5, 15.5);
             cairo_move_to(cr, 13.5, 10);
             cairo_curve_to(cr, 14, 7.5, 17.5, 8, 16.5, 10.5);
             cairo_line_to(cr, 13.5, 15.5);
             cairo_line_to(cr, 17, 15.5);
             symbolStroke(cr, ACCENT, 1.6);
         }},
        {"special_shield", SHIELD,
         [](cairo_t* cr) {
             cairo_move_to(cr, 12, 6.5);
             cairo_line_to(cr, 17, 8.5);
             cairo_curve_to(cr, 17, 13, 15, 16, 12, 17.5);
             cairo_curve_to(cr, 9, 16, 7, 13, 7, 8.5);
             cairo_close_path(cr);
             symbolStroke(cr, SHIELD, 1.8);
         }},
        {"special_armor", 0xC0C8D8,
         [](cairo_t* cr) {
             // Three bars at y 8, 11.5 and 15.
             for (int i = 0; i < 3; ++i) {
                 cairo_move_to(cr, 7.5, 8 + i * 3.5);
                 cairo_line_to(cr, 16.5, 8 + i * 3.5);
             }
             symbolStroke(cr, 0xC0C8D8, 2.2);
         }},
        {"special_positioning", 0xB0FF4A,
         [](cairo_t* cr) {
             // A vertical line with three ticks to its right at y 8, 12 and 16.
             cairo_move_to(cr, 12, 6.5);
             cairo_line_to(cr, 12, 17.5);
             for (int i = 0; i < 3; ++i) {
                 cairo_move_to(cr, 12, 8 + i * 4);
                 cairo_line_to(cr, 15.5, 8 + i * 4);
             }
             symbolStroke(cr, 0xB0FF4A, 1.5);
         }},
        {"special_locator", GOOD,
         [](cairo_t* cr) {
             // The path is empty at this point, so the circle starts cleanly. The move_to then
             // begins a separate hand from the centre toward the upper right.
             cairo_arc(cr, 12, 12, 5, 0, 2 * M_PI);
             cairo_move_to(cr, 12, 12);
             cairo_line_to(cr, 15.5, 8.5);
             symbolStroke(cr, GOOD, 1.5);
         }},
    };
    // The closure copies the Special, including its std::function, so it stays valid after the
    // local specials vector is destroyed.
    for (const Special& s : specials)
        add(
            out, s.name, 24, 24,
            [s](cairo_t* cr) {
                capsule(cr, 24, s.hue);
                s.symbol(cr);
            },
            false);
    for (int i = 0; i < 8; ++i) {
        // turn = cos(π·i/4) runs 1, 0.71, ≈0, −0.71, −1, −0.71, ≈0, 0.71. cos(π/2) comes out
        // slightly positive and cos(3π/2) slightly negative, so frame 2 gets the bright colour and
        // frame 6 the darker one.
        double turn = std::cos(M_PI * i / 4);
        add(out, frame("relic_animation_", i), 24, 24, [=](cairo_t* cr) {
            glow(cr, 12, 12, 12, RELIC, 0.55);
            cairo_save(cr);
            cairo_translate(cr, 12, 12);
            // The width is floored at 0.2 so the diamond never collapses to a line at the edge-on
            // frames.
            cairo_scale(cr, std::max(0.2, std::fabs(turn)), 1);
            cairo_move_to(cr, 0, -8);
            cairo_line_to(cr, 6, 0);
            cairo_line_to(cr, 0, 8);
            cairo_line_to(cr, -6, 0);
            cairo_close_path(cr);
            setColor(cr, turn >= 0 ? RELIC : 0xC89A20);
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, 1);
            setColor(cr, 0xFFF3C0);
            cairo_stroke(cr);
            cairo_restore(cr);
        });
    }

    // Scenery.
    add(out, "vines1", 40, 72, [](cairo_t* cr) {
        // Seed 11 fixes four vines at x 6, 15, 24 and 33. Each hangs from the top for 40 to 70
        // points in the 72-point cell.
        Rng rng(11);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (int k = 0; k < 4; ++k) {
            double x = 6 + k * 9;
            cairo_move_to(cr, x, 0);
            double len = rng.range(40, 70);
            cairo_curve_to(cr, x + rng.range(-8, 8), len * 0.3, x + rng.range(-8, 8), len * 0.7,
                           x + rng.range(-4, 4), len);
            cairo_set_line_width(cr, 1.6);
            setColor(cr, 0x2E6B3A);
            // Each vine is stroked before its leaves because the following setColor calls replace
            // the source.
            cairo_stroke(cr);
            for (int l = 0; l < 5; ++l) {
                // Five leaves per vine at random heights along its length, alternating two greens,
                // with a glow at the tip.
                double y = rng.range(5, len), lx = x + rng.range(-4, 4);
                cairo_arc(cr, lx, y, rng.range(1.5, 2.8), 0, 2 * M_PI);
                setColor(cr, l % 2 ? 0x3E8A4A : 0x5AB85E);
                cairo_fill(cr);
            }
            glow(cr, x, len, 3, 0xB8FF7A, 0.8);
        }
    });
    for (int area = 2; area <= 5; ++area)
        add(out, "area" + std::to_string(area), 72, 44, [area, &fonts](cairo_t* cr) {
            // The post is drawn first so the sign board covers its top.
            cairo_rectangle(cr, 33, 24, 6, 20);
            setColor(cr, METAL_DARK);
            cairo_fill(cr);
            roundedRect(cr, 2, 2, 68, 24, 3);
            setColor(cr, 0x1E2A2E);
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, 2);
            setColor(cr, ACCENT);
            cairo_stroke(cr);
            std::string text = "AREA " + std::to_string(area);
            setColor(cr, ACCENT);
            // Centres the text on x 36 using the measured width and rounds to a whole pixel so
            // glyphs land on the grid.
            fonts.label.drawText(cr, text, std::round(36 - fonts.label.textWidth(text) / 2.0), 9,
                                 1);
        });
    add(out, "arrows", 40, 40, [](cairo_t* cr) {
        for (int k = 0; k < 3; ++k) {
            // Three chevrons pointing up, at y 30, 20 and 10, share one round-joined stroke.
            double y = 30 - k * 10;
            cairo_move_to(cr, 8, y + 6);
            cairo_line_to(cr, 20, y - 4);
            cairo_line_to(cr, 32, y + 6);
        }
        cairo_set_line_width(cr, 3.5);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        setColor(cr, ACCENT, 0.85);
        cairo_stroke(cr);
    });
    add(out, "nest", 64, 32, [](cairo_t* cr) {
        Rng rng(21);
        cairo_set_line_width(cr, 1.2);
        // Seed 21 gives 40 twigs. Angles in 0 to π keep them on the lower half of a flattened
        // ellipse around (32, 18).
        for (int k = 0; k < 40; ++k) {
            double a = rng.range(0, M_PI), r = rng.range(14, 30);
            cairo_move_to(cr, 32 + std::cos(a) * r, 18 + std::sin(a) * r * 0.45);
            cairo_line_to(cr, 32 - std::cos(a) * r * 0.8, 18 + std::sin(a + 1) * r * 0.4);
        }
        setColor(cr, 0x6B5236);
        cairo_stroke(cr);
        for (int k = 0; k < 3; ++k) {
            cairo_save(cr);
            cairo_translate(cr, 24 + k * 8, 16);
            // The scale only affects the arc's geometry. The fill after restore still uses the
            // already-built 3.6 by 4.68 ellipse. Eggs sit at x 24, 32 and 40.
            cairo_scale(cr, 1, 1.3);
            cairo_arc(cr, 0, 0, 3.6, 0, 2 * M_PI);
            cairo_restore(cr);
            setColor(cr, 0xD8E8C8);
            cairo_fill(cr);
        }
    });
    add(out, "matrix", 48, 48, [](cairo_t* cr) {
        Rng rng(31);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                // A 6 by 6 grid with a 7-point pitch. Each cell is lit when rng.unit() is below
                // 0.4, and seed 31 fixes the pattern.
                roundedRect(cr, 3 + x * 7, 3 + y * 7, 6, 6, 1);
                bool lit = rng.unit() < 0.4;
                setColor(cr, lit ? 0x4AFFC0 : 0x1A3A34, lit ? 0.95 : 0.9);
                cairo_fill(cr);
            }
        glow(cr, 24, 24, 24, 0x4AFFC0, 0.2);
    });
    add(out, "shipwreck", 96, 48, [](cairo_t* cr) {
        cairo_save(cr);
        // Read bottom up: the −18, −13 shift puts the centre of the ship's 36 by 26 box at the
        // origin, then it is scaled, tilted by −0.35 rad and placed at (48, 26).
        cairo_translate(cr, 48, 26);
        cairo_rotate(cr, -0.35);
        cairo_scale(cr, 2.2, 1.5);
        cairo_translate(cr, -18, -13);
        drawShip(cr, ShipLook::Black, 1);
        cairo_restore(cr);
        // Two generators with their own seeds keep each rock's shape independent of the other's
        // draws.
        Rng rng(41);
        Rng r2(42);
        rock(cr, rng, 4, 34, 40, 14, ROCK_LIGHT, ROCK);
        rock(cr, r2, 56, 36, 38, 12, ROCK_LIGHT, ROCK);
    });
    add(out, "floodlight", 32, 56, [](cairo_t* cr) {
        // A trapezoid from the lamp at y 14 widening to the full top edge, filled with a gradient
        // from 0.6 alpha at the lamp to 0 at the top.
        cairo_move_to(cr, 10, 14);
        cairo_line_to(cr, 22, 14);
        cairo_line_to(cr, 32, 0);
        cairo_line_to(cr, 0, 0);
        cairo_close_path(cr);
        verticalGradient(cr, 14, 0, 0xFFF4C0, 0xFFF4C0, 0.0);
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 14, 0, 0);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 0.96, 0.75, 0.6);
        cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.96, 0.75, 0);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        roundedRect(cr, 9, 14, 14, 7, 2);
        setColor(cr, METAL);
        cairo_fill(cr);
        // The post runs below the lamp, with a triangular foot between y 48 and 56 filled in the
        // same dark metal.
        cairo_rectangle(cr, 14.5, 21, 3, 30);
        setColor(cr, METAL_DARK);
        cairo_fill(cr);
        cairo_move_to(cr, 8, 56);
        cairo_line_to(cr, 16, 48);
        cairo_line_to(cr, 24, 56);
        cairo_close_path(cr);
        cairo_fill(cr);
        glow(cr, 16, 15, 6, 0xFFF4C0, 0.9);
    });
    for (int b = 1; b <= 2; ++b)
        add(out, "bones" + std::to_string(b), b == 1 ? 48 : 40, b == 1 ? 24 : 20, [b](cairo_t* cr) {
            Rng rng(50 + b);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            int n = b == 1 ? 5 : 3;
            for (int k = 0; k < n; ++k) {
                // Each bone is a 10-point shaft at up to ±0.6 rad, with 1.8-radius knobs at both
                // ends filled in the colour left set from the stroke.
                double x = rng.range(6, b == 1 ? 36 : 28), y = rng.range(8, b == 1 ? 18 : 14),
                       a = rng.range(-0.6, 0.6);
                cairo_move_to(cr, x, y);
                cairo_line_to(cr, x + std::cos(a) * 10, y + std::sin(a) * 10);
                cairo_set_line_width(cr, 2.2);
                setColor(cr, 0xD9D2BC);
                cairo_stroke(cr);
                cairo_arc(cr, x, y, 1.8, 0, 2 * M_PI);
                cairo_arc(cr, x + std::cos(a) * 10, y + std::sin(a) * 10, 1.8, 0, 2 * M_PI);
                cairo_fill(cr);
            }
            // Only the larger pile gets the skull with two dark eye holes.
            if (b == 1) {
                cairo_arc(cr, 40, 14, 5, 0, 2 * M_PI);
                setColor(cr, 0xE6DFC8);
                cairo_fill(cr);
                cairo_arc(cr, 38.5, 13.5, 1.2, 0, 2 * M_PI);
                cairo_arc(cr, 41.5, 13.5, 1.2, 0, 2 * M_PI);
                setColor(cr, 0x201A14);
                cairo_fill(cr);
            }
        });
    add(out, "mole", 40, 32, [](cairo_t* cr) {
        cairo_save(cr);
        // The body is a 28.6 by 22 ellipse. save and restore limit the scale so the nose, eye and
        // claws use plain coordinates.
        cairo_translate(cr, 20, 20);
        cairo_scale(cr, 1.3, 1);
        cairo_arc(cr, 0, 0, 11, 0, 2 * M_PI);
        cairo_restore(cr);
        verticalGradient(cr, 9, 31, 0x6A5A6E, 0x2E2432);
        cairo_fill(cr);
        cairo_arc(cr, 30, 17, 3, 0, 2 * M_PI);
        setColor(cr, 0xE07A9A);
        cairo_fill(cr);
        cairo_arc(cr, 24, 14, 1.6, 0, 2 * M_PI);
        setColor(cr, 0xFFFFFF);
        cairo_fill(cr);
        cairo_set_line_width(cr, 1.5);
        setColor(cr, 0xE0D8C8);
        // Three claws at the bottom edge share one stroke.
        for (int k = 0; k < 3; ++k) {
            cairo_move_to(cr, 10 + k * 3, 29);
            cairo_line_to(cr, 8 + k * 3, 32);
        }
        cairo_stroke(cr);
    });

    // Landing pads: the deck's top is 40 points above the pad's centre.
    for (bool start : {false, true})
        add(
            out, start ? "landingpad_start" : "landingpad", 88, 80,
            [start](cairo_t* cr) {
                // Both bases start at x 26. The start pad is 48 wide, reaching 74, and the normal
                // pad is 32 wide, reaching 58. Both run from y 14 to the bottom.
                double baseW = start ? 48 : 32, baseX = start ? 44 - 24 + 6 : 44 - 16 - 2;
                cairo_rectangle(cr, baseX, 14, baseW, 66);
                verticalGradient(cr, 14, 80, METAL, METAL_DARK);
                cairo_fill(cr);
                // Diagonal braces every 10 points from y 22 to 72, each dropping 8 across the base
                // width, drawn in one stroke.
                for (int y = 22; y < 80; y += 10) {
                    cairo_move_to(cr, baseX, y);
                    cairo_line_to(cr, baseX + baseW, y + 8);
                }
                cairo_set_line_width(cr, 1);
                setColor(cr, 0x000000, 0.35);
                cairo_stroke(cr);
                roundedRect(cr, 1, 2, 86, 12, 2);
                verticalGradient(cr, 2, 14, 0x9AA6B6, 0x4B5563);
                cairo_fill(cr);
                // Light strips at x 4, 16, … 76 make seven marks along the deck, with glows at
                // both ends.
                for (int x = 4; x < 84; x += 12) cairo_rectangle(cr, x, 4, 6, 2);
                setColor(cr, start ? ACCENT : GOOD, 0.9);
                cairo_fill(cr);
                glow(cr, 4, 8, 4, start ? ACCENT : GOOD, 0.8);
                glow(cr, 84, 8, 4, start ? ACCENT : GOOD, 0.8);
            },
            false);
    // A pole from y 6 to 46 with optional crossbars at y 12, 20 and 28 and a lamp at (5, 5).
    // bright sets both the glow strength and the lamp's whiteness and alpha. At 0.15 the mix is
    // 0.075 and the alpha 0.49; at 1.0 they are 0.5 and 1.
    auto mast = [](cairo_t* cr, uint32_t light, double bright, bool antenna) {
        cairo_rectangle(cr, 4, 6, 2, 40);
        setColor(cr, METAL);
        cairo_fill(cr);
        if (antenna) {
            cairo_set_line_width(cr, 1);
            for (int k = 0; k < 3; ++k) {
                cairo_move_to(cr, 1, 12 + k * 8);
                cairo_line_to(cr, 9, 12 + k * 8);
            }
            setColor(cr, METAL);
            cairo_stroke(cr);
        }
        glow(cr, 5, 5, 5, light, bright);
        cairo_arc(cr, 5, 5, 2, 0, 2 * M_PI);
        setColor(cr, mix(rgb(light), rgb(0xFFFFFF), bright * 0.5), 0.4 + bright * 0.6);
        cairo_fill(cr);
    };
    add(
        out, "pad_redbeacon", 10, 46, [=](cairo_t* cr) { mast(cr, DANGER, 0.9, false); }, false);
    add(
        out, "pad_antennae", 10, 46, [=](cairo_t* cr) { mast(cr, ACCENT, 0.5, true); }, false);
    // The three pad beacons share GOOD and step brightness 0.15, 0.55, 1.0.
    add(
        out, "pad_beacon", 10, 46, [=](cairo_t* cr) { mast(cr, GOOD, 0.15, false); }, false);
    add(
        out, "pad_beacon2", 10, 46, [=](cairo_t* cr) { mast(cr, GOOD, 0.55, false); }, false);
    add(
        out, "pad_beacon3", 10, 46, [=](cairo_t* cr) { mast(cr, GOOD, 1.0, false); }, false);
    for (int i = 0; i < 10; ++i)
        add(
            out, frame("fuel_", i), 24, 40,
            [i](cairo_t* cr) {
                cairo_set_line_width(cr, 3);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                for (int k = 0; k < 3; ++k) {
                    // In frames 0 to 8 one chevron is lit, cycling top, middle, bottom by i % 3.
                    // Frame 9 lights all three. Each chevron strokes separately because its alpha
                    // differs.
                    double lit = (i == 9) ? 1.0 : ((k == i % 3) ? 1.0 : 0.3);
                    double y = 6 + k * 11;
                    cairo_move_to(cr, 4, y);
                    cairo_line_to(cr, 12, y + 7);
                    cairo_line_to(cr, 20, y);
                    setColor(cr, GOOD, lit);
                    cairo_stroke(cr);
                }
            },
            false);

    // Gates: frames 16 wide, doors 56 wide meeting in the middle of a 144-point span.
    auto gateFrame = [](cairo_t* cr, bool right, uint32_t light, double bright) {
        // Lights sit on the frame's inner edge: x 10 for the left frame and x 2 for the right, at
        // y 12, 28 and 44. bright raises both the square's alpha and its glow.
        roundedRect(cr, 0, 0, 16, 56, 3);
        verticalGradient(cr, 0, 56, METAL, METAL_DARK);
        cairo_fill(cr);
        for (int k = 0; k < 3; ++k) {
            double y = 12 + k * 16;
            cairo_rectangle(cr, right ? 2 : 10, y - 2, 4, 4);
            setColor(cr, light, 0.3 + 0.7 * bright);
            cairo_fill(cr);
            glow(cr, right ? 4 : 12, y, 5, light, 0.7 * bright);
        }
    };
    // side 1 makes gate1 and side 2 makes gate2. Each gets a normal frame, a green one, and two
    // blink frames: red at full strength, then green at 0.4.
    for (int side = 1; side <= 2; ++side) {
        bool right = side == 2;
        std::string base = "gate" + std::to_string(side);
        add(
            out, base, 16, 56, [=](cairo_t* cr) { gateFrame(cr, right, ACCENT, 0.6); }, false);
        add(
            out, base + "_green", 16, 56, [=](cairo_t* cr) { gateFrame(cr, right, GOOD, 0.8); },
            false);
        for (int i = 0; i < 2; ++i)
            add(
                out, frame(base + "_blink_", i), 16, 56,
                [=](cairo_t* cr) { gateFrame(cr, right, i ? GOOD : DANGER, i ? 0.4 : 1.0); },
                false);
    }
    for (int door = 3; door <= 4; ++door)
        add(
            out, "gate" + std::to_string(door), 56, 40,
            [door](cairo_t* cr) {
                cairo_rectangle(cr, 0, 2, 56, 36);
                verticalGradient(cr, 2, 38, 0x5A6270, 0x2A303A);
                cairo_fill(cr);
                // Seven diagonal stripes, mirrored between gate3 and gate4 by swapping which end
                // is shifted 8 points.
                for (int x = 0; x < 56; x += 8) {
                    cairo_move_to(cr, x + (door == 3 ? 0 : 8), 2);
                    cairo_line_to(cr, x + (door == 3 ? 8 : 0), 38);
                }
                cairo_set_line_width(cr, 3);
                setColor(cr, ACCENT, 0.5);
                cairo_stroke(cr);
                // The light edge strip is on the right of gate3 and on the left of gate4.
                cairo_rectangle(cr, door == 3 ? 52 : 0, 2, 4, 36);
                setColor(cr, 0xD8DEE8);
                cairo_fill(cr);
            },
            false);

    // Gate triggers and their key beam.
    auto projector = [](cairo_t* cr, double bright) {
        // The lens alpha goes from 0.3 to 1 with bright, and the glow scales with it.
        // trigger_blink_00 is full and _01 dims to 0.2.
        roundedRect(cr, 1, 5, 22, 11, 3);
        verticalGradient(cr, 5, 16, METAL, METAL_DARK);
        cairo_fill(cr);
        roundedRect(cr, 6, 2, 12, 5, 2);
        setColor(cr, GOOD, 0.3 + 0.7 * bright);
        cairo_fill(cr);
        glow(cr, 12, 4, 8, GOOD, bright * 0.8);
    };
    add(
        out, "trigger_green", 24, 16, [=](cairo_t* cr) { projector(cr, 1); }, false);
    for (int i = 0; i < 2; ++i)
        add(
            out, frame("trigger_blink_", i), 24, 16,
            [=](cairo_t* cr) { projector(cr, i ? 0.2 : 1); }, false);
    for (int i = 0; i < 4; ++i)
        add(
            out, frame("keybeam_", i), 12, 64,
            [i](cairo_t* cr) {
                cairo_pattern_t* p = cairo_pattern_create_linear(0, 64, 0, 0);
                // Even frames use alpha 0.4 and a band 8 wide at x 2. Odd frames use 0.7 and a
                // band 6 wide at x 3, so the beam pulses.
                double a = 0.55 + 0.15 * ((i % 2) ? 1 : -1);
                cairo_pattern_add_color_stop_rgba(p, 0, 0.4, 1, 0.6, a);
                cairo_pattern_add_color_stop_rgba(p, 1, 0.4, 1, 0.6, 0);
                cairo_rectangle(cr, 2 + (i % 2), 0, 8 - 2 * (i % 2), 64);
                cairo_set_source(cr, p);
                cairo_fill(cr);
                cairo_pattern_destroy(p);
                for (int k = 0; k < 4; ++k) {
                    // Dots are spaced 16 apart and rise 4 points per frame: frame 0 has y 64, 48,
                    // 32, 16 and frame 1 has 60, 44, 28, 12. After four frames the shift equals
                    // the spacing, so the loop joins up. For i = 3 and k = 0, y = 52.
                    double y = 64 - std::fmod(k * 16 + i * 4, 64);
                    cairo_rectangle(cr, 5, y - 2, 2, 2);
                }
                setColor(cr, 0xE0FFE8, 0.9);
                cairo_fill(cr);
            },
            false);

    // Mining lasers: four emitters by firing direction (up, right, down, left) and the beam.
    for (int dir = 0; dir < 4; ++dir)
        add(
            out, "laser0" + std::to_string(dir + 1), 28, 28,
            [dir](cairo_t* cr) {
                // The nozzle is drawn pointing up at y −14. Each quarter-turn rotation is
                // clockwise in cairo's y-down space, giving laser01 to laser04 facing up, right,
                // down and left.
                cairo_translate(cr, 14, 14);
                cairo_rotate(cr, dir * M_PI / 2);
                cairo_rectangle(cr, -4, -14, 8, 8);
                setColor(cr, METAL_DARK);
                cairo_fill(cr);
                cairo_arc(cr, 0, 0, 10, 0, 2 * M_PI);
                verticalGradient(cr, -10, 10, METAL, METAL_DARK);
                cairo_fill(cr);
                cairo_arc(cr, 0, 0, 4, 0, 2 * M_PI);
                setColor(cr, DANGER);
                cairo_fill(cr);
                glow(cr, 0, -12, 5, DANGER, 0.8);
            },
            false);
    for (int i = 0; i < 4; ++i)
        add(
            out, frame("laser_", i), 9, 256,
            [i](cairo_t* cr) {
                // The beam core alternates 3 and 4 wide, centred at x 4.5, over a soft red halo at
                // up to 0.6 alpha across the full 9-point width.
                double w = 3 + (i % 2);
                cairo_rectangle(cr, 0, 0, 9, 256);
                cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 9, 0);
                cairo_pattern_add_color_stop_rgba(p, 0, 1, 0.2, 0.15, 0);
                cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 0.3, 0.2, 0.6);
                cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.2, 0.15, 0);
                cairo_set_source(cr, p);
                cairo_fill(cr);
                cairo_pattern_destroy(p);
                cairo_rectangle(cr, 4.5 - w / 2, 0, w, 256);
                setColor(cr, 0xFFE0D8, 0.95);
                cairo_fill(cr);
            },
            false);

    add(
        out, "mine", 24, 24,
        [](cairo_t* cr) {
            cairo_set_line_width(cr, 2);
            setColor(cr, METAL);
            // Eight 11-point spikes share one stroke and are drawn before the body so the body
            // covers their inner ends.
            for (int k = 0; k < 8; ++k) {
                double a = M_PI / 4 * k;
                cairo_move_to(cr, 12, 12);
                cairo_line_to(cr, 12 + std::cos(a) * 11, 12 + std::sin(a) * 11);
            }
            cairo_stroke(cr);
            cairo_arc(cr, 12, 12, 7, 0, 2 * M_PI);
            verticalGradient(cr, 5, 19, 0x6A4A50, 0x2A1A1E);
            cairo_fill(cr);
            cairo_arc(cr, 12, 12, 2.2, 0, 2 * M_PI);
            setColor(cr, DANGER);
            cairo_fill(cr);
            glow(cr, 12, 12, 5, DANGER, 0.7);
        },
        false);
    // The smaller explosion: ten 48-pixel frames from seed 600, with trim left on.
    for (int i = 0; i < 10; ++i)
        add(out, frame("explosion2_", i), 48, 48,
            [=](cairo_t* cr) { explosionFrame(cr, 48, i, 10, 600); });
    return out;
}

}  // namespace assetgen
