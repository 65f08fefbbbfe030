// The cave's generated tiles and maps against the checker, and the checker
// against broken inputs: each must be named by file, block or tile, and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tools/assetgen/CaveMaps.h"
#include "tools/assetgen/CaveTiles.h"
#include "tools/cavecheck/CaveCheck.h"

namespace fs = std::filesystem;
using assetgen::cave::CaveMap;
using assetgen::cave::MapEntity;

namespace {

// Appends a line feed after every line, the last included; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// Whether some problem contains `part`.
::testing::AssertionResult reports(const cavecheck::Report& report, const std::string& part) {
    // A substring match, so an expected text may be only the end of a message, as in the "scenery
    // without a picture" case.
    for (const auto& p : report.problems())
        if (p.find(part) != std::string::npos) return ::testing::AssertionSuccess();
    // On failure every problem is printed, so a changed wording shows what the checker reported
    // instead.
    return ::testing::AssertionFailure() << "no problem mentions \"" << part << "\"; got:\n"
                                         << joined(report.problems());
}

// One map block of the file format, with `entities` as its last line.
std::string block(const std::string& entities, int type = 1, int ids = 400) {
    // ids zeros joined by commas, e.g. ids 3 gives "0,0,0"; the default 400 fills the 20 by 20 map
    // in the header line.
    std::string tiles;
    for (int i = 0; i < ids; ++i) tiles += i ? ",0" : "0";
    // The block's lines are MAP (1), header with the type (2), tiles (3), ids (4), entities (5)
    // and the entity records (6) with no final line feed; the expected messages below name these
    // line numbers.
    return "MAP\n20,20,tileset," + std::to_string(type) + ",fixture,true,false,0\ntiles\n" + tiles +
           "\nentities\n" + entities;
}

}  // namespace

// Checks the build tree's generated tiles and maps as installed.
TEST(CaveContent, TheGeneratedTilesAndMapsPassEveryCheck) {
    const cavecheck::Report report = cavecheck::checkInstallation(testsupport::binaryDir());
    EXPECT_TRUE(report.ok()) << joined(report.problems());
}

TEST(CaveContent, BrokenTextsAreNamedByFileBlockAndLine) {
    // The generated tile table; every case below is this text or an edit of it.
    const std::string table = assetgen::cave::tileTableText();
    auto withLine = [&](int index, const std::string& line) {
        std::string text = table;
        std::size_t start = 0;
        for (int i = 0; i < index; ++i) start = text.find('\n', start) + 1;
        const std::size_t end = text.find('\n', start);
        return text.replace(start, end - start, line);
    };
    // Each case feeds one text to the tile-table or map-file checker; an empty expected text means
    // no problem may be reported.
    const struct {
        const char* what;
        bool tileTable;
        std::string text;
        std::string expected;
    } cases[] = {
        {"the generated table", true, table, ""},
        {"a Windows line end", true, withLine(2, "2,5,3\r"),
         "tileset.txt: line 3 (tile 2): carriage return"},
        {"a missing tile line", true, table.substr(0, table.rfind('\n')),
         "tileset.txt: 199 lines; a line for every tile id 0 to 199 is needed (missing from "
         "line 200)"},
        {"a final line feed", true, table + "\n",
         "tileset.txt: line 201 (tile 200): stray empty line after the last tile"},
        {"an unknown tile property", true, withLine(40, "1,40,40,spiky:1"),
         "tileset.txt: line 41 (tile 40): unknown property \"spiky:1\""},
        {"an unknown shape", true, withLine(60, "27,60,60"),
         "tileset.txt: line 61 (tile 60): unknown shape code 27"},
        {"a valid map block", false, block("1,480,600"), ""},
        {"a Windows line end in a map", false, block("1,480,600\r"),
         "maps.txt: block 1 (line 6): carriage return"},
        {"a stray line between blocks", false, block("1,480,600") + "\n\n" + block("1,480,600"),
         "maps.txt: block 2 (line 7): expected \"MAP\""},
        {"a missing tile id", false, block("1,480,600", 1, 399),
         "maps.txt: block 1 (line 4): 399 tile ids; a map has 400"},
        {"an unknown entity code", false, block("1,480,600;99,10,10"),
         "maps.txt: block 1 (line 6): record 2 \"99,10,10\": unknown entity code 99"},
        {"scenery without a picture", false, block("1,480,600;73,100,100"),
         "record 2 \"73,100,100\": unknown entity code 73"},
        {"an unknown property", false, block("1,480,600;24,100,100,delay:500,speed:3"),
         "entity code 24 has no property \"speed\""},
        {"a value cut by a second colon", false, block("1,480,600;2,100,100,text:a:b,radius:9"),
         "property \"text:a:b\" is not key:value"},
        {"an unknown map type", false, block("1,480,600", 7),
         "maps.txt: block 1 (line 2): unknown map type \"7\""},
    };
    // SCOPED_TRACE prints the case name with any failure inside the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cavecheck::Report report;
        if (c.tileTable)
            cavecheck::checkTileTableText(c.text, report);
        else
            cavecheck::checkMapFileText(c.text, report);
        if (c.expected.empty())
            EXPECT_TRUE(report.ok()) << joined(report.problems());
        else
            EXPECT_TRUE(reports(report, c.expected));
    }
}

// The generated installation with one file changed, checked as a whole.
class BrokenCaveTest : public ::testing::Test {
protected:
    // Copies both tile images and the tile table into the temporary folder; maps.txt is written
    // only by check, from a changed copy of the composed maps.
    void SetUp() override {
        const fs::path from = testsupport::binaryDir() / "assets";
        fs::create_directories(mDir.path() / "assets" / "hd");
        for (const char* file : {"tileset.png", "hd/tileset.png", "tileset.txt"})
            fs::copy_file(from / file, mDir.path() / "assets" / file);
        mMaps = assetgen::cave::composeMaps();
    }

    // Each case edits its own copy of mMaps, so changes never carry over; the file is written in
    // binary so line ends stay as produced, then the whole temporary installation is checked.
    cavecheck::Report check(const std::function<void(std::vector<CaveMap>&)>& change) {
        std::vector<CaveMap> maps = mMaps;
        change(maps);
        std::ofstream(mDir.path() / "assets" / "maps.txt", std::ios::binary)
            << assetgen::cave::mapFileText(maps);
        return cavecheck::checkInstallation(mDir.path());
    }

    // Returns the first map of the given type by reference so cases can edit it; the result of
    // find_if is dereferenced, so a map of that type must exist.
    CaveMap& firstOfType(std::vector<CaveMap>& maps, int type) {
        return *std::find_if(maps.begin(), maps.end(), [&](auto& m) { return m.type == type; });
    }

    testsupport::TempDir mDir;
    std::vector<CaveMap> mMaps;
};

TEST_F(BrokenCaveTest, BrokenRulesAreNamedByMapAndRule) {
    const struct {
        const char* what;
        std::function<void(std::vector<CaveMap>&)> change;
        std::string expected;
    } cases[] = {
        {"a transition without its one-way gate",
         [&](auto& maps) {
             // Every entity with code 40 is removed from the first type-22 map.
             auto& e = firstOfType(maps, 22).entities;
             e.erase(std::remove_if(e.begin(), e.end(), [](auto& x) { return x.code == 40; }),
                     e.end());
         },
         "a transition map holds exactly one one-way gate (linkID 99)"},
        {"a map that seals the way up",
         [&](auto& maps) {
             // Row 10 of the 20-wide map, cells 200 to 219, is set to tile 1 across its whole
             // width.
             for (int x = 0; x < 20; ++x) firstOfType(maps, 3).tiles[10 * 20 + x] = 1;
         },
         "no flight from the bottom opening to the top"},
        {"an opening that does not line up", [&](auto& maps) { firstOfType(maps, 4).tiles[0] = 0; },
         "row 0: the opening does not line up with the maps above"},
        {"a laser that never pauses its period",
         [&](auto& maps) {
             // All three cycle properties are 0; the expected problem names cycleOn.
             firstOfType(maps, 5).entities.push_back(
                 {20, 480, 500, {{"cycleOn", "0"}, {"cycleOff", "0"}, {"cycleStart", "0"}}});
         },
         "a laser needs cycleOn above 0"},
        {"more mines than the pool lends",
         [&](auto& maps) {
             // Adds 14 mines to each of maps 2, 3 and 4, 42 in all, above the pool of 40 that the
             // expected message names.
             for (int k = 0; k < 3; ++k)
                 for (int i = 0; i < 14; ++i)
                     maps[2 + k].entities.push_back({24, 480, 100, {{"delay", "500"}}});
         },
         "mines at once; the pool has 40"},
        {"too few maps for a level",
         [&](auto& maps) {
             // Each call finds a different map because the previous one is no longer type 2, so
             // three type-2 maps become type 1.
             for (int k = 0; k < 3; ++k) firstOfType(maps, 2).type = 1;
         },
         "level 2 has 9 enabled ordinary maps; it needs 10"},
        {"a second start pad",
         [&](auto& maps) {
             // A second entity with code 1 is added to the first type-11 map, giving the 2 landing
             // pads the message names.
             firstOfType(maps, 11).entities.push_back({1, 240, 500, {}});
         },
         "2 landing pads; a map has one"},
        {"a tile id without a table line",
         [&](auto& maps) { firstOfType(maps, 1).tiles[45] = 250; },
         "cell (5, 2): \"250\" is no tile id"},
    };
    // Each case writes its own maps.txt over the previous one before checking.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(reports(check(c.change), c.expected));
    }
}

TEST_F(BrokenCaveTest, AWrongMirrorPartnerIsNamedByTile) {
    std::string table = assetgen::cave::tileTableText();
    // The surrounding line feeds make the search match the whole line "2,5,3"; 7 characters are
    // replaced, line feeds included.
    table.replace(table.find("\n2,5,3\n"), 7, "\n2,4,3\n");
    std::ofstream(mDir.path() / "assets" / "tileset.txt", std::ios::binary) << table;
    // A change that does nothing writes the unchanged maps, so only the edited tile table can
    // cause the expected problem.
    const auto report = check([](auto&) {});
    EXPECT_TRUE(reports(report, "tileset.txt: line 3 (tile 2): left-right partner 4 has shape 4"));
}
