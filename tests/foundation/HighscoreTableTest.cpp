/*
 * Tests the highscore table, a fixed number of ranked entries. Registering a score saves the table
 * to "highscores.txt" in the storage folder as one "rank:name:value" line per row. registerScore
 * returns the 1-based rank, or 0 when the score does not place. Loading is lenient line by line
 * but sets an unreadable file aside.
 */
#include <gtest/gtest.h>

#include "foundation/utils/HighscoreTable.h"
#include "platform/Trace.h"
#include "tests/foundation/StorageFixture.h"

using kel::utils::HighscoreTable;

using HighscoreTableTest = StorageTest;

namespace {

// Collects the scores in rank order so whole tables can be compared.
std::vector<int> values(const HighscoreTable& table) {
    std::vector<int> out;
    for (const auto& entry : table.highscores()) out.push_back(entry->value);
    return out;
}

}  // namespace

TEST_F(HighscoreTableTest, RanksAndEqualScores) {
    HighscoreTable table(3);
    EXPECT_EQ(table.registerScore(500, "A"), 1);
    EXPECT_EQ(table.registerScore(300, "B"), 2);
    EXPECT_EQ(table.registerScore(300, "C"), 3);  // equal: below the earlier one
    EXPECT_EQ(table.highscores()[1]->playerName, "B");
    // A fourth 300 ties the last row, and ties go below, which is off the table: rank 0 and no
    // last index.
    EXPECT_EQ(table.registerScore(300, "D"), 0);
    EXPECT_EQ(table.lastScoreIndex(), -1);
    const auto* recycled = table.highscores()[2].get();
    // 301 beats both 300s, so it takes rank 2 and pushes C out of the table.
    EXPECT_EQ(table.registerScore(301, "E"), 2);
    EXPECT_EQ(values(table), (std::vector<int>{500, 301, 300}));
    EXPECT_EQ(table.highscores()[2]->playerName, "B");
    // The entry object that fell off the bottom is the one now holding the new score at index 1.
    EXPECT_EQ(table.highscores()[1].get(), recycled);
    // lastScoreIndex is 0-based, unlike the returned rank.
    EXPECT_EQ(table.lastScoreIndex(), 1);
    EXPECT_EQ(table.registerScore(600), 1);
    // After 600 the table is 600, 500, 301, and 0 is below all of them.
    EXPECT_EQ(table.registerScore(0), 0);
}

TEST_F(HighscoreTableTest, NamesWithForbiddenCharactersRoundTrip) {
    HighscoreTable table(50);
    EXPECT_EQ(table.registerScore(1200, "a:b|c\nd"), 1);
    // Colons, bars and newlines become spaces, so a name cannot break the line format.
    EXPECT_EQ(table.highscores()[0]->playerName, "a b c d");
    const std::string text = readRaw("highscores.txt");
    // Empty rows are written too, with no name and a value of 0.
    EXPECT_TRUE(text.starts_with("1:a b c d:1200\n2::0\n3::0\n"));
    EXPECT_TRUE(text.ends_with("50::0\n"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 50);

    HighscoreTable again(50);
    again.load();
    EXPECT_EQ(again.toString(), table.toString());
}

TEST_F(HighscoreTableTest, TextFormAndLenientLoad) {
    EXPECT_EQ(HighscoreTable(2).toString(), "1::0\n2::0\n");

    writeRaw("highscores.txt", "1:Bo:900\n2:Ann:abc\n3:Cy:12.7\n4:Di\n5\n6:Ed:5\n7:Fy:1");
    HighscoreTable table(6);
    // A row that the file does not fill keeps what it already had.
    table.highscores()[4]->playerName = "kept";
    table.load();
    EXPECT_EQ(table.highscores()[0]->value, 900);
    EXPECT_EQ(table.highscores()[1]->playerName, "Ann");
    EXPECT_EQ(table.highscores()[1]->value, 0);
    // "abc" reads as 0 while its name is kept, and "12.7" is cut to 12.
    EXPECT_EQ(table.highscores()[2]->value, 12);
    EXPECT_EQ(table.highscores()[3]->value, 0);
    // The line "5" has no name or value, so that row is left as it was.
    EXPECT_EQ(table.highscores()[4]->playerName, "kept");
    EXPECT_EQ(table.highscores()[5]->playerName, "Ed");
}

TEST_F(HighscoreTableTest, CorruptFileIsKeptAsideAndTableStaysEmpty) {
    const std::string garbage("\xff\xfe\0garbage", 10);
    writeRaw("highscores.txt", garbage);
    HighscoreTable table(3);
    platform::TraceCapture trace;
    table.load();
    EXPECT_TRUE(trace.contains("highscores.txt is unreadable"));
    // The table keeps its zero rows and takes nothing from the bad file.
    EXPECT_EQ(values(table), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(readRaw("highscores.txt.corrupt"), garbage);
    table.registerScore(10, "x");
    // The save after a failed load writes a new file and leaves the kept copy alone.
    EXPECT_EQ(readRaw("highscores.txt.corrupt"), garbage);
}

TEST_F(HighscoreTableTest, ClearResetsAndSaves) {
    HighscoreTable table(2);
    table.registerScore(10, "x");
    platform::TraceCapture trace;
    table.clear();
    EXPECT_TRUE(trace.contains("clear(): "));
    // Clearing writes the empty table to the file at once.
    EXPECT_EQ(readRaw("highscores.txt"), "1::0\n2::0\n");
}
