/*
 * Exercises the backend client end to end against the fixture's local TestServer: argument and
 * state checks at initialisation, log and session entries, the launch record, leaderboard scores
 * with caching, the persistent request queue across simulated restarts and server faults, the
 * ordering of direct requests behind the queue, keeping passwords out of logs and stores, the
 * guest player, and lookup of settings. Each test calls into Backend, then pumps the event loop
 * with waitForQueue or pumpUntil until a callback flag or the queue's QUEUE_PROCESSED event shows
 * the work is done, and finally checks what mServer received. restart() drops in-memory state
 * while the fixture's storage directory keeps what was written, which is how persistence across
 * runs is checked.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "backend/GameSession.h"
#include "backend/HttpStatus.h"
#include "backend/entities/Authentication.h"
#include "backend/entities/Player.h"
#include "tests/backend/BackendFixture.h"

using namespace backend;
using namespace backendtest;
using backend::entities::Player;

namespace {

// Concatenates every regular file below dir, recursively, so a test can search all stored bytes
// for a string without knowing file names; the iteration order is unspecified, so only substring
// checks on the result mean anything.
std::string readAll(const std::filesystem::path& dir) {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        all += text.str();
    }
    return all;
}

// Until initialised, the client refuses its calls with the same message.
void expectRefusedBeforeInit() {
    // postScore must throw; FAIL() is reached only if it returns normally.
    try {
        Backend::postScore("highscores", 10, "Ann");
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "Call 'Backend.init()' before using any other method.");
    }
}

}  // namespace

// The empty game key must throw ArgumentError and leave the client uninitialised, so the refusal
// check that follows still applies.
TEST_F(BackendTest, InitialisationChecksItsArgumentsAndState) {
    try {
        Backend::initWithBaseURL(GAME_ID, "", "1.0", mServer.baseURL());
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "All arguments must have a value");
    }
    EXPECT_FALSE(Backend::isInitialized());
    expectRefusedBeforeInit();
    // Before init, logEvent does not throw; it only writes the trace line checked next as the last
    // captured line.
    Backend::logEvent("Launch");  // before init: only the trace line
    EXPECT_EQ(mTrace->lines().back(), "[Event] Launch");

    init(mServer.baseURL());
    try {
        // A second init with the same arguments throws rather than being ignored.
        init(mServer.baseURL());
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "Backend is already initialized!");
    }
    try {
        // A number is neither a time-scope string nor an array of player ids, so the call throws
        // and the null callbacks are never used.
        Backend::loadScores("highscores", Json(3), nullptr, nullptr);
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Invalid scope: must be 'TimeScope' String or Array of PlayerIDs");
    }
}

TEST_F(BackendTest, LogLinesAndSessionEntries) {
    init(mServer.baseURL());
    Backend::logEvent("GameOver", Json{{"type", "Abort"}, {"playingTime", 12}});
    EXPECT_EQ(mTrace->lines().back(), R"([Event] GameOver: {"type":"Abort","playingTime":12})");
    // The error's type name follows the level tag and {0} is filled from the first parameter,
    // giving "[Error] TypeError: Uncaught Error: bad cast".
    Backend::logError(platform::TypeError("bad cast"), "Uncaught Error: {0}", {"bad cast"});
    EXPECT_EQ(mTrace->lines().back(), "[Error] TypeError: Uncaught Error: bad cast");
    Backend::logWarning("Low {0}", {"fuel"});
    EXPECT_EQ(mTrace->lines().back(), "[Warning] Low fuel");

    const Json& log = Backend::session()->log();
    // Four entries in call order: the "Game started" entry written by init, then the event, the
    // error and the warning; only the error raises numErrors.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0]["message"], "Game started");
    EXPECT_EQ(log[1]["type"], "event");
    EXPECT_EQ(log[1]["properties"]["playingTime"], 12);
    EXPECT_EQ(log[2]["type"], "error");
    EXPECT_EQ(log[2]["name"], "TypeError");
    // No stack trace is recorded, which shows up as JSON null.
    EXPECT_EQ(log[2]["stacktrace"], nullptr);
    EXPECT_EQ(Backend::session()->numErrors(), 1);

    // With trace logs off, logInfo must add no trace line, so the count taken just before stays
    // the same; tracing is switched back on before the test ends.
    Backend::setTraceLogs(false);
    const auto count = mTrace->lines().size();
    Backend::logInfo("quiet");
    EXPECT_EQ(mTrace->lines().size(), count);
    Backend::setTraceLogs(true);
}

TEST_F(BackendTest, LaunchRecordCarriesThePreviousSession) {
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    auto first = mServer.received("post", "logs");
    ASSERT_EQ(first.size(), 1u);
    const Json& record = first[0].data;
    // A first run has no earlier session, so only the current-run keys are present and all four
    // previous-session keys are absent.
    for (const char* key :
         {"installationId", "startTime", "gameVersion", "languageCode", "deviceInfo"})
        EXPECT_TRUE(record.contains(key)) << key;
    for (const char* key : {"firstStartTime", "lastStartTime", "lastDuration", "lastLog"})
        EXPECT_FALSE(record.contains(key)) << key;
    EXPECT_EQ(record["gameVersion"], "1.2.0");
    // The installation id is 16 characters; the resolution is only checked for containing an 'x'.
    EXPECT_EQ(record["installationId"].get<std::string>().size(), 16u);
    EXPECT_TRUE(record["deviceInfo"]["resolution"].get<std::string>().find('x') !=
                std::string::npos);
    // Every request carries the X-Backend header; on a first launch the player is a guest with a
    // null auth token, next to the game key and the sdk descriptor.
    const Json player = first[0].headers["X-Backend"]["player"];
    EXPECT_EQ(player["authType"], "guest");
    EXPECT_EQ(player["authToken"], nullptr);
    EXPECT_EQ(first[0].headers["X-Backend"]["gameKey"], GAME_KEY);
    EXPECT_EQ(first[0].headers["X-Backend"]["sdk"], (Json{{"type", "as3"}, {"version", "1.3"}}));
    // Logged after the launch record went out, so it lands in this session's log and the next run
    // reports it as lastLog[1].
    Backend::logEvent("Launch", Json{{"system", "LNX"}, {"launchCount", 1}});

    restart();
    // Clearing the server's record makes the next lookup see only the second run's launch record.
    mServer.clearReceived();
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    auto second = mServer.received("post", "logs");
    ASSERT_EQ(second.size(), 1u);
    const Json& next = second[0].data;
    EXPECT_EQ(next["installationId"], record["installationId"]);
    // With exactly one earlier run, both firstStartTime and lastStartTime equal that run's
    // startTime.
    EXPECT_EQ(next["firstStartTime"], record["startTime"]);
    EXPECT_EQ(next["lastStartTime"], record["startTime"]);
    EXPECT_TRUE(next["lastDuration"].is_number());
    ASSERT_GE(next["lastLog"].size(), 2u);
    EXPECT_EQ(next["lastLog"][0]["message"], "Game started");
    EXPECT_EQ(next["lastLog"][1]["name"], "Launch");
    // The same guest on every run.
    EXPECT_EQ(second[0].headers["X-Backend"]["player"]["id"], player["id"]);
}

TEST_F(BackendTest, ScoresArePostedAndLoadedForEveryScope) {
    // The two seeded scores differ in their last argument so that they fall into different time
    // scopes, as the expected names per scope below show.
    mServer.addScore("highscores", "Old", 900, 30);
    mServer.addScore("highscores", "Lastweek", 800, 3);
    init(mServer.baseURL());
    Backend::postScore("highscores", 1200, "Ann");
    ASSERT_TRUE(waitForQueue());
    auto posted = mServer.received("post", "leaderboards/highscores");
    ASSERT_EQ(posted.size(), 1u);
    // The body holds exactly the player name and the value, nothing else.
    EXPECT_EQ(posted[0].data, (Json{{"playerName", "Ann"}, {"value", 1200}}));

    // Names are expected in the order returned; for ALL_TIME that is by value, 1200, 900, 800.
    const std::pair<const char*, std::vector<std::string>> scopes[] = {
        {TimeScope::TODAY, {"Ann"}},
        {TimeScope::THIS_WEEK, {"Ann", "Lastweek"}},
        {TimeScope::ALL_TIME, {"Ann", "Old", "Lastweek"}},
    };
    for (const auto& [scope, names] : scopes) {
        // The outer optional tells whether the callback ran; the inner one is what it received,
        // which may itself be empty.
        std::optional<std::optional<std::vector<Score>>> result;
        Backend::loadScores(
            "highscores", scope,
            platform::Function([&](std::optional<std::vector<Score>> scores) { result = scores; }),
            nullptr);
        ASSERT_TRUE(pumpUntil([&] { return result.has_value(); })) << scope;
        ASSERT_TRUE(result->has_value());
        std::vector<std::string> got;
        for (const auto& score : **result) got.push_back(score.playerName().value_or(""));
        EXPECT_EQ(got, names) << scope;
        // Each load sends its scope as the query parameter t, so the last GET must carry "t="
        // followed by the scope string.
        EXPECT_EQ(mServer.received("get", "leaderboards/highscores").back().query,
                  std::string("t=") + scope);
    }

    // The second load of a scope carries the tag and is answered from the cache.
    std::optional<std::vector<Score>> again;
    // ALL_TIME was already loaded in the loop, so this request is expected to carry If-None-Match,
    // get a 304 and still deliver the three scores, highest (1200) first.
    bool done = false;
    Backend::loadScores("highscores", TimeScope::ALL_TIME,
                        platform::Function([&](std::optional<std::vector<Score>> scores) {
                            again = scores;
                            done = true;
                        }),
                        nullptr);
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_EQ(mServer.notModifiedCount(), 1);
    EXPECT_TRUE(mServer.received("get", "leaderboards/highscores")
                    .back()
                    .headers["If-None-Match"]
                    .is_string());
    ASSERT_TRUE(again.has_value());
    ASSERT_EQ(again->size(), 3u);
    EXPECT_EQ((*again)[0].value(), 1200);

    // Offline, the cached list comes with the error.
    mServer.stop();
    // With the server stopped, the error callback receives an error starting with "IO " together
    // with the cached list.
    std::string error;
    std::optional<std::vector<Score>> cached;
    done = false;
    Backend::loadScores("highscores", TimeScope::ALL_TIME, nullptr,
                        platform::Function([&](std::string e, std::optional<std::vector<Score>> s) {
                            error = e;
                            cached = s;
                            done = true;
                        }));
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    // rfind with position 0 returns 0 only when the string starts with the prefix.
    EXPECT_EQ(error.rfind("IO ", 0), 0u) << error;
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->size(), 3u);
}

TEST_F(BackendTest, OfflineRequestsAreDeliveredInOrderExactlyOnce) {
    mServer.stop();
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    // waitForQueue also returns when the queue stops on a failure, so the launch record is still
    // waiting.
    EXPECT_EQ(queueLength(), 1);  // the launch record waits
    EXPECT_TRUE(mTrace->contains(
        "[Info] Backend Server not reachable (device probably offline). HttpStatus: 0"));
    Backend::logEvent("GameOver", Json{{"type", "Regular"}});
    Backend::postScore("highscores", 1500, "Ann");
    ASSERT_TRUE(waitForQueue());
    // The launch record and the score; logEvent adds no queued request, it only goes into the
    // session log.
    EXPECT_EQ(queueLength(), 2);

    // Next start, online.
    restart();
    mServer.start();
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    EXPECT_EQ(queueLength(), 0);
    // The stored queue is sent before the new run's launch record: the first run's record without
    // lastLog, the score, then the new record carrying the first run's log.
    const auto received = mServer.received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].path, "logs");
    EXPECT_FALSE(received[0].data.contains("lastLog"));
    EXPECT_EQ(received[1].path, "leaderboards/highscores");
    EXPECT_EQ(received[1].data["value"], 1500);
    EXPECT_EQ(received[2].path, "logs");
    EXPECT_EQ(received[2].data["lastLog"][0]["message"], "Game started");
    // Pumping another 100 ms and counting again shows nothing was sent a second time.
    pumpFor(100);
    EXPECT_EQ(mServer.received().size(), 3u);
}

TEST_F(BackendTest, RestartInTheMiddleOfTheQueueLosesNothing) {
    mServer.stop();
    init(mServer.baseURL());
    for (int i = 1; i <= 3; ++i) Backend::postScore("highscores", i * 100, "Ann");
    ASSERT_TRUE(waitForQueue());
    // The launch record plus the three scores.
    EXPECT_EQ(queueLength(), 4);

    // A crash: nothing is flushed, the process is gone.
    restart();
    mServer.start();
    // Answers take 300 ms, so requests are still in flight when the process ends again after the
    // second one arrives.
    mServer.setFault(TestServer::Fault::Slow);
    mServer.slowMilliseconds = 300;
    init(mServer.baseURL());
    // Half-way through, the process ends again.
    ASSERT_TRUE(pumpUntil([&] { return mServer.received().size() >= 2; }));
    restart();
    mServer.setFault(TestServer::Fault::None);
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());

    std::vector<int> values;
    for (const auto& r : mServer.received("post", "leaderboards/highscores"))
        values.push_back(r.data["value"]);
    // Every score arrives, in order; one answered while the process ended
    // may arrive twice, none is lost.
    std::vector<int> distinct;
    // Collapsing consecutive equal values tolerates one duplicate, e.g. 100, 200, 200, 300 becomes
    // 100, 200, 300, while any loss or reordering still fails the check.
    for (int v : values)
        if (distinct.empty() || distinct.back() != v) distinct.push_back(v);
    EXPECT_EQ(distinct, (std::vector<int>{100, 200, 300}));
    EXPECT_EQ(queueLength(), 0);
}

TEST_F(BackendTest, FaultsKeepOrDropTheQueuedRequest) {
    using F = TestServer::Fault;
    // Stopped keeps the request and halts the queue, Retried keeps it and schedules a retry,
    // Dropped removes it.
    enum class Outcome { Stopped, Retried, Dropped };
    struct Case {
        F fault;
        Outcome outcome;
        // The status expected in the trace line; 0 for the slow case, where no answer arrives
        // before the timeout.
        int status;
    };
    // Dropped only on the service's own refusal; transient statuses stop
    // the queue; answers that are not the service's keep the request and
    // schedule a retry.
    const Case cases[] = {
        {F::Inner408, Outcome::Stopped, 408},      {F::Inner503, Outcome::Stopped, 503},
        {F::Inner500, Outcome::Stopped, 500},      {F::Outer500, Outcome::Stopped, 500},
        {F::Outer502, Outcome::Stopped, 502},      {F::Slow, Outcome::Stopped, 0},
        {F::Inner404, Outcome::Dropped, 404},      {F::Outer404, Outcome::Retried, 404},
        {F::MissingStatus, Outcome::Retried, 200}, {F::BadEncoding, Outcome::Retried, 200},
        {F::BrokenJson, Outcome::Retried, 200},    {F::Html, Outcome::Retried, 200},
    };
    // Only the slow answer is given up on, long before it comes: every other
    // one has all the time that a busy machine needs.
    mServer.slowMilliseconds = 3000;
    // Draining the launch record first leaves the posted score as the only queued request in every
    // case.
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.fault));
        mTrace->clear();
        mServer.clearReceived();
        mServer.setFault(c.fault);
        // Only the slow case gets a 400 ms timeout, far below the 3000 ms answer delay, so that
        // request times out with status 0; the long timeout is restored right after the wait.
        platform::HttpLoader::setTimeoutMilliseconds(c.fault == F::Slow ? 400 : 30000);
        Backend::postScore("highscores", 100, "Ann");
        ASSERT_TRUE(waitForQueue());
        platform::HttpLoader::setTimeoutMilliseconds(30000);
        // Stopped and Retried both keep the score: Inner503 leaves a length of 1, Inner404 leaves
        // 0.
        const bool kept = c.outcome != Outcome::Dropped;
        EXPECT_EQ(queueLength(), kept ? 1 : 0);
        const std::string status = "HttpStatus: " + std::to_string(c.status);
        const std::string line =
            c.outcome == Outcome::Stopped
                ? "[Info] Backend Server not reachable (device probably offline). " + status
            : c.outcome == Outcome::Retried
                ? "[Warning] Backend service queue request kept after an unreadable answer: "
                : "[Warning] Backend service queue request failed: ";
        EXPECT_TRUE(mTrace->contains(line)) << line;
        EXPECT_TRUE(mTrace->contains(status));
        // Only Retried schedules a retry, visible as a positive retryDelay.
        EXPECT_EQ(Backend::service()->retryDelay() > 0, c.outcome == Outcome::Retried);
        // Back to normal: a kept request goes out at the next trigger.
        mServer.setFault(F::None);
        // Waiting for in-flight requests keeps a late answer from this case from landing in the
        // next one.
        pumpUntil([] { return platform::activeHttpCount() == 0; });
        if (kept) {
            // Resending the kept score gives the server two posts, the faulted one and this one.
            Backend::processQueue();
            ASSERT_TRUE(waitForQueue());
            EXPECT_EQ(mServer.received("post", "leaderboards/highscores").size(), 2u);
        }
        EXPECT_EQ(queueLength(), 0);
        // After a successful drain retryDelay is 0 again, so every case starts from the same
        // state.
        EXPECT_EQ(Backend::service()->retryDelay(), 0);
    }
}

TEST_F(BackendTest, DirectRequestsWaitForTheQueue) {
    mServer.stop();
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    mServer.start();
    // The launch record is still queued from the offline start; this score joins it and starts the
    // drain.
    Backend::postScore("highscores", 300, "Ann");  // a trigger: the queue drains
    bool done = false;
    Backend::loadScores("highscores", TimeScope::TODAY,
                        platform::Function([&](std::optional<std::vector<Score>>) { done = true; }),
                        nullptr);
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    const auto received = mServer.received();
    ASSERT_EQ(received.size(), 3u);
    // The direct GET comes third, after the launch record and the score.
    EXPECT_EQ(received[2].method, "get");  // after both queued requests

    // When the queue stops on a failure, the waiting request fails with it.
    mServer.stop();
    // With the server stopped, this score's drain fails and getTime, waiting behind it, fails too
    // with status 0 and an "IO " error.
    Backend::postScore("highscores", 400, "Ann");
    std::string error = "none";
    int status = -1;
    Backend::getTime(nullptr, platform::Function([&](std::string e, int s) {
                         error = e;
                         status = s;
                     }));
    ASSERT_TRUE(pumpUntil([&] { return status != -1; }));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(error.rfind("IO ", 0), 0u);
}

TEST_F(BackendTest, DirectRequestsNeverOvertakeAHeldScore) {
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    mServer.clearReceived();
    // The score meets an answer that is not the service's: it is held for
    // a retry, and the leaderboard fetch waiting behind it fails with it.
    mServer.setFault(TestServer::Fault::Html);
    Backend::postScore("highscores", 300, "Ann");
    std::string error;
    bool loaded = false;
    // A success function with no arguments is enough here; only whether it ran matters.
    Backend::loadScores("highscores", TimeScope::TODAY, platform::Function([&] { loaded = true; }),
                        platform::Function([&](std::string e) { error = e; }));
    ASSERT_TRUE(pumpUntil([&] { return loaded || !error.empty(); }));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(error.rfind("Invalid response from Backend server: ", 0), 0u) << error;
    EXPECT_EQ(queueLength(), 1);
    // The fetch never reached the server: it failed together with the held score instead of
    // overtaking it.
    EXPECT_TRUE(mServer.received("get", "leaderboards/highscores").empty());

    // Readable again: the held score goes first, then the fetch.
    mServer.setFault(TestServer::Fault::None);
    // This load starts the queue again, so the server sees the faulted post, the held score
    // resent, then the fetch.
    Backend::loadScores("highscores", TimeScope::TODAY, platform::Function([&] { loaded = true; }),
                        nullptr);
    ASSERT_TRUE(pumpUntil([&] { return loaded; }));
    const auto received = mServer.received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[1].method, "post");
    EXPECT_EQ(received[2].method, "get");
    EXPECT_EQ(queueLength(), 0);
}

TEST_F(BackendTest, InitialisationThatCannotOpenItsStoresLeavesTheClientUninitialised) {
    // No local store can carry this name.
    EXPECT_THROW(Backend::initWithBaseURL("bad/game", GAME_KEY, "1.0", mServer.baseURL()),
                 platform::ArgumentError);
    // The failed init must leave nothing half set up: calls are refused, and a normal init
    // afterwards posts a score.
    EXPECT_FALSE(Backend::isInitialized());
    expectRefusedBeforeInit();
    init(mServer.baseURL());
    Backend::postScore("highscores", 10, "Ann");
    ASSERT_TRUE(waitForQueue());
    EXPECT_EQ(mServer.scoreCount("highscores"), 1);
}

TEST_F(BackendTest, SecretsStayOutOfLogsAndStores) {
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    // A score is queued while offline, so queued data exists in storage before the login.
    mServer.stop();
    Backend::postScore("highscores", 5, "Ann");
    ASSERT_TRUE(waitForQueue());
    mServer.start();

    // An e-mail login answered without a token of its own: the password
    // travels in memory only.
    bool done = false;
    Player::loginWithEmailAndPassword("ann@example.org", "right-password", false,
                                      platform::Function([&] { done = true; }), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    // The answer carries no token, so the password itself serves as the in-memory token.
    EXPECT_EQ(Backend::authentication()->token, "right-password");
    Backend::postScore("highscores", 6, "Ann");
    ASSERT_TRUE(waitForQueue());
    // Stored state is written out before every file in the storage directory is searched for the
    // password.
    Backend::flushLocalData();
    const std::string stored = readAll(mDir.path());
    EXPECT_EQ(stored.find("right-password"), std::string::npos);
    // Neither the game key nor the password may appear in any trace line.
    for (const auto& line : mTrace->lines()) {
        EXPECT_EQ(line.find(GAME_KEY), std::string::npos) << line;
        EXPECT_EQ(line.find("right-password"), std::string::npos) << line;
    }

    // With a token from the service, that token is kept instead.
    mServer.setAuthToken("service-token");
    done = false;
    // Now that the server answers with its own token, that token replaces the password and, unlike
    // the password, appears in the stored files.
    Player::loginWithEmailAndPassword("ann@example.org", "right-password", true,
                                      platform::Function([&] { done = true; }), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_EQ(Backend::authentication()->token, "service-token");
    EXPECT_NE(readAll(mDir.path()).find("service-token"), std::string::npos);
}

TEST_F(BackendTest, GuestPlayerIsCreatedOnceAndKept) {
    init(mServer.baseURL());
    auto player = Backend::currentPlayer();
    ASSERT_TRUE(player);
    // A guest has a 16-character id, owns itself and has public access "r".
    EXPECT_EQ(player->id().size(), 16u);
    EXPECT_EQ(player->ownerId(), player->id());
    EXPECT_EQ(player->publicAccess(), "r");
    EXPECT_EQ(player->authType(), "guest");
    auto authentication = Backend::authentication();
    EXPECT_EQ(authentication->playerId, player->id());
    EXPECT_EQ(authentication->type, "guest");
    // A guest authentication has no login id.
    EXPECT_FALSE(authentication->id.has_value());
    const std::string installation = Backend::installationID();

    // After a restart the same guest and installation id come back from storage, and no
    // authenticate request is sent.
    restart();
    init(mServer.baseURL());
    EXPECT_EQ(Backend::currentPlayer()->id(), player->id());
    EXPECT_EQ(Backend::installationID(), installation);
    ASSERT_TRUE(waitForQueue());
    EXPECT_TRUE(mServer.received("post", "authenticate").empty());
    // Resetting produces a different installation id.
    Backend::resetInstallationID();
    EXPECT_NE(Backend::installationID(), installation);

    // A failed key login keeps the guest and its authentication.
    mServer.setFault(TestServer::Fault::Inner404);
    int status = -1;
    // The Inner404 fault makes the key login fail with status 404 while the current player and its
    // guest authentication stay as they were.
    Player::loginWithKey("k1", nullptr,
                         platform::Function([&](std::string, int s) { status = s; }));
    ASSERT_TRUE(pumpUntil([&] { return status != -1; }));
    EXPECT_EQ(status, 404);
    EXPECT_EQ(Backend::currentPlayer()->id(), player->id());
    EXPECT_EQ(Backend::authentication()->type, "guest");
    // A key login sends the guest's id along.
    mServer.setFault(TestServer::Fault::None);
    bool done = false;
    Player::loginWithKey("k1", platform::Function([&] { done = true; }), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    // The authenticate body carries the guest's id; afterwards the player's authType is "key" and
    // the authentication id is the key.
    EXPECT_EQ(mServer.received("post", "authenticate").back().data["id"], player->id());
    EXPECT_EQ(Backend::currentPlayer()->authType(), "key");
    EXPECT_EQ(Backend::authentication()->id, "k1");
}

TEST_F(BackendTest, AddressAndKeyComeFromSettings) {
    // With both variables unset and no settings file, the defaults apply.
    unsetenv("DELVAROON_BACKEND_URL");
    unsetenv("DELVAROON_GAME_KEY");
    EXPECT_EQ(BackendSettings::baseURL(), Backend::BASE_URL);
    EXPECT_EQ(BackendSettings::gameKey(), BackendSettings::DEFAULT_GAME_KEY);

    // The settings file in the storage directory overrides both defaults.
    std::ofstream(mDir.path() / BackendSettings::FILE_NAME)
        << R"({"baseURL": ")" << mServer.baseURL() << R"(", "gameKey": "from-file"})";
    EXPECT_EQ(BackendSettings::baseURL(), mServer.baseURL());
    EXPECT_EQ(BackendSettings::gameKey(), "from-file");

    // The environment variable takes precedence over the file for the game key.
    setenv("DELVAROON_GAME_KEY", GAME_KEY, 1);
    EXPECT_EQ(BackendSettings::gameKey(), GAME_KEY);
    // init without a URL reaches mServer, so its base URL comes from the settings file written
    // above.
    Backend::init(GAME_ID, BackendSettings::gameKey());
    ASSERT_TRUE(waitForQueue());
    EXPECT_EQ(mServer.received("post", "logs").size(), 1u);
    // Unset again so the variable cannot reach other tests.
    unsetenv("DELVAROON_GAME_KEY");

    // A file that is not valid JSON falls back to the default base URL.
    std::ofstream(mDir.path() / BackendSettings::FILE_NAME) << "{broken";
    EXPECT_EQ(BackendSettings::baseURL(), Backend::BASE_URL);
}
