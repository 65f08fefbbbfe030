/*
 * Describes every UI image as a sprite definition: a name, a pixel size and a cairo drawing
 * callback, with trimming turned off. Nothing is drawn here; uiAtlas only collects the definitions
 * in order, and the callbacks run later wherever the list is used. The small helpers fold repeated
 * shapes, such as button pairs, panel ends, icon discs and title lettering, into these callbacks.
 * The callbacks copy their numbers and flags by value but hold `fonts` by reference, so the Fonts
 * passed in must outlive every use of the returned list.
 */
#include <cmath>

#include "tools/assetgen/Art.h"
#include "tools/assetgen/Draw.h"
#include "tools/assetgen/Generator.h"
#include "tools/assetgen/Palette.h"

namespace assetgen {

using namespace palette;

namespace {

// Every definition in this file passes through this function, so each one gets the untrimmed
// setting.
void add(std::vector<SpriteDef>& out, std::string name, int w, int h,
         std::function<void(cairo_t*)> draw) {
    SpriteDef d;
    d.name = std::move(name);
    d.width = w;
    d.height = h;
    d.draw = std::move(draw);
    d.trim = false;  // UI images are laid out by their full size
    out.push_back(std::move(d));
}

// An up/down pair of plain button faces; the game writes the labels.
void buttonPair(std::vector<SpriteDef>& out, const std::string& name, int w, int h, uint32_t base) {
    // Both callbacks copy w, h and base, because they run after this call has returned.
    add(out, name, w, h, [=](cairo_t* cr) { drawButton(cr, w, h, base, false); });
    add(out, name + "_down", w, h, [=](cairo_t* cr) { drawButton(cr, w, h, base, true); });
}

// Draws inside a 282 × 12 box. Corners of radius 8 centred at x 8 and x 274 reach both sides, and
// the bottom version is the top one mirrored.
void panelEdge(cairo_t* cr, bool top, bool dark) {
    // The rounded end of a panel whose middle is a plain quad drawn by the game.
    uint32_t fill = dark ? 0x000000 : UI_PANEL;
    double alpha = dark ? 0.6 : 0.9;
    cairo_save(cr);
    if (!top) {
        // The translate followed by the flip maps y to 12 − y, so the same path draws the bottom
        // edge.
        cairo_translate(cr, 0, 12);
        cairo_scale(cr, 1, -1);
    }
    cairo_move_to(cr, 0, 12);
    cairo_line_to(cr, 0, 8);
    cairo_arc(cr, 8, 8, 8, M_PI, 1.5 * M_PI);
    cairo_line_to(cr, 274, 0);
    cairo_arc(cr, 274, 8, 8, 1.5 * M_PI, 2 * M_PI);
    cairo_line_to(cr, 282, 12);
    cairo_close_path(cr);
    setColor(cr, fill, alpha);
    cairo_fill(cr);
    // The outline sits 0.75 in, half the 1.5 line width, so the stroke stays inside the image. The
    // path is left open, so the edge that meets the game's quad gets no line.
    cairo_move_to(cr, 0.75, 12);
    cairo_line_to(cr, 0.75, 8);
    cairo_arc(cr, 8, 8, 7.25, M_PI, 1.5 * M_PI);
    cairo_line_to(cr, 274, 0.75);
    cairo_arc(cr, 274, 8, 7.25, 1.5 * M_PI, 2 * M_PI);
    cairo_line_to(cr, 281.25, 12);
    cairo_set_line_width(cr, 1.5);
    setColor(cr, dark ? 0x5A6A70 : 0x8FB8BE, 0.8);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void titleText(cairo_t* cr, const Fonts& fonts, const std::string& text, double cx, double y,
               double cell) {
    // Text width is measured in font cells and scaled by `cell`. Rounding the left edge keeps the
    // letters on whole pixels.
    double w = fonts.label.textWidth(text) * cell;
    double x = std::round(cx - w / 2);
    // A deep shadow, then the glowing letters.
    setColor(cr, 0x001018, 0.9);
    // With cell 5, the shadow is offset 3 pixels right and 3 pixels down.
    fonts.label.drawText(cr, text, x + cell * 0.6, y + cell * 0.6, cell);
    // The gradient spans seven cells down from the text's top, which is 35 pixels when cell is 5.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + 7 * cell);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.85, 0.98, 1);
    cairo_pattern_add_color_stop_rgb(p, 0.55, 0.18, 0.9, 1);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.05, 0.45, 0.85);
    cairo_set_source(cr, p);
    fonts.label.drawText(cr, text, x, y, cell);
    cairo_pattern_destroy(p);
}

void icon(std::vector<SpriteDef>& out, const std::string& name,
          std::function<void(cairo_t*)> symbol) {
    // A 36 × 36 disc of radius 16 frames each symbol. Round caps and joins are set before `symbol`
    // is called, so its strokes inherit them.
    add(out, name, 36, 36, [symbol](cairo_t* cr) {
        cairo_arc(cr, 18, 18, 16, 0, 2 * M_PI);
        setColor(cr, 0x10181C, 0.85);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1.5);
        setColor(cr, 0x7FE3F0, 0.9);
        cairo_stroke(cr);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        symbol(cr);
    });
}

}  // namespace

std::vector<SpriteDef> uiAtlas(const Fonts& fonts) {
    std::vector<SpriteDef> out;

    add(out, "title_overlay", 320, 128, [&fonts](cairo_t* cr) {
        glow(cr, 160, 60, 150, 0x0A5A78, 0.5);
        // The generator is seeded inside the callback, so every run places the same crystals.
        Rng rng(3);
        for (int k = 0; k < 7; ++k) {
            // Seven crystals sit about 40 pixels apart starting at x 40, each jittered by up to 8
            // pixels. The ones at k 0, 3 and 6 use CRYSTAL_LARGE.
            double x = 40 + k * 40 + rng.range(-8, 8);
            glow(cr, x, 100, 16, CRYSTAL, 0.35);
            crystal(cr, x, 112, rng.range(8, 14), rng.range(16, 30),
                    k % 3 ? CRYSTAL : CRYSTAL_LARGE);
        }
        // The title is centred at x 160 on the 320-wide image, at five pixels per font cell.
        titleText(cr, fonts, "DELVAROON", 160, 36, 5);
    });
    add(out, "logo", 200, 48, [&fonts](cairo_t* cr) {
        glow(cr, 100, 24, 90, 0x0A5A78, 0.4);
        titleText(cr, fonts, "DELVAROON", 100, 10, 3);
        crystal(cr, 100, 46, 6, 10, CRYSTAL);
    });
    // A trapezoid narrows from 300 pixels wide at the top to 260 at y 50, with a title-coloured
    // rule along its bottom edge.
    add(out, "titlebg", 300, 56, [](cairo_t* cr) {
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, 300, 0);
        cairo_line_to(cr, 280, 50);
        cairo_line_to(cr, 20, 50);
        cairo_close_path(cr);
        verticalGradient(cr, 0, 50, 0x24393E, 0x101A1C, 0.92);
        cairo_fill(cr);
        cairo_move_to(cr, 20, 50.5);
        cairo_line_to(cr, 280, 50.5);
        cairo_set_line_width(cr, 2);
        setColor(cr, UI_TITLE);
        cairo_stroke(cr);
        glow(cr, 150, 51, 60, UI_TITLE, 0.3);
    });

    buttonPair(out, "btn_huge", 240, 64, UI_BUTTON);
    add(out, "btn_huge_blue", 240, 64,
        [](cairo_t* cr) { drawButton(cr, 240, 64, UI_BLUE, false); });
    buttonPair(out, "btn_large", 136, 48, UI_BUTTON);
    buttonPair(out, "btn_medium", 136, 40, UI_BUTTON);
    add(out, "btn_medium_blue", 136, 40,
        [](cairo_t* cr) { drawButton(cr, 136, 40, UI_BLUE, false); });
    buttonPair(out, "btn_option", 240, 40, UI_BUTTON);
    buttonPair(out, "btn_page", 68, 32, UI_BUTTON);
    add(out, "btn_page_active", 68, 32,
        [](cairo_t* cr) { drawButton(cr, 68, 32, UI_BLUE, false); });
    buttonPair(out, "btn_small", 64, 28, UI_BUTTON);
    buttonPair(out, "btn_small_padding", 80, 36, UI_BUTTON);
    buttonPair(out, "btn_confirm", 96, 32, 0xC8D2D6);
    // Each callback copies its own `down`, so the two images differ even though the loop variable
    // is reused.
    for (bool down : {false, true}) {
        add(out, down ? "btn_upgrade_down" : "btn_upgrade", 72, 30,
            [=](cairo_t* cr) { drawButton(cr, 72, 30, 0x2E9A4E, down, 5); });
    }
    // The face is dimmed by a 30% black overlay on its inner area.
    add(out, "btn_upgrade_disabled", 72, 30, [](cairo_t* cr) {
        drawButton(cr, 72, 30, 0x3A4244, false, 5);
        roundedRect(cr, 2, 2, 68, 25, 4);
        setColor(cr, 0x000000, 0.3);
        cairo_fill(cr);
    });
    // Draws a cup, stem and foot scaled by `s` around (cx, cy); at s 1.25 the cup is 15 pixels
    // wide.
    auto trophy = [](cairo_t* cr, double cx, double cy, double s) {
        cairo_move_to(cr, cx - 6 * s, cy - 7 * s);
        cairo_line_to(cr, cx + 6 * s, cy - 7 * s);
        cairo_curve_to(cr, cx + 6 * s, cy + 1 * s, cx + 2 * s, cy + 2 * s, cx, cy + 2 * s);
        cairo_curve_to(cr, cx - 2 * s, cy + 2 * s, cx - 6 * s, cy + 1 * s, cx - 6 * s, cy - 7 * s);
        cairo_close_path(cr);
        cairo_rectangle(cr, cx - 1 * s, cy + 2 * s, 2 * s, 3 * s);
        cairo_rectangle(cr, cx - 4 * s, cy + 5 * s, 8 * s, 2 * s);
        setColor(cr, RELIC);
        cairo_fill(cr);
    };
    for (bool down : {false, true})
        // 38 points high: the menu puts it 402 points down a 404-point
        // column, which on a 480-point stage ends 2 points above the edge.
        add(out, down ? "btn_gc_down" : "btn_gc", 38, 38, [=](cairo_t* cr) {
            drawButton(cr, 38, 38, UI_BUTTON, down, 7);
            // On the pressed face, the trophy moves down 1 pixel along with it.
            trophy(cr, 19, 17.5 + (down ? 1 : 0), 1.25);
        });
    add(out, "icon_gc", 32, 32, [=](cairo_t* cr) {
        glow(cr, 16, 16, 16, RELIC, 0.3);
        trophy(cr, 16, 15, 1.5);
    });
    // The share buttons show a paper plane, our own mark for "send".
    for (bool down : {false, true})
        add(out, down ? "btn_twitter_down" : "btn_twitter", 40, 40, [=](cairo_t* cr) {
            // The pressed version darkens the disc and shifts both the disc and the plane down by
            // 1 pixel.
            cairo_arc(cr, 20, 20 + (down ? 1 : 0), 18, 0, 2 * M_PI);
            setColor(cr, down ? 0x145E96 : UI_BLUE);
            cairo_fill(cr);
            double d = down ? 1 : 0;
            cairo_move_to(cr, 9, 20 + d);
            cairo_line_to(cr, 30, 11 + d);
            cairo_line_to(cr, 24, 30 + d);
            cairo_line_to(cr, 19, 23 + d);
            cairo_close_path(cr);
            setColor(cr, 0xFFFFFF);
            cairo_fill(cr);
        });

    // Draws a pill whose corner radius is half the height less one. The text is centred
    // horizontally, with y = round((h − 5) / 2), which is 8 for height 20 and 5 for height 14.
    auto badge = [&fonts](cairo_t* cr, double w, double h, const std::string& text) {
        roundedRect(cr, 0.5, 0.5, w - 1, h - 1, h / 2 - 1);
        setColor(cr, DANGER);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1);
        setColor(cr, 0xFFFFFF, 0.9);
        cairo_stroke(cr);
        setColor(cr, 0xFFFFFF);
        fonts.small.drawText(cr, text, std::round((w - fonts.small.textWidth(text)) / 2),
                             std::round((h - 5) / 2), 1);
    };
    add(out, "new_large_right", 40, 20, [=](cairo_t* cr) { badge(cr, 40, 20, "NEW"); });
    add(out, "newitem", 28, 14, [=](cairo_t* cr) { badge(cr, 28, 14, "NEW"); });
    // A flag pointing right: flat for 26 pixels, then narrowing to a point at (32, 9).
    add(out, "number_flag_right", 32, 18, [](cairo_t* cr) {
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, 26, 0);
        cairo_line_to(cr, 32, 9);
        cairo_line_to(cr, 26, 18);
        cairo_line_to(cr, 0, 18);
        cairo_close_path(cr);
        setColor(cr, DANGER);
        cairo_fill(cr);
    });

    add(out, "infopanel", 192, 72, [](cairo_t* cr) {
        roundedRect(cr, 1, 1, 190, 70, 8);
        setColor(cr, 0x0E1618, 0.88);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1.5);
        setColor(cr, 0x7FE3F0, 0.8);
        cairo_stroke(cr);
        // A faint divider at x 52 splits the panel into a narrow left cell and the rest.
        cairo_move_to(cr, 52, 10);
        cairo_line_to(cr, 52, 62);
        setColor(cr, 0x7FE3F0, 0.3);
        cairo_stroke(cr);
    });
    icon(out, "icon_touch", [](cairo_t* cr) {
        cairo_arc(cr, 18, 14, 5, 0, 2 * M_PI);
        cairo_set_line_width(cr, 1.5);
        setColor(cr, 0xFFFFFF, 0.5);
        cairo_stroke(cr);
        roundedRect(cr, 15.5, 13, 5, 14, 2.5);
        setColor(cr, 0xFFFFFF);
        cairo_fill(cr);
    });
    icon(out, "icon_tilt", [](cairo_t* cr) {
        cairo_save(cr);
        // The outline is built rotated about (18, 19) but stroked after the restore, so the line
        // width is not rotated.
        cairo_translate(cr, 18, 19);
        cairo_rotate(cr, -0.4);
        roundedRect(cr, -6, -10, 12, 20, 2);
        cairo_restore(cr);
        cairo_set_line_width(cr, 2);
        setColor(cr, 0xFFFFFF);
        cairo_stroke(cr);
        // The two arcs of radius 13 lie on either side of the top. Cairo links the second arc to
        // the end of the first with a straight segment, so both are stroked as one line.
        cairo_arc(cr, 18, 19, 13, -2.6, -1.9);
        cairo_arc(cr, 18, 19, 13, -1.2, -0.5);
        setColor(cr, ACCENT);
        cairo_stroke(cr);
    });
    icon(out, "icon_crystals", [](cairo_t* cr) {
        crystal(cr, 13, 27, 7, 12, CRYSTAL);
        crystal(cr, 23, 27, 7, 12, CRYSTAL);
        // The middle crystal is drawn last, so it overlaps the two beside it.
        crystal(cr, 18, 28, 9, 19, CRYSTAL);
    });
    icon(out, "icon_fuel", [](cairo_t* cr) {
        roundedRect(cr, 12, 11, 12, 17, 2);
        setColor(cr, 0x27D3FF);
        cairo_fill(cr);
        cairo_rectangle(cr, 14, 8, 5, 3);
        cairo_fill(cr);
        cairo_rectangle(cr, 14, 19, 8, 7);
        setColor(cr, 0xFFFFFF, 0.6);
        cairo_fill(cr);
    });
    icon(out, "icon_pad", [](cairo_t* cr) {
        cairo_rectangle(cr, 7, 22, 22, 4);
        cairo_rectangle(cr, 15, 26, 6, 4);
        setColor(cr, METAL);
        cairo_fill(cr);
        cairo_move_to(cr, 12, 10);
        cairo_line_to(cr, 18, 16);
        cairo_line_to(cr, 24, 10);
        cairo_set_line_width(cr, 2.5);
        setColor(cr, GOOD);
        cairo_stroke(cr);
    });
    icon(out, "icon_uparrow", [](cairo_t* cr) {
        cairo_move_to(cr, 18, 8);
        cairo_line_to(cr, 27, 18);
        cairo_line_to(cr, 21, 18);
        cairo_line_to(cr, 21, 28);
        cairo_line_to(cr, 15, 28);
        cairo_line_to(cr, 15, 18);
        cairo_line_to(cr, 9, 18);
        cairo_close_path(cr);
        setColor(cr, ACCENT);
        cairo_fill(cr);
    });

    add(out, "ending_terrain", 320, 160, [](cairo_t* cr) {
        // The surface the ship bursts out of: a ridge with the cave mouth in the middle.
        cairo_move_to(cr, 0, 160);
        cairo_line_to(cr, 0, 70);
        Rng rng(8);
        for (int x = 0; x <= 320; x += 16) {
            // Within 40 pixels of the centre, the ridge dips by a cosine bump: 30 at x 160 and
            // about 24 at x 144. Cairo's y grows downward, so the dip lowers the ground.
            double dip = std::abs(x - 160) < 40 ? 30 * std::cos((x - 160) / 40.0 * M_PI / 2) : 0;
            // Base height is y 74 with ±10 jitter, raised 0.08 per pixel away from the centre, so
            // the ground is 12.8 pixels higher at the edges.
            cairo_line_to(cr, x, 60 + rng.range(-10, 10) + dip + std::abs(x - 160) * -0.08 + 14);
        }
        cairo_line_to(cr, 320, 160);
        cairo_close_path(cr);
        verticalGradient(cr, 40, 160, 0x4A3E3A, 0x14100E);
        cairo_fill(cr);
        cairo_save(cr);
        // A circle of radius 18 scaled 1.6 across gives a cave mouth about 58 by 36 pixels,
        // centred at (160, 112).
        cairo_translate(cr, 160, 112);
        cairo_scale(cr, 1.6, 1);
        cairo_arc(cr, 0, 0, 18, 0, 2 * M_PI);
        cairo_restore(cr);
        setColor(cr, 0x050608);
        cairo_fill(cr);
        glow(cr, 160, 112, 34, CRYSTAL, 0.25);
    });

    add(out, "crystalspanel", 140, 36, [](cairo_t* cr) {
        roundedRect(cr, 1, 1, 138, 34, 6);
        setColor(cr, 0x0E1618, 0.85);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1.5);
        setColor(cr, CRYSTAL, 0.7);
        cairo_stroke(cr);
        glow(cr, 18, 18, 14, CRYSTAL, 0.4);
        crystal(cr, 18, 28, 9, 18, CRYSTAL);
    });
    // The lit segment also gets a white glow in its upper half.
    for (bool on : {false, true})
        add(out, on ? "upgrade_on" : "upgrade_off", 16, 22, [=](cairo_t* cr) {
            roundedRect(cr, 1, 1, 14, 20, 2);
            setColor(cr, on ? 0x3DE07A : 0x22302F);
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, 1);
            setColor(cr, on ? 0xC8FFD8 : 0x4A5A58);
            cairo_stroke(cr);
            if (on) glow(cr, 8, 8, 8, 0xFFFFFF, 0.35);
        });
    add(out, "confirm_panel", 240, 180, [](cairo_t* cr) {
        roundedRect(cr, 1, 1, 238, 178, 10);
        verticalGradient(cr, 0, 180, 0x3E5356, 0x263436, 0.97);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 2);
        setColor(cr, 0x9FD8E0);
        cairo_stroke(cr);
    });
    add(out, "textfield", 200, 28, [](cairo_t* cr) {
        roundedRect(cr, 1, 1, 198, 26, 4);
        setColor(cr, 0xF2F5F6);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1.5);
        setColor(cr, 0x1D2123);
        cairo_stroke(cr);
    });
    // One helper makes all four strips: top and bottom, each in the panel colour or in a darker
    // translucent black.
    add(out, "panel_top", 282, 12, [](cairo_t* cr) { panelEdge(cr, true, false); });
    add(out, "panel_bottom", 282, 12, [](cairo_t* cr) { panelEdge(cr, false, false); });
    add(out, "panel_top_black", 282, 12, [](cairo_t* cr) { panelEdge(cr, true, true); });
    add(out, "panel_bottom_black", 282, 12, [](cairo_t* cr) { panelEdge(cr, false, true); });
    for (bool on : {false, true})
        add(out, on ? "toggle_on" : "toggle_off", 48, 24, [=](cairo_t* cr) {
            roundedRect(cr, 1, 2, 46, 20, 10);
            setColor(cr, on ? 0x2E9A4E : 0x2A3234);
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, 1.5);
            setColor(cr, 0x000000, 0.5);
            cairo_stroke(cr);
            // The knob sits at x 36 when the toggle is on and at x 12 when it is off.
            cairo_arc(cr, on ? 36 : 12, 12, 8, 0, 2 * M_PI);
            verticalGradient(cr, 4, 20, 0xFFFFFF, 0xB8C2C6);
            cairo_fill(cr);
        });
    add(out, "relic_frame", 44, 44, [](cairo_t* cr) {
        roundedRect(cr, 1, 1, 42, 42, 6);
        setColor(cr, 0x101618, 0.9);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 2);
        setColor(cr, RELIC, 0.7);
        cairo_stroke(cr);
    });
    // Twenty relic images, named relic_image1 to relic_image20, are each drawn by drawRelic with
    // their number at 36 pixels.
    for (int id = 1; id <= 20; ++id)
        add(out, "relic_image" + std::to_string(id), 36, 36,
            [=](cairo_t* cr) { drawRelic(cr, id, 36); });
    // The list keeps the order of the add calls above.
    return out;
}

}  // namespace assetgen
