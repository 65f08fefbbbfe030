/*
 * Renders preview PNGs by reading the generated assets back: AtlasView parses a TextureAtlas XML
 * and loads its page image, and FontView parses an XML font descriptor and loads its page. Both
 * draw through cairo in points. writePreview loads the standard and HD atlases and three fonts.
 * From them it composes the game, menu and panel mock screens at 2x into one sheet, a
 * standard-atlas game screen, a grid sheet per HD atlas, a font specimen and a background tiling
 * sheet. Each sheet creates its own surface, draws, passes it to writePng and destroys it before
 * the next one starts.
 */
#include <pugixml.hpp>

#include <cmath>
#include <map>
#include <stdexcept>

#include "tools/assetgen/Draw.h"
#include "tools/assetgen/Generator.h"

namespace assetgen {

namespace {

// Reads generated files back the way the game will: atlas and font XML plus their pages.
struct Region {
    // x, y, w, h are the trimmed rectangle inside the page in atlas pixels. draw subtracts
    // frameX/frameY, so a region with frameX -3 lands 3 pixels inside its frame. frameW/frameH
    // fall back to w/h when the XML omits them.
    int x, y, w, h, frameX = 0, frameY = 0, frameW = 0, frameH = 0;
};

// Owns the page surface: the destructor destroys it and copying is deleted, so it is freed exactly
// once. mScale is atlas pixels per point: 1 for standard atlases, 2 for HD.
class AtlasView {
public:
    AtlasView(const std::filesystem::path& xml, double scale) : mScale(scale) {
        pugi::xml_document doc;
        if (!doc.load_file(xml.c_str())) throw std::runtime_error("cannot parse " + xml.string());
        pugi::xml_node root = doc.child("TextureAtlas");
        mImage = cairo_image_surface_create_from_png(
            (xml.parent_path() / root.attribute("imagePath").value()).c_str());
        for (pugi::xml_node n : root.children("SubTexture")) {
            // Only the four rectangle fields are brace-initialised; the frame fields start at
            // their zero defaults and are overwritten just below.
            Region r{n.attribute("x").as_int(), n.attribute("y").as_int(),
                     n.attribute("width").as_int(), n.attribute("height").as_int()};
            r.frameX = n.attribute("frameX").as_int(), r.frameY = n.attribute("frameY").as_int();
            // as_int(r.w) returns r.w when the attribute is missing, so an untrimmed region's
            // frame equals its own size.
            r.frameW = n.attribute("frameWidth").as_int(r.w),
            r.frameH = n.attribute("frameHeight").as_int(r.h);
            // A repeated name replaces the earlier region, because the map keeps one entry per
            // name.
            mRegions[n.attribute("name").value()] = r;
        }
    }
    ~AtlasView() { cairo_surface_destroy(mImage); }
    AtlasView(const AtlasView&) = delete;
    AtlasView& operator=(const AtlasView&) = delete;

    const std::map<std::string, Region>& regions() const { return mRegions; }
    // Draws a region with its top-left (untrimmed frame) at (x, y) in points, `size` times its
    // point size.
    void draw(cairo_t* cr, const std::string& name, double x, double y, double size = 1,
              double alpha = 1) const {
        // Unknown names throw rather than drawing nothing, so a misspelt region name stops the
        // preview run.
        auto it = mRegions.find(name);
        if (it == mRegions.end()) throw std::runtime_error("no region " + name);
        const Region& r = it->second;
        cairo_save(cr);
        // Transform order matters: translate to the point position, then scale atlas pixels to
        // points, then undo the trim offset in pixel units. For example, an HD region at size 1
        // gets scale 0.5, so 72 pixels become 36 points.
        cairo_translate(cr, x, y);
        cairo_scale(cr, size / mScale, size / mScale);
        cairo_translate(cr, -r.frameX, -r.frameY);
        cairo_rectangle(cr, 0, 0, r.w, r.h);
        // The clip limits painting to the region's w x h. Without it the whole page would be
        // painted around the sprite.
        cairo_clip(cr);
        // Offsetting the page by (-r.x, -r.y) puts the region's top-left pixel at the clipped
        // origin.
        cairo_set_source_surface(cr, mImage, -r.x, -r.y);
        // Bilinear filtering smooths the non-integer scales used for HD and for shrunken previews.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }
    // Sizes are in points: frameW 72 in an HD atlas (mScale 2) gives 36. at() throws for an
    // unknown name.
    double width(const std::string& name) const { return mRegions.at(name).frameW / mScale; }
    double height(const std::string& name) const { return mRegions.at(name).frameH / mScale; }

private:
    double mScale;
    cairo_surface_t* mImage;
    std::map<std::string, Region> mRegions;
};

// Reads the font's lineHeight, the file of its first page and one Glyph per char keyed by id. Owns
// the page surface in the same way AtlasView does.
class FontView {
public:
    explicit FontView(const std::filesystem::path& fnt) {
        pugi::xml_document doc;
        if (!doc.load_file(fnt.c_str())) throw std::runtime_error("cannot parse " + fnt.string());
        pugi::xml_node root = doc.child("font");
        mLineHeight = root.child("common").attribute("lineHeight").as_int();
        mPage = cairo_image_surface_create_from_png(
            (fnt.parent_path() / root.child("pages").child("page").attribute("file").value())
                .c_str());
        for (pugi::xml_node c : root.child("chars").children("char"))
            mChars[c.attribute("id").as_int()] = {
                c.attribute("x").as_int(), c.attribute("y").as_int(), c.attribute("width").as_int(),
                c.attribute("height").as_int(), c.attribute("xadvance").as_int()};
    }
    ~FontView() { cairo_surface_destroy(mPage); }
    FontView(const FontView&) = delete;
    FontView& operator=(const FontView&) = delete;

    int lineHeight() const { return mLineHeight; }
    // Tinted text: glyphs are white coverage masks.
    double draw(cairo_t* cr, const std::string& text, double x, double y, uint32_t color,
                double size = 1) const {
        for (char ch : text) {
            // The cast to unsigned char makes bytes above 127 look up ids 128-255 rather than
            // negative ids.
            auto it = mChars.find(static_cast<unsigned char>(ch));
            // Characters missing from the font are skipped and do not advance the pen.
            if (it == mChars.end()) continue;
            const Glyph& g = it->second;
            // Zero-width glyphs such as a space only advance. Each drawn glyph puts its cell's
            // top-left at the pen; no per-glyph offset is read.
            if (g.w > 0) {
                cairo_save(cr);
                cairo_translate(cr, x, y);
                cairo_scale(cr, size, size);
                // The colour is the source and the page is the mask, so page alpha acts as
                // coverage and the ink takes the requested colour.
                setColor(cr, color);
                cairo_rectangle(cr, 0, 0, g.w, g.h);
                cairo_clip(cr);
                cairo_mask_surface(cr, mPage, -g.x, -g.y);
                cairo_restore(cr);
            }
            // Only the advance is scaled by size; x and y stay in the caller's units. The returned
            // pen position lets callers continue the text after it.
            x += g.advance * size;
        }
        return x;
    }
    // The result is the sum of advances at size 1, and unknown characters add nothing. Callers
    // drawing at another size must multiply it themselves.
    double width(const std::string& text) const {
        double w = 0;
        for (char ch : text) {
            auto it = mChars.find(static_cast<unsigned char>(ch));
            if (it != mChars.end()) w += it->second.advance;
        }
        return w;
    }

private:
    struct Glyph {
        int x, y, w, h, advance;
    };
    int mLineHeight = 0;
    cairo_surface_t* mPage;
    std::map<int, Glyph> mChars;
};

// Throws when cairo reports a read error. The caller owns the returned surface and must destroy
// it.
cairo_surface_t* loadPng(const std::filesystem::path& p) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(p.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot read " + p.string());
    return s;
}

// Repeats the image over the clipped rectangle in current user units. Image pixel (offsetX,
// offsetY) lands at (x, y): offset (100, 40) starts the pattern 100 pixels into the image and 40
// down.
void tile(cairo_t* cr, cairo_surface_t* image, double x, double y, double w, double h,
          double offsetX = 0, double offsetY = 0) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_set_source_surface(cr, image, x - offsetX, y - offsetY);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Centres the button on cx with its top at y, then centres the label inside it. With a 30-high
// button and lineHeight 16, the label sits 7 units below the top; rounding keeps the pixel font on
// whole units.
void labelled(cairo_t* cr, const FontView& font, const std::string& label, const std::string& name,
              double cx, double y, const AtlasView& ui, uint32_t color = 0xFFFFFF) {
    double w = ui.width(name), h = ui.height(name);
    ui.draw(cr, name, cx - w / 2, y);
    font.draw(cr, label, std::round(cx - font.width(label) / 2),
              std::round(y + (h - font.lineHeight()) / 2), color);
}

// A game screen: the cave background, a landing pad, the ship under thrust, crystals and the HUD.
void gameScreen(cairo_t* cr, const std::filesystem::path& assets, const AtlasView& sprites,
                const FontView& f7, const FontView& f16) {
    // The background is loaded on every call and freed right after tiling. Everything after it is
    // painted in order, so later sprites cover earlier ones.
    cairo_surface_t* bg = loadPng(assets / "bg1.png");
    tile(cr, bg, 0, 0, 320, 480, 100, 40);
    cairo_surface_destroy(bg);
    sprites.draw(cr, "vines1", 240, 0);
    sprites.draw(cr, "floodlight", 30, 330);
    sprites.draw(cr, "landingpad", 160 - 44, 400);
    sprites.draw(cr, "pad_beacon3", 160 + 24, 440 - 83);
    sprites.draw(cr, "fuel_03", 160 - 12, 440 - 110);
    for (int i = 0; i < 5; ++i)
        sprites.draw(cr, i == 2 ? "crystal_large" : "crystal", 60 + i * 22, 190 + (i % 2) * 14);
    sprites.draw(cr, "special_shield", 250, 230);
    sprites.draw(cr, "cluster", 40, 260);
    sprites.draw(cr, "relic_animation_00", 270, 150);
    sprites.draw(cr, "mine", 200, 110);
    sprites.draw(cr, "laser02", 10, 120);
    sprites.draw(cr, "laser_01", 38, 140 - 4, 1);
    sprites.draw(cr, "gate1", 110, 60);
    sprites.draw(cr, "gate3", 126, 68);
    sprites.draw(cr, "gate4", 182, 68);
    sprites.draw(cr, "gate2", 238, 60);
    // The ship at half size in the standard atlas; its region holds 72 x 52 pixels.
    double sx = 150, sy = 290;
    // The shield and flame offsets are relative to (sx, sy), so moving the ship moves all three.
    // Both are drawn first so the player sprite sits on top.
    sprites.draw(cr, "shield_02", sx + 18 - 24, sy + 13 - 20);
    sprites.draw(cr, "blast_animation_02", sx + 18 - 2, sy + 13 + 13.5);
    // The width test is in points: a player frame wider than 40 points is drawn at half size, so
    // 72 points become 36.
    sprites.draw(cr, "player", sx, sy, sprites.width("player") > 40 ? 0.5 : 1);
    sprites.draw(cr, "smoke_03", 200, 380);
    sprites.draw(cr, "explosion_04", 240, 300);
    sprites.draw(cr, "hud_text", 10, 7);
    sprites.draw(cr, "hud_fuel", 10, 15);
    sprites.draw(cr, "hud_end", 308, 15);
    sprites.draw(cr, "hud_hull", 10, 25);
    sprites.draw(cr, "hud_shield", 10 + 102, 25);
    sprites.draw(cr, "button_pause", 320 - 48, 0);
    sprites.draw(cr, "altimeter", 320 - 12, 200);
    sprites.draw(cr, "pointer", 160 - 8, 240 - 150, 0.5);
    cairo_save(cr);
    // The score is rendered into a group and then painted at alpha 0.7, because FontView::draw has
    // no alpha parameter.
    cairo_push_group(cr);
    f16.draw(cr, "004250", 10, 450, 0xFFFFFF);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, 0.7);
    cairo_restore(cr);
    std::string notice = "LANDING PAD AHEAD";
    // Subtracting the text width right-aligns the notice to x = 312.
    f7.draw(cr, notice, 312 - f7.width(notice), 458, 0xFFFFFF);
}

void menuScreen(cairo_t* cr, const std::filesystem::path& assets, const AtlasView& ui,
                const FontView& f9, const FontView& f16) {
    cairo_surface_t* bg = loadPng(assets / "bg3.png");
    tile(cr, bg, 0, 0, 320, 480);
    cairo_surface_destroy(bg);
    // A 65% dark fill over the tiled background dims it behind the menu.
    cairo_rectangle(cr, 0, 0, 320, 480);
    setColor(cr, 0x1D2123, 0.65);
    cairo_fill(cr);
    ui.draw(cr, "titlebg", 10, 0);
    std::string title = "MAIN MENU";
    // 160 is the centre of the 320-point width; rounding keeps glyphs on whole points.
    f16.draw(cr, title, std::round(160 - f16.width(title) / 2), 26 - 6, 0x00BAFF);
    labelled(cr, f16, "PLAY", "btn_huge_blue", 160, 79, ui);
    labelled(cr, f16, "HIGHSCORES", "btn_huge", 160, 157, ui);
    labelled(cr, f16, "UPGRADES", "btn_huge_down", 160, 235, ui);
    // The two large buttons are centred 68 points in from the edges at 19 and 301, which mirror
    // each other around 160.
    labelled(cr, f9, "OPTIONS", "btn_large", 19 + 68, 313, ui);
    labelled(cr, f9, "COLLECTION", "btn_large", 301 - 68, 313, ui);
    ui.draw(cr, "new_large_right", 301 - 35 + 5, 323);
    ui.draw(cr, "btn_gc", 19, 402);
    labelled(cr, f9, "ABOUT", "btn_medium", 233, 410, ui);
    ui.draw(cr, "icon_gc", 80, 410);
    ui.draw(cr, "number_flag_right", 150, 404);
}

void panelScreen(cairo_t* cr, const std::filesystem::path& assets, const AtlasView& ui,
                 const FontView& f7, const FontView& f9) {
    cairo_surface_t* bg = loadPng(assets / "bg2.png");
    tile(cr, bg, 0, 0, 320, 480);
    cairo_surface_destroy(bg);
    ui.draw(cr, "panel_top", 19, 60);
    // The body fill spans y 72 to 322 (72 + 250), which is where panel_bottom is drawn.
    cairo_rectangle(cr, 19, 72, 282, 250);
    setColor(cr, 0x48595B, 0.9);
    cairo_fill(cr);
    ui.draw(cr, "panel_bottom", 19, 322);
    // Rows are 60 high on a 62-point stride, leaving 2-point gaps: y = 78, 140, 202.
    for (int i = 0; i < 3; ++i) {
        double y = 78 + i * 62;
        cairo_rectangle(cr, 22, y, 276, 60);
        setColor(cr, 0x364749);
        cairo_fill(cr);
        f7.draw(cr, i == 0 ? "FUEL CAPACITY" : (i == 1 ? "HULL ARMOR" : "Shield capacity"), 33,
                y + 8, 0xFFFFFF);
        // k <= i + 1 lights i + 2 pips, so rows show 2, 3 and 4 of 5.
        for (int k = 0; k < 5; ++k)
            ui.draw(cr, k <= i + 1 ? "upgrade_on" : "upgrade_off", 33 + k * 19, y + 29);
        ui.draw(cr, i == 2 ? "btn_upgrade_disabled" : "btn_upgrade", 298 - 82, y + 29);
    }
    ui.draw(cr, "crystalspanel", 170, 340);
    f9.draw(cr, "12,345", 210, 352, 0xFFFFFF);
    ui.draw(cr, "toggle_on", 40, 345);
    ui.draw(cr, "toggle_off", 100, 345);
    ui.draw(cr, "relic_frame", 30, 390);
    ui.draw(cr, "relic_image7", 34, 394);
    ui.draw(cr, "newitem", 20, 386);
    f7.draw(cr, "Ancient disc of the deep", 80, 400, 0x0D92C3);
    ui.draw(cr, "infopanel", 64, 300 - 72);
    ui.draw(cr, "icon_fuel", 75, 300 - 54);
    f7.draw(cr, "Land on a pad", 121, 300 - 50, 0xFFFFFF);
    f7.draw(cr, "to refuel.", 121, 300 - 40, 0xFFFFFF);
}

}  // namespace

void writePreview(const std::filesystem::path& assets, const std::filesystem::path& sourceDir,
                  const std::filesystem::path& outDir) {
    (void)sourceDir;
    // Standard atlases use scale 1 and HD atlases scale 2. Fonts carry no scale and always draw in
    // points.
    AtlasView sprites(assets / "delvaroon_sprites.xml", 1), ui(assets / "delvaroon_ui.xml", 1);
    AtlasView spritesHd(assets / "hd" / "delvaroon_sprites.xml", 2),
        uiHd(assets / "hd" / "delvaroon_ui.xml", 2);
    FontView f7(assets / "fonts" / "cpix7.fnt"), f9(assets / "fonts" / "cpix9.fnt"),
        f16(assets / "fonts" / "cpix16.fnt");

    // Screens at HD (2 pixels per point), as a phone would show them.
    {
        // 1960 = three 640-pixel screens (320 points at 2x) with two 20-pixel gaps, matching
        // translations 0, 660 and 1320. The height is 480 x 2.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3 * 640 + 40, 960);
        cairo_t* cr = cairo_create(s);
        setColor(cr, 0x000000);
        cairo_paint(cr);
        const FontView* fonts[3] = {&f7, &f9, &f16};
        (void)fonts;
        cairo_save(cr);
        // The scale follows the translate, so screen offsets are in device pixels while each
        // screen draws in points.
        cairo_scale(cr, 2, 2);
        gameScreen(cr, assets, spritesHd, f7, f16);
        cairo_restore(cr);
        cairo_save(cr);
        cairo_translate(cr, 660, 0);
        cairo_scale(cr, 2, 2);
        menuScreen(cr, assets, uiHd, f9, f16);
        cairo_restore(cr);
        cairo_save(cr);
        cairo_translate(cr, 1320, 0);
        cairo_scale(cr, 2, 2);
        panelScreen(cr, assets, uiHd, f7, f9);
        cairo_restore(cr);
        cairo_destroy(cr);
        writePng(s, (outDir / "screens.png").string());
        cairo_surface_destroy(s);
    }
    // The same game screen from the standard atlas, to compare the two sets.
    {
        // No black fill is needed, because the tiled background covers all of 320 x 480.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 320, 480);
        cairo_t* cr = cairo_create(s);
        gameScreen(cr, assets, sprites, f7, f16);
        cairo_destroy(cr);
        writePng(s, (outDir / "screen_sd.png").string());
        cairo_surface_destroy(s);
    }
    // Every region of each atlas on a dark backdrop, with fonts and backgrounds.
    for (auto [name, atlas] : {std::pair{"sprites", &spritesHd}, std::pair{"ui", &uiHd}}) {
        int cols = 8;
        double cellW = 110, cellH = 86;
        // Ceiling division: 50 regions give (50 + 7) / 8 = 7 rows.
        int rows = static_cast<int>((atlas->regions().size() + cols - 1) / cols);
        cairo_surface_t* s = cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, static_cast<int>(cols * cellW), static_cast<int>(rows * cellH));
        cairo_t* cr = cairo_create(s);
        setColor(cr, 0x1A1F28);
        cairo_paint(cr);
        int i = 0;
        // Map iteration lays out the regions in name order.
        for (const auto& [region, r] : atlas->regions()) {
            double x = (i % cols) * cellW, y = (i / cols) * cellH;
            double w = atlas->width(region), h = atlas->height(region);
            // k shrinks a region to fit the 102 x 68 area left after the margins and never
            // enlarges it; a 204-point-wide region gets k = 0.5.
            double k = std::min({1.0, (cellW - 8) / w, (cellH - 18) / h});
            atlas->draw(cr, region, x + (cellW - w * k) / 2, y + 4, k);
            // Labels are cut to 26 characters and sit 11 points above the cell's bottom.
            f7.draw(cr, region.substr(0, 26), x + 2, y + cellH - 11, 0x9FB0C0);
            ++i;
        }
        cairo_destroy(cr);
        writePng(s, (outDir / (std::string("atlas_") + name + ".png")).string());
        cairo_surface_destroy(s);
    }
    {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1100, 720);
        cairo_t* cr = cairo_create(s);
        setColor(cr, 0x0B0D14);
        cairo_paint(cr);
        const std::string lines[] = {
            "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789", "abcdefghijklmnopqrstuvwxyz",
            "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", "Thank you for playing Delvaroon!"};
        double y = 10;
        // Every font draws at size 2, so each line advances two lineHeights and each font block is
        // followed by a 10-pixel gap.
        for (const FontView* f : {&f7, &f9, &f16}) {
            for (const std::string& line : lines) {
                f->draw(cr, line, 10, y, 0xFFFFFF, 2);
                y += f->lineHeight() * 2;
            }
            y += 10;
        }
        f9.draw(cr, "YOUR SCORE: 012345", 10, y, 0x00BAFF, 2);
        cairo_destroy(cr);
        writePng(s, (outDir / "fonts.png").string());
        cairo_surface_destroy(s);
    }
    {
        // Each background tiled 2 x 2 at half size: seams would show as lines.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 5 * 520 + 340, 1000);
        cairo_t* cr = cairo_create(s);
        // Columns are 512 wide on a 520 stride. The 256 offset starts the pattern partway into the
        // image, so the column does not begin at the image's own corner.
        for (int i = 0; i < 5; ++i) {
            cairo_surface_t* bg = loadPng(assets / ("bg" + std::to_string(i + 1) + ".png"));
            tile(cr, bg, i * 520, 0, 512, 1000, 256, 256);
            cairo_surface_destroy(bg);
        }
        // The ending image goes in the column after the fifth background, at x = 2610. The terrain
        // strip is drawn over it at y = 820 with the standard UI atlas (scale 1).
        cairo_surface_t* end = loadPng(assets / "ending.png");
        cairo_set_source_surface(cr, end, 5 * 520 + 10, 20);
        cairo_paint(cr);
        ui.draw(cr, "ending_terrain", 5 * 520 + 10, 20 + 960 - 160);
        cairo_surface_destroy(end);
        cairo_destroy(cr);
        writePng(s, (outDir / "backgrounds.png").string());
        cairo_surface_destroy(s);
    }
}

}  // namespace assetgen
