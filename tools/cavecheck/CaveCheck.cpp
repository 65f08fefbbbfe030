/*
 * Checks an installation's tile table text, tile atlas pictures and map file, adding one message
 * to a Report for each broken rule. checkInstallation points relative file lookups at the
 * installation, loads the assets through the shared AssetManager, installs a RecordingEngine so a
 * Tileset can be built on a fake recording context, and then runs the checks. The text checks read
 * the raw files line by line so messages can name file lines. checkTileTable, checkTilePictures
 * and checkMaps work on the game's parsed Tileset and MapCollection, and checkMaps also builds a
 * FlightGrid per map and compares maps against each other and across levels. renderInstallation
 * uses the same loading steps to pass chosen maps to renderColumn.
 */
#include "tools/cavecheck/CaveCheck.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "engine/render/core/Engine.h"
#include "foundation/core/AssetManager.h"
#include "foundation/tilemap/TileTypes.h"
#include "platform/Files.h"
#include "platform/Timers.h"
#include "platform/gpu/FakeContext3D.h"
#include "tools/assetgen/CaveFlight.h"
#include "tools/assetgen/CaveShapes.h"

namespace cavecheck {

namespace fs = std::filesystem;
using assetgen::cave::FlightGrid;

namespace {

// Number of tile ids, 0 to 199. It is both the line count of the tile table and the cell count of
// the 20 x 10 atlas.
constexpr int TILES = 200;
// Maps are MAP x MAP tiles, so a map holds 400 cells, stored row by row (cell k is at column k %
// 20, row k / 20).
constexpr int MAP = 20;
// Edge of one tile in points. Pixel sizes are this times the picture scale.
constexpr double T = 48;
// Edge of a whole map in points: 20 * 48 = 960.
constexpr double MAP_POINTS = MAP * T;

// Always returns at least one element. Empty text gives one empty string, and neighbouring
// separators give empty fields, so "a,,b" gives "a", "", "b". A trailing separator also gives a
// final empty field, which is how a final line feed shows up as an extra empty line.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(sep, start);
        if (at == std::string::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Accepts only decimal digits, with one leading '-' when allowNegative is set. A lone "-" and "+5"
// are rejected. The length limit of 9 characters keeps every accepted string within int range, so
// callers can pass it to std::stoi without it throwing.
bool isInteger(const std::string& s, bool allowNegative = false) {
    if (s.empty()) return false;
    std::size_t i = 0;
    if (allowNegative && s[0] == '-') i = 1;
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return s.size() < 10;
}

// std::strtod must consume the whole string, so "1.5" and "1e3" pass and "1.5x" fails. strtod also
// skips leading whitespace and reads forms such as "inf".
bool isNumber(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return end && *end == '\0';
}

// Shortens quoted file content in messages to 40 bytes and marks the cut with an ellipsis.
std::string clip(const std::string& s) {
    return s.size() > 40 ? s.substr(0, 40) + "…" : s;
}

std::string tableLine(std::size_t line) {
    return "tileset.txt: line " + std::to_string(line + 1) + " (tile " + std::to_string(line) +
           "): ";
}

std::string blockAt(std::size_t block, std::size_t lineOfBlock) {
    return "maps.txt: block " + std::to_string(block + 1) + " (line " +
           std::to_string(block * 6 + lineOfBlock + 1) + "): ";
}

// Entity codes of the map file and the properties each may carry.
const std::map<int, std::set<std::string>>& entityCodes() {
    // Built once, on the first call, by an immediately invoked lambda. Code 24 first gets an empty
    // set and is then assigned {"delay"}, so mines keep only that property. Codes 40 and 41 share
    // the gate properties.
    static const std::map<int, std::set<std::string>> codes = [] {
        std::map<int, std::set<std::string>> c;
        c[1] = {};
        c[2] = {"text", "radius"};
        for (int k : {10, 11, 12, 24, 30, 31, 32}) c[k] = {};
        c[24] = {"delay"};
        for (int k = 20; k <= 23; ++k) c[k] = {"cycleOn", "cycleOff", "cycleStart"};
        for (int k : {40, 41}) c[k] = {"linkID", "cycleClosed", "cycleOpen", "cycleStart"};
        c[50] = {"linkID"};
        // Scenery: the subtypes the scenery has pictures for ("vines1" to "mole").
        for (int k = 60; k <= 72; ++k) c[k] = {};
        return c;
    }();
    return codes;
}

// Accepted map types: 1 to 5 are the levels, 11 is the start map, and 21 to 25 are transition
// maps, whose level is the type minus 20 in checkMaps.
bool validType(int type) {
    return (type >= 1 && type <= 5) || type == 11 || (type >= 21 && type <= 25);
}

}  // namespace

// ------------------------------------------------------------------ texts

void checkTileTableText(const std::string& text, Report& report) {
    // Line index i is tile id i. A file ending with a line feed yields one more empty element than
    // it has lines, and that element is reported as a stray empty line after tile 199.
    const auto lines = split(text, '\n');
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // A line with a carriage return is reported once and not parsed further, so a CRLF file
        // does not also flood the report with field errors.
        if (line.find('\r') != std::string::npos) {
            report.add(tableLine(i) + "carriage return (Windows line end); use line feeds only");
            continue;
        }
        // Lines past tile 199 are reported, not parsed.
        if (i >= TILES) {
            report.add(tableLine(i) +
                       (line.empty() ? "stray empty line after the last tile"
                                     : "stray line \"" + clip(line) + "\" after the last tile"));
            continue;
        }
        // The shape may not be negative, but the mirror fields may be, so that a negative partner
        // reaches the range check below with its own message rather than failing as a malformed
        // line.
        const auto fields = split(line, ',');
        if (fields.size() < 3 || !isInteger(fields[0]) || !isInteger(fields[1], true) ||
            !isInteger(fields[2], true)) {
            report.add(tableLine(i) + "\"" + clip(line) +
                       "\" is no tile line (shape,mirrorX,mirrorY[,name:value])");
            continue;
        }
        // isInteger has already bounded the fields, so these std::stoi calls cannot throw.
        if (std::stoi(fields[0]) > 26) report.add(tableLine(i) + "unknown shape code " + fields[0]);
        for (int k : {1, 2})
            if (std::stoi(fields[k]) < 0 || std::stoi(fields[k]) >= TILES)
                report.add(tableLine(i) + "mirror partner " + fields[k] + " is no tile id");
        // Fields after the third must be exactly "spikes:1" or "spikes:0". Any other key, value or
        // form is reported once per field.
        for (std::size_t f = 3; f < fields.size(); ++f) {
            const auto kv = split(fields[f], ':');
            if (kv.size() != 2 || kv[0] != "spikes" || (kv[1] != "1" && kv[1] != "0"))
                report.add(tableLine(i) + "unknown property \"" + clip(fields[f]) +
                           "\" (the game reads spikes:1)");
        }
    }
    if (lines.size() < TILES)
        report.add("tileset.txt: " + std::to_string(lines.size()) +
                   " lines; a line for every tile id 0 to 199 is needed (missing from line " +
                   std::to_string(lines.size() + 1) + ")");
    // Tiles 0 and 1 have fixed lines: the empty tile mirrors to itself with shape 0, and the full
    // tile mirrors to itself with shape 1.
    if (!lines.empty() && lines[0] != "0,0,0")
        report.add(tableLine(0) + "the empty tile must be \"0,0,0\"");
    if (lines.size() > 1 && lines[1] != "1,1,1")
        report.add(tableLine(1) + "the full tile must be \"1,1,1\"");
}

void checkMapFileText(const std::string& text, Report& report) {
    const auto lines = split(text, '\n');
    if (lines.size() % 6 != 0) {
        const std::size_t extra = lines.size() % 6;
        report.add("maps.txt: line " + std::to_string(lines.size() - extra + 1) + ": " +
                   std::to_string(extra) +
                   " stray line(s) after the last complete block (blocks are six lines; the "
                   "file ends without a final line feed)");
    }
    // A partial last block is still checked. Its missing lines read as empty through the helper
    // below.
    for (std::size_t b = 0; b * 6 < lines.size(); ++b) {
        // Returns a line of block b, or a shared static empty string when the line lies past the
        // end of the file, so the checks below never index out of range.
        auto line = [&](std::size_t k) -> const std::string& {
            static const std::string none;
            return b * 6 + k < lines.size() ? lines[b * 6 + k] : none;
        };
        bool crlf = false;
        // Every carriage return in the block is reported, and then the block is skipped, because
        // its fields would all carry the stray character.
        for (std::size_t k = 0; k < 6 && b * 6 + k < lines.size(); ++k)
            if (line(k).find('\r') != std::string::npos) {
                report.add(blockAt(b, k) +
                           "carriage return (Windows line end); use line feeds only");
                crlf = true;
            }
        if (crlf) continue;
        // When the first line is not "MAP", the block boundaries are probably off, so the rest of
        // this block is not checked.
        if (line(0) != "MAP") {
            report.add(blockAt(b, 0) + "expected \"MAP\", found \"" + clip(line(0)) +
                       "\" (a stray or missing line puts the blocks out of step)");
            continue;
        }
        // The header fields are width, height, tile set name, map type, name, two booleans and
        // rarity, in that order. The checks run only when all eight fields are present.
        const auto h = split(line(1), ',');
        if (h.size() != 8) {
            report.add(blockAt(b, 1) + "the header needs 8 fields, found " +
                       std::to_string(h.size()));
        } else {
            if (h[0] != "20" || h[1] != "20") report.add(blockAt(b, 1) + "maps are 20 x 20 tiles");
            if (h[2] != "tileset")
                report.add(blockAt(b, 1) + "tile set \"" + h[2] + "\" is not \"tileset\"");
            // isInteger runs first, so std::stoi sees only short digit strings. A negative or
            // non-numeric type is reported as unknown.
            if (!isInteger(h[3]) || !validType(std::stoi(h[3])))
                report.add(blockAt(b, 1) + "unknown map type \"" + clip(h[3]) + "\"");
            if (h[4].empty()) report.add(blockAt(b, 1) + "the map has no name");
            for (int k : {5, 6})
                if (h[k] != "true" && h[k] != "false")
                    report.add(blockAt(b, 1) + "\"" + clip(h[k]) + "\" is neither true nor false");
            // Rarity must be 0, 1 or 2. checkMaps treats rarity 2 as the singularity map of a
            // level.
            if (h[7] != "0" && h[7] != "1" && h[7] != "2")
                report.add(blockAt(b, 1) + "unknown rarity \"" + clip(h[7]) + "\"");
        }
        const auto ids = split(line(3), ',');
        if (ids.size() != 400)
            report.add(blockAt(b, 3) + std::to_string(ids.size()) + " tile ids; a map has 400");
        for (std::size_t k = 0; k < ids.size(); ++k) {
            // Valid ids are 0 to 199, or 1000 to 1199 for a tile used as background (the id plus
            // 1000).
            const bool ok = isInteger(ids[k]) &&
                            ((std::stoi(ids[k]) < TILES) ||
                             (std::stoi(ids[k]) >= 1000 && std::stoi(ids[k]) < 1000 + TILES));
            if (!ok) {
                report.add(blockAt(b, 3) + "cell (" + std::to_string(k % 20) + ", " +
                           std::to_string(k / 20) + "): \"" + clip(ids[k]) + "\" is no tile id");
                // Only the first bad cell of a map is reported, because one shifted separator
                // would otherwise make every later cell wrong.
                break;
            }
        }
        // An empty entity line ends the checks of this block. Every map needs at least its landing
        // pad.
        if (line(5).empty()) {
            report.add(blockAt(b, 5) + "the map has no entities (every map has its pad)");
            continue;
        }
        // Entity records are separated by ';', and their fields by ','. Each record needs an
        // integer code and numeric x and y, then optional key:value properties.
        const auto records = split(line(5), ';');
        for (std::size_t r = 0; r < records.size(); ++r) {
            const std::string where = blockAt(b, 5) + "record " + std::to_string(r + 1) + " \"" +
                                      clip(records[r]) + "\": ";
            const auto f = split(records[r], ',');
            // Records with a malformed head, or with a code that has no entry in entityCodes, get
            // one message each and their properties are not examined.
            if (f.size() < 3 || !isInteger(f[0]) || !isNumber(f[1]) || !isNumber(f[2])) {
                report.add(where + "not \"code,x,y[,key:value]\"");
                continue;
            }
            const auto code = entityCodes().find(std::stoi(f[0]));
            if (code == entityCodes().end()) {
                report.add(where + "unknown entity code " + f[0]);
                continue;
            }
            // Keys already seen in this record, used to report a repeated property.
            std::set<std::string> seen;
            for (std::size_t k = 3; k < f.size(); ++k) {
                const auto kv = split(f[k], ':');
                // A property needs exactly one ':' and a non-empty value. It must also be one of
                // the keys entityCodes lists for the code, and it must not repeat.
                if (kv.size() != 2 || kv[1].empty()) {
                    report.add(where + "property \"" + clip(f[k]) + "\" is not key:value");
                    continue;
                }
                if (!code->second.contains(kv[0])) {
                    report.add(where + "entity code " + f[0] + " has no property \"" + kv[0] +
                               "\"");
                    continue;
                }
                if (!seen.insert(kv[0]).second)
                    report.add(where + "property \"" + kv[0] + "\" twice");
                // Every allowed property except "text" carries a whole number, read later with
                // getNamedPropertyAsInteger.
                if (kv[0] != "text" && !isInteger(kv[1]))
                    report.add(where + "property \"" + kv[0] + "\" is not a whole number");
            }
        }
    }
}

// ------------------------------------------------------------------ tiles

void checkTileTable(const kel::tilemap::Tileset& tileset, Report& report) {
    using assetgen::cave::mirrorShapeX;
    using assetgen::cave::mirrorShapeY;
    // The per-tile checks below index partners by id, so they run only when the parsed table has
    // exactly 200 records.
    if (tileset.tileCount() != TILES) {
        report.add("tileset.txt: the tile set holds " + std::to_string(tileset.tileCount()) +
                   " tile records; it needs 200");
        return;
    }
    // Checks the parsed mirror relations: the partner's shape must be the mirrored shape, the
    // relation must return to the tile, and spikes must agree across a left-right pair.
    for (uint32_t id = 0; id < TILES; ++id) {
        const auto& d = tileset.getTileData(id);
        const int shape = static_cast<int>(d.tileType());
        if (shape > 26) continue;  // reported with the text
        const int mx = d.mirrorX(), my = d.mirrorY();
        if (shape == 0 && mx == 0 && my == 0) continue;  // empty, like tile 0
        // Partners outside 0..199 were already reported by the text check and cannot be looked up
        // here.
        if (mx < 0 || mx >= TILES || my < 0 || my >= TILES) continue;
        const auto& px = tileset.getTileData(mx);
        const auto& py = tileset.getTileData(my);
        // When the left-right partner's shape is wrong, only that is reported. Otherwise, a
        // non-empty tile's partner must have the opposite horizontal sign and the same vertical
        // sign.
        if (static_cast<int>(px.tileType()) != mirrorShapeX(shape))
            report.add(tableLine(id) + "left-right partner " + std::to_string(mx) + " has shape " +
                       std::to_string(px.tileType()) + ", the mirror image of shape " +
                       std::to_string(shape) + " is " + std::to_string(mirrorShapeX(shape)));
        else if (shape != 0 && (px.signX() != -d.signX() || px.signY() != d.signY()))
            report.add(tableLine(id) + "left-right partner " + std::to_string(mx) +
                       " does not flip the horizontal sign");
        // The top-bottom partner is checked only for shape, against mirrorShapeY.
        if (static_cast<int>(py.tileType()) != mirrorShapeY(shape))
            report.add(tableLine(id) + "top-bottom partner " + std::to_string(my) + " has shape " +
                       std::to_string(py.tileType()));
        // Mirroring must be an involution: the partner of the partner is the tile itself. For
        // example, if tile 7 names 8 as its left-right partner, tile 8 must name 7.
        if (px.mirrorX() != static_cast<int>(id))
            report.add(tableLine(id) + "left-right partner " + std::to_string(mx) +
                       " does not mirror back to " + std::to_string(id));
        if (py.mirrorY() != static_cast<int>(id))
            report.add(tableLine(id) + "top-bottom partner " + std::to_string(my) +
                       " does not mirror back to " + std::to_string(id));
        // Spikes are compared only with the left-right partner.
        if (px.getNamedProperty("spikes") != d.getNamedProperty("spikes"))
            report.add(tableLine(id) + "left-right partner " + std::to_string(mx) +
                       " differs in spikes");
        // Spikes need collision, so a shape 0 tile may not carry spikes:1.
        if (d.getNamedProperty("spikes") == 1 && shape == 0)
            report.add(tableLine(id) + "spikes on a tile without collision");
        // Tile 0 is the empty tile, so a solid tile whose left-right partner is 0 would turn into
        // empty space when mirrored.
        if (id > 0 && shape != 0 && mx == 0)
            report.add(tableLine(id) + "a solid tile mirrors to the empty tile");
    }
}

namespace {

// Alpha is the top byte of the ARGB value, 0 to 255.
int alphaAt(const platform::RgbaImage& image, int x, int y) {
    return static_cast<int>(image.argbAt(x, y) >> 24);
}

// 0 clearly outside the solid part, 1 clearly inside, -1 on its outline.
int insideness(int shape, double u, double v, double margin) {
    // Samples solidAt at nine points, the point itself and eight neighbours offset by margin in u
    // and v, and counts how many are solid. u and v are coordinates within a tile, from 0 to 1.
    int inside = 0;
    for (double dy : {-margin, 0.0, margin})
        for (double dx : {-margin, 0.0, margin})
            inside += assetgen::cave::solidAt(shape, u + dx, v + dy);
    // All nine solid means clearly inside, none means clearly outside, and anything between lies
    // near the outline, where the picture is not judged.
    return inside == 9 ? 1 : inside == 0 ? 0 : -1;
}

}  // namespace

// ppp is pixels per point: 1 for the normal atlas and 2 for the HD one. The atlas holds 20 columns
// by 10 rows of tiles in id order.
void checkTilePictures(const platform::RgbaImage& image, int ppp,
                       const kel::tilemap::Tileset& tileset, Report& report) {
    // Tile edge in pixels. For ppp 2, g is 96, and the atlas must be 1920 x 960.
    const int g = 48 * ppp;
    const std::string file = ppp == 1 ? "assets/tileset.png" : "assets/hd/tileset.png";
    if (image.width != 20 * g || image.height != 10 * g) {
        report.add(file + ": " + std::to_string(image.width) + " x " +
                   std::to_string(image.height) + " pixels; it needs " + std::to_string(20 * g) +
                   " x " + std::to_string(10 * g));
        return;
    }
    auto where = [&](int id) {
        return file + ": tile " + std::to_string(id) + " (row " + std::to_string(id / 20) +
               ", column " + std::to_string(id % 20) + "): ";
    };
    // Also bounded by the parsed tile count, so a short tile table does not cause reads past its
    // records.
    for (int id = 0; id < TILES && id < static_cast<int>(tileset.tileCount()); ++id) {
        const auto& d = tileset.getTileData(id);
        const int shape = static_cast<int>(d.tileType());
        const int x0 = (id % 20) * g, y0 = (id / 20) * g;
        int wrong = 0, opaque = 0;
        for (int j = 0; j < g; ++j)
            for (int i = 0; i < g; ++i) {
                const int a = alphaAt(image, x0 + i, y0 + j);
                // Alpha above 8 counts as opaque.
                opaque += a > 8;
                if (shape == 0 || shape > 26) continue;
                // The pixel centre is sampled, with a margin of one and a half pixels, so pixels
                // along the outline are never counted as wrong.
                const int in = insideness(shape, (i + 0.5) / g, (j + 0.5) / g, 1.5 / g);
                // A clearly solid pixel must be nearly opaque (alpha 250 or more), and a clearly
                // empty pixel nearly transparent (alpha 8 or less). Empty tiles and unknown shapes
                // skip this test.
                if ((in == 1 && a < 250) || (in == 0 && a > 8)) ++wrong;
            }
        if (wrong > 0)
            report.add(where(id) + std::to_string(wrong) +
                       " pixels disagree with the solid part of shape " + std::to_string(shape));
        // opaque is counted even for shape 0, so this can check that tile 0 has no visible pixels
        // at all.
        if (id == 0 && opaque > 0) report.add(where(id) + "the empty tile must be transparent");
        // The partner shows the mirrored outline.
        const int mx = d.mirrorX();
        // Tiles whose partner is 0 or out of range have no picture to compare.
        if (mx <= 0 || mx >= TILES) continue;
        // Left corner and top of the partner's cell. Despite its name, my0 is a pixel y, not a
        // top-bottom partner.
        const int mx0 = (mx % 20) * g, my0 = (mx / 20) * g;
        int differ = 0;
        // Pixel (i, j) of this tile is compared with pixel (g - 1 - i, j) of its partner, its
        // horizontal mirror image. A pair counts as different when their alphas differ by more
        // than 96.
        for (int j = 0; j < g; ++j)
            for (int i = 0; i < g; ++i)
                differ += std::abs(alphaAt(image, x0 + i, y0 + j) -
                                   alphaAt(image, mx0 + g - 1 - i, my0 + j)) > 96;
        // Up to 1% of the tile may differ, to allow for antialiasing. For g 48 that is 2304 / 100
        // = 23 pixels.
        if (differ > g * g / 100)
            report.add(where(id) + "its left-right partner " + std::to_string(mx) +
                       " does not show the mirrored outline (" + std::to_string(differ) +
                       " pixels differ)");
    }
}

// ------------------------------------------------------------------ maps

namespace {

// Per-map results from the first pass of checkMaps, used afterwards to compare maps across levels.
struct MapFacts {
    std::string where;  // "maps.txt: block N "name" (line L): "
    // Points into the MapCollection passed to checkMaps, so it is valid only during that call.
    const kel::tilemap::MapData* map = nullptr;
    // type is the map type code, and level is derived from it: the start map counts as level 1,
    // and transition map 2x counts as level x.
    int type = 0, level = 0;
    std::map<int, int> counts;  // by entity kind after chunk construction
    // y positions of the map's landing pads, in map points, used for the fuel estimate.
    std::vector<double> padYs;
    // Number of cells whose tile carries spikes:1.
    int spikes = 0;
    // Share of free flying room reported by the map's FlightGrid. A smaller share means narrower
    // passages.
    double freeShare = 0;
    double climb = 0;  // shortest flight from the bottom opening to the top, in points
    // Mines, lasers, one per four spiked tiles and every gate not linked with 99.
    int hazards = 0;
};

// Groups entity codes by pool. Crystals 10-12 map to 10, lasers 20-23 to 20, specials 30-32 to 30,
// vertical gate 41 to 40, and scenery 60 and above to 60. Other codes stand for themselves, for
// example mines (24) and gate triggers (50).
int kindOf(int code) {
    if (code >= 10 && code <= 12) return 10;
    if (code >= 20 && code <= 23) return 20;
    if (code >= 30 && code <= 32) return 30;
    if (code == 41) return 40;
    if (code >= 60) return 60;
    return code;
}

// Kind to display name and pool capacity, the largest number of that kind that three maps streamed
// together may hold.
const std::map<int, std::pair<const char*, int>>& pools() {
    static const std::map<int, std::pair<const char*, int>> p = {
        {1, {"landing pads", 3}},    {2, {"message triggers", 3}}, {10, {"crystals", 60}},
        {20, {"mining lasers", 12}}, {24, {"mines", 40}},          {30, {"special items", 10}},
        {40, {"gateways", 6}},       {50, {"gate triggers", 10}},  {60, {"scenery", 10}}};
    return p;
}

// Pad spacing of world generation, by level, in points.
const double MIN_SPACING[5] = {960, 2000, 2400, 2800, 3000};
// Both tables are indexed by level minus 1.
const double MAX_SPACING[5] = {2500, 3000, 3600, 4200, 4800};
// A fresh ship: 2000 units of fuel, one burnt per frame step of thrust, at
// most 3.4 points per frame step.
constexpr double FRESH_FUEL = 2000;
// Used with FRESH_FUEL: flying a distance d takes at least d / 3.4 frame steps, and so that much
// fuel.
constexpr double MAX_SPEED = 3.4;

}  // namespace

// image is the normal-scale atlas. Only its alpha channel is read, to tell whether a tile id has a
// picture at all.
void checkMaps(const kel::tilemap::MapCollection& collection, const kel::tilemap::Tileset& tileset,
               const platform::RgbaImage& image, Report& report) {
    // Tile edge in pixels, taken from the atlas width: 960 / 20 = 48 for the normal atlas.
    const int g = image.width / 20;
    // Samples every second pixel in each direction and stops at the first pixel with alpha above
    // 8. A faint picture that shows only on the skipped pixels would count as missing.
    auto pictureOpaque = [&](int id) {
        if (g <= 0 || id < 0 || id >= TILES) return false;
        for (int j = 0; j < g; j += 2)
            for (int i = 0; i < g; i += 2)
                if (alphaAt(image, (id % 20) * g + i, (id / 20) * g + j) > 8) return true;
        return false;
    };
    // Ids of 1000 or more are background and never collide, so their shape is 0. Ids without a
    // table record count as solid (1), which keeps the flight checks from passing through unknown
    // tiles.
    auto shapeOfId = [&](uint32_t id) -> int {
        if (id >= 1000) return 0;
        if (id >= tileset.tileCount()) return 1;
        return static_cast<int>(tileset.getTileData(id).tileType());
    };

    std::vector<MapFacts> facts;
    std::vector<int> bottomProfile, topProfile;
    // Maps that fail the size check are left out of facts, so the level checks that follow see
    // only well-formed maps.
    for (std::size_t b = 0; b < collection.maps.size(); ++b) {
        const auto& m = *collection.maps[b];
        MapFacts f;
        f.map = &m;
        f.type = static_cast<int>(m.typeCode);
        // For example, type 11 gives level 1, type 23 gives level 3, and type 4 gives level 4.
        f.level = f.type == 11 ? 1 : f.type > 20 ? f.type - 20 : f.type;
        // The block number and line assume map b was read from the b-th six-line block of the
        // file.
        f.where = "maps.txt: block " + std::to_string(b + 1) + " \"" + m.mapID + "\" (line " +
                  std::to_string(b * 6 + 1) + "): ";
        if (m.mapWidth != MAP || m.mapHeight != MAP || m.tileData().size() != 400 ||
            m.tilesetID != "tileset") {
            report.add(f.where + "not a 20 x 20 map of the tile set \"tileset\"");
            continue;
        }
        const auto& tiles = m.tileData();
        for (std::size_t k = 0; k < tiles.size(); ++k) {
            const uint32_t id = tiles[k];
            const std::string cell =
                f.where + "cell (" + std::to_string(k % 20) + ", " + std::to_string(k / 20) + "): ";
            // A background id must name an existing tile with no collision and with a picture. For
            // example, 1005 is accepted only if tile 5 has shape 0 and some opaque pixel.
            if (id >= 1000) {
                const uint32_t base = id - 1000;
                if (base >= tileset.tileCount() || shapeOfId(base) != 0 || !pictureOpaque(base))
                    report.add(cell + "background tile " + std::to_string(id) +
                               " is not a background picture");
            } else if (id >= tileset.tileCount()) {
                report.add(cell + "tile " + std::to_string(id) + " has no line in the tile table");
            } else if (id != 0 && shapeOfId(id) == 0) {
                report.add(cell + "tile " + std::to_string(id) +
                           " has no collision; use it as background (+1000)");
            } else if (id != 0 && !pictureOpaque(static_cast<int>(id))) {
                report.add(cell + "tile " + std::to_string(id) + " has no picture");
            }
            // Background ids are never counted as spikes, because they fail the range test.
            if (id < tileset.tileCount() && tileset.getTileData(id).getNamedProperty("spikes") == 1)
                ++f.spikes;
        }
        // Connectors: the open cells of the top and bottom rows.
        std::vector<int> top, bottom;
        // Columns with shape 0 in row 0 and row 19 are the openings that join a map to the maps
        // above and below.
        for (int x = 0; x < MAP; ++x) {
            if (shapeOfId(tiles[x]) == 0) top.push_back(x);
            if (shapeOfId(tiles[19 * MAP + x]) == 0) bottom.push_back(x);
        }
        // True when every open column x has its mirror column 19 - x open too. Columns 8 to 11
        // pass, because 8 pairs with 11 and 9 with 10.
        auto symmetric = [](const std::vector<int>& p) {
            for (int x : p)
                if (std::find(p.begin(), p.end(), MAP - 1 - x) == p.end()) return false;
            return true;
        };
        // Symmetry lets a map be placed mirrored and still line up with its neighbours.
        if (bottom.empty() || !symmetric(bottom))
            report.add(f.where + "row 19: the opening must be symmetric (it may be mirrored)");
        // The first map that passes the size check sets the bottom opening that every later map
        // must match exactly.
        if (bottomProfile.empty()) bottomProfile = bottom;
        if (bottom != bottomProfile)
            report.add(f.where + "row 19: the opening does not line up with the other maps");
        // Type 25 is skipped because above it lies rock, not another map.
        if (f.type != 25) {
            if (topProfile.empty()) topProfile = top;
            // Every other map's top row must be open in exactly the columns of the shared bottom
            // profile, so any map can sit above any other.
            if (top != bottomProfile)
                report.add(f.where + "row 0: the opening does not line up with the maps above");
        }

        // Flight: the map between a row of the connector below it and above it.
        auto shapeAt = [&](int x, int y) {
            // The grid has one extra row above and below the map. Row 0 stands for the row of the
            // map above, open only at this map's own top openings, and row 21 stands for the map
            // below.
            if (y == 0) {
                if (f.type == 25) return 1;  // above the world is rock
                return std::find(top.begin(), top.end(), x) != top.end() ? 0 : 1;
            }
            // The extra row below is open only where this map's bottom row is open.
            if (y == MAP + 1)
                return std::find(bottom.begin(), bottom.end(), x) != bottom.end() ? 0 : 1;
            // Grid rows 1 to 20 are map rows 0 to 19. Grid point coordinates therefore lie T
            // points lower than map coordinates, which is why "+ T" appears in every grid query
            // below.
            return shapeOfId(tiles[(y - 1) * MAP + x]);
        };
        FlightGrid grid(MAP, MAP + 2, shapeAt);
        f.freeShare = grid.freeShare();
        // x centre of the bottom opening in points. Columns 8 to 11 give (8 + 11 + 1) * 48 / 2 =
        // 480. A map without a bottom opening uses 480, the map centre.
        const double bottomX = bottom.empty() ? 480 : (bottom.front() + bottom.back() + 1) * T / 2;
        // The search starts in the middle of the extra row below, at grid y 21.5 * 48 = 1032.
        const auto fromBottom = grid.reach(bottomX, (MAP + 1.5) * T);
        // The surface is reached 144 points below the world's top.
        const double exitY = f.type == 25 ? T + 144 - 12 : T - 8;
        // A negative result means no cell at or above exitY is reachable. For other types, exitY
        // is T - 8 = 40, eight points into the extra row above. For type 25 it is 180 in grid
        // points, 132 points into the map.
        const int up = grid.distanceAbove(fromBottom, exitY);
        // The start map (type 11) is exempt here; its flight is checked from its pad below.
        if (f.type != 11 && up < 0)
            report.add(f.where + (f.type == 25 ? "no flight from the bottom opening to the surface"
                                               : "no flight from the bottom opening to the top"));
        // Unreachable maps add no climb, so they do not raise the fuel estimate.
        f.climb = up < 0 ? 0 : up;

        // Entities.
        int pads = 0, oneWay = 0;
        // Counts per crystal code 10, 11 and 12, kept apart so each variant can be checked on its
        // own.
        std::map<int, int> crystals;
        std::vector<const kel::tilemap::EntityData*> gates, triggers;
        // Each entity is checked against the grid and its own properties. Gates and gate triggers
        // are also kept so their link ids can be matched after the loop.
        for (std::size_t k = 0; k < m.entityData.size(); ++k) {
            const auto& e = *m.entityData[k];
            const int code = static_cast<int>(e.type());
            const double x = e.position.x(), y = e.position.y();
            const std::string at = f.where + "entity " + std::to_string(k + 1) + " (code " +
                                   std::to_string(code) + " at " + std::to_string(std::lround(x)) +
                                   ", " + std::to_string(std::lround(y)) + "): ";
            if (!entityCodes().contains(code)) {
                report.add(at + "unknown entity code");
                continue;
            }
            const bool horizontalGate = code == 40, verticalGate = code == 41;
            // Code 40 spans 144 points (three tiles) to the right of its position, and code 41
            // spans 144 points downwards. Both ends must stay inside the map.
            const double x1 = horizontalGate ? x + 144 : x, y1 = verticalGate ? y + 144 : y;
            if (x < 0 || y < 0 || x1 > MAP_POINTS || y1 > MAP_POINTS) {
                report.add(at + "outside the map");
                continue;
            }
            // Gates are left out because their frames stand against rock.
            if (!horizontalGate && !verticalGate && grid.solidPoint(x, y + T))
                report.add(at + "inside rock");
            // Counted before the property checks, so an entity with bad properties still takes a
            // place in its pool.
            const int kind = kindOf(code);
            if (kind == 10)
                ++crystals[code];
            else
                ++f.counts[kind];
            // Reads an integer property, or 0 when it is absent. Several checks below therefore
            // treat a missing value like 0.
            auto integer = [&](const char* name) {
                return e.hasNamedProperty(name) ? e.getNamedPropertyAsInteger(name) : 0;
            };
            switch (kind) {
                case 1: {
                    ++pads;
                    f.padYs.push_back(y);
                    // The pad's body reaches 41 points down; it stands on rock.
                    if (!grid.solidPoint(x, y + 46 + T) || grid.solidPoint(x, y + 30 + T))
                        report.add(at + "the pad does not stand on a floor");
                    // The point 60 above the pad must be reachable from the bottom opening. On the
                    // start map, it is enough that the ship fits there, because the ship starts on
                    // that pad.
                    if (grid.distanceAt(fromBottom, x, y - 60 + T) < 0 &&
                        !(f.type == 11 && grid.shipFits(x, y - 60 + T)))
                        report.add(at + "the ship cannot reach the pad");
                    // The start map is entered from its pad, so the flight to the top is searched
                    // from the pad instead of from the bottom opening.
                    if (f.type == 11) {
                        const auto fromPad = grid.reach(x, y - 60 + T);
                        if (grid.distanceAbove(fromPad, T - 8) < 0)
                            report.add(at + "no flight from the start pad to the top");
                    }
                    break;
                }
                case 2:
                    if (e.getNamedPropertyAsString("text").empty() || integer("radius") <= 0)
                        report.add(at + "a message trigger needs a text and a radius above 0");
                    break;
                case 20:
                    if (!e.hasNamedProperty("cycleOn") || !e.hasNamedProperty("cycleOff") ||
                        !e.hasNamedProperty("cycleStart") || integer("cycleOn") <= 0 ||
                        integer("cycleOff") < 0)
                        report.add(at + "a laser needs cycleOn above 0, cycleOff and cycleStart");
                    break;
                case 24:
                    if (integer("delay") <= 0) report.add(at + "a mine needs a delay above 0");
                    break;
                case 40: {
                    gates.push_back(&e);
                    const int link = integer("linkID");
                    // Link id 99 marks a one-way gate, and link id 0 marks a timed gate that opens
                    // by its own cycle. Other ids pair the gate with a gate trigger.
                    if (link == 99) {
                        ++oneWay;
                        if (f.type < 21) report.add(at + "a one-way gate outside a transition map");
                        // 12 * 48 = 576 points, so a one-way gate must lie in the lower eight rows
                        // of the map.
                        if (y < 12 * T) report.add(at + "the one-way gate is not low in the map");
                    } else if (link == 0 &&
                               (integer("cycleClosed") <= 0 || integer("cycleOpen") <= 0 ||
                                !e.hasNamedProperty("cycleStart"))) {
                        report.add(at +
                                   "a timed gate needs cycleClosed and cycleOpen above 0 "
                                   "and cycleStart");
                    }
                    // The frames close the passage: rock right beyond both ends.
                    const double ax = verticalGate ? x : x - 6, ay = verticalGate ? y - 6 : y;
                    // The test points lie 6 points beyond each end of the 144-point span, on the
                    // gate's axis: x - 6 and x + 150 for a horizontal gate, y - 6 and y + 150 for
                    // a vertical one.
                    const double bx = verticalGate ? x : x + 150, by = verticalGate ? y + 150 : y;
                    // Both test points must be solid, so the gate leaves no gap beside it.
                    if (!grid.solidPoint(ax, ay + T) || !grid.solidPoint(bx, by + T))
                        report.add(at + "the gate does not span its passage wall to wall");
                    break;
                }
                case 50:
                    triggers.push_back(&e);
                    // Ids above 99 pass this test.
                    if (integer("linkID") <= 0 || integer("linkID") == 99)
                        report.add(at + "a gate trigger needs a link id from 1 to 98");
                    // The trigger's beam point, 50 points above its position, must be reachable
                    // from the bottom opening.
                    if (grid.distanceAt(fromBottom, x, y - 50 + T) < 0)
                        report.add(at + "the ship cannot reach the trigger's beam");
                    break;
                default:
                    break;
            }
        }
        // Every linked gate needs a trigger with the same link id in the same map. Links 0 and 99
        // need none.
        for (const auto* gate : gates) {
            const int link =
                gate->hasNamedProperty("linkID") ? gate->getNamedPropertyAsInteger("linkID") : 0;
            if (link == 0 || link == 99) continue;
            if (std::none_of(triggers.begin(), triggers.end(), [&](auto* t) {
                    return t->getNamedPropertyAsInteger("linkID") == link;
                }))
                report.add(f.where + "gate with link id " + std::to_string(link) +
                           " has no gate trigger");
        }
        // Every trigger must open a gate of its own map.
        for (const auto* t : triggers) {
            const int link = t->getNamedPropertyAsInteger("linkID");
            if (std::none_of(gates.begin(), gates.end(), [&](auto* gate) {
                    return gate->hasNamedProperty("linkID") &&
                           gate->getNamedPropertyAsInteger("linkID") == link;
                }))
                report.add(f.where + "gate trigger with link id " + std::to_string(link) +
                           " opens no gate of the map");
        }
        // Reading crystals[v] with operator[] also inserts a zero for a missing variant, so the
        // max below always sees all three codes.
        for (int v : {10, 11, 12})
            if (crystals[v] == 0)
                report.add(f.where + "no crystal of code " + std::to_string(v) +
                           " (every chunk keeps one of the three variants)");
        // Only one crystal variant is used per chunk, so the pool holds at most the largest
        // variant's count, not the sum.
        f.counts[10] = std::max({crystals[10], crystals[11], crystals[12]});
        if (pads != 1) report.add(f.where + std::to_string(pads) + " landing pads; a map has one");
        // Types above 20 are the transition maps 21 to 25.
        if (f.type > 20 && oneWay != 1)
            report.add(f.where + "a transition map holds exactly one one-way gate (linkID 99)");
        // The top transition must be open in rows 0 to 2 at every column of the bottom opening,
        // not only in row 0.
        if (f.type == 25)
            for (int y = 0; y <= 2; ++y)
                for (int x : bottomProfile)
                    if (shapeOfId(tiles[y * MAP + x]) != 0)
                        report.add(f.where + "cell (" + std::to_string(x) + ", " +
                                   std::to_string(y) + "): the top transition is open in rows 0-2");
        // Four spiked cells count as one hazard, with integer division. For example, 3 mines, 2
        // lasers, 10 spiked cells and 1 timed gate give 3 + 2 + 2 + 1 = 8.
        f.hazards = f.counts[24] + f.counts[20] + f.spikes / 4;
        // Gates linked with 99 are exits, not hazards. Timed gates, trigger gates and gates
        // without a link id all add one.
        for (const auto* gate : gates)
            if (!gate->hasNamedProperty("linkID") ||
                gate->getNamedPropertyAsInteger("linkID") != 99)
                ++f.hazards;
        // Stores a copy, including the pointer into the collection.
        facts.push_back(f);
    }

    // World generation's needs.
    auto enabledOf = [&](int type, int minRarity, int maxRarity) {
        // Counts maps that are enabled, have exactly this type and have a rarity within the given
        // range.
        int n = 0;
        for (const auto& f : facts)
            if (f.map->enabled && f.type == type &&
                static_cast<int>(f.map->mapRarity) >= minRarity &&
                static_cast<int>(f.map->mapRarity) <= maxRarity)
                ++n;
        return n;
    };
    // Rarities 0 and 1 are the ordinary rarities; rarity 2 is counted only for singularity maps
    // below.
    if (enabledOf(11, 0, 1) < 1) report.add("maps.txt: no enabled start map (type 11)");
    for (int level = 1; level <= 5; ++level) {
        const std::string l = std::to_string(level);
        // Ordinary maps of a level are those with type equal to the level. Start and transition
        // maps are not counted here.
        if (enabledOf(level, 0, 1) < 10)
            report.add("maps.txt: level " + l + " has " + std::to_string(enabledOf(level, 0, 1)) +
                       " enabled ordinary maps; it needs 10");
        if (enabledOf(level + 20, 0, 1) < 2)
            report.add("maps.txt: level " + l + " needs 2 enabled transition maps (type " +
                       std::to_string(level + 20) + ")");
        // Level 1 has no singularity map requirement; levels 2 to 5 need exactly one enabled map
        // of rarity 2.
        if (level >= 2 && enabledOf(level, 2, 2) != 1)
            report.add("maps.txt: level " + l + " needs exactly one enabled singularity map");
    }
    for (const auto& f : facts)
        if (f.map->mapRarity > 2) report.add(f.where + "unknown rarity");

    // Pools: any three maps may be streamed at once.
    for (const auto& [kind, pool] : pools()) {
        // The worst case is the three maps with the most of this kind. For crystals, counts 25, 20
        // and 18 give 63, which is over the pool of 60.
        std::vector<int> counts;
        for (auto& f : facts) counts.push_back(f.counts[kind]);
        // Reverse iterators sort the counts in descending order.
        std::sort(counts.rbegin(), counts.rend());
        int worst = 0;
        // Fewer than three maps sum only what there is.
        for (std::size_t k = 0; k < counts.size() && k < 3; ++k) worst += counts[k];
        if (worst > pool.second)
            report.add("maps.txt: three maps may hold " + std::to_string(worst) + " " + pool.first +
                       " at once; the pool has " + std::to_string(pool.second));
    }

    // Fuel: the farthest world generation may space two pads, flown along the
    // level's longest passage, within a fresh ship's fuel.
    for (int level = 1; level <= 5; ++level) {
        // lowest becomes the deepest pad y of the level, highest the shallowest, and tortuosity
        // the worst ratio of climb path to straight height. A level without pads keeps 0 and 960,
        // so nextPad comes out as 0.
        double lowest = 0, highest = MAP_POINTS, tortuosity = 1;
        for (const auto& f : facts) {
            if (f.level != level || f.padYs.empty()) continue;
            // y grows downwards, so the largest y is the lowest pad.
            lowest = std::max(lowest, *std::max_element(f.padYs.begin(), f.padYs.end()));
            highest = std::min(highest, *std::min_element(f.padYs.begin(), f.padYs.end()));
            // The straight height is the map plus its two extra grid rows: 960 + 96 = 1056 points.
            // A climb of 1584 gives a tortuosity of 1.5.
            if (f.climb > 0) tortuosity = std::max(tortuosity, f.climb / (MAP_POINTS + 2 * T));
        }
        // Worst distance from a low pad in one map to a high pad in the next. With lowest 800 and
        // highest 100, it is 800 + 960 - 100 = 1660.
        const double nextPad = lowest + MAP_POINTS - highest;
        // The spacing is the larger of the level's maximum and its minimum plus the pad offset.
        // For level 1 with 1660, that is max(2500, 960 + 1660) = 2620.
        const double gap = std::max(MAX_SPACING[level - 1], MIN_SPACING[level - 1] + nextPad);
        // Fuel is the frame steps at full speed along the winding path. 2620 * 1.5 / 3.4 is about
        // 1156, which is within 2000.
        const double fuel = gap * tortuosity / MAX_SPEED;
        if (fuel > FRESH_FUEL)
            report.add("maps.txt: level " + std::to_string(level) + ": pads may lie " +
                       std::to_string(std::lround(gap)) + " points apart along passages " +
                       std::to_string(tortuosity) + " times longer; that takes " +
                       std::to_string(std::lround(fuel)) + " fuel, a fresh ship has 2000");
    }

    // Difficulty rises with the level: every kind of hazard as often or more
    // often, all of them together more often, and less room to fly.
    struct Level {
        // Averages per map of one level; free is the mean freeShare.
        double mines = 0, lasers = 0, gates = 0, spikes = 0, hazards = 0, free = 0;
    };
    std::vector<Level> levels;
    for (int level = 1; level <= 5; ++level) {
        Level l;
        int n = 0;
        for (auto& f : facts) {
            // Only ordinary maps of rarity 0 or 1 count. Start, transition and singularity maps
            // are left out.
            if (f.type != level || f.map->mapRarity > 1) continue;
            l.mines += f.counts[24];
            l.lasers += f.counts[20];
            l.gates += f.counts[40];
            l.spikes += f.spikes;
            l.hazards += f.hazards;
            l.free += f.freeShare;
            ++n;
        }
        // A level without such maps ends checkMaps here, skipping all difficulty comparisons,
        // because level k in the vector must mean level k + 1.
        if (n == 0) return;
        // Turns the sums into means over the n maps of the level.
        for (double* v : {&l.mines, &l.lasers, &l.gates, &l.spikes, &l.hazards, &l.free}) *v /= n;
        levels.push_back(l);
    }
    // Each level is compared with the one just below it. The count of any single kind may stay
    // equal, but the total hazards must rise and the free share must fall.
    for (std::size_t k = 1; k < levels.size(); ++k) {
        const Level &below = levels[k - 1], &l = levels[k];
        const std::string name = "maps.txt: level " + std::to_string(k + 1) + " ";
        const struct {
            const char* what;
            double here, there;
        } kinds[] = {{"mines", l.mines, below.mines},
                     {"lasers", l.lasers, below.lasers},
                     {"gates", l.gates, below.gates},
                     {"spiked tiles", l.spikes, below.spikes}};
        for (const auto& kind : kinds)
            if (kind.here < kind.there)
                report.add(name + "has fewer " + kind.what + " per map than the level below");
        if (l.hazards <= below.hazards)
            report.add(name + "has no more hazards per map than the level below");
        if (l.free >= below.free)
            report.add(name + "has no narrower passages than the level below");
    }
}

// ------------------------------------------------------------------ loading

namespace {

// Reads relative paths from an installation directory while it lives.
class InstallationDirectory {
public:
    // Saves the current application directory before switching, so nested or earlier settings
    // return when this object goes away.
    explicit InstallationDirectory(const fs::path& dir)
        : mPrevious(platform::Files::applicationDirectory()) {
        platform::Files::setApplicationDirectory(dir);
    }
    // Restoring in the destructor also runs when a check throws, so later code never sees the
    // installation directory by accident.
    ~InstallationDirectory() { platform::Files::setApplicationDirectory(mPrevious); }

private:
    fs::path mPrevious;
};

// The textures' view of an engine, on a context that records the calls.
class RecordingEngine {
public:
    explicit RecordingEngine(double contentScale)
        : mContext(std::make_shared<platform::gpu::FakeContext3D>("baseline")) {
        engine::core::Engine::StandIn standIn;
        // Every context request gets the same FakeContext3D, which records calls rather than
        // drawing.
        standIn.context = [this] { return mContext; };
        standIn.profile = [] { return std::string("baseline"); };
        standIn.contentScaleFactor = [contentScale] { return contentScale; };
        standIn.addEventListener = [](const std::string&, const platform::Function&) {};
        standIn.removeEventListener = [](const std::string&, const platform::Function&) {};
        // Per-context data lives in this object and is discarded with it.
        standIn.contextData = [this]() -> engine::core::Engine::ContextData& { return mData; };
        engine::core::Engine::standIn(std::move(standIn));
    }
    ~RecordingEngine() { engine::core::Engine::standIn(std::nullopt); }

private:
    std::shared_ptr<platform::gpu::Context3D> mContext;
    engine::core::Engine::ContextData mData;
};

}  // namespace

// Returns every problem found. Loading errors stop the run, because the later checks need the
// loaded assets.
Report checkInstallation(const fs::path& installDir) {
    Report report;
    // Held for the whole function, so every relative asset path below resolves inside installDir.
    InstallationDirectory directory(installDir);
    auto& registry = kel::core::AssetManager::getInstance();
    std::string table, mapText;
    // The normal atlas is checked first at scale 1, and the HD atlas second at scale 2. Only the
    // atlas path changes; the text files are the same for both.
    for (const auto& [folder, scale] : {std::pair<std::string, int>{"assets/", 1},
                                        std::pair<std::string, int>{"assets/hd/", 2}}) {
        // Clears assets left by earlier runs, so each pass loads fresh and loadErrors shows only
        // this pass's errors.
        registry.clearForTesting();
        registry.loadBitmap(folder + "tileset.png", "tilesetImage");
        registry.loadText("assets/tileset.txt", "tilesetData");
        registry.loadText("assets/maps.txt", "maps");
        // Loading finishes through timers. The loop runs due timers up to 100 times and stops as
        // soon as everything is loaded.
        for (int i = 0; i < 100 && !registry.assetsLoaded(); ++i) platform::runDueTimers();
        for (const std::string& error : registry.loadErrors()) report.add(error);
        // After load errors, the HD pass is skipped as well.
        if (!registry.loadErrors().empty()) break;
        // Copies of the loaded texts, kept for the line-based checks and for MapCollection.
        table = *registry.getString("tilesetData");
        mapText = *registry.getString("maps");
        const auto image = registry.getBitmap("tilesetImage");
        try {
            RecordingEngine engine(scale);
            kel::tilemap::Tileset tileset("tilesetImage", "tilesetData", 48, true);
            checkTilePictures(*image, scale, tileset, report);
            // The text, table and map checks run once, on the scale 1 pass. The HD pass checks
            // only its pictures.
            if (scale != 1) continue;
            checkTileTableText(table, report);
            checkMapFileText(mapText, report);
            checkTileTable(tileset, report);
            kel::tilemap::MapCollection maps(mapText);
            checkMaps(maps, tileset, *image, report);
        } catch (const std::exception& e) {
            report.add(std::string("the game's loaders refuse the files: ") + e.what());
        }
    }
    // Leaves the shared registry empty for the next caller.
    registry.clearForTesting();
    return report;
}

// mirrored holds one flag per entry, nonzero meaning mirrored. Returns false after printing load
// errors to stderr, and true once renderColumn has been called.
bool renderInstallation(const fs::path& installDir, const std::vector<int>& mapIndices,
                        const std::vector<int>& mirrored, const fs::path& outPng) {
    InstallationDirectory directory(installDir);
    auto& registry = kel::core::AssetManager::getInstance();
    registry.clearForTesting();
    registry.loadBitmap("assets/tileset.png", "tilesetImage");
    registry.loadText("assets/tileset.txt", "tilesetData");
    registry.loadText("assets/maps.txt", "maps");
    for (int i = 0; i < 100 && !registry.assetsLoaded(); ++i) platform::runDueTimers();
    // Loading follows the same steps as checkInstallation, but at normal scale only.
    if (!registry.loadErrors().empty()) {
        for (const auto& e : registry.loadErrors()) std::fprintf(stderr, "%s\n", e.c_str());
        return false;
    }
    // Must exist before the Tileset is constructed, and lives until the function returns.
    RecordingEngine engine(1);
    kel::tilemap::Tileset tileset("tilesetImage", "tilesetData", 48, true);
    kel::tilemap::MapCollection maps(*registry.getString("maps"));
    std::vector<bool> mirror;
    // The ints become bools for renderColumn. Any nonzero value counts as mirrored.
    for (int m : mirrored) mirror.push_back(m != 0);
    // The atlas path is passed too, so renderColumn can read the picture file itself.
    renderColumn(maps, mapIndices, mirror, tileset, installDir / "assets" / "tileset.png", outPng);
    registry.clearForTesting();
    return true;
}

}  // namespace cavecheck
