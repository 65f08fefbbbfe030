/*
 * Tests the file-backed services. LocalGameServices keeps achievement progress and scores in one
 * JSON file, takes the player name from a callback and retries sign-in on a timer until there is a
 * name. LocalSharing writes numbered picture and text files. navigateToURL filters addresses
 * before handing them to a settable opener. The fixture runs the manual clock from 0 and clears
 * timers around each test. make() builds a service on the fixture's file that records each listed
 * event type, in order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "platform/Url.h"
#include "platform/display/BitmapData.h"
#include "platform/services/LocalGameServices.h"
#include "platform/services/LocalSharing.h"
#include "tests/support/TestSupport.h"

using platform::services::GameServicesEvent;
using platform::services::LocalGameServices;

namespace {

class LocalGameServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::clearAllTimers();
        platform::Clock::setManual(true);
        platform::Clock::resetManual(0);
    }
    void TearDown() override {
        platform::clearAllTimers();
        platform::Clock::setManual(false);
    }
    std::unique_ptr<LocalGameServices> make() {
        // The name callback reads the fixture's member, so later changes to name are seen by the
        // retry.
        auto services = std::make_unique<LocalGameServices>(
            file(), [this] { return name; },
            std::vector<platform::services::Achievement>{{"a1", "First", "Did it"}});
        for (const char* type :
             {"playerAuthenticated", "playerNotAuthenticated", "submitScoreSucceeded",
              "submitAchievementSucceeded", "submitAchievementFailed", "resetAchievementsSucceeded",
              "achievementsLoaded"})
            services->addEventListener(
                type, [this](const GameServicesEvent& e) { events.push_back(e.type); });
        return services;
    }
    std::filesystem::path file() const { return dir.path() / "gameservices.json"; }

    testsupport::TempDir dir;
    std::string name;
    std::vector<std::string> events;
};

TEST_F(LocalGameServicesTest, SignsInThePlayerOnceANameExists) {
    auto services = make();
    // With no name, sign-in fails at once, reports playerNotAuthenticated and retries every
    // RETRY_MS.
    services->authenticate();
    EXPECT_FALSE(services->authenticated());
    EXPECT_EQ(services->localPlayerAlias(), std::nullopt);
    EXPECT_EQ(events, std::vector<std::string>{"playerNotAuthenticated"});

    platform::Clock::advance(LocalGameServices::RETRY_MS);
    platform::runDueTimers();
    EXPECT_FALSE(services->authenticated()) << "still no name";

    name = "Ada";
    platform::Clock::advance(LocalGameServices::RETRY_MS);
    platform::runDueTimers();
    EXPECT_TRUE(services->authenticated());
    EXPECT_EQ(services->localPlayerAlias(), std::optional<std::string>("Ada"));
    EXPECT_EQ(events.back(), "playerAuthenticated");
    // Once signed in, the retry timer is gone.
    EXPECT_EQ(platform::pendingTimerCount(), 0u) << "the retry stops after the sign-in";
}

TEST_F(LocalGameServicesTest, KeepsProgressAndScoresAcrossRuns) {
    name = "Ada";
    {
        auto services = make();
        services->authenticate();
        services->submitAchievement("a1", 40);
        // 25 is below the stored 40 and is ignored, though it is still reported as succeeded.
        services->submitAchievement("a1", 25);  // progress never goes back
        services->submitScore(1200, "", 0);
        services->requestAchievements();
    }
    EXPECT_EQ(events, (std::vector<std::string>{"playerAuthenticated", "submitAchievementSucceeded",
                                                "submitAchievementSucceeded",
                                                "submitScoreSucceeded", "achievementsLoaded"}));
    auto again = make();
    // A new service reads the first one's file: progress 40 and the one score survive.
    EXPECT_EQ(again->progress().at("a1"), 40);
    EXPECT_EQ(again->scores(), std::vector<int32_t>{1200});
    again->resetAchievements();
    // The reset is written to the file, so yet another service starts with no progress.
    EXPECT_TRUE(make()->progress().empty());
}

TEST_F(LocalGameServicesTest, AFileThatIsNotOursIsSetAsideBeforeTheNextWrite) {
    // Not JSON, JSON but no object, and too large to be read at all.
    const std::string damaged[] = {"[1, 2", "[1]",
                                   std::string(LocalGameServices::MAX_FILE_BYTES + 1, ' ')};
    const auto aside = dir.path() / "gameservices.json.corrupt";
    name = "Ada";
    for (const auto& text : damaged) {
        SCOPED_TRACE(text.substr(0, 8));
        // Removed each time, so every damaged text is set aside under the plain .corrupt name.
        std::filesystem::remove(aside);
        ASSERT_TRUE(platform::Files::writeAtomic(file(), text));
        platform::TraceCapture trace;
        auto services = make();
        EXPECT_TRUE(trace.contains("kept as gameservices.json.corrupt"));
        EXPECT_TRUE(services->progress().empty());
        services->submitAchievement("a1", 100);
        // The first write replaces the damaged file, and a fresh service reads the new progress
        // back.
        EXPECT_EQ(make()->progress().at("a1"), 100);
        EXPECT_TRUE(testsupport::readFile(aside) == text) << "the damaged file is kept whole";
    }
    // A later damaged file is kept beside the earlier one, never over it.
    ASSERT_TRUE(platform::Files::writeAtomic(file(), std::string_view("{")));
    make();
    EXPECT_TRUE(testsupport::readFile(aside) == damaged[2]);
    EXPECT_EQ(testsupport::readFile(dir.path() / "gameservices.json.corrupt1"), "{");
}

TEST(UrlTest, OnlyWebAddressesAreOpenedAndTheDefaultOnlyLogsThem) {
    platform::TraceCapture trace;
    // The default opener only logs the address and still reports success.
    EXPECT_TRUE(platform::navigateToURL("https://play.example/details?id=x"));
    EXPECT_TRUE(trace.contains("navigateToURL(): https://play.example/details?id=x"));
    std::vector<std::string> opened;
    platform::setUrlOpener([&](const std::string& url) { opened.push_back(url); });
    // Non-web schemes, a space, a line break and the empty string are all refused, and none of
    // them reaches the opener.
    for (const char* bad :
         {"file:///etc/passwd", "javascript:alert(1)", "https://a b", "https://x\n.example", ""})
        EXPECT_FALSE(platform::navigateToURL(bad)) << bad;
    EXPECT_TRUE(platform::navigateToURL("http://store.example/app"));
    // Clears the opener, which holds a reference to opened, before that vector goes out of scope.
    platform::setUrlOpener({});
    EXPECT_EQ(opened, std::vector<std::string>{"http://store.example/app"});
}

TEST(LocalSharingTest, SavesThePictureAndTheMessageSideBySide) {
    testsupport::TempDir dir;
    platform::services::LocalSharing sharing(dir.path() / "shares");
    platform::BitmapData picture(4, 4, false, 0xFF112233);
    platform::TraceCapture trace;
    // Each share takes the next number; its text file holds the service name and the message on
    // separate lines.
    sharing.share("Twitter", "I just scored 5 points", picture);
    sharing.share("Twitter", "again", picture);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "shares" / "share1.png"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "shares" / "share2.png"));
    EXPECT_EQ(platform::Files::readText(dir.path() / "shares" / "share1.txt"),
              std::optional<std::string>("Twitter\nI just scored 5 points\n"));
    EXPECT_TRUE(trace.contains("share2.png"));
}

// Game services and sharing write into the data folder: into one found
// unusable at the start they say nothing (the start-up line did), and the
// game services keep the run's progress; a folder lost later is reported.
TEST(DataFolderTest, AnUnusableFolderIsNotReportedAgainButALostOneIs) {
    testsupport::TempDir dir;
    const auto data = dir.path() / "data";
    const platform::BitmapData picture(2, 2, false, 0xFF112233);
    for (const bool fromTheStart : {true, false}) {
        SCOPED_TRACE(fromTheStart ? "unusable from the start" : "lost during play");
        // The helper returns whether the folder was made unusable from the start. In that case a
        // file reading "in the way" stands where the folder should be, as the check below reads
        // back.
        ASSERT_EQ(testsupport::useDataFolder(data, fromTheStart), fromTheStart);
        LocalGameServices services(data / "gameservices.json", [] { return "Ada"; }, {});
        platform::services::LocalSharing sharing(data / "shares");
        if (!fromTheStart) {
            // The folder is swapped for a file only after both services exist, so only their later
            // writes fail.
            std::filesystem::remove_all(data);
            std::ofstream(data) << "lost";
        }
        std::vector<std::string> events;
        for (const char* type : {"submitScoreSucceeded", "submitScoreFailed"})
            services.addEventListener(
                type, [&events](const GameServicesEvent& e) { events.push_back(e.type); });

        platform::TraceCapture trace;
        services.submitScore(10, "", 0);
        services.submitScore(20, "", 0);
        sharing.share("Twitter", "I just scored 20 points", picture);
        // Scores are kept in memory whether or not the file could be written.
        EXPECT_EQ(services.scores(), (std::vector<int32_t>{10, 20}));
        if (fromTheStart) {
            // Unusable from the start: no trace lines, scores reported as succeeded, and the
            // blocking file left untouched.
            EXPECT_EQ(trace.lines(), std::vector<std::string>{});
            EXPECT_EQ(events,
                      (std::vector<std::string>{"submitScoreSucceeded", "submitScoreSucceeded"}));
            EXPECT_EQ(testsupport::readFile(data), "in the way");
        } else {
            // Lost during play: both failures are traced and each score reports submitScoreFailed.
            EXPECT_TRUE(trace.contains("LocalGameServices: could not write"));
            EXPECT_TRUE(trace.contains("Sharing failed"));
            EXPECT_EQ(events, (std::vector<std::string>{"submitScoreFailed", "submitScoreFailed"}));
        }
    }
}

}  // namespace
