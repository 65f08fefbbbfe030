// Checks the asset folder the build generated, file by file, with the libraries
// the game reads it with (pugixml, SDL2_image, SDL2_mixer).
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/tilemap/Tileset.h"
#include "platform/media/ImageFile.h"
#include "platform/media/Sound.h"
#include "platform/media/SoundMixer.h"
#include "tests/support/TestSupport.h"
#include "tools/assetgen/Generator.h"
#include "tools/assetgen/Synth.h"

namespace fs = std::filesystem;

namespace {

// All tests here read from the "assets" folder beside the test binaries. The determinism test also
// compares freshly generated files against this same tree, so it must hold the build's current
// output.
fs::path assetsDir() {
    return testsupport::binaryDir() / "assets";
}

// Owns one decoded image and frees it on scope exit, so an ASSERT that returns early does not leak
// it. If IMG_Load fails, s is null, and every user checks it before touching pixels.
struct Surface {
    explicit Surface(const fs::path& p) : s(IMG_Load(p.c_str())) {}
    ~Surface() {
        if (s) SDL_FreeSurface(s);
    }
    SDL_Surface* s;
};

// One SubTexture of an atlas: its rectangle in the atlas image, plus the untrimmed frame around
// it. readAtlas gives regions without frame attributes a frame equal to their own size, so callers
// can always compare frameW and frameH.
struct Region {
    int x, y, w, h, frameX, frameY, frameW, frameH;
};

// Parses an atlas and checks what the texture-atlas reader relies on.
std::map<std::string, Region> readAtlas(const fs::path& xml, const std::string& name) {
    // On any failure the map is returned as it stands, possibly empty. The caller's required-name
    // checks then report every missing region.
    std::map<std::string, Region> regions;
    pugi::xml_document doc;
    // EXPECT rather than ASSERT here, because gtest's ASSERT macros only work in functions
    // returning void.
    EXPECT_TRUE(doc.load_file(xml.c_str())) << xml;
    pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "TextureAtlas") << xml;
    // The image is then loaded by name + ".png" beside the XML, not from the attribute, so this
    // check is what ties the two together.
    EXPECT_EQ(std::string(root.attribute("imagePath").value()), name + ".png");
    Surface image(xml.parent_path() / (name + ".png"));
    EXPECT_NE(image.s, nullptr) << IMG_GetError();
    if (!image.s) return regions;
    // An atlas image wider or taller than 2048 pixels fails, even if every region inside it is
    // valid.
    EXPECT_LE(std::max(image.s->w, image.s->h), 2048);
    for (pugi::xml_node n : root.children("SubTexture")) {
        // Missing position or size attributes read as -1, so the bounds check below rejects them.
        // Missing frame attributes read as 0, which marks the region as untrimmed.
        Region r{n.attribute("x").as_int(-1),         n.attribute("y").as_int(-1),
                 n.attribute("width").as_int(-1),     n.attribute("height").as_int(-1),
                 n.attribute("frameX").as_int(0),     n.attribute("frameY").as_int(0),
                 n.attribute("frameWidth").as_int(0), n.attribute("frameHeight").as_int(0)};
        std::string id = n.attribute("name").value();
        // On a repeated name, emplace keeps the first region and returns false, so the duplicate
        // is reported and ignored.
        EXPECT_TRUE(regions.emplace(id, r).second) << "duplicate " << id;
        // The region must lie wholly inside the image. For example, x=2000 with w=60 in a
        // 2048-wide image ends at 2060 and fails.
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= image.s->w &&
                    r.y + r.h <= image.s->h)
            << id << " lies outside " << xml;
        // A trimmed region's frame must start at or before the region and cover it. For example,
        // w=40 with frameX=-4 and frameW=48 reaches 44, which is at least 40, so it passes.
        if (r.frameW > 0 || r.frameH > 0) {
            EXPECT_TRUE(r.frameX <= 0 && r.frameY <= 0 && r.frameX + r.frameW >= r.w &&
                        r.frameY + r.frameH >= r.h)
                << id << " has a frame inside its region";
        } else {
            // r was copied into the map by emplace above, so the filled-in frame size must be
            // written back through regions[id] to take effect.
            r.frameW = r.w, r.frameH = r.h, regions[id] = r;
        }
    }
    return regions;
}

// rfind(prefix, 0) == 0 is a starts-with test. "player" therefore also matches player_red,
// player_hit and player_black.
bool isShipFrame(const std::string& n) {
    return n.rfind("player", 0) == 0 || n.rfind("touchdown_", 0) == 0;
}

// Built once by an immediately invoked lambda in a function-local static. It is keyed by atlas
// base name and lists the names each SD atlas must contain; it is not an exhaustive list.
const std::map<std::string, std::vector<std::string>>& requiredRegions() {
    static const std::map<std::string, std::vector<std::string>> names = [] {
        std::map<std::string, std::vector<std::string>> m;
        m["delvaroon_sprites"] = {"player",
                                  "player_red",
                                  "player_hit",
                                  "player_black",
                                  "touchdown_00",
                                  "touchdown_01",
                                  "particle1",
                                  "spark",
                                  "button_pause",
                                  "button_pause_hi",
                                  "hud_text",
                                  "hud_text_red",
                                  "hud_fuel",
                                  "hud_fuel_red",
                                  "hud_end",
                                  "hud_end_red",
                                  "hud_hull",
                                  "hud_shield",
                                  "altimeter",
                                  "pointer",
                                  "pointer_relic",
                                  "hex",
                                  "blast_ending_scene",
                                  "button_large",
                                  "button_large_hi",
                                  "crystal",
                                  "crystal_large",
                                  "cluster",
                                  "special_magnet",
                                  "special_fuel",
                                  "special_repair",
                                  "special_mult",
                                  "special_shield",
                                  "special_armor",
                                  "special_positioning",
                                  "special_locator",
                                  "relic_animation_00",
                                  "vines1",
                                  "area2",
                                  "area3",
                                  "area4",
                                  "area5",
                                  "arrows",
                                  "nest",
                                  "matrix",
                                  "shipwreck",
                                  "floodlight",
                                  "bones1",
                                  "bones2",
                                  "mole",
                                  "landingpad",
                                  "landingpad_start",
                                  "pad_redbeacon",
                                  "pad_antennae",
                                  "pad_beacon",
                                  "pad_beacon2",
                                  "pad_beacon3",
                                  "gate1",
                                  "gate2",
                                  "gate3",
                                  "gate4",
                                  "gate1_green",
                                  "gate2_green",
                                  "trigger_green",
                                  "laser01",
                                  "laser02",
                                  "laser03",
                                  "laser04",
                                  "mine"};
        // Adds blast_flicker_0 to blast_flicker_9, ten names with unpadded numbers.
        for (int i = 0; i <= 9; ++i)
            m["delvaroon_sprites"].push_back("blast_flicker_" + std::to_string(i));
        m["delvaroon_ui"] = {"title_overlay",
                             "btn_small_padding",
                             "btn_small_padding_down",
                             "infopanel",
                             "icon_touch",
                             "icon_tilt",
                             "icon_crystals",
                             "icon_fuel",
                             "icon_pad",
                             "icon_uparrow",
                             "ending_terrain",
                             "logo",
                             "btn_small",
                             "btn_small_down",
                             "btn_twitter",
                             "btn_twitter_down",
                             "titlebg",
                             "btn_huge",
                             "btn_huge_blue",
                             "btn_huge_down",
                             "btn_large",
                             "btn_large_down",
                             "btn_medium",
                             "btn_medium_blue",
                             "btn_medium_down",
                             "btn_gc",
                             "btn_gc_down",
                             "btn_option",
                             "btn_option_down",
                             "btn_page",
                             "btn_page_down",
                             "btn_page_active",
                             "btn_upgrade",
                             "btn_upgrade_down",
                             "btn_upgrade_disabled",
                             "btn_confirm",
                             "btn_confirm_down",
                             "new_large_right",
                             "number_flag_right",
                             "newitem",
                             "relic_frame",
                             "upgrade_on",
                             "upgrade_off",
                             "crystalspanel",
                             "confirm_panel",
                             "textfield",
                             "icon_gc",
                             "panel_top",
                             "panel_bottom",
                             "panel_top_black",
                             "panel_bottom_black",
                             "toggle_on",
                             "toggle_off"};
        // relic_image1 to relic_image20 go into both lists. They are the only names the
        // cross-atlas test allows to appear in both atlases.
        for (int id = 1; id <= 20; ++id) {
            m["delvaroon_sprites"].push_back("relic_image" + std::to_string(id));
            m["delvaroon_ui"].push_back("relic_image" + std::to_string(id));
        }
        return m;
    }();
    return names;
}

// Animation prefixes with the fewest frames each clip needs; nothing else may share them.
const std::map<std::string, int>& clipPrefixes() {
    // Matching is by prefix. "pad_beacon" counts pad_beacon, pad_beacon2 and pad_beacon3, which
    // gives its minimum of 3. "explosion_" does not match explosion2_ names, because the sixth
    // character of those is '2'.
    static const std::map<std::string, int> prefixes = {
        {"crystal_animation", 2}, {"smoke_", 2},     {"blast_animation_", 5}, {"shield", 2},
        {"explosion_", 2},        {"touchdown_", 2}, {"fuel_", 10},           {"laser_", 1},
        {"relic_animation_", 1},  {"pad_beacon", 3}, {"gate1_blink_", 1},     {"gate2_blink_", 1},
        {"trigger_blink_", 1},    {"keybeam_", 1},   {"explosion2_", 2}};
    return prefixes;
}

}  // namespace

// Each atlas is read at SD and HD scale, and the two are checked for identical name sets and
// consistent frame sizes.
TEST(GeneratedAssets, AtlasesHoldEveryRegionAtBothScales) {
    std::map<std::string, std::map<std::string, Region>> all;
    for (const auto& [name, required] : requiredRegions()) {
        // The SD atlas lives in assets/ and the HD one in assets/hd/, under the same file and
        // image names.
        auto sd = readAtlas(assetsDir() / (name + ".xml"), name);
        auto hd = readAtlas(assetsDir() / "hd" / (name + ".xml"), name);
        // Required names are checked on SD only. The size and lookup checks below make HD hold the
        // same set.
        for (const std::string& r : required) EXPECT_TRUE(sd.count(r)) << name << " lacks " << r;
        // Equal sizes, together with every SD name being found in HD, mean the two name sets are
        // identical.
        ASSERT_EQ(sd.size(), hd.size()) << name;
        for (const auto& [id, s] : sd) {
            ASSERT_TRUE(hd.count(id)) << "hd " << name << " lacks " << id;
            const Region& h = hd.at(id);
            // HD frames must have even sizes, so that halving them gives whole pixels.
            EXPECT_TRUE(h.frameW % 2 == 0 && h.frameH % 2 == 0) << id << ": odd HD size";
            if (isShipFrame(id)) {  // the same pixels at both scales: the game halves them below HD
                EXPECT_TRUE(s.frameW == h.frameW && s.frameH == h.frameH) << id;
            } else {
                // Every other region doubles in HD. For example, an SD frame of 30x20 needs an HD
                // frame of 60x40.
                EXPECT_TRUE(s.frameW * 2 == h.frameW && s.frameH * 2 == h.frameH)
                    << id << ": points differ";
            }
        }
        // Only the SD regions are kept for the cross-atlas checks below. HD already matches them
        // in names and sizes.
        all[name] = sd;
    }
    // The ship's frames are swapped into one image: they must match "player".
    const auto& sprites = all["delvaroon_sprites"];
    // Every ship frame in the sprite atlas must be 72x52. HD ship frames have the same size by the
    // check above.
    for (const auto& [id, r] : sprites) {
        if (isShipFrame(id)) {
            EXPECT_TRUE(r.frameW == 72 && r.frameH == 52) << id;
        }
    }
    // Each flicker frame must be present exactly once, by its unpadded name.
    for (int i = 0; i <= 9; ++i) EXPECT_EQ(sprites.count("blast_flicker_" + std::to_string(i)), 1u);
    // Region names differ across the two atlases, except the relic pictures both lists show.
    for (const auto& [id, r] : all["delvaroon_ui"]) {
        // Names starting with "relic_image" are exempt; any other UI name also found among the
        // sprites fails.
        if (id.rfind("relic_image", 0) != 0) {
            EXPECT_EQ(sprites.count(id), 0u) << id << " is in both atlases";
        }
    }
}

// Only the SD sprite atlas is scanned, because the atlas test already ties HD names to SD.
TEST(GeneratedAssets, AnimationPrefixesHoldOnlyTheirClipFrames) {
    auto sprites = readAtlas(assetsDir() / "delvaroon_sprites.xml", "delvaroon_sprites");
    // std::map iterates names in sorted order, so frames is sorted too and frames.front() is the
    // smallest matching name.
    for (const auto& [prefix, minimum] : clipPrefixes()) {
        std::vector<std::string> frames;
        for (const auto& [id, r] : sprites)
            if (id.rfind(prefix, 0) == 0) frames.push_back(id);
        // Too few matches fails, for example a single touchdown_ frame where two are needed.
        EXPECT_GE(static_cast<int>(frames.size()), minimum) << prefix;
        for (const std::string& f : frames) {
            // Clip frames share one size and carry a zero-padded number (pad_beacon's own three
            // excepted).
            const Region& a = sprites.at(frames.front());
            const Region& b = sprites.at(f);
            EXPECT_TRUE(a.frameW == b.frameW && a.frameH == b.frameH)
                << f << " differs in size from " << frames.front();
            // pad_beacon's names (pad_beacon, pad_beacon2, pad_beacon3) carry no two-digit tail,
            // so only their sizes are checked.
            if (prefix != "pad_beacon") {
                // The tail is what follows the prefix, with one leading underscore dropped. For
                // example, "crystal_animation_03" with prefix "crystal_animation" gives "03" and
                // passes, while "smoke_7" gives "7" and fails.
                std::string tail = f.substr(prefix.size());
                if (!tail.empty() && tail[0] == '_') tail = tail.substr(1);
                EXPECT_TRUE(tail.size() == 2 && isdigit(tail[0]) && isdigit(tail[1]))
                    << f << " is not a clip frame";
            }
        }
    }
}

// Loads each BMFont XML file and its single page, then checks the layout, spacing and ink of every
// printable ASCII glyph.
TEST(GeneratedAssets, FontsCarryEveryPrintableCharacter) {
    for (const std::string name : {"cpix7", "cpix9", "cpix16"}) {
        SCOPED_TRACE(name);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((assetsDir() / "fonts" / (name + ".fnt")).c_str()));
        pugi::xml_node font = doc.document_element();
        EXPECT_STREQ(font.name(), "font");
        EXPECT_GT(font.child("info").attribute("size").as_int(), 0);
        // The attribute is compared as text, so smooth must be written literally as "0".
        EXPECT_STREQ(font.child("info").attribute("smooth").value(), "0");
        int lineHeight = font.child("common").attribute("lineHeight").as_int();
        EXPECT_GT(lineHeight, 0);
        auto pages = font.child("pages").children("page");
        // Exactly one page. Every glyph coordinate below is then read against that one image.
        ASSERT_EQ(std::distance(pages.begin(), pages.end()), 1);
        EXPECT_EQ(std::string(font.child("pages").child("page").attribute("file").value()),
                  name + ".png");
        Surface page(assetsDir() / "fonts" / (name + ".png"));
        ASSERT_NE(page.s, nullptr);
        // RGBA32 is a byte-order format, so each pixel is the bytes R, G, B, A in memory whatever
        // the host's endianness; p[3] below is alpha.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(page.s, SDL_PIXELFORMAT_RGBA32, 0);
        ASSERT_NE(rgba, nullptr);
        // Glyphs are keyed by id; if an id repeats, the last node read wins.
        std::map<int, pugi::xml_node> chars;
        for (pugi::xml_node c : font.child("chars").children("char"))
            chars[c.attribute("id").as_int()] = c;
        // The space (id 32) must exist, draw nothing (width 0) and still move the pen forward.
        ASSERT_TRUE(chars.count(32));
        EXPECT_EQ(chars[32].attribute("width").as_int(), 0);
        EXPECT_GT(chars[32].attribute("xadvance").as_int(), 0);
        // Ids 33 to 126 cover every printable ASCII character other than the space, and each must
        // be present.
        for (int id = 33; id <= 126; ++id) {
            ASSERT_TRUE(chars.count(id)) << "missing character " << id;
            pugi::xml_node c = chars[id];
            int x = c.attribute("x").as_int(), y = c.attribute("y").as_int();
            int w = c.attribute("width").as_int(), h = c.attribute("height").as_int();
            // x >= 1, y >= 1 and the strict < on the far edges keep every glyph at least one pixel
            // away from each edge of the page. A glyph taller than the line height also fails.
            ASSERT_TRUE(w > 0 && h > 0 && h <= lineHeight && x >= 1 && y >= 1 && x + w < rgba->w &&
                        y + h < rgba->h)
                << "glyph " << id;
            // The advance must exceed the ink width, leaving at least one blank column before the
            // next character.
            EXPECT_GT(c.attribute("xadvance").as_int(), w)
                << "glyph " << id << " touches its neighbour";
            // White ink, fully transparent elsewhere, and some ink in every glyph.
            int ink = 0;
            for (int py = y; py < y + h; ++py)
                for (int px = x; px < x + w; ++px) {
                    // Rows are addressed by pitch, not by width times 4, because SDL may pad each
                    // row.
                    const uint8_t* p =
                        static_cast<const uint8_t*>(rgba->pixels) + py * rgba->pitch + px * 4;
                    // Any pixel with nonzero alpha counts as ink and must be pure white. The
                    // colour of fully transparent pixels is not checked.
                    if (p[3] != 0) {
                        ++ink;
                        EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255)
                            << "glyph " << id << " is not white";
                    }
                }
            EXPECT_GT(ink, 0) << "glyph " << id << " is empty";
        }
        SDL_FreeSurface(rgba);
    }
}

// The ink of one glyph of a generated font page: rows of '#' and '.'.
std::vector<std::string> glyphInk(const std::string& font, int id) {
    // Failures here are reported but do not stop the function, since it returns a value; a missing
    // file leaves c null below.
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file((assetsDir() / "fonts" / (font + ".fnt")).c_str()));
    // The char is found by its id text. For example, '$' is 36 and is looked up as "36".
    pugi::xml_node c = doc.document_element().child("chars").find_child_by_attribute(
        "char", "id", std::to_string(id).c_str());
    Surface page(assetsDir() / "fonts" / (font + ".png"));
    // An empty result means a missing glyph or page, and the caller's ASSERT reports it.
    if (!c || !page.s) return {};
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(page.s, SDL_PIXELFORMAT_RGBA32, 0);
    std::vector<std::string> rows;
    const int x = c.attribute("x").as_int(), y = c.attribute("y").as_int();
    // One string per row of the glyph box, top to bottom, with '#' wherever alpha is nonzero.
    for (int py = y; py < y + c.attribute("height").as_int(); ++py) {
        std::string row;
        for (int px = x; px < x + c.attribute("width").as_int(); ++px)
            row += static_cast<const uint8_t*>(rgba->pixels)[py * rgba->pitch + px * 4 + 3] != 0
                       ? '#'
                       : '.';
        rows.push_back(row);
    }
    SDL_FreeSurface(rgba);
    return rows;
}

// The '$' glyph is checked against 'H' for height and baseline, and then for symmetry, pointed
// ends and inner gaps.
TEST(GeneratedAssets, TheCrystalSignIsACrystalInEveryFont) {
    // The game writes its crystal counts with "$": each pixel font, at one
    // and two pixels per cell (cpix16 is cpix9 doubled), draws it as a
    // crystal as tall as the capitals: pointed at both ends, widest between,
    // mirrored about its ridge (no dollar's S), with its facets drawn.
    for (const std::string font : {"cpix7", "cpix9", "cpix16"}) {
        // Row indices are positions inside each glyph's own box, so first and capitalFirst compare
        // rows within the boxes.
        const std::vector<std::string> sign = glyphInk(font, '$'), capital = glyphInk(font, 'H');
        ASSERT_FALSE(sign.empty() || capital.empty()) << font;
        std::string shown;
        std::vector<int> widths;
        int first = -1, last = -1, capitalFirst = -1, capitalLast = -1;
        for (std::size_t y = 0; y < sign.size(); ++y) {
            shown += sign[y] + "\n";
            const std::string& row = sign[y];
            // A row equal to its reverse is symmetric left to right; one off-centre pixel in any
            // row fails.
            EXPECT_EQ(row, std::string(row.rbegin(), row.rend())) << font << " is not mirrored";
            const auto inkFrom = row.find('#');
            if (inkFrom != std::string::npos) {
                if (first < 0) first = static_cast<int>(y);
                last = static_cast<int>(y);
                // The width is the span from the first to the last ink, gaps included. For
                // example, "..#.#.." gives 4 - 2 + 1 = 3.
                widths.push_back(static_cast<int>(row.rfind('#') - inkFrom + 1));
            }
            if (capital[y].find('#') != std::string::npos) {
                if (capitalFirst < 0) capitalFirst = static_cast<int>(y);
                capitalLast = static_cast<int>(y);
            }
        }
        SCOPED_TRACE(font + ":\n" + shown);
        EXPECT_EQ(first, capitalFirst) << "as tall as the capitals";
        EXPECT_EQ(last, capitalLast) << "standing on the baseline";
        // At least three inked rows are needed, so the top, the widest middle and the bottom can
        // be distinct rows.
        ASSERT_GE(widths.size(), 3u);
        const int widest = *std::max_element(widths.begin(), widths.end());
        const int narrowest = *std::min_element(widths.begin(), widths.end());
        // The first and last inked rows must both be as narrow as the narrowest row, and some row
        // must be wider.
        EXPECT_EQ(widths.front(), narrowest) << "a point on top";
        EXPECT_EQ(widths.back(), narrowest) << "a point below";
        EXPECT_LT(narrowest, widest);
        // Blank cells inside the outline: the facets.
        int facets = 0;
        // Only blanks between a row's first and last ink count. For example, "#.#" adds 1, while
        // outer padding such as "..#.." adds nothing.
        for (const std::string& row : sign) {
            const auto from = row.find('#'), to = row.rfind('#');
            if (from != std::string::npos)
                facets += static_cast<int>(std::count(row.begin() + from, row.begin() + to, '.'));
        }
        EXPECT_GT(facets, 0) << "a solid blot";
    }
}

// n & (n - 1) clears the lowest set bit, so it is zero only for powers of two. For example, 256 &
// 255 = 0 passes, while 320 & 319 = 256 fails.
TEST(GeneratedAssets, StandaloneImagesHaveTheirShapes) {
    for (int i = 1; i <= 5; ++i) {
        Surface bg(assetsDir() / ("bg" + std::to_string(i) + ".png"));
        ASSERT_NE(bg.s, nullptr) << i;
        // Repeating textures must be powers of two, or the padding would scroll into view.
        EXPECT_TRUE((bg.s->w & (bg.s->w - 1)) == 0 && (bg.s->h & (bg.s->h - 1)) == 0) << "bg" << i;
    }
    // The ending picture exists at both scales; HD must be exactly twice SD in each dimension.
    Surface sd(assetsDir() / "ending.png"), hd(assetsDir() / "hd" / "ending.png");
    ASSERT_TRUE(sd.s && hd.s);
    EXPECT_GT(sd.s->h, 480);  // taller than the stage: the ending camera climbs it
    EXPECT_TRUE(hd.s->w == 2 * sd.s->w && hd.s->h == 2 * sd.s->h);
    // These two single images are only loaded and held to the same 2048-pixel cap as the atlases.
    for (const char* other : {"t_end.png", "loading.png"}) {
        Surface s(assetsDir() / other);
        ASSERT_NE(s.s, nullptr) << other;
        EXPECT_LE(std::max(s.s->w, s.s->h), 2048);
    }
}

// Both particle files must be XML that holds each listed element exactly once and keeps its key
// values in range.
TEST(GeneratedAssets, EmitterFilesWriteEveryElement) {
    // pugixml matches element names case-sensitively, so the mixed case here, such as
    // "FinishParticleSizeVariance", must be written exactly.
    const std::vector<std::string> elements = {"sourcePositionVariance",
                                               "gravity",
                                               "emitterType",
                                               "maxParticles",
                                               "particleLifeSpan",
                                               "particleLifespanVariance",
                                               "startParticleSize",
                                               "startParticleSizeVariance",
                                               "finishParticleSize",
                                               "FinishParticleSizeVariance",
                                               "angle",
                                               "angleVariance",
                                               "rotationStart",
                                               "rotationStartVariance",
                                               "rotationEnd",
                                               "rotationEndVariance",
                                               "speed",
                                               "speedVariance",
                                               "radialAcceleration",
                                               "radialAccelVariance",
                                               "tangentialAcceleration",
                                               "tangentialAccelVariance",
                                               "maxRadius",
                                               "maxRadiusVariance",
                                               "minRadius",
                                               "minRadiusVariance",
                                               "rotatePerSecond",
                                               "rotatePerSecondVariance",
                                               "startColor",
                                               "startColorVariance",
                                               "finishColor",
                                               "finishColorVariance",
                                               "blendFuncSource",
                                               "blendFuncDestination"};
    // Both blend values must be one of these integers; any other value fails.
    const std::set<int> blends = {0, 1, 768, 769, 770, 771, 772, 773, 774, 775};
    for (const char* name : {"explosion.pex", "debris2.pex"}) {
        SCOPED_TRACE(name);
        std::ifstream in(assetsDir() / name);
        // The first byte must be '<', so nothing, not even whitespace or a byte-order mark, may
        // precede the markup.
        ASSERT_EQ(in.peek(), '<');
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((assetsDir() / name).c_str()));
        pugi::xml_node root = doc.document_element();
        // The root must not be an atlas or font root, which guards against another generated XML
        // file being written under this name.
        EXPECT_STRNE(root.name(), "TextureAtlas");
        EXPECT_STRNE(root.name(), "font");
        // Each listed element must appear exactly once under the root, so both a missing element
        // and a doubled one fail.
        for (const std::string& e : elements) {
            auto found = root.children(e.c_str());
            EXPECT_EQ(std::distance(found.begin(), found.end()), 1) << e;
        }
        EXPECT_GT(root.child("maxParticles").attribute("value").as_int(), 0);
        EXPECT_GT(root.child("particleLifeSpan").attribute("value").as_double(), 0);
        EXPECT_TRUE(blends.count(root.child("blendFuncSource").attribute("value").as_int()));
        EXPECT_TRUE(blends.count(root.child("blendFuncDestination").attribute("value").as_int()));
    }
}

TEST(GeneratedAssets, EverySoundDecodes) {
    // Without a sound device (CI), decode through the dummy driver.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
        Mix_OpenAudio(22050, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        // Audio is shut down before the retry, so the next init starts afresh with the dummy
        // driver named on the following line.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(22050, MIX_DEFAULT_FORMAT, 2, 1024), 0) << Mix_GetError();
    }
    // The expected number of effects and music tracks is pinned here, so adding or removing a
    // sound must update these counts.
    EXPECT_EQ(assetgen::effectNames().size(), 49u);
    EXPECT_EQ(assetgen::musicNames().size(), 3u);
    // Mix_LoadWAV converts to the format opened above. MIX_DEFAULT_FORMAT is signed 16-bit, which
    // is why abuf is read as int16_t.
    auto check = [](const fs::path& file, bool silent) {
        Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
        ASSERT_NE(chunk, nullptr) << file << ": " << Mix_GetError();
        EXPECT_GT(chunk->alen, 0u) << file;
        bool sound = false;
        const int16_t* s = reinterpret_cast<const int16_t*>(chunk->abuf);
        // The scan stops at the first sample whose magnitude exceeds 1000. A file with none counts
        // as silent, and only the effect named "silent" may be silent.
        for (Uint32 i = 0; i < chunk->alen / 2 && !sound; ++i) sound = std::abs(s[i]) > 1000;
        EXPECT_EQ(sound, !silent) << file;
        Mix_FreeChunk(chunk);
    };
    for (const std::string& name : assetgen::effectNames())
        check(assetsDir() / "soundfx" / (name + ".wav"), name == "silent");
    for (const std::string& name : assetgen::musicNames())
        check(assetsDir() / "music" / (name + ".wav"), false);
    // Audio is closed only after every file has been checked.
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Generates the assets twice from the source folder and compares every file byte for byte with the
// other run and with the build's own copy.
TEST(GeneratedAssets, GenerationWritesTheSameBytesEveryRun) {
    testsupport::TempDir first, second;
    const fs::path source = testsupport::sourceDir() / "tools" / "assetgen";
    // The two runs write into separate temporary folders, so nothing left over by one run can
    // affect the other.
    assetgen::generateAssets(source, first.path());
    assetgen::generateAssets(source, second.path());
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        // The whole file is read as bytes. A file missing from the other tree reads as empty, and
        // so differs unless the original is empty as well.
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    int files = 0;
    // Only files present in the first run are compared. Directories and other non-regular entries
    // are skipped and not counted.
    for (const auto& entry : fs::recursive_directory_iterator(first.path())) {
        if (!entry.is_regular_file()) continue;
        fs::path rel = fs::relative(entry.path(), first.path());
        ++files;
        EXPECT_EQ(read(entry.path()), read(second.path() / rel)) << rel << " differs between runs";
        EXPECT_EQ(read(entry.path()), read(assetsDir() / rel))
            << rel << " differs from the build's copy";
    }
    // Fewer than 61 files means the generator wrote too little, even if every file it did write
    // matches.
    EXPECT_GT(files, 60);
}

// Every sound file holds its synthesised samples in the mixer's format, so
// the game's sound loads it as it is: each decoded frame is the source
// sample, rounded, in both channels. The music is played from its file.
TEST(GeneratedAssets, SoundsDecodeToTheirSourceSamples) {
    // The shared mixer must be open before any Sound can load, and it is closed once both lists
    // are done.
    ASSERT_TRUE(platform::SoundMixer::open());
    // An ASSERT inside this lambda returns only from the lambda, so the remaining files are still
    // checked.
    auto check = [](const std::string& name, const fs::path& file, bool streamed) {
        SCOPED_TRACE(name);
        const std::vector<float> source = assetgen::soundSamples(name);
        auto sound = std::make_shared<platform::Sound>();
        ASSERT_TRUE(sound->loadNow(file.string())) << sound->loadError();
        // Effects must load whole into memory; the music must be flagged as streamed from its
        // file.
        EXPECT_EQ(sound->isStreamed(), streamed);
        const auto decoded = sound->samples();
        // Decoded audio is interleaved stereo, two values per source sample. For example, 1000
        // source samples must decode to 2000 values.
        ASSERT_EQ(decoded.size(), source.size() * 2);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < source.size(); ++i) {
            // Each left value may differ from the source sample's PCM value by at most 1 for
            // rounding, and each right value must equal its left value exactly.
            const int expected = assetgen::Synth::pcm(source[i]);
            if (std::abs(decoded[2 * i] - expected) > 1 || decoded[2 * i + 1] != decoded[2 * i])
                ++wrong;
        }
        EXPECT_EQ(wrong, 0u);
    };
    for (const std::string& name : assetgen::effectNames())
        check(name, assetsDir() / "soundfx" / (name + ".wav"), false);
    for (const std::string& name : assetgen::musicNames())
        check(name, assetsDir() / "music" / (name + ".wav"), true);
    platform::SoundMixer::close();
}

// The extruded tile sets are the plain ones as the game would extrude them.
TEST(GeneratedAssets, ExtrudedTileSetsMatchTheGamesExtrusion) {
    // The second value of each pair is passed to extrude as g; the hd/ folder uses twice the SD
    // value, as with the atlases.
    for (const auto& [folder, g] :
         {std::pair{std::string(), 48}, std::pair{std::string("hd/"), 96}}) {
        SCOPED_TRACE(folder);
        const auto plain = platform::readImageFile(assetsDir() / (folder + "tileset.png"));
        const auto extruded =
            platform::readImageFile(assetsDir() / (folder + "tileset_extruded.png"));
        ASSERT_TRUE(plain && extruded);
        // The expected image is made by the game's own extrusion from the plain tileset, so any
        // change to either side shows up here.
        const auto expected = kel::tilemap::Tileset::extrude(*plain, g);
        EXPECT_EQ(extruded->width, expected.width);
        EXPECT_EQ(extruded->height, expected.height);
        // Pixel buffers must be identical, not just close, because the sizes are compared first
        // and then every pixel.
        EXPECT_TRUE(extruded->pixels == expected.pixels);
    }
}
