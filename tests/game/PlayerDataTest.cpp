/*
 * Checks PlayerData's one-line save format, loading, saving, purchases and reset against a real
 * file in a temporary storage folder. SetUp points storage at a fresh directory for each test. A
 * RecordingServices stub stands in for the game, counting resets and collecting submitted
 * achievements so tests can see what PlayerData reported. The round-trip and old-format tests show
 * the line's semicolon-separated fields: name, crystals, relics, upgrades as name:level pairs,
 * games played, max level, total crystals and the fuel-efficiency flag. Broken files must be
 * copied aside under a name containing .corrupt while the defaults stay in memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game/PlayerData.h"
#include "game/world/GameServices.h"
#include "platform/Files.h"
#include "platform/Trace.h"
#include "tests/support/TestSupport.h"

using delvaroon::PlayerData;

namespace {

// Records what player data reports to the game; everything else is unused.
class RecordingServices : public delvaroon::GameServices {
public:
    // These members throw, so a test that reaches them fails at once instead of running against
    // objects the stub cannot supply.
    engine::utils::AssetManager& assets() override { throw std::logic_error("unused"); }
    const std::shared_ptr<engine::animation::Juggler>& juggler() override {
        throw std::logic_error("unused");
    }
    engine::animation::Juggler& engineJuggler() override { throw std::logic_error("unused"); }
    kel::core::Camera& camera() override { throw std::logic_error("unused"); }
    delvaroon::WorldMap& worldMap() override { throw std::logic_error("unused"); }
    delvaroon::EntityManager& entityManager() override { throw std::logic_error("unused"); }
    delvaroon::RelicsManager& relicsManager() override { throw std::logic_error("unused"); }
    int32_t startLevel() const override { return 1; }
    double getValueForUpgrade(const std::string&) override { return 0; }
    std::string relics() const override { return ""; }
    void relics(const std::string&) override {}
    void savePlayerData() override {}
    // The returned string becomes the player's relics after a reset, which is why
    // ResetKeepsNameAndGames expects 1:0,2:0 both in memory and in the saved line.
    std::string resetRelicCollection() override {
        ++relicResets;
        return "1:0,2:0";
    }
    void showMessage(const std::string&, int32_t, const std::string&) override {}
    void showNotice(const std::string&) override {}
    bool playtestMode() const override { return playtest; }
    int32_t openGates() const override { return 0; }
    void openGates(int32_t) override {}
    // Each submission is appended in order, so tests can check the first percentage reported as
    // well as the last.
    void submitAchievement(const std::string& id, double percent) override {
        achievements.emplace_back(id, percent);
    }
    void resetAchievements() override { ++achievementResets; }

    // Set before a PlayerData is built to make playtestMode report true, under which upgrades are
    // bought without spending crystals.
    bool playtest = false;
    int relicResets = 0;
    int achievementResets = 0;
    std::vector<std::pair<std::string, double>> achievements;
};

// The line a new PlayerData gives before any change: empty name and relics, zero crystals, all
// five upgrades at level 0, zero games, max level 1, zero total crystals and a false flag.
const std::string FRESH_LINE =
    ";0;;fuelCapacity:0,hullArmor:0,shieldCapacity:0,tractorRange:0,largeCrystals:0;0;1;0;false";

class PlayerDataTest : public ::testing::Test {
protected:
    // Runs before any PlayerData is built, so every load and save in a test touches only this
    // test's temporary folder.
    void SetUp() override { platform::Files::setStorageDirectory(mDir.path()); }

    std::filesystem::path file(const std::string& name = "playerdata.txt") const {
        return mDir.path() / name;
    }
    // Binary mode writes the bytes exactly, which the NUL and embedded-newline cases in
    // BrokenFilesAreKeptAside depend on.
    void write(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
    // An absent file reads as <missing>, so it cannot compare equal to an empty or expected line
    // by accident.
    std::string read() const { return platform::Files::readText(file()).value_or("<missing>"); }
    // A set-aside copy is recognised only by .corrupt appearing somewhere in its file name; other
    // files in the folder are ignored.
    std::vector<std::string> setAsideFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mDir.path()))
            if (entry.path().filename().string().find(".corrupt") != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    }

    testsupport::TempDir mDir;
    RecordingServices mServices;
};

}  // namespace

TEST_F(PlayerDataTest, FreshPlayerIsTheSampleLineAndIsNotWrittenUntilChanged) {
    PlayerData data(mServices);
    EXPECT_EQ(data.toString(), FRESH_LINE);
    platform::TraceCapture log;
    // With no file present, load only traces and keeps the defaults; it must not create the file
    // until something changes.
    data.load();
    EXPECT_TRUE(log.contains("PlayerData.load(): File not found - creating a new one"));
    EXPECT_FALSE(std::filesystem::exists(file()));
    // Incrementing games marks the data as changed, so save writes the fifth field as 1 and
    // returns true.
    data.incrementGames();
    EXPECT_TRUE(data.save());
    EXPECT_EQ(read(),
              ";0;;fuelCapacity:0,hullArmor:0,shieldCapacity:0,tractorRange:0,"
              "largeCrystals:0;1;1;0;false");
}

TEST_F(PlayerDataTest, OldFormatIsReadAndRewrittenInTheCurrentForm) {
    // An older six-field line: no total crystals, no flag, and only two of the five upgrades.
    write("Bob;120;;fuelCapacity:2,hullArmor:1;3;2");
    PlayerData data(mServices);
    platform::TraceCapture log;
    // Loading an old line rewrites the file at once in the eight-field form checked below.
    data.load();
    EXPECT_TRUE(log.contains("    Old data file format found!"));
    EXPECT_EQ(data.playerName(), "Bob");
    EXPECT_EQ(data.crystals(), 120);
    EXPECT_EQ(data.relics(), "");
    // Stored levels map to values through the upgrade table: fuelCapacity level 2 gives 3000 and
    // hullArmor level 1 gives 6.
    EXPECT_EQ(data.getValueForUpgrade("fuelCapacity"), 3000);
    EXPECT_EQ(data.getValueForUpgrade("hullArmor"), 6);
    EXPECT_EQ(data.getLevelForUpgrade("shieldCapacity"), 0u);
    EXPECT_EQ(data.gamesPlayed(), 3u);
    EXPECT_EQ(data.maxLevel(), 2u);
    EXPECT_EQ(data.totalCrystals(), 0u);
    EXPECT_FALSE(data.fuelEfficiency());
    // Missing upgrades are filled in at level 0, and total crystals 0 and flag false are appended.
    EXPECT_EQ(read(),
              "Bob;120;;fuelCapacity:2,hullArmor:1,shieldCapacity:0,tractorRange:0,"
              "largeCrystals:0;3;2;0;false");
}

TEST_F(PlayerDataTest, WrittenLineReadsBackToTheSameLine) {
    // Every field differs from its default, including a relic entry marked with an asterisk, so
    // any field lost or reformatted on the round trip shows up.
    const std::string line =
        "Ann;77;3:1*,5:2;fuelCapacity:4,hullArmor:3,shieldCapacity:2,tractorRange:1,"
        "largeCrystals:0;12;4;9001;true";
    write(line);
    PlayerData data(mServices);
    data.load();
    EXPECT_EQ(data.toString(), line);
    // Loading a current-format line still rewrites the file, and the rewrite must match the input
    // byte for byte.
    EXPECT_EQ(read(), line);
    EXPECT_TRUE(data.fuelEfficiency());
}

TEST_F(PlayerDataTest, StoredLevelsOutsideTheTableAreHeldToIt) {
    // Out-of-range levels are held to the table: 9 becomes the top level 4, -3 becomes 0, and 2.7
    // is cut to 2.
    write("Ann;0;;fuelCapacity:9,hullArmor:-3,tractorRange:2.7;0;1;0;false");
    PlayerData data(mServices);
    data.load();
    EXPECT_EQ(data.getLevelForUpgrade("fuelCapacity"), 4u);
    EXPECT_EQ(data.getValueForUpgrade("fuelCapacity"), 4000);
    EXPECT_EQ(data.getLevelForUpgrade("hullArmor"), 0u);
    EXPECT_EQ(data.getLevelForUpgrade("tractorRange"), 2u);

    // Levels beyond any integer are held to the table too, and logged as
    // the file writes them.
    write("Ann;0;;fuelCapacity:1e40,hullArmor:-1e40;0;1;0;false");
    PlayerData huge(mServices);
    platform::TraceCapture log;
    huge.load();
    EXPECT_EQ(huge.getLevelForUpgrade("fuelCapacity"), 4u);
    EXPECT_EQ(huge.getLevelForUpgrade("hullArmor"), 0u);
    // The trace shows the level text as it stands in the file, not the clamped level.
    EXPECT_TRUE(log.contains("    upgrade fuelCapacity level=1e40"));
    EXPECT_TRUE(log.contains("    upgrade hullArmor level=-1e40"));
}

TEST_F(PlayerDataTest, NamesFollowTheNameRuleTypedOrRead) {
    PlayerData data(mServices);
    // Setting a name drops the list separators, so A;B:C is stored as ABC.
    data.playerName("A;B:C");
    EXPECT_EQ(data.playerName(), "ABC");
    // Each of these separators, quotes and whitespace control characters is removed, leaving only
    // the letters a to o.
    EXPECT_EQ(PlayerData::cleanString("a~b%c\\d;e:f\"g'h,i|j\nk\rl\tm\fn\vo"), "abcdefghijklmno");
    data.playerName("zed");
    EXPECT_EQ(data.playerNameCaps(), "ZED");
    // A file edited by hand cannot smuggle separators into the lists.
    write("Ev|il\t;5;;fuelCapacity:0;0;1;0;false");
    PlayerData loaded(mServices);
    loaded.load();
    EXPECT_EQ(loaded.playerName(), "Evil");
}

TEST_F(PlayerDataTest, BrokenFilesAreKeptAsideAndTheDefaultsStay) {
    const std::vector<std::string> broken = {
        "Bob;12",                                                 // cut before the upgrades
        "Bob;12;;fuelCapacity:1,hullAr",                          // cut inside the upgrades
        "Bob;12;;fuelCapacity:1;3;2;50;tr",                       // cut inside the flag
        "Bob;twelve;;fuelCapacity:1;3;2;50;false",                // not a number
        std::string("Bob;1\0;;;", 9),                             // not text
        "Bob;1;;fuelCapacity:1;3;2;50;false;extra",               // too many fields
        "Bob;1;;fuelCapacity:1\nEve;2;;hullArmor:1;0;1;0;false",  // two lines
    };
    // Each case is loaded into a new PlayerData so a previous case's state cannot mask a failure.
    for (const auto& text : broken) {
        SCOPED_TRACE(text);
        // Copies left by the previous case are removed first, so the count below refers only to
        // this case's copy.
        for (const auto& name : setAsideFiles()) std::filesystem::remove(mDir.path() / name);
        write(text);
        PlayerData data(mServices);
        data.load();
        EXPECT_EQ(data.toString(), FRESH_LINE);
        // ASSERT stops the case before indexing the list when no copy was made.
        ASSERT_EQ(setAsideFiles().size(), 1u);
        std::ifstream kept(mDir.path() / setAsideFiles()[0], std::ios::binary);
        const std::string keptText((std::istreambuf_iterator<char>(kept)), {});
        // The copy must hold the original bytes unchanged, including the NUL and the second line.
        EXPECT_EQ(keptText, text);
    }
}

TEST_F(PlayerDataTest, AFailedSaveStaysUnsaved) {
    PlayerData data(mServices);
    data.addCrystals(5);
    // A folder in the file's place makes the write fail.
    std::filesystem::create_directory(file());
    // Opening the path fails because it names a directory, so save reports false.
    EXPECT_FALSE(data.save());
    // The unsaved change stays flagged, so the next save still writes it; after the directory is
    // removed that save succeeds and clears the flag.
    EXPECT_TRUE(data.dataChanged());
    std::filesystem::remove(file());
    EXPECT_TRUE(data.save());
    EXPECT_FALSE(data.dataChanged());
}

TEST_F(PlayerDataTest, AFolderUnusableFromTheStartIsNotReportedAgainButALostOneIs) {
    const auto data = mDir.path() / "data";
    for (const bool fromTheStart : {true, false}) {
        SCOPED_TRACE(fromTheStart ? "unusable from the start" : "lost during play");
        // The helper reports back the same flag it was given; the test relies on that to know
        // which setup it got.
        ASSERT_EQ(testsupport::useDataFolder(data, fromTheStart), fromTheStart);
        PlayerData player(mServices);
        player.load();
        if (!fromTheStart) {
            std::filesystem::remove_all(data);
            // A regular file named data now stands where the folder was, so the write fails during
            // play.
            std::ofstream(data) << "lost";
        }
        platform::TraceCapture trace;
        player.addCrystals(5);
        EXPECT_FALSE(player.save());
        EXPECT_TRUE(player.dataChanged()) << "kept for the next save";
        if (fromTheStart)
            EXPECT_EQ(trace.lines(), std::vector<std::string>{"PlayerData.save(): saving data"});
        else
            EXPECT_TRUE(trace.contains("PlayerData.save(): ERROR"));
    }
}

// The first hullArmor level costs 400: 399 crystals buy nothing, and the extra crystal allows the
// purchase, leaving 0.
TEST_F(PlayerDataTest, UpgradesAreBoughtByThePriceTable) {
    PlayerData data(mServices);
    data.addCrystals(399);
    data.purchaseUpgrade("hullArmor");
    EXPECT_EQ(data.getLevelForUpgrade("hullArmor"), 0u);
    EXPECT_EQ(data.getAvailableUpgrades(), 0u);
    data.addCrystals(1);
    // At 400 crystals the first level of each of the five upgrades is affordable.
    EXPECT_EQ(data.getAvailableUpgrades(), 5u);
    data.purchaseUpgrade("hullArmor");
    EXPECT_EQ(data.getLevelForUpgrade("hullArmor"), 1u);
    EXPECT_EQ(data.crystals(), 0);
    // One level bought out of 20 in total is reported as 5 percent toward the full-upgrade
    // achievement.
    ASSERT_EQ(mServices.achievements.size(), 1u);
    EXPECT_EQ(mServices.achievements[0],
              std::make_pair(std::string("delvaroon_fullyupgraded"), 5.0));

    // Everything costs 37,000 crystals; afterwards nothing is for sale.
    data.addCrystals(37000 - 400);
    for (const auto& name :
         {"fuelCapacity", "hullArmor", "shieldCapacity", "tractorRange", "largeCrystals"})
        for (int i = 0; i < 4; ++i) data.purchaseUpgrade(name);
    EXPECT_EQ(data.crystals(), 0);
    EXPECT_EQ(data.countPlayerUpgrades(), 20u);
    // A fully upgraded item costs 0, and no further purchase is made even with 10000 crystals on
    // hand.
    EXPECT_EQ(data.getCostForUpgrade("hullArmor"), 0);
    EXPECT_EQ(mServices.achievements.back().second, 100.0);
    data.addCrystals(10000);
    EXPECT_EQ(data.getAvailableUpgrades(), 0u);
    data.purchaseUpgrade("hullArmor");
    EXPECT_EQ(data.getLevelForUpgrade("hullArmor"), 4u);
    // hullArmor at its top level 4 gives 12.
    EXPECT_EQ(data.getValueForUpgrade("hullArmor"), 12);
}

TEST_F(PlayerDataTest, PlaytestModeBuysWithoutCrystals) {
    mServices.playtest = true;
    PlayerData data(mServices);
    data.purchaseUpgrade("fuelCapacity");
    EXPECT_EQ(data.getLevelForUpgrade("fuelCapacity"), 1u);
    EXPECT_EQ(data.crystals(), 0);
}

TEST_F(PlayerDataTest, CrossingFiftyThousandCrystalsReportsOnce) {
    PlayerData data(mServices);
    // 49990 plus 20 gives 50010, crossing 50000 once; a further 20 reaches 50030 with no second
    // report.
    data.addCrystals(49990);
    EXPECT_TRUE(mServices.achievements.empty());
    data.addCrystals(20);
    ASSERT_EQ(mServices.achievements.size(), 1u);
    EXPECT_EQ(mServices.achievements[0],
              std::make_pair(std::string("delvaroon_luminumminer"), 100.0));
    data.addCrystals(20);
    EXPECT_EQ(mServices.achievements.size(), 1u);
    // Withdrawing more than is held leaves crystals at 0, while the lifetime total of 49990 + 20 +
    // 20 = 50030 is unchanged.
    data.withdrawCrystals(1000000);
    EXPECT_EQ(data.crystals(), 0);
    EXPECT_EQ(data.totalCrystals(), 50030u);
}

TEST_F(PlayerDataTest, ResetKeepsNameAndGames) {
    PlayerData data(mServices);
    data.playerName("Kim");
    data.incrementGames();
    data.addCrystals(5000);
    data.purchaseUpgrade("tractorRange");
    data.maxLevel(4);
    // Reset keeps the name and games played, resets everything else, takes the relics from the
    // services, asks once for relic and achievement resets, and saves at once, so no change is
    // left pending.
    data.reset();
    EXPECT_EQ(data.playerName(), "Kim");
    EXPECT_EQ(data.gamesPlayed(), 1u);
    EXPECT_EQ(data.crystals(), 0);
    EXPECT_EQ(data.totalCrystals(), 0u);
    EXPECT_EQ(data.maxLevel(), 1u);
    EXPECT_EQ(data.countPlayerUpgrades(), 0u);
    EXPECT_EQ(data.relics(), "1:0,2:0");
    EXPECT_EQ(mServices.relicResets, 1);
    EXPECT_EQ(mServices.achievementResets, 1);
    EXPECT_FALSE(data.dataChanged());
    EXPECT_EQ(read(),
              "Kim;0;1:0,2:0;fuelCapacity:0,hullArmor:0,shieldCapacity:0,tractorRange:0,"
              "largeCrystals:0;1;1;0;false");
}

TEST_F(PlayerDataTest, UnknownUpgradeNamesAreTracedAndGiveZero) {
    PlayerData data(mServices);
    platform::TraceCapture log;
    // An unknown name gives 0 for value and cost, and setting its level neither changes nor flags
    // anything; the lookup traces an error.
    EXPECT_EQ(data.getValueForUpgrade("warpDrive"), 0.0);
    EXPECT_EQ(data.getCostForUpgrade("warpDrive"), 0);
    data.setLevelForUpgrade("warpDrive", 2);
    EXPECT_FALSE(data.dataChanged());
    EXPECT_TRUE(
        log.contains("*** ERROR *** PlayerData.getUpgradeByName(): No such upgrade (warpDrive)"));
}
