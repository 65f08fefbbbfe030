/*
 * Checks how the backend client copes with oversized, malformed or hostile answers and with
 * damaged local storage, through the BackendTest fixture (init, restart, waitForQueue,
 * queueLength) and a test server whose fault is chosen per case. Log calls are held in the session
 * within fixed limits and reach the client store only when flushed. Bad answers fail with the
 * "Invalid response from Backend server: " prefix and leave the cache untouched. Memory growth is
 * measured through the process's peak resident size. Unreadable answers keep a queued score, with
 * doubling retry delays, and unreadable store entries or queued requests are moved into a
 * ".broken" store while the rest goes on.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "backend/GameSession.h"
#include "backend/HttpStatus.h"
#include "backend/entities/Player.h"
#include "platform/Clock.h"
#include "platform/store/SharedObject.h"
#include "tests/backend/BackendFixture.h"
#include "tests/support/TestSupport.h"

using namespace backend;
using namespace backendtest;

namespace {

// Reads the game's client store file straight from disk, so checks see what was written and not
// what is held in memory; a missing file yields an empty string.
std::string clientStoreText() {
    std::ifstream in(platform::SharedObject::directory() /
                     (std::string("Backend.") + GAME_ID + ".json"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Forgets the process's peak of resident memory: from now on, "VmHWM:" is
// the peak since this call.
bool resetPeakMemory() {
    // The result is the stream's state after the flush: false when the file cannot be opened or
    // written.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

}  // namespace

TEST_F(BackendTest, SessionLogStaysBoundedAndIsWrittenInBatches) {
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    // Writes the store once before the logging loop, so the disk check further down sees nothing
    // that the loop itself wrote.
    Backend::flushLocalData();
    Backend::setTraceLogs(false);
    // 10000 entries, far more than MAX_LOG_ENTRIES, so older entries must be dropped while "entry
    // 9999" stays last.
    for (int i = 0; i < 10000; ++i) Backend::logInfo("entry {0}", {std::to_string(i)});
    Backend::setTraceLogs(true);

    auto session = Backend::session();
    EXPECT_LE(session->logSize(), GameSession::MAX_LOG_ENTRIES);
    EXPECT_LE(session->logBytes(), GameSession::MAX_LOG_BYTES);
    EXPECT_EQ(session->log().back()["message"], "entry 9999");
    // Log calls never wrote the store on their own: not one entry is on disk.
    EXPECT_EQ(clientStoreText().find("entry "), std::string::npos);

    Backend::flushLocalData();
    const std::string stored = clientStoreText();
    EXPECT_NE(stored.find("entry 9999"), std::string::npos);
    // 4096 bytes of slack over the log limit for the rest of the client store's contents.
    EXPECT_LE(stored.size(), GameSession::MAX_LOG_BYTES + 4096);

    // The next launch record carries the bounded log, newest entry last.
    restart();
    // Only the launch record sent by the next init is to be counted.
    mServer.clearReceived();
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    const auto launches = mServer.received("post", "logs");
    ASSERT_EQ(launches.size(), 1u);
    const Json& lastLog = launches[0].data["lastLog"];
    ASSERT_TRUE(lastLog.is_array());
    EXPECT_LE(lastLog.size(), GameSession::MAX_LOG_ENTRIES);
    // A dump adds one comma between entries plus two brackets, so at most size() + 2 bytes beyond
    // the entries themselves.
    EXPECT_LE(lastLog.dump().size(), GameSession::MAX_LOG_BYTES + lastLog.size() + 2);
    EXPECT_EQ(lastLog.back()["message"], "entry 9999");
}

TEST_F(BackendTest, OversizedEntriesAreCutToTheirLimits) {
    init(mServer.baseURL());
    // A 10000-character message; it lands at index 1 because the session log already holds an
    // earlier entry.
    Backend::logInfo(std::string(10000, 'm'));
    Json properties = Json::object();
    // A value of exactly MAX_PROPERTIES_BYTES characters, so with its key and quotes the
    // serialized properties exceed the limit and are dropped whole while the event's name stays.
    properties["big"] = std::string(GameSession::MAX_PROPERTIES_BYTES, 'p');
    Backend::logEvent("Huge", properties);
    // Nested more deeply than a stored session may be read back.
    Json deep = Json::array();
    // Starting from [] at depth 1, N wraps give N + 1 levels of arrays, and the "deep" object adds
    // one more, so the properties nest beyond MAX_PROPERTIES_DEPTH.
    for (int i = 0; i < GameSession::MAX_PROPERTIES_DEPTH; ++i) deep = Json::array({deep});
    Backend::logEvent("Deep", Json{{"deep", deep}});
    const Json log = Backend::session()->log();
    // The message is cut to exactly MAX_TEXT_BYTES.
    EXPECT_EQ(log[1]["message"].get<std::string>().size(), GameSession::MAX_TEXT_BYTES);
    EXPECT_EQ(log[2]["name"], "Huge");
    EXPECT_FALSE(log[2].contains("properties"));
    EXPECT_EQ(log[3]["name"], "Deep");
    EXPECT_FALSE(log[3].contains("properties"));
}

TEST_F(BackendTest, OversizedAndInflatingAnswersFailCleanly) {
    using F = TestServer::Fault;
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    // The key under which loaded all-time high scores are cached; each failing load must leave it
    // absent.
    const std::string cacheKey = "leaderboards/highscores?t=allTime";
    // Loads the scores from an answer with `fault`: the error, and how far
    // resident memory rose meanwhile (MB).
    const auto load = [&](F fault, std::string& error) {
        // The memory figures surround only this load: the peak is reset first, and the resident
        // size is taken just before the request.
        mServer.setFault(fault);
        EXPECT_TRUE(resetPeakMemory());
        const long before = testsupport::processMemoryMb(0, "VmRSS:");
        bool done = false;
        Backend::loadScores("highscores", TimeScope::ALL_TIME, nullptr,
                            platform::Function([&](std::string e) {
                                error = e;
                                done = true;
                            }));
        EXPECT_TRUE(pumpUntil([&] { return done; }));
        // Peak resident memory since the reset, minus the resident memory before the load, both in
        // MB.
        return testsupport::processMemoryMb(0, "VmHWM:") - before;
    };
    // The baseline: a body of the most the client inflates, read in full
    // (zeros are no JSON). What the allocator and any instrumentation of the
    // build add to reading that much shows in every run alike.
    std::string error;
    // Both the baseline and every fault run fill in error through the same lambda.
    const long full = load(F::FullBody, error);
    EXPECT_EQ(error.rfind("Invalid response from Backend server: ", 0), 0u) << error;
    EXPECT_FALSE(Backend::service()->cache().containsKey(cacheKey));
    // A bomb is read no further: half of what it holds beyond the limit
    // would show.
    constexpr long kBeyondMb = (TestServer::BOMB_BYTES - RestService::MAX_BODY_BYTES) / 2 >> 20;
    // kBeyondMb divides by 2 and shifts right by 20 (divides by 1048576) to get MB; each bomb must
    // grow memory by less than the baseline plus this much.
    for (F fault : {F::Oversized, F::BodyBomb, F::GzipBomb}) {
        // Labels any failure in the loop with the fault's numeric value.
        SCOPED_TRACE(int(fault));
        const long grown = load(fault, error);
        EXPECT_EQ(error.rfind("Invalid response from Backend server: ", 0), 0u) << error;
        // The comparison is against the full-body baseline, so the allocator's overhead for
        // reading that much cancels out.
        EXPECT_LT(grown - full, kBeyondMb) << "resident memory rose by " << grown << " MB, by "
                                           << full << " MB for a body of the most the client reads";
        EXPECT_FALSE(Backend::service()->cache().containsKey(cacheKey));
    }
    // A proper answer afterwards is read and cached.
    mServer.setFault(F::None);
    bool done = false;
    // Success callback given, error callback null: the load is expected to succeed.
    Backend::loadScores("highscores", TimeScope::ALL_TIME, platform::Function([&] { done = true; }),
                        nullptr);
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_TRUE(Backend::service()->cache().containsKey(cacheKey));
}

TEST_F(BackendTest, AnInflatingAnswerIsReadBetweenFramesNotWithinOne) {
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    mServer.setFault(TestServer::Fault::BodyBomb);
    // answeredAt is the first pass on which pumpHttp delivered something, and failedAt is the pass
    // on which the error callback ran.
    int frame = 0, answeredAt = -1, failedAt = -1;
    std::string error;
    Backend::loadScores("highscores", TimeScope::ALL_TIME, nullptr,
                        platform::Function([&](std::string e) {
                            error = e;
                            failedAt = frame;
                        }));
    // The main loop's passes: the frame that receives the answer does not
    // wait for its body to be inflated.
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMilliseconds);
    // Each turn is one pass of a main loop, bounded by kPatienceMilliseconds.
    while (failedAt < 0 && std::chrono::steady_clock::now() < end) {
        ++frame;
        // pumpHttp returns how many transfers it delivered on this pass; only the first delivering
        // pass is recorded.
        if (platform::pumpHttp() > 0 && answeredAt < 0) answeredAt = frame;
        platform::runDueTimers();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(answeredAt, 0);
    // The error comes on a later pass than the delivery, so inflating the body did not block the
    // delivering frame.
    EXPECT_GT(failedAt, answeredAt);
    EXPECT_EQ(error.rfind("Invalid response from Backend server: The body is larger than ", 0), 0u)
        << error;
}

TEST_F(BackendTest, UnreadableAnswersKeepAQueuedScoreUntilItIsDelivered) {
    using F = TestServer::Fault;
    // A manual clock starting at 0: retry delays pass only when the test advances the clock.
    platform::Clock::setManual(true);
    platform::Clock::resetManual(0);
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());

    auto sentScores = [&] { return mServer.received("post", "leaderboards/highscores").size(); };
    mServer.setFault(F::Html);
    Backend::postScore("highscores", 4200, "Ann");
    ASSERT_TRUE(waitForQueue());
    EXPECT_EQ(queueLength(), 1);
    // The failed send stays queued, with the first retry 5 s away.
    EXPECT_TRUE(mTrace->contains("next try in 5 s"));

    // Each further unreadable answer doubles the wait.
    double delay = RestService::FIRST_RETRY_DELAY;
    std::size_t sent = sentScores();
    // The wait doubles on each unreadable answer: 5 s, then 10 s after BrokenJson, then 20 s after
    // MissingStatus, as the trace text checked after the loop shows.
    for (F fault : {F::BrokenJson, F::MissingStatus}) {
        mServer.setFault(fault);
        // One second short of the delay, nothing is resent; the last second below sets off the
        // retry.
        platform::Clock::advance(delay - 1);
        pumpFor(50);
        EXPECT_EQ(sentScores(), sent) << "too early";
        platform::Clock::advance(1);
        delay *= 2;
        // The service takes on the doubled delay only once the retry's answer has been read, so
        // waiting for it also waits for that send.
        ASSERT_TRUE(pumpUntil([&] { return Backend::service()->retryDelay() == delay; }));
        EXPECT_EQ(sentScores(), ++sent);
        EXPECT_EQ(queueLength(), 1);
    }
    EXPECT_TRUE(mTrace->contains("next try in 20 s"));
    // The server counted no score from any of the unreadable rounds.
    EXPECT_EQ(mServer.scoreCount("highscores"), 0);

    // The service is back: the score arrives once, and the queue is empty.
    mServer.setFault(F::None);
    platform::Clock::advance(delay);
    ASSERT_TRUE(pumpUntil([&] { return queueLength() == 0; }));
    pumpFor(100);
    EXPECT_EQ(mServer.scoreCount("highscores"), 1);
    // Once the queue has been delivered, the retry delay is back at 0.
    EXPECT_EQ(Backend::service()->retryDelay(), 0);
    // Moving past even the longest retry delay must not send the score a second time.
    platform::Clock::advance(RestService::MAX_RETRY_DELAY);
    pumpFor(100);
    EXPECT_EQ(mServer.scoreCount("highscores"), 1);
    platform::Clock::setManual(false);
}

TEST_F(BackendTest, DeepOrOutOfRangeAnswersAreInvalid) {
    using F = TestServer::Fault;
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    // Each fault paired with the exact text expected after the common error prefix.
    const std::pair<F, const char*> cases[] = {
        {F::DeepEnvelope, "JSON nested deeper than 64 levels"},
        {F::DeepBody, "JSON nested deeper than 64 levels"},
        {F::HugeStatus, "Invalid status"},
    };
    for (const auto& [fault, message] : cases) {
        SCOPED_TRACE(message);
        mServer.setFault(fault);
        std::string error;
        bool done = false;
        Backend::loadScores("highscores", TimeScope::TODAY, nullptr,
                            platform::Function([&](std::string e) {
                                error = e;
                                done = true;
                            }));
        ASSERT_TRUE(pumpUntil([&] { return done; }));
        EXPECT_EQ(error, std::string("Invalid response from Backend server: ") + message);
    }
}

TEST_F(BackendTest, UnreadableClientStoreEntriesAreSetAsideAndReplaced) {
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    // Kept to show that the installation survives the broken entries while the player is replaced.
    const std::string installation = Backend::installationID();
    const std::string player = Backend::currentPlayer()->id();
    restart();
    // A stored session whose duration no integer holds, a player that is
    // no record.
    auto store = platform::SharedObject::getLocal(std::string("Backend.") + GAME_ID);
    Json session = store->get("session");
    // 1e300 is valid JSON but fits no integer, so the stored session cannot be read back.
    session["data"]["duration"] = 1e300;
    store->set("session", session);
    store->set("currentPlayer", "not a player");
    store->flush();
    // The store is flushed to disk and released, so the next init reads the edited file.
    store.reset();
    mServer.clearReceived();
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());

    EXPECT_TRUE(mTrace->contains("Broken entry \"session\" of the local store"));
    EXPECT_TRUE(mTrace->contains("Broken entry \"currentPlayer\" of the local store"));
    auto broken = platform::SharedObject::getLocal(std::string("Backend.") + GAME_ID + ".broken");
    const Json entries = broken->get("entries");
    // Both entries are set aside, currentPlayer first and then session, each with its original
    // value.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["value"], "not a player");
    EXPECT_EQ(entries[1]["key"], "session");
    EXPECT_EQ(entries[1]["value"]["data"]["duration"], 1e300);
    // The rest keeps working: the same installation, a fresh guest, a new
    // session whose launch record has no previous one.
    EXPECT_EQ(Backend::installationID(), installation);
    ASSERT_TRUE(Backend::currentPlayer());
    EXPECT_NE(Backend::currentPlayer()->id(), player);
    const auto launches = mServer.received("post", "logs");
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_FALSE(launches[0].data.contains("lastDuration"));
}

TEST_F(BackendTest, UnreadableQueuedRequestsAreSetAsideAndTheNextGoes) {
    // With the server stopped, the launch record and the score both stay in the queue.
    mServer.stop();
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    Backend::postScore("highscores", 10, "Ann");
    ASSERT_TRUE(waitForQueue());
    restart();
    // The head (the launch record) loses its method; a plain text joins.
    const std::string indexName = std::string("Backend.RestService.queue.") + GAME_ID;
    // Two queued elements on disk: item-0 holds the launch record and item-1 the score.
    ASSERT_TRUE(std::filesystem::exists(platform::SharedObject::directory() /
                                        (indexName + ".item-1.json")));
    auto head = platform::SharedObject::getLocal(indexName + ".item-0");
    Json record = head->get("value");
    // Without "method" the head can no longer be sent as a request.
    record.erase("method");
    head->set("value", record);
    head.reset();

    mServer.start();
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    // The trace names the "head" entry of the queue's index store.
    EXPECT_TRUE(mTrace->contains("Broken entry \"head\" of the local store \"" + indexName));
    EXPECT_EQ(mServer.scoreCount("highscores"), 1);
    EXPECT_EQ(queueLength(), 0);
    auto broken = platform::SharedObject::getLocal(indexName + ".broken");
    ASSERT_EQ(broken->get("entries").size(), 1u);
    // The set-aside entry records why it could not be used.
    EXPECT_EQ(broken->get("entries")[0]["reason"], "no request method");
}
