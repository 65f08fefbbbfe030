/*
 * Checks that MapCollection parses a text of map blocks into maps with headers, tile grids and
 * entities. It also checks that malformed text is reported as a platform::Error whose message
 * names the map and the line. The helper block assembles one six-line block, and expectError turns
 * a failed parse into its message. Further tests cover EntityData's typed property reads, deep
 * cloning and disposal of a map, and getMapIdsByType. Its shuffling draws from the shared
 * SeededRandom instance, so seeding that instance before the call fixes the draws.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/tilemap/MapCollection.h"
#include "foundation/utils/SeededRandom.h"
#include "platform/Errors.h"
#include "platform/Trace.h"

using kel::tilemap::EntityData;
using kel::tilemap::MapCollection;

namespace {

std::string block(const std::string& header, const std::string& tiles,
                  const std::string& entities) {
    return "MAP\n" + header + "\nTILES\n" + tiles + "\nENTITIES\n" + entities + "\n";
}

const std::string kTwoMaps =
    block("2,2,tileset,5,first,true,false,1", "1,2,3,1004", "10,240,480;;24,96,96,delay:500;") +
    block("1,1,tileset,11,upper cave,TRUE,true", "0", "30,12;2,0,0,text:Hello:World,flag");

// Any other exception type escapes to the test. A text that parses returns "no error", which
// contains none of the expected messages, so the check fails.
std::string expectError(const std::string& text) {
    try {
        MapCollection maps(text);
    } catch (const platform::Error& e) {
        return e.message();
    }
    return "no error";
}

}  // namespace

TEST(MapFileTest, ParsesHeadersTilesAndEntities) {
    // The second text adds a leading blank line and two blank lines between the blocks, which the
    // parser has to skip.
    for (const std::string& text :
         {kTwoMaps, "\n" +
                        block("2,2,tileset,5,first,true,false,1", "1,2,3,1004",
                              "10,240,480;;24,96,96,delay:500;") +
                        "\n\n" +
                        block("1,1,tileset,11,upper cave,TRUE,true", "0",
                              "30,12;2,0,0,text:Hello:World,flag")}) {
        for (const bool crlf : {false, true}) {
            std::string file = text;
            // Stepping by two jumps past the inserted "\r\n", so the same line feed is not found
            // again and the loop ends.
            if (crlf)
                for (std::size_t at = 0; (at = file.find('\n', at)) != std::string::npos; at += 2)
                    file.replace(at, 1, "\r\n");
            MapCollection maps(file);
            ASSERT_EQ(maps.maps.size(), 2u);
            const auto& first = *maps.maps[0];
            // The id joins the map's position in the file with its name.
            EXPECT_EQ(first.mapID, "0 : first");
            EXPECT_EQ(first.mapWidth, 2u);
            EXPECT_EQ(first.typeCode, 5u);
            EXPECT_TRUE(first.enabled);
            EXPECT_FALSE(first.dontMirror);
            EXPECT_EQ(first.mapRarity, 1u);
            // Tile ids are read row by row: (1, 1) in a 2 x 2 map is index 1 * 2 + 1 = 3, the
            // fourth id, 1004. Any coordinate off the grid, negative included, gives -1.
            EXPECT_EQ(first.tileIdAt(1, 1), 1004);
            EXPECT_EQ(first.tileIdAt(-1, 0), -1);
            EXPECT_EQ(first.tileIdAt(2, 0), -1);
            EXPECT_EQ(first.tileIdAt(0, 2), -1);
            // Of the four semicolon-separated entries, the two empty ones yield no entity.
            ASSERT_EQ(first.entityData.size(), 2u);
            // The same "entity type=... @ (x, y)" form appears in the parse errors of the next
            // test.
            EXPECT_EQ(first.entityData[0]->toString(), "entity type=10 @ (240, 480)");
            EXPECT_EQ(first.entityData[1]->getNamedPropertyAsInteger("delay"), 500);

            const auto& second = *maps.maps[1];
            EXPECT_EQ(second.mapID, "1 : upper cave");
            EXPECT_FALSE(second.enabled);  // only "true" is true
            EXPECT_TRUE(second.dontMirror);
            EXPECT_EQ(second.mapRarity, 0u);          // missing field
            ASSERT_EQ(second.entityData.size(), 1u);  // "30,12" has too few fields
            // The value stops at the second colon, so "text:Hello:World" reads as Hello.
            EXPECT_EQ(second.entityData[0]->getNamedPropertyAsString("text"), "Hello");
            // A property written without a colon is present but reads as false.
            EXPECT_TRUE(second.entityData[0]->hasNamedProperty("flag"));
            EXPECT_FALSE(second.entityData[0]->getNamedPropertyAsBoolean("flag"));
        }
    }
}

TEST(MapFileTest, BrokenFilesAreClearErrorsNamingTheLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "the map file holds no maps"},
        {"\n\n", "the map file holds no maps"},
        {"junk\n" + kTwoMaps, "line 1: expected \"MAP\""},
        {"MAP\n2,2,t,1,x,true\nT\n1,2,3\n", "line 1: the map block ends early"},
        {block("2,2,t,1,x,true,false,0", "1,2,3", ""), "line 4: 3 tile ids for a map of 2 x 2"},
        {block("2,2,t,1,x,true,false,0", "1,a,3,4", ""), "line 4: \"a\" is no tile id"},
        {block("two,2,t,1,x", "1,2", ""), "line 2: the map size"},
        {block("2,2", "1,2,3,4", ""), "map 1, line 2: the map header needs at least five fields"},
        // Numbers outside what a size or tile id can hold.
        {block("Infinity,1,t,1,x", "1", ""), "map 1, line 2: the map size"},
        {block("1,5555555555,t,1,x", "1", ""), "map 1, line 2: the map size"},
        {block("2E22,1,t,1,x", "1", ""), "map 1, line 2: the map size"},
        {block("1,1,t,1,x", "5555555555", ""), "map 1, line 4: \"5555555555\" is no tile id"},
        {block("1,1,t,1,x", "2E22", ""), "map 1, line 4: \"2E22\" is no tile id"},
        {block("1,1,t,1,x", "-Infinity", ""), "map 1, line 4: \"-Infinity\" is no tile id"},
        {block("1,1,t,1,x", "1.5", ""), "map 1, line 4: \"1.5\" is no tile id"},
        {kTwoMaps + block("1,1,t,1,x", "Infinity", ""),
         "map 3, line 16: \"Infinity\" is no tile id"},
        // Entity coordinates that are no finite numbers.
        {block("1,1,t,1,x", "1", "10,0,0;1,96,x"),
         "map 1, line 6: entity type=1 @ (96, NaN) has a position that is no finite number"},
        {kTwoMaps + block("1,1,t,1,x", "1", "1,-1e999,0"),
         "map 3, line 18: entity type=1 @ (-Infinity, 0) has a position"},
    };
    // The second expectError call runs only when the check fails, to print the actual message next
    // to the expected one.
    for (const auto& [text, message] : cases)
        EXPECT_NE(expectError(text).find(message), std::string::npos)
            << expectError(text) << " / " << message;
}

TEST(MapFileTest, TypedPropertyReads) {
    // setNamedProperty accepts text, integers and explicit Value doubles and booleans; the reads
    // below convert between them.
    EntityData entity;
    entity.setNamedProperty("t3", "3");
    entity.setNamedProperty("t29", "2.9");
    entity.setNamedProperty("tfalse", "false");
    entity.setNamedProperty("tzero", "0");
    entity.setNamedProperty("empty", "");
    entity.setNamedProperty("one", 1);
    entity.setNamedProperty("half", EntityData::Value(0.5));
    entity.setNamedProperty("yes", EntityData::Value(true));
    // Integer reads truncate "2.9" to 2 and read text that is no number, such as "false", as 0.
    EXPECT_EQ(entity.getNamedPropertyAsInteger("t3"), 3);
    EXPECT_EQ(entity.getNamedPropertyAsInteger("t29"), 2);
    EXPECT_EQ(entity.getNamedPropertyAsInteger("tfalse"), 0);
    EXPECT_EQ(entity.getNamedPropertyAsInteger("one"), 1);
    // Boolean reads of text are true for any non-empty string, "false" and "0" included; only the
    // empty string is false.
    EXPECT_TRUE(entity.getNamedPropertyAsBoolean("tfalse"));
    EXPECT_TRUE(entity.getNamedPropertyAsBoolean("tzero"));
    EXPECT_FALSE(entity.getNamedPropertyAsBoolean("empty"));
    EXPECT_TRUE(entity.getNamedPropertyAsBoolean("one"));
    // String reads format stored numbers and booleans as text.
    EXPECT_EQ(entity.getNamedPropertyAsString("one"), "1");
    EXPECT_EQ(entity.getNamedPropertyAsString("half"), "0.5");
    EXPECT_EQ(entity.getNamedPropertyAsString("yes"), "true");

    // A missing property yields 0, "" or false and writes a trace message, which the capture
    // collects.
    platform::TraceCapture trace;
    EXPECT_EQ(entity.getNamedPropertyAsInteger("nope"), 0);
    EXPECT_EQ(entity.getNamedPropertyAsString("nope"), "");
    EXPECT_FALSE(entity.getNamedPropertyAsBoolean("nope"));
    EXPECT_TRUE(trace.contains("EntityData.getNamedProperty(): Property \"nope\" does not exist!"));
}

TEST(MapFileTest, ClonesAreDeep) {
    MapCollection maps(kTwoMaps);
    auto copy = maps.maps[0]->clone();
    // Changing the clone's entity position and property must leave the original's values, so the
    // clone holds its own EntityData objects while keeping the same tiles.
    copy->entityData[0]->position.setXY(1, 1);
    copy->entityData[1]->setNamedProperty("delay", 7);
    EXPECT_EQ(maps.maps[0]->entityData[0]->position.x(), 240.0);
    EXPECT_EQ(maps.maps[0]->entityData[1]->getNamedPropertyAsInteger("delay"), 500);
    EXPECT_EQ(copy->tileIdAt(1, 1), 1004);
    // dispose empties the entity list and the tile grid, after which every tile lookup is off the
    // grid.
    copy->dispose();
    EXPECT_TRUE(copy->entityData.empty());
    EXPECT_EQ(copy->tileIdAt(0, 0), -1);
}

TEST(MapFileTest, MapIdsByTypeShuffleWithTheSeededGenerator) {
    std::string text;
    // Five 1 x 1 maps: map 3 has type 4, the rest type 5, and map 1 is disabled.
    for (int i = 0; i < 5; ++i)
        text += block("1,1,t," + std::string(i == 3 ? "4" : "5") + ",m" + std::to_string(i) + "," +
                          (i == 1 ? "false" : "true"),
                      "0", "");
    MapCollection maps(text);
    maps.setRandomSelections(false);
    // Without random selection, ids come in file order and disabled maps are left out. Several
    // types merge into one list in file order.
    EXPECT_EQ(maps.getMapIdsByType(5), (std::vector<uint32_t>{0, 2, 4}));
    EXPECT_EQ(maps.getMapIdsByType(4, 5), (std::vector<uint32_t>{0, 2, 3, 4}));

    // The shuffle draws from this shared instance, so seeding it fixes the result.
    auto& random = tornhelm::utils::SeededRandom::instance();
    random.setSeed(1);
    maps.setRandomSelections(true);
    auto shuffled = maps.getMapIdsByType(5);
    tornhelm::utils::SeededRandom reference(1);
    reference.random();
    reference.random();
    // A reference generator advanced twice from the same seed shows that shuffling three ids costs
    // exactly two draws.
    EXPECT_EQ(random.currentSeed(), reference.currentSeed());  // exactly two draws
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, (std::vector<uint32_t>{0, 2, 4}));
    // A single matching id comes back without any draw.
    const auto before = random.currentSeed();
    EXPECT_EQ(maps.getMapIdsByType(4), (std::vector<uint32_t>{3}));
    EXPECT_EQ(random.currentSeed(), before);
}
