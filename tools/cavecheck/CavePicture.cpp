/*
 * Draws maps to a PNG: each map is a 20 by 20 grid of 48-point tiles cut from a tile image 20
 * tiles wide, and the maps are stacked in one column with the first at the bottom. renderColumn
 * reads the tile image, paints each map's tiles, mirroring columns and tile ids when asked, then
 * marks each entity through drawEntity and writes the result at half scale. Drawing errors are
 * read from the context once, at the end, rather than after each call.
 */
#include <cairo.h>

#include <cmath>
#include <stdexcept>

#include "tools/cavecheck/CaveCheck.h"

namespace cavecheck {

namespace {

// Points per tile; 20 tiles make the 960-point side of a map, and the tile image is read as 20
// tiles per row.
constexpr double T = 48;
constexpr double MAP_POINTS = 960;

// Takes 0xRRGGBB; e.g. 0xFF3B30 gives red 1, green 59/255, blue 48/255.
void color(cairo_t* cr, uint32_t hex, double alpha = 1) {
    cairo_set_source_rgba(cr, ((hex >> 16) & 255) / 255.0, ((hex >> 8) & 255) / 255.0,
                          (hex & 255) / 255.0, alpha);
}

// Sizes are in map points. Each known code gets a fixed shape and colour, and any other code falls
// to an outlined violet square so it still shows. fireDirection is only read for codes 20 to 23
// and must be 0 to 3, indexing up, right, down, left.
void drawEntity(cairo_t* cr, int code, double x, double y, int fireDirection) {
    cairo_set_line_width(cr, 3);
    if (code == 1) {
        cairo_rectangle(cr, x - 42, y - 38, 84, 14);
        color(cr, 0xFFB02E);
        cairo_fill(cr);
        cairo_rectangle(cr, x - 16, y - 24, 32, 65);
        color(cr, 0x6B7787);
        cairo_fill(cr);
    } else if (code == 2) {
        cairo_arc(cr, x, y, 10, 0, 2 * M_PI);
        color(cr, 0x39C8FF);
        cairo_fill(cr);
    } else if (code >= 10 && code <= 12) {
        static const uint32_t C[3] = {0x2FE6FF, 0x7AFF9A, 0xB266FF};
        cairo_move_to(cr, x, y - 10);
        cairo_line_to(cr, x + 7, y);
        cairo_line_to(cr, x, y + 10);
        cairo_line_to(cr, x - 7, y);
        cairo_close_path(cr);
        color(cr, C[code - 10]);
        cairo_fill(cr);
    } else if (code >= 20 && code <= 23) {
        static const double DX[4] = {0, 1, 0, -1}, DY[4] = {-1, 0, 1, 0};
        cairo_rectangle(cr, x - 12, y - 12, 24, 24);
        color(cr, 0xFF3B30);
        cairo_fill(cr);
        // The line starts 14 points out, just past the square's 12-point half-width, and reaches
        // 270 points.
        cairo_move_to(cr, x + DX[fireDirection] * 14, y + DY[fireDirection] * 14);
        cairo_line_to(cr, x + DX[fireDirection] * 270, y + DY[fireDirection] * 270);
        color(cr, 0xFF3B30, 0.6);
        cairo_stroke(cr);
    } else if (code == 24) {
        cairo_arc(cr, x, y, 12, 0, 2 * M_PI);
        color(cr, 0xFF3B30);
        cairo_fill(cr);
        cairo_arc(cr, x, y, 5, 0, 2 * M_PI);
        color(cr, 0xFFE0A0);
        cairo_fill(cr);
    } else if (code >= 30 && code <= 32) {
        cairo_arc(cr, x, y, 12, 0, 2 * M_PI);
        color(cr, code == 31 ? 0xFFD24A : code == 32 ? 0x2FE6FF : 0x3DFF7A);
        cairo_fill(cr);
    } else if (code == 40 || code == 41) {
        // Code 40 reaches 144 points right of x, code 41 144 points down from y; the mirroring in
        // renderColumn relies on that 144.
        if (code == 40)
            cairo_rectangle(cr, x, y - 20, 144, 40);
        else
            cairo_rectangle(cr, x - 20, y, 40, 144);
        color(cr, 0x3DFF7A, 0.5);
        cairo_fill(cr);
    } else if (code == 50) {
        cairo_rectangle(cr, x - 12, y - 5, 24, 16);
        color(cr, 0x3DFF7A);
        cairo_fill(cr);
        cairo_rectangle(cr, x - 18, y - 102, 36, 102);
        color(cr, 0x3DFF7A, 0.25);
        cairo_fill(cr);
    } else {
        cairo_rectangle(cr, x - 20, y - 20, 40, 40);
        color(cr, 0xC080FF, 0.8);
        cairo_stroke(cr);
    }
}

}  // namespace

// Indices go through maps.maps.at(), so one out of range throws std::out_of_range; mirrored may be
// shorter than mapIndices, a missing entry meaning not mirrored.
void renderColumn(const kel::tilemap::MapCollection& maps, const std::vector<int>& mapIndices,
                  const std::vector<bool>& mirrored, const kel::tilemap::Tileset& tileset,
                  const std::filesystem::path& tileImage, const std::filesystem::path& outPng) {
    cairo_surface_t* tiles = cairo_image_surface_create_from_png(tileImage.string().c_str());
    if (cairo_surface_status(tiles) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot read " + tileImage.string());
    // Pixels per point of the tile image: a 1920-pixel-wide image gives 1920 / 960 = 2.
    const double ppp = cairo_image_surface_get_width(tiles) / (20 * T);
    // Each 960-point map becomes 480 by 480 pixels, so three maps give a 480 by 1440 image.
    const double scale = 0.5;
    const int n = static_cast<int>(mapIndices.size());
    cairo_surface_t* out =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(MAP_POINTS * scale),
                                   static_cast<int>(MAP_POINTS * scale * n));
    cairo_t* cr = cairo_create(out);
    cairo_scale(cr, scale, scale);
    color(cr, 0x0B0D14);
    cairo_paint(cr);
    for (int k = 0; k < n; ++k) {
        const auto& map = *maps.maps.at(mapIndices[k]);
        const bool mirror = k < static_cast<int>(mirrored.size()) && mirrored[k] && !map.dontMirror;
        // Map k sits n - 1 - k maps below the top: with n = 3 the first map starts at 1920 and the
        // last at 0.
        const double top = (n - 1 - k) * MAP_POINTS;
        const auto& ids = map.tileData();
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                // Mirroring reads the row right to left, then swaps each tile for its mirror
                // partner so its shape faces the other way.
                uint32_t id = ids[y * 20 + (mirror ? 19 - x : x)];
                // Ids of 1000 and up are drawn from the tile at id - 1000.
                const bool back = id >= 1000;
                if (back) id -= 1000;
                if (mirror) id = static_cast<uint32_t>(tileset.getTileData(id).mirrorX());
                // Id 0 stays empty and shows the background.
                if (id == 0) continue;
                cairo_save(cr);
                cairo_rectangle(cr, x * T, top + y * T, T, T);
                // The clip keeps neighbouring tiles of the image out of this cell.
                cairo_clip(cr);
                cairo_translate(cr, x * T, top + y * T);
                // After this scale one unit is one tile-image pixel, so the offset below is in
                // pixels: id 47 is column 7, row 2, and with ppp 2 the image shifts by (-672,
                // -192).
                cairo_scale(cr, 1 / ppp, 1 / ppp);
                const int column = static_cast<int>(id % 20), row = static_cast<int>(id / 20);
                cairo_set_source_surface(cr, tiles, -column * T * ppp, -row * T * ppp);
                cairo_paint(cr);
                cairo_restore(cr);
            }
        for (const auto& e : map.entityData) {
            int code = static_cast<int>(e->type());
            double x = e->position.x();
            if (mirror) {
                // x becomes 960 - x; code 40's bar spans 144 points right of x, so x 100 (covering
                // 100 to 244) becomes 716, covering 716 to 860.
                x = MAP_POINTS - x - (code == 40 ? 144 : 0);
                // Codes 21 and 23 face right and left and trade places; the up and down codes need
                // no change.
                if (code == 21)
                    code = 23;
                else if (code == 23)
                    code = 21;
            }
            drawEntity(cr, code, x, top + e->position.y(),
                       code >= 20 && code <= 23 ? code - 20 : 0);
        }
        cairo_rectangle(cr, 0, top, MAP_POINTS, MAP_POINTS);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    // cairo keeps the first error on the context, so this one check covers every drawing call
    // above.
    const cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(tiles);
    if (drawn != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(out);
        throw std::runtime_error(std::string("cannot draw the maps: ") +
                                 cairo_status_to_string(drawn));
    }
    const auto status = cairo_surface_write_to_png(out, outPng.string().c_str());
    cairo_surface_destroy(out);
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot write " + outPng.string());
}

}  // namespace cavecheck
