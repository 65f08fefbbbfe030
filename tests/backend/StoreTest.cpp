#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "backend/PersistentQueue.h"
#include "backend/PersistentStore.h"
#include "backend/SharedObjectPool.h"
#include "backend/StoreUpkeep.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "platform/store/SharedObject.h"
#include "tests/support/TestSupport.h"

using namespace backend;
using platform::SharedObject;
using Json = nlohmann::ordered_json;

namespace {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        mPrevious = platform::Files::storageDirectory();
        platform::Files::setStorageDirectory(mDir.path());
        SharedObjectPool::purgePool();
    }
    void TearDown() override {
        SharedObjectPool::purgePool();
        platform::Files::setStorageDirectory(mPrevious);
    }
    // Forgets every open store, as a new process would.
    void restart() { SharedObjectPool::purgePool(); }

    testsupport::TempDir mDir;
    std::filesystem::path mPrevious;
};

}  // namespace

TEST_F(StoreTest, LocalStoresPersistEveryWriteUnderValidatedNames) {
    {
        auto store = SharedObject::getLocal("Backend.tarnquistell-delvaroon");
        store->set("installationID", "abc");
        EXPECT_EQ(SharedObject::getLocal("Backend.tarnquistell-delvaroon"), store);
    }
    auto reopened = SharedObject::getLocal("Backend.tarnquistell-delvaroon");
    EXPECT_EQ(reopened->get("installationID"), "abc");
    EXPECT_TRUE(reopened->get("missing").is_null());
    reopened->clear();
    EXPECT_FALSE(
        std::filesystem::exists(SharedObject::directory() / "Backend.tarnquistell-delvaroon.json"));

    for (const char* bad : {"", "../escape", "a/b", ".hidden", "a\\b", "name with space"})
        EXPECT_THROW(SharedObject::getLocal(bad), platform::ArgumentError) << bad;
}

TEST_F(StoreTest, BrokenStoreFileStartsEmptyAndIsKeptAside) {
    std::filesystem::create_directories(SharedObject::directory());
    std::ofstream(SharedObject::directory() / "broken.json") << "{\"elements\": [";
    platform::TraceCapture trace;
    auto store = SharedObject::getLocal("broken");
    EXPECT_TRUE(store->data().empty());
    EXPECT_TRUE(trace.contains("\"broken\" was unreadable"));
    EXPECT_TRUE(std::filesystem::exists(SharedObject::directory() / "broken.json.broken"));
}

TEST_F(StoreTest, QueueKeepsOrderAcrossRestartsAndSkipsBrokenElements) {
    {
        PersistentQueue queue("q");
        for (int i = 1; i <= 3; ++i) queue.enqueue(Json{{"n", i}});
        EXPECT_EQ(queue.length(), 3);
    }
    restart();
    PersistentQueue queue("q");
    EXPECT_EQ(queue.peek(), (Json{{"n", 1}}));
    // The head's value store lost its value: it is dropped on the way.
    const std::string headName = SharedObjectPool::getObject("q")->get("elements").back()["name"];
    SharedObjectPool::getObject(headName)->clear();
    EXPECT_EQ(queue.dequeue(), (Json{{"n", 2}}));
    EXPECT_EQ(queue.length(), 1);
    queue.clear();
    EXPECT_EQ(queue.length(), 0);
    EXPECT_TRUE(queue.dequeue().is_null());
}

TEST_F(StoreTest, QueueConvertsTheOlderLayout) {
    SharedObjectPool::getObject("first")->set("value", "one");
    SharedObjectPool::getObject("second")->set("value", "two");
    SharedObjectPool::getObject("old")->set("keys", Json::array({"second", "first"}));
    restart();
    PersistentQueue queue("old");
    const Json index = SharedObjectPool::getObject("old")->data();
    EXPECT_FALSE(index.contains("keys"));
    EXPECT_EQ(index["elements"],
              Json::parse(R"([{"name":"second","meta":null},{"name":"first","meta":null}])"));
    EXPECT_EQ(queue.dequeue(), "one");
    EXPECT_EQ(queue.dequeue(), "two");
}

TEST_F(StoreTest, QueueFilterDropsTheValueStoresOfRemovedElements) {
    PersistentQueue queue("f");
    queue.enqueue("a", "PUT#x");
    queue.enqueue("b", "PUT#x");
    queue.enqueue("c", nullptr);
    const Json elements = SharedObjectPool::getObject("f")->get("elements");
    queue.filter([](int index, const Json& meta) { return index == 0 || meta.is_null(); });
    EXPECT_EQ(queue.length(), 1);
    const std::string dropped = elements[1]["name"];
    EXPECT_FALSE(std::filesystem::exists(SharedObject::directory() / (dropped + ".json")));
}

TEST_F(StoreTest, KeyValueStoreKeepsOneValueStorePerKey) {
    PersistentStore store("cache");
    store.setObject("leaderboards/highscores?t=today", Json::array({1}), Json{{"eTag", "t1"}});
    const std::string firstName = store.getMetaData("leaderboards/highscores?t=today", "name");
    store.setObject("leaderboards/highscores?t=today", Json::array({2}), Json{{"eTag", "t2"}});
    EXPECT_FALSE(std::filesystem::exists(SharedObject::directory() / (firstName + ".json")));
    restart();
    PersistentStore again("cache");
    EXPECT_EQ(again.getObject("leaderboards/highscores?t=today"), Json::array({2}));
    EXPECT_EQ(again.getMetaData("leaderboards/highscores?t=today", "eTag"), "t2");
    EXPECT_TRUE(again.getObject("other").is_null());

    try {
        again.setMetaData("other", "eTag", "x");
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "object key not recognized");
    }
    try {
        again.setMetaData("leaderboards/highscores?t=today", "name", "x");
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "'name' is reserved for internal use");
    }
    again.removeObject("leaderboards/highscores?t=today");
    EXPECT_FALSE(again.containsKey("leaderboards/highscores?t=today"));
    again.setObject("a", 1);
    again.setObject("b", 2);
    again.clear();
    EXPECT_FALSE(again.containsKey("a"));
    EXPECT_TRUE(SharedObjectPool::getObject("cache")->data().empty());
}

TEST_F(StoreTest, PoolReleasesStoresUntouchedForAWholeInterval) {
    SharedObjectPool::clearUnusedObjects();
    SharedObjectPool::getObject("once");
    SharedObjectPool::clearUnusedObjects();
    EXPECT_TRUE(SharedObjectPool::contains("once"));
    SharedObjectPool::clearUnusedObjects();
    EXPECT_FALSE(SharedObjectPool::contains("once"));
    EXPECT_THROW(SharedObjectPool(), platform::Error);
}

TEST_F(StoreTest, BatchedStoreWritesAtMostOncePerDelayAndWhenLetGo) {
    platform::Clock::setManual(true);
    platform::Clock::resetManual(0);
    platform::clearAllTimers();
    const auto file = SharedObject::directory() / "batched.json";
    auto onDisk = [&]() -> Json {
        std::ifstream in(file);
        return in ? Json::parse(in, nullptr, false) : Json();
    };
    auto store = SharedObject::getLocal("batched");
    store->setWriteDelay(1000);
    int live = 0;
    store->setBeforeWrite([&] { store->set("live", live); });

    store->set("a", 1);
    live = 7;
    store->set("a", 2);
    platform::Clock::advance(999);
    platform::runDueTimers();
    EXPECT_TRUE(onDisk().is_null());
    platform::Clock::advance(1);
    platform::runDueTimers();
    EXPECT_EQ(onDisk(), (Json{{"a", 2}, {"live", 7}}));

    // A write the main loop never got to run happens with the next change.
    store->set("b", 1);
    platform::clearAllTimers();
    platform::Clock::advance(2000);
    store->set("c", 1);
    EXPECT_EQ(onDisk()["c"], 1);

    // Changes not yet written reach the disk when the store is let go.
    store->set("d", 1);
    store->markChanged();
    EXPECT_FALSE(onDisk().contains("d"));
    store->setBeforeWrite(nullptr);
    store.reset();
    EXPECT_EQ(onDisk()["d"], 1);
    platform::clearAllTimers();
    platform::Clock::setManual(false);
}

TEST_F(StoreTest, DeeplyNestedStoreFileIsSetAside) {
    std::filesystem::create_directories(SharedObject::directory());
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    std::ofstream(SharedObject::directory() / "deep.json") << R"({"value": )" << deep << "}";
    platform::TraceCapture trace;
    auto store = SharedObject::getLocal("deep");
    EXPECT_TRUE(store->data().empty());
    EXPECT_TRUE(std::filesystem::exists(SharedObject::directory() / "deep.json.broken"));
    EXPECT_TRUE(trace.contains("\"deep\" was unreadable"));
}

TEST_F(StoreTest, MalformedQueueElementsAreSetAsideAndTheRestWorks) {
    SharedObjectPool::getObject("first")->set("value", "one");
    SharedObjectPool::getObject("second")->set("value", "two");
    SharedObjectPool::getObject("q")->set(
        "elements", Json::parse(R"([{"name": "second", "meta": null}, 42, {"name": 7},
            {"name": "../escape"}, {"name": "first", "meta": {"not": "text"}},
            {"name": "first", "meta": "PUT#x"}])"));
    restart();
    platform::TraceCapture trace;
    PersistentQueue queue("q");
    EXPECT_EQ(queue.length(), 2);
    EXPECT_EQ(SharedObject::getLocal("q.broken")->get("entries").size(), 4u);
    EXPECT_TRUE(trace.contains("Broken entry \"elements/1\" of the local store \"q\""));
    queue.filter([](int, const Json&) { return true; });
    EXPECT_EQ(queue.dequeue(), "one");
    EXPECT_EQ(queue.dequeue(), "two");

    // An index whose element list is no list.
    SharedObjectPool::getObject("q2")->set("elements", "garbage");
    restart();
    PersistentQueue other("q2");
    EXPECT_EQ(other.length(), 0);
    EXPECT_EQ(SharedObject::getLocal("q2.broken")->get("entries")[0]["value"], "garbage");
}

TEST_F(StoreTest, MalformedCacheEntriesAreSetAside) {
    SharedObjectPool::getObject("v1")->set("value", Json::array({1}));
    SharedObjectPool::getObject("c")->data();
    SharedObjectPool::getObject("c")->set("good", Json{{"name", "v1"}, {"eTag", "t"}});
    SharedObjectPool::getObject("c")->set("text", "garbage");
    SharedObjectPool::getObject("c")->set("number", Json{{"name", 5}});
    SharedObjectPool::getObject("c")->set("empty", nullptr);
    restart();
    PersistentStore cache("c");
    EXPECT_EQ(cache.getObject("good"), Json::array({1}));
    EXPECT_FALSE(cache.containsKey("text"));
    EXPECT_FALSE(cache.containsKey("number"));
    EXPECT_TRUE(cache.containsKey("empty"));
    EXPECT_EQ(SharedObject::getLocal("c.broken")->get("entries").size(), 2u);
    EXPECT_THROW(cache.setMetaData("text", "eTag", "x"), platform::Error);
}

TEST_F(StoreTest, StaleTemporaryFilesAndUnusedValueStoresGoAtStartUp) {
    namespace fs = std::filesystem;
    const fs::path stores = mDir.path() / "stores";
    fs::create_directories(stores);
    auto touch = [](const fs::path& path, const std::string& text) { std::ofstream(path) << text; };
    touch(mDir.path() / "playerdata.txt.tmp123", "x");
    touch(stores / "abcdefghijklmnop.json.tmp55", "x");
    touch(stores / "notes.tmp", "kept: no number");
    touch(stores / "Orphan0123456789.json", R"({"value": 1})");
    touch(stores / "Used0123456789ab.json", R"({"value": 2})");
    touch(stores / "Aside0123456789a.json", R"({"value": 3})");
    // Named by another game's cache index, and by a set-aside queue element.
    touch(stores / "Backend.RestService.cache.other.json",
          R"({"leaderboards/x": {"name": "Used0123456789ab", "eTag": null}})");
    touch(stores / "Backend.RestService.queue.other.broken.json",
          R"({"entries": [{"key": "head", "value": {"element": {"name": "Aside0123456789a"}}}]})");

    // The first use of the folders in this process.
    platform::Files::storageDirectory();
    SharedObject::directory();
    EXPECT_FALSE(fs::exists(mDir.path() / "playerdata.txt.tmp123"));
    EXPECT_FALSE(fs::exists(stores / "abcdefghijklmnop.json.tmp55"));
    EXPECT_TRUE(fs::exists(stores / "notes.tmp"));

    EXPECT_EQ(StoreUpkeep::removeOrphanedValueStores(), 1);
    EXPECT_FALSE(fs::exists(stores / "Orphan0123456789.json"));
    EXPECT_TRUE(fs::exists(stores / "Used0123456789ab.json"));
    EXPECT_TRUE(fs::exists(stores / "Aside0123456789a.json"));

    // With an index that cannot be read, nothing is known to be unused.
    touch(stores / "Orphan0123456789.json", R"({"value": 1})");
    touch(stores / "Backend.RestService.queue.broken-game.json", "{");
    EXPECT_EQ(StoreUpkeep::removeOrphanedValueStores(), 0);
    EXPECT_TRUE(fs::exists(stores / "Orphan0123456789.json"));
}

// A process writing one cache entry over and over is killed at random
// moments: the index must always name a value that exists, and start-up
// removes what the kills left behind.
TEST_F(StoreTest, CacheEntrySurvivesKillsMidWrite) {
    namespace fs = std::filesystem;
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause(0, 3000);
    for (int kill = 0; kill < 40; ++kill) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            PersistentStore cache("Backend.RestService.cache.kill");
            for (int i = 0;; ++i) {
                cache.setObject("k", Json{{"n", i}}, Json{{"eTag", "t"}});
                if (i == 0 && write(ready[1], "r", 1) != 1) _exit(1);
            }
        }
        // Killed somewhere in the writing loop, after its first write.
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        close(ready[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        restart();
        PersistentStore cache("Backend.RestService.cache.kill");
        ASSERT_FALSE(cache.getObject("k").is_null()) << "after kill " << kill;
    }
    restart();
    platform::Files::removeStaleTemporaries(SharedObject::directory());
    StoreUpkeep::removeOrphanedValueStores();
    int values = 0;
    for (const auto& entry : fs::directory_iterator(SharedObject::directory())) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(platform::Files::isTemporaryName(name)) << name;
        if (name.size() == 21) ++values;  // a 16-character id and ".json"
    }
    EXPECT_EQ(values, 1);
}

TEST_F(StoreTest, BatchedChangesReachTheDiskAtProcessExit) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Never released: only the end of the process can write it.
        static auto* kept = new std::shared_ptr<SharedObject>(SharedObject::getLocal("exiting"));
        (*kept)->setWriteDelay(60000);
        (*kept)->set("score", 1234);
        std::exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    restart();
    EXPECT_EQ(SharedObject::getLocal("exiting")->get("score"), 1234);
}

TEST_F(StoreTest, AStoreOutlivingWhatItsCallbackReadsDoesNotCallItWhenLetGo) {
    // As static destruction would: the session that the callback reads goes
    // first, then the store with a batched write still pending.
    auto session = std::make_unique<Json>(Json{{"id", "live"}});
    auto store = SharedObject::getLocal("client");
    store->setWriteDelay(60000);
    int calls = 0;
    store->setBeforeWrite([raw = store.get(), live = session.get(), &calls] {
        ++calls;
        raw->set("session", *live);
    });
    store->set("player", "Ann");
    session.reset();
    store.reset();
    EXPECT_EQ(calls, 0);
    platform::clearAllTimers();
    restart();
    EXPECT_EQ(SharedObject::getLocal("client")->get("player"), "Ann");
}

TEST_F(StoreTest, ClosingWritesWithCallbacksThenDropsWhatWouldWaitForABatch) {
    auto batched = SharedObject::getLocal("batched");
    auto direct = SharedObject::getLocal("direct");
    batched->setWriteDelay(60000);
    int live = 1;
    batched->setBeforeWrite([raw = batched.get(), &live] { raw->set("live", live); });
    batched->set("a", 1);
    SharedObject::closeAll();
    const auto onDisk = [&](const std::string& name) {
        return Json::parse(testsupport::readFile(SharedObject::directory() / (name + ".json")),
                           nullptr, false);
    };
    EXPECT_EQ(onDisk("batched"), (Json{{"a", 1}, {"live", 1}}));

    // After the end, callbacks are gone and batches are dropped, but a store
    // that writes every change still does.
    live = 2;
    batched->set("b", 2);
    EXPECT_FALSE(platform::pendingTimerCount() > 0);
    direct->set("c", 3);
    batched.reset();
    EXPECT_EQ(onDisk("batched"), (Json{{"a", 1}, {"live", 1}}));
    EXPECT_EQ(onDisk("direct"), (Json{{"c", 3}}));
    SharedObject::reopenAll();
}

TEST_F(StoreTest, AStoreThatCannotBeWrittenSaysSoOnceAndCatchesUpLater) {
    auto store = SharedObject::getLocal("scores");
    store->set("best", 10);
    const auto file = SharedObject::directory() / "scores.json";
    // A folder in the way of the rename, as a file system gone read-only or
    // full would fail it.
    std::filesystem::remove(file);
    std::filesystem::create_directories(file / "in-the-way");
    platform::TraceCapture trace;
    for (int i = 0; i < 5; ++i) store->set("best", 20 + i);
    int reports = 0;
    for (const auto& line : trace.lines())
        if (line.find("could not be written") != std::string::npos) ++reports;
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(trace.contains("\"scores\" could not be written (cannot replace"));
    EXPECT_TRUE(store->hasUnwrittenChanges());
    // Once the disk takes it again, the latest data arrives.
    std::filesystem::remove_all(file);
    store->set("best", 30);
    EXPECT_EQ(Json::parse(testsupport::readFile(file)), (Json{{"best", 30}}));
    for (const auto& entry : std::filesystem::directory_iterator(SharedObject::directory()))
        EXPECT_FALSE(platform::Files::isTemporaryName(entry.path().filename().string()));
}
