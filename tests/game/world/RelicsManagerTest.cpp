// The relic collection: hiding, counting parts, messages, achievements and
// the saved progress text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/utils/SeededRandom.h"
#include "game/world/RelicsManager.h"
#include "platform/Trace.h"
#include "tests/game/world/FakeGameServices.h"

using delvaroon::RelicsManager;
using tornhelm::utils::SeededRandom;

namespace worldtest {
namespace {

// The IDs in the order relics() lists them, which is also the order foundCountList() writes its
// entries.
const std::vector<uint32_t> COLLECTION_ORDER = {1, 13, 2,  3, 14, 4,  5,  15, 18, 6,
                                                7, 9,  10, 8, 17, 19, 12, 16, 11, 20};

// Each test gets a fresh manager bound to its own fake services, with the shared generator seeded
// so that every relic draw repeats from run to run.
class RelicsManagerTest : public ::testing::Test {
protected:
    void SetUp() override { SeededRandom::instance().setSeed(12345); }

    // Every relic completed once except the given ones.
    void completeAllBut(std::initializer_list<uint32_t> ids) {
        // Builds one "id:1" entry per relic not excluded. For example, {8, 20} gives 18 entries,
        // "1:1,2:1,…,7:1,9:1,…,19:1".
        std::string list;
        for (uint32_t id = 1; id <= 20; ++id) {
            if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
            // The comma is added only before entries after the first, so the list has no leading
            // separator.
            list += (list.empty() ? "" : ",") + std::to_string(id) + ":1";
        }
        mRelics.setFoundCountsFromList(list);
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const auto& message : mServices.messages) result.push_back(message.text);
        return result;
    }
    // currentRelic() is a position in relics(), not an ID, so it is looked up here. Call this only
    // after a relic has been hidden, because the index is -1 before that.
    uint32_t hiddenID() const {
        return mRelics.relics()[static_cast<std::size_t>(mRelics.currentRelic())]->id();
    }

    FakeGameServices mServices;
    RelicsManager mRelics{mServices};
};

TEST_F(RelicsManagerTest, CollectionIsOrderedByPartsThenIdAndWrittenWhole) {
    std::vector<uint32_t> ids;
    for (const auto& relic : mRelics.relics()) ids.push_back(relic->id());
    EXPECT_EQ(ids, COLLECTION_ORDER);
    // -1 means that no relic has been hidden yet.
    EXPECT_EQ(mRelics.currentRelic(), -1);
    EXPECT_EQ(mRelics.foundCountList(),
              "1:0,13:0,2:0,3:0,14:0,4:0,5:0,15:0,18:0,6:0,7:0,9:0,10:0,8:0,17:0,19:0,12:0,16:0,"
              "11:0,20:0");

    // Input order does not matter: the output follows the collection order, and "*" marks relic 7
    // as new.
    mRelics.setFoundCountsFromList("7:2*,1:2");
    const std::string list = mRelics.foundCountList();
    // rfind with position 0 is a starts-with check.
    EXPECT_EQ(list.rfind("1:2,13:0,", 0), 0u);
    EXPECT_NE(list.find(",7:2*,"), std::string::npos);
    // 19 commas make 20 entries: every relic is written, not only the two that were read.
    EXPECT_EQ(std::count(list.begin(), list.end(), ','), 19);
    EXPECT_EQ(mRelics.relicByID(7)->toString(),
              "Relic ID=7: the ritual insignia of the andromedan high priests (6 parts): 2*");
    // Only relic 7 carries the mark, so one relic is new. Both relics have nonzero counts, so two
    // are unique.
    EXPECT_EQ(mRelics.getNewRelicCount(), 1u);
    EXPECT_EQ(mRelics.getUniqueRelicCount(), 2u);
    mRelics.clearNewFlags();
    EXPECT_EQ(mRelics.getNewRelicCount(), 0u);
    mRelics.reset();
    EXPECT_EQ(mRelics.getUniqueRelicCount(), 0u);
}

TEST_F(RelicsManagerTest, ReadsProgressTextSkippingBrokenEntries) {
    // counts are the expected counts after reading, newIDs the relics read with "*", and errors
    // the number of format trace lines.
    struct Case {
        const char* text;
        std::vector<std::pair<uint32_t, int32_t>> counts;
        std::vector<uint32_t> newIDs;
        int errors;
    };
    const Case cases[] = {
        {"1:2,13:0*,2:x", {{1, 2}, {13, 0}, {2, 0}}, {13}, 0},
        {"1:250", {{1, 100}}, {}, 0},
        {"4:2.7,5:-3", {{4, 2}, {5, 0}}, {}, 0},
        {"", {}, {}, 1},  // a new player
        {"0:1,3:2", {{3, 2}}, {}, 1},
        {"5:,3:2", {{5, 9}, {3, 2}}, {}, 1},
        {"21:4,-1:2,x:1,3:1*", {{3, 1}}, {3}, 3},
        {"6", {}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        mRelics.reset();
        // Relic 5 starts each case at 9, which shows which entries leave an earlier count alone.
        // Only the "5:" case keeps it, while "5:-3" overwrites it with 0.
        mRelics.setFoundCountsFromList("5:9");
        platform::TraceCapture trace;
        mRelics.setFoundCountsFromList(c.text);
        // Each broken entry traces the same line once, and the entries after it are still read.
        // For example, "0:1,3:2" gives one line and relic 3 still gets 2.
        EXPECT_EQ(trace.lines(), std::vector<std::string>(
                                     c.errors,
                                     "RelicsManager.setFoundCountsFromList(): ERROR - wrong file "
                                     "format. Ignoring."));
        for (const auto& [id, count] : c.counts)
            EXPECT_EQ(mRelics.relicByID(id)->foundCount(), count) << id;
        for (uint32_t id : c.newIDs) EXPECT_TRUE(mRelics.relicByID(id)->isNew()) << id;
        // The new count matches the marked IDs exactly, so "13:0*" is new even with zero found.
        EXPECT_EQ(mRelics.getNewRelicCount(), c.newIDs.size());
    }
    // Entries after the twentieth are not read.
    mRelics.reset();
    std::string list;
    for (int i = 0; i < 20; ++i) list += "20:1,";
    // Twenty "20:1" entries come first, so "1:5" is the twenty-first and relic 1 keeps 0.
    mRelics.setFoundCountsFromList(list + "1:5");
    EXPECT_EQ(mRelics.relicByID(1)->foundCount(), 0);
}

TEST_F(RelicsManagerTest, HidesOneOfTheFourSmallestUncompletedRelics) {
    // With playtest off, a hidden relic starts with no parts found (checked below).
    mServices.playtest = false;
    for (uint32_t seed : {1u, 7u, 99u, 4242u}) {
        SCOPED_TRACE(seed);
        SeededRandom::instance().setSeed(seed);
        // A second generator with the same seed reproduces the manager's draw without touching the
        // shared one.
        SeededRandom expected(seed);
        platform::TraceCapture trace;
        mRelics.initGame();
        // With nothing completed, the hidden position is this draw over the front of the
        // collection order.
        const int32_t index = expected.integer(0, 4);
        EXPECT_EQ(mRelics.currentRelic(), index);
        const auto& relic = *mRelics.relics()[static_cast<std::size_t>(index)];
        // Hiding traces exactly one line with the relic's name and part count.
        EXPECT_EQ(trace.lines(),
                  std::vector<std::string>{"RelicsManager.hideRelic(): " + relic.name() + " (" +
                                           std::to_string(relic.numParts()) + " parts)"});
        EXPECT_EQ(mRelics.partsFound(), 0u);
        // The next draw of the shared generator follows this one.
        EXPECT_EQ(SeededRandom::instance().currentSeed(), expected.currentSeed());
    }

    // Two left: the choice is between those two.
    completeAllBut({8, 20});
    SeededRandom::instance().setSeed(77);
    SeededRandom expected(77);
    mRelics.initGame();
    // Only 8 and 20 are left, and 8 comes first in the collection order, so a draw of 0 hides 8
    // and anything else hides 20.
    EXPECT_EQ(hiddenID(), expected.integer(0, 2) == 0 ? 8u : 20u);

    // All completed: any relic but the previous one.
    completeAllBut({});
    for (uint32_t seed = 1; seed < 200; ++seed) {
        const int32_t previous = mRelics.currentRelic();
        SeededRandom::instance().setSeed(seed);
        SeededRandom draw(seed);
        // The test replays the manager's choice: a draw over all 20 positions, moved one position
        // on, wrapping, when it equals the previous one. For example, previous 19 and a draw of 19
        // give 0.
        int32_t r = draw.integer(0, 20);
        if (r == previous) r = (r + 1) % 20;
        mRelics.hideRelic();
        ASSERT_EQ(mRelics.currentRelic(), r);
        ASSERT_NE(mRelics.currentRelic(), previous);
    }
}

TEST_F(RelicsManagerTest, PartsCountTowardTheHiddenRelicWithTheirMessages) {
    completeAllBut({1});  // only the 3-part warp drive core is left
    // Relic 5 found three times still counts as completed, so relic 1 stays the only choice.
    mRelics.relicByID(5)->foundCount(3);
    mRelics.initGame();
    ASSERT_EQ(hiddenID(), 1u);

    // Until the relic is complete, a part returns 0. The messages count down the remaining parts:
    // "2 more", then "only one part left".
    EXPECT_EQ(mRelics.foundRelicPart(), 0u);
    EXPECT_EQ(mRelics.foundRelicPart(), 0u);
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "We found a part of an ancient\nterran warp drive core.\nthere are 2 "
                           "more!",
                           "We found a part of an ancient\nterran warp drive core.\nonly one part "
                           "left!"}));
    for (const auto& message : mServices.messages) {
        // Part messages show for 4000 ms without an image. The completion message below uses 5000
        // ms and "relic_image" followed by the ID.
        EXPECT_EQ(message.timeMs, 4000);
        EXPECT_EQ(message.image, "");
    }
    // Nothing is saved until a relic is complete.
    EXPECT_EQ(mServices.saves, 0);

    // Completing returns the relic's part count, here 3.
    EXPECT_EQ(mRelics.foundRelicPart(), 3u);
    const auto& last = mServices.messages.back();
    EXPECT_EQ(last.text, "We found all 3 parts of\nan ancient terran warp drive core!");
    EXPECT_EQ(last.timeMs, 5000);
    EXPECT_EQ(last.image, "relic_image1");
    EXPECT_EQ(mRelics.relicByID(1)->foundCount(), 1);
    EXPECT_TRUE(mRelics.relicByID(1)->isNew());
    EXPECT_EQ(mRelics.relicsCompleted(), 1u);
    // The progress text handed to the services is the whole foundCountList(), with relic 1 now
    // written "1:1*".
    EXPECT_EQ(mServices.relicText, mRelics.foundCountList());
    EXPECT_EQ(mServices.relicText.rfind("1:1*,13:1,", 0), 0u);
    EXPECT_EQ(mServices.saves, 1);
    // A new relic is hidden at once and the next part counts toward it.
    EXPECT_NE(hiddenID(), 1u);
    EXPECT_EQ(mRelics.partsFound(), 0u);
    mRelics.foundRelicPart();
    EXPECT_EQ(mRelics.partsFound(), 1u);

    mRelics.initGame();
    // initGame() clears the per-game completion counter. The collection counts stay as they were.
    EXPECT_EQ(mRelics.relicsCompleted(), 0u);
}

TEST_F(RelicsManagerTest, CollectionAchievementsFollowTheDistinctRelics) {
    // In playtest mode every hidden relic needs one more part.
    mServices.playtest = true;
    // The ASSERT inside the lambda returns only from the lambda. Percentages are compared with a
    // tolerance because they are doubles.
    auto expectReports = [&](std::vector<std::pair<std::string, double>> expected) {
        ASSERT_EQ(mServices.achievements.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(mServices.achievements[i].first, expected[i].first);
            EXPECT_NEAR(mServices.achievements[i].second, expected[i].second, 1e-9);
        }
    };
    auto completeOne = [&] {
        // Reports are cleared before each part, so expectReports sees only what that completion
        // sent.
        mServices.achievements.clear();
        return mRelics.foundRelicPart();
    };
    mRelics.initGame();
    // In playtest mode the hidden relic starts one part short, so each foundRelicPart() completes
    // a relic.
    EXPECT_EQ(mRelics.partsFound(), mRelics.relics()[mRelics.currentRelic()]->numParts() - 1);
    for (int i = 1; i <= 4; ++i) completeOne();
    completeOne();  // the fifth distinct relic
    // Each achievement's percentage follows the distinct relics: 5 of 10 gives 50 for the treasure
    // hunter, and 5 of 20 gives 25 for the collector.
    expectReports({{"delvaroon_treasurehunter", 50}, {"delvaroon_artifactcollector", 25}});
    for (int i = 6; i <= 9; ++i) completeOne();
    completeOne();  // the tenth
    expectReports({{"delvaroon_treasurehunter", 100}, {"delvaroon_artifactcollector", 50}});
    completeOne();  // the eleventh: nothing more for the treasure hunter
    // 11 of 20 gives 55.
    expectReports({{"delvaroon_artifactcollector", 55}});
    for (int i = 12; i <= 19; ++i) completeOne();
    completeOne();  // the twentieth
    expectReports({{"delvaroon_artifactcollector", 100}});
    EXPECT_EQ(mRelics.getUniqueRelicCount(), 20u);
    completeOne();  // a repeat: every relic is complete, nothing is reported
    EXPECT_TRUE(mServices.achievements.empty());
    // The repeat still counts as a completed relic: 20 distinct relics plus 1 repeat make 21.
    EXPECT_EQ(mRelics.relicsCompleted(), 21u);
}

}  // namespace
}  // namespace worldtest
