/*
 * Exercises the GameCenter singleton against a fake game-services back end that records each call
 * as a line of text and lets the test deliver events such as a sign-in. Until a player signs in,
 * score and achievement reports wait in a bounded queue. A sign-in requests the achievement list,
 * then sends the queued reports oldest first. Trace capture checks the log lines GameCenter
 * writes. Each case installs its own back end through setupGameCenter, and TearDown resets the
 * shared instance.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/GameCenter.h"
#include "platform/Errors.h"
#include "platform/Trace.h"
#include "platform/services/FakeGameServices.h"
#include "platform/services/LocalGameServices.h"
#include "tests/support/TestSupport.h"

using delvaroon::GameCenter;
using platform::services::FakeGameServices;

namespace {

class GameCenterTest : public ::testing::Test {
protected:
    // The singleton outlives each case, so reset clears what the case left behind.
    void TearDown() override { center.reset(); }
    // Set up with a fake; the test keeps a view of it.
    FakeGameServices& setUp(bool signedIn = false, std::optional<std::string> alias = {}) {
        // The center takes ownership of the fake; services keeps a raw view, usable only while the
        // center holds it.
        auto fake = std::make_unique<FakeGameServices>();
        fake->signedIn = signedIn;
        fake->alias = std::move(alias);
        services = fake.get();
        center.setupGameCenter(std::move(fake));
        return *services;
    }
    // Every case works on the one instance from getInstance.
    GameCenter& center = GameCenter::getInstance();
    FakeGameServices* services = nullptr;
};

TEST_F(GameCenterTest, IsASingleton) {
    EXPECT_EQ(&GameCenter::getInstance(), &center);
    try {
        // Constructing directly throws platform::Error, so no second object comes into being.
        GameCenter second;
        FAIL() << "a second instance was made";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(),
                  "GameCenter is a Singleton and can only be accessed through "
                  "GameCenter.getInstance()");
    }
}

TEST_F(GameCenterTest, WithoutTheServiceEverythingQuietlyDoesNothing) {
    platform::TraceCapture trace;
    auto fake = std::make_unique<FakeGameServices>();
    fake->supported = false;
    auto* view = fake.get();
    center.setupGameCenter(std::move(fake));
    // An unsupported service is reported once in the trace, and each later call returns without
    // queuing anything.
    EXPECT_EQ(trace.lines(),
              std::vector<std::string>{"GameCenter.setupGameCenter(): GameCenter not supported."});
    EXPECT_EQ(center.playerAlias(), std::nullopt);
    center.postScore(10);
    center.submitAchievement("delvaroon_exit", 100);
    center.showAchievements();
    center.resetAchievements();
    EXPECT_EQ(center.pendingReports(), 0u);
    (void)view;  // released by the wrapper: never called
}

TEST_F(GameCenterTest, SignsInAndSendsWhatWasReportedBeforeTheSignIn) {
    auto& fake = setUp();
    // With no one signed in at setup, the center asks the service to authenticate.
    EXPECT_EQ(fake.calls, std::vector<std::string>{"authenticate"});
    center.submitAchievement("delvaroon_area2", 100);
    center.postScore(4200);
    center.showAchievements();  // a view is not kept for later
    // Only the achievement and the score are queued; the view request is dropped.
    EXPECT_EQ(center.pendingReports(), 2u);
    EXPECT_EQ(center.playerAlias(), std::nullopt);

    platform::TraceCapture trace;
    fake.signIn("Ada");
    EXPECT_TRUE(center.enabled());
    EXPECT_EQ(center.playerAlias(), std::optional<std::string>("Ada"));
    // After sign-in the center requests the achievements, then sends the queued reports in the
    // order made; a score goes out with an empty string and 0 beside its value.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"authenticate", "requestAchievements",
                                                    "submitAchievement delvaroon_area2 100",
                                                    "submitScore 4200 '' 0"}));
    EXPECT_TRUE(trace.contains("GameCenter.authHandler(): Authenticated player Ada"));
    EXPECT_TRUE(trace.contains("GameCenter.submitAchievement(): delvaroon_area2  100%"));
    EXPECT_EQ(center.pendingReports(), 0u);
}

TEST_F(GameCenterTest, TheDesktopAliasFollowsARenamedPlayer) {
    // As the application wires it: the local player is the game's player.
    testsupport::TempDir dir;
    std::string playerName = "Ada";
    // The local service reads the name through the callback on each call, so playerAlias follows
    // playerName.
    center.setupGameCenter(std::make_unique<platform::services::LocalGameServices>(
        dir.path() / "gameservices.json", [&] { return playerName; },
        std::vector<platform::services::Achievement>{}));
    EXPECT_EQ(center.playerAlias(), std::optional<std::string>("Ada"));
    // CHANGE PLAYER NAME: the next online score is posted under the alias.
    playerName = "Bea";
    EXPECT_EQ(center.playerAlias(), std::optional<std::string>("Bea"));
    // A reset clears the name; the last alias stays until a new one is given.
    playerName.clear();
    // An empty name is not taken as an alias, so "Bea" is kept.
    EXPECT_EQ(center.playerAlias(), std::optional<std::string>("Bea"));
}

TEST_F(GameCenterTest, APlayerSignedInAlreadyAtSetUpIsEnabled) {
    auto& fake = setUp(true, "Ada");
    EXPECT_TRUE(center.enabled());
    // Already signed in: no authenticate call, and reports go straight through instead of waiting.
    EXPECT_EQ(fake.calls, std::vector<std::string>{"requestAchievements"});
    center.submitAchievement("delvaroon_luminumminer", 99.5);
    center.showAchievements();
    center.resetAchievements();
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"requestAchievements",
                                                    "submitAchievement delvaroon_luminumminer 99.5",
                                                    "showAchievementsView", "resetAchievements"}));
}

TEST_F(GameCenterTest, PendingReportsAreBoundedAndASignInWithoutPlayerSendsNothing) {
    auto& fake = setUp();
    for (int i = 0; i < 40; ++i) center.postScore(i);
    // 40 reports into the bounded queue leave exactly MAX_PENDING.
    EXPECT_EQ(center.pendingReports(), GameCenter::MAX_PENDING);
    platform::TraceCapture trace;
    // A playerAuthenticated event without a player neither enables the center nor sends or clears
    // the queue.
    fake.deliver({"playerAuthenticated", {}});  // no local player
    EXPECT_TRUE(trace.contains("GameCenter.authHandler(): No player authenticated"));
    EXPECT_FALSE(center.enabled());
    fake.signIn("Ada");
    ASSERT_EQ(fake.calls.size(), 2 + GameCenter::MAX_PENDING);
    // calls[0] and calls[1] are authenticate and requestAchievements; the first report sent is
    // score 8, so scores 0 to 7 were dropped as the queue filled.
    EXPECT_EQ(fake.calls[2], "submitScore 8 '' 0") << "the oldest reports went first";
}

TEST_F(GameCenterTest, EachAchievementListReplacesTheLastAndEventsAreTraced) {
    auto& fake = setUp(true, "Ada");
    platform::TraceCapture trace;
    fake.deliver({"achievementsLoaded", {{"a", "Alpha", "First"}, {"b", "Beta", "Second"}}});
    fake.deliver({"achievementsLoaded", {{"c", "Gamma", "Third"}}});
    // Each achievementsLoaded event replaces the stored map, keyed by id, so only "c" remains.
    ASSERT_TRUE(center.achievements());
    EXPECT_EQ(center.achievements()->size(), 1u);
    EXPECT_EQ(center.achievements()->at("c").description, "Third");
    // Each loaded achievement is traced with its name, description and id.
    EXPECT_TRUE(trace.contains("    > Alpha   First   a"));
    fake.deliver({"submitScoreFailed", {}});
    EXPECT_EQ(trace.lines().back(), "GameCenter.submitScoreFailed(): Could not post score.");
}

}  // namespace
