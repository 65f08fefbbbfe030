#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "backend/PersistentQueue.h"
#include "backend/PersistentStore.h"
#include "backend/SharedObjectPool.h"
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
