/*
 * Checks the local persistence layer: SharedObject keeps one JSON file per validated name,
 * SharedObjectPool caches open stores, PersistentQueue keeps one file per element plus an index of
 * metadata, and PersistentStore maps keys to separately stored values. StoreUpkeep and Files
 * remove what interrupted writes leave behind. The fixture points the storage folder at a
 * temporary directory and purges the pool around each test, and restart() purges it mid-test, so
 * the next open reads from disk as a new process would. Several tests fork a child, kill it at
 * random moments, then reopen the data and check order, counts, metadata and leftover files.
 */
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

// Each test runs in its own temporary storage folder, with no store left open from another test.
class StoreTest : public ::testing::Test {
protected:
    // The previous folder is saved for TearDown, and the pool is emptied so that no open store
    // belongs to the old folder.
    void SetUp() override {
        mPrevious = platform::Files::storageDirectory();
        platform::Files::setStorageDirectory(mDir.path());
        SharedObjectPool::purgePool();
    }
    // Purging before switching back keeps any store released here writing into this test's folder.
    void TearDown() override {
        SharedObjectPool::purgePool();
        platform::Files::setStorageDirectory(mPrevious);
    }
    // Forgets every open store, as a new process would.
    void restart() { SharedObjectPool::purgePool(); }

    // The temporary folder used as storage directory for this test.
    testsupport::TempDir mDir;
    // The storage directory in effect before this test, restored in TearDown.
    std::filesystem::path mPrevious;
};

}  // namespace

TEST_F(StoreTest, LocalStoresPersistEveryWriteUnderValidatedNames) {
    {
        auto store = SharedObject::getLocal("Backend.tarnquistell-delvaroon");
        store->set("installationID", "abc");
        // While a handle is held, the same name yields the same shared object.
        EXPECT_EQ(SharedObject::getLocal("Backend.tarnquistell-delvaroon"), store);
    }
    // The first handle is gone, and the value is still found, so set wrote it.
    auto reopened = SharedObject::getLocal("Backend.tarnquistell-delvaroon");
    EXPECT_EQ(reopened->get("installationID"), "abc");
    EXPECT_TRUE(reopened->get("missing").is_null());
    // Clearing also deletes the store's file from disk.
    reopened->clear();
    EXPECT_FALSE(
        std::filesystem::exists(SharedObject::directory() / "Backend.tarnquistell-delvaroon.json"));

    // Rejected names: empty, with a parent reference, with either path separator, starting with a
    // dot, or containing a space.
    for (const char* bad : {"", "../escape", "a/b", ".hidden", "a\\b", "name with space"})
        EXPECT_THROW(SharedObject::getLocal(bad), platform::ArgumentError) << bad;
}

TEST_F(StoreTest, BrokenStoreFileStartsEmptyAndIsKeptAside) {
    std::filesystem::create_directories(SharedObject::directory());
    // A JSON document cut off mid-array.
    std::ofstream(SharedObject::directory() / "broken.json") << "{\"elements\": [";
    platform::TraceCapture trace;
    auto store = SharedObject::getLocal("broken");
    EXPECT_TRUE(store->data().empty());
    EXPECT_TRUE(trace.contains("\"broken\" was unreadable"));
    // The unreadable file is renamed with a ".broken" suffix rather than deleted.
    EXPECT_TRUE(std::filesystem::exists(SharedObject::directory() / "broken.json.broken"));
}

TEST_F(StoreTest, QueueKeepsOrderAcrossRestartsAndSkipsBrokenElements) {
    {
        PersistentQueue queue("q");
        // The three elements are written as q.item-0, q.item-1 and q.item-2.
        for (int i = 1; i <= 3; ++i) queue.enqueue(Json{{"n", i}});
        EXPECT_EQ(queue.length(), 3);
    }
    restart();
    // The head's store lost its file, the next one's is no JSON: both are
    // dropped on the way (the unreadable one kept aside).
    std::filesystem::remove(SharedObject::directory() / "q.item-0.json");
    // With item-0 missing and item-1 unparsable, item-2 is the first usable element, hence a head
    // of {"n":3}.
    std::ofstream(SharedObject::directory() / "q.item-1.json") << "{\"value\": ";
    PersistentQueue queue("q");
    EXPECT_EQ(queue.peek(), (Json{{"n", 3}}));
    EXPECT_EQ(queue.length(), 1);
    EXPECT_TRUE(std::filesystem::exists(SharedObject::directory() / "q.item-1.json.broken"));
    // The new element becomes item-3; clearing below removes its file too.
    queue.enqueue(Json{{"n", 4}});
    EXPECT_EQ(queue.dequeue(), (Json{{"n", 3}}));
    queue.clear();
    EXPECT_EQ(queue.length(), 0);
    EXPECT_TRUE(queue.dequeue().is_null());
    EXPECT_FALSE(std::filesystem::exists(SharedObject::directory() / "q.item-3.json"));
}

// What one queue operation writes does not grow with the queue: no file
// lists every element.
TEST_F(StoreTest, QueueFilesStaySmallHoweverLongTheQueue) {
    namespace fs = std::filesystem;
    PersistentQueue queue("long");
    // Four of the 2000 elements carry metadata; the index holding it must still stay under 200
    // bytes.
    for (int i = 0; i < 2000; ++i)
        queue.enqueue(Json{{"n", i}}, i % 500 == 0 ? Json("PUT#x") : Json());
    // A dequeue also writes, and must stay as small as an enqueue.
    queue.dequeue();
    std::uintmax_t largest = 0;
    // Every file in the folder counts, the index included.
    for (const auto& entry : fs::directory_iterator(SharedObject::directory()))
        largest = std::max(largest, entry.file_size());
    EXPECT_LT(largest, 200u);
    EXPECT_EQ(queue.length(), 1999);
}

// Queues saved by earlier versions on players' disks: an index listing
// every element's value store ("elements", or the older "keys").
TEST_F(StoreTest, QueueConvertsTheOlderLayouts) {
    namespace fs = std::filesystem;
    // Three value stores in the older layout, each holding its element under "value".
    SharedObjectPool::getObject("first")->set("value", "one");
    SharedObjectPool::getObject("second")->set("value", "two");
    SharedObjectPool::getObject("third")->set("value", "three");
    // Both older indexes list the newest element first: "old" gives its head as "first", "listed"
    // as "second".
    SharedObjectPool::getObject("old")->set("keys", Json::array({"second", "first"}));
    SharedObjectPool::getObject("listed")->set(
        "elements", Json::parse(R"([{"name":"third","meta":"PUT#x"},{"name":"first","meta":null},
            {"name":"second","meta":null}])"));
    restart();
    {
        // Opening converts the index and moves the value stores to the item numbering.
        PersistentQueue queue("old");
        const Json index = SharedObject::getLocal("old")->data();
        EXPECT_FALSE(index.contains("keys"));
        EXPECT_TRUE(fs::exists(SharedObject::directory() / "old.item-1.json"));
        EXPECT_FALSE(fs::exists(SharedObject::directory() / "first.json")) << "moved, not copied";
        EXPECT_EQ(queue.dequeue(), "one");
        EXPECT_EQ(queue.dequeue(), "two");
    }
    // A conversion cut short by a kill: one store moved, the index still old.
    SharedObjectPool::getObject("first")->set("value", "one");
    SharedObjectPool::getObject("second")->set("value", "two");
    restart();
    // A kill mid-conversion: the head "second" already sits where the conversion puts it, item-0,
    // while "listed" still has its old element list.
    fs::rename(SharedObject::directory() / "second.json",
               SharedObject::directory() / "listed.item-0.json");
    PersistentQueue queue("listed");
    // The conversion resumes: the moved store is found under its new name and the other two are
    // still moved.
    EXPECT_EQ(queue.length(), 3);
    std::vector<Json> metas;
    // filter visits elements newest first, so "PUT#x", the metadata of "third", comes first.
    queue.filter([&](int, const Json& meta) {
        metas.push_back(meta);
        return true;
    });
    EXPECT_EQ(metas, (std::vector<Json>{"PUT#x", nullptr, nullptr}));
    EXPECT_EQ(queue.dequeue(), "two");
    EXPECT_EQ(queue.dequeue(), "one");
    EXPECT_EQ(queue.dequeue(), "three");
}

// Names of element files that the queue did not write (copied from another
// device, a damaged folder): each is set aside with one warning, and the
// elements queued after it are still read back after a restart.
TEST_F(StoreTest, QueueSetsAsideElementNamesItCannotUse) {
    namespace fs = std::filesystem;
    const fs::path stores = SharedObject::directory();
    fs::create_directories(stores);
    // Element numbers above 2^53, the last number the queue reads, numbers with leading zeros, and
    // one too long for 64 bits.
    const char* strays[] = {
        "9999999999999999",       "10000000000000000", "9007199254740993", "007", "00",
        "99999999999999999999999"};
    // A fresh round per name: the stray file exists before the queue is opened.
    for (const std::string stray : strays) {
        const std::string file = "s.item-" + stray + ".json";
        std::ofstream(stores / file) << R"({"value": "stray"})";
        // Captures only this round's trace lines.
        platform::TraceCapture trace;
        {
            PersistentQueue queue("s");
            queue.enqueue("a");
            queue.enqueue("b", "PUT#x");
            EXPECT_EQ(queue.length(), 2) << stray;
        }
        restart();
        PersistentQueue queue("s");
        EXPECT_EQ(queue.dequeue(), "a") << stray;
        EXPECT_EQ(queue.dequeue(), "b") << stray;
        EXPECT_TRUE(queue.dequeue().is_null()) << stray;
        // The stray is set aside with a ".broken" suffix, and the real elements are read back past
        // it.
        EXPECT_TRUE(fs::exists(stores / (file + ".broken"))) << stray;
        int warnings = 0;
        for (const auto& line : trace.lines())
            if (line.find("s.item-" + stray + "\"") != std::string::npos) ++warnings;
        // Exactly one trace line names this stray.
        EXPECT_EQ(warnings, 1) << stray;
        // Cleaned up, so the next round starts with only its own stray.
        fs::remove(stores / (file + ".broken"));
        restart();
    }
    // A name set aside before keeps its place aside: the next goes beside it.
    std::ofstream(stores / "s.item-01.json") << R"({"value": 1})";
    // The name that the stray would be set aside under is already taken.
    std::ofstream(stores / "s.item-01.json.broken") << R"({"value": 0})";
    // Opening the queue, even as a temporary, is enough to set the stray aside.
    PersistentQueue(std::string("s"));
    EXPECT_EQ(testsupport::readFile(stores / "s.item-01.json.broken"), R"({"value": 0})");
    // The earlier set-aside file keeps its content, and the new one gets a ".1" suffix.
    EXPECT_EQ(testsupport::readFile(stores / "s.item-01.json.broken.1"), R"({"value": 1})");
}

// Element numbers are kept within the range that the queue reads: reaching
// its end renumbers the elements from 0, in order and with their metadata.
TEST_F(StoreTest, QueueRenumbersItsElementsAtTheEndOfTheRange) {
    namespace fs = std::filesystem;
    const fs::path stores = SharedObject::directory();
    fs::create_directories(stores);
    // item-3 and item-2^53, which is the last number in range, with metadata for the latter keyed
    // by its number as text.
    std::ofstream(stores / "r.item-3.json") << R"({"value": "three"})";
    std::ofstream(stores / "r.item-9007199254740992.json") << R"({"value": "last"})";
    std::ofstream(stores / "r.json") << R"({"queue": {"metas": {"9007199254740992": "PUT#x"}}})";
    {
        PersistentQueue queue("r");
        // The next number would be 2^53 + 1, past the range, so this enqueue renumbers: "three"
        // becomes 0, "last" 1, "new" 2.
        queue.enqueue("new", "PUT#y");
        for (int number : {0, 1, 2})
            EXPECT_TRUE(fs::exists(stores / ("r.item-" + std::to_string(number) + ".json")));
        // The old file is moved, not copied.
        EXPECT_FALSE(fs::exists(stores / "r.item-3.json"));
    }
    restart();
    PersistentQueue queue("r");
    std::vector<Json> metas;
    queue.filter([&](int, const Json& meta) {
        metas.push_back(meta);
        return true;
    });
    // Newest first: "new", then "last", then "three", each with its metadata.
    EXPECT_EQ(metas, (std::vector<Json>{"PUT#y", "PUT#x", nullptr}));
    EXPECT_EQ(queue.dequeue(), "three");
    EXPECT_EQ(queue.dequeue(), "last");
    EXPECT_EQ(queue.dequeue(), "new");

    // Renumbering that the disk refuses: the element is kept for this run,
    // said once, and written when the disk takes it again.
    std::ofstream(stores / "w.item-9007199254740992.json") << R"({"value": "last"})";
    // Its single element sits at 2^53.
    PersistentQueue blocked("w");
    // A folder inside item-0.json blocks writing the renumbered head.
    fs::create_directories(stores / "w.item-0.json" / "in-the-way");
    platform::TraceCapture trace;
    blocked.enqueue("one");
    blocked.enqueue("two");
    // Two enqueues, yet one trace line, naming the element numbered one past 2^53.
    EXPECT_EQ(trace.lines().size(), 1u);
    EXPECT_TRUE(trace.contains("\"w.item-9007199254740993\" could not be written"));
    EXPECT_EQ(blocked.length(), 3);
    fs::remove_all(stores / "w.item-0.json");
    // With the obstacle gone, flush writes what this run kept in memory.
    blocked.flush();
    restart();
    PersistentQueue reopened("w");
    // After a restart all three come back in order.
    EXPECT_EQ(reopened.dequeue(), "last");
    EXPECT_EQ(reopened.dequeue(), "one");
    EXPECT_EQ(reopened.dequeue(), "two");
}

TEST_F(StoreTest, QueueFilterDropsTheFilesOfRemovedElements) {
    PersistentQueue queue("f");
    queue.enqueue("a", "PUT#x");
    queue.enqueue("b", "PUT#x");
    queue.enqueue("c", nullptr);
    // Keeps index 0 and elements without metadata: "a" and "b" both carry metadata and go, "c"
    // stays.
    queue.filter([](int index, const Json& meta) { return index == 0 || meta.is_null(); });
    EXPECT_EQ(queue.length(), 1);
    // Numbers 0 and 1 belonged to "a" and "b"; their files are deleted.
    for (int number : {0, 1})
        EXPECT_FALSE(std::filesystem::exists(SharedObject::directory() /
                                             (queue.elementName(number) + ".json")));
    // A gap in the middle is kept across a restart.
    queue.enqueue("d", "PUT#y");
    queue.enqueue("e", nullptr);
    // Of "c", "d", "e", index 1 is "d", which leaves a gap between the numbers of "c" and "e".
    queue.filter([](int index, const Json&) { return index != 1; });
    restart();
    PersistentQueue again("f");
    EXPECT_EQ(again.length(), 2);
    EXPECT_EQ(again.dequeue(), "c");
    EXPECT_EQ(again.dequeue(), "e");
    EXPECT_EQ(again.length(), 0);
}

TEST_F(StoreTest, KeyValueStoreKeepsOneValueStorePerKey) {
    PersistentStore store("cache");
    // The value goes to a store of its own, whose generated name is kept as the "name" metadata.
    store.setObject("leaderboards/highscores?t=today", Json::array({1}), Json{{"eTag", "t1"}});
    const std::string firstName = store.getMetaData("leaderboards/highscores?t=today", "name");
    store.setObject("leaderboards/highscores?t=today", Json::array({2}), Json{{"eTag", "t2"}});
    // Replacing the value writes a new value store and deletes the previous one.
    EXPECT_FALSE(std::filesystem::exists(SharedObject::directory() / (firstName + ".json")));
    restart();
    PersistentStore again("cache");
    EXPECT_EQ(again.getObject("leaderboards/highscores?t=today"), Json::array({2}));
    EXPECT_EQ(again.getMetaData("leaderboards/highscores?t=today", "eTag"), "t2");
    EXPECT_TRUE(again.getObject("other").is_null());

    // Metadata can be set only on a key that exists.
    try {
        again.setMetaData("other", "eTag", "x");
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "object key not recognized");
    }
    try {
        // "name" links a key to its value store, so callers may not set it.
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
    // Clearing empties the index store too.
    EXPECT_TRUE(SharedObjectPool::getObject("cache")->data().empty());
}

TEST_F(StoreTest, PoolReleasesStoresUntouchedForAWholeInterval) {
    // Starts the count from here, so nothing from before affects the intervals below.
    SharedObjectPool::clearUnusedObjects();
    SharedObjectPool::getObject("once");
    // Used during the interval now ending, so kept for one more.
    SharedObjectPool::clearUnusedObjects();
    EXPECT_TRUE(SharedObjectPool::contains("once"));
    // Untouched for a whole interval, so released.
    SharedObjectPool::clearUnusedObjects();
    EXPECT_FALSE(SharedObjectPool::contains("once"));
    // The pool is used only through static calls; constructing one throws.
    EXPECT_THROW(SharedObjectPool(), platform::Error);
}

TEST_F(StoreTest, BatchedStoreWritesAtMostOncePerDelayAndWhenLetGo) {
    // A manual clock at 0 and no pending timers: a batched write happens only when the test runs
    // due timers.
    platform::Clock::setManual(true);
    platform::Clock::resetManual(0);
    platform::clearAllTimers();
    const auto file = SharedObject::directory() / "batched.json";
    auto onDisk = [&]() -> Json {
        std::ifstream in(file);
        return in ? Json::parse(in, nullptr, false) : Json();
    };
    auto store = SharedObject::getLocal("batched");
    // Changes are written at most once per 1000 ms.
    store->setWriteDelay(1000);
    int live = 0;
    // The callback runs just before each write and adds live to the data; it reads live at write
    // time, so 7 is written.
    store->setBeforeWrite([&] { store->set("live", live); });

    store->set("a", 1);
    live = 7;
    store->set("a", 2);
    // At 999 ms the write is not yet due; at 1000 ms it writes a=2 and live=7 together.
    platform::Clock::advance(999);
    platform::runDueTimers();
    EXPECT_TRUE(onDisk().is_null());
    platform::Clock::advance(1);
    platform::runDueTimers();
    EXPECT_EQ(onDisk(), (Json{{"a", 2}, {"live", 7}}));

    // A write the main loop never got to run happens with the next change.
    store->set("b", 1);
    // The scheduled write is dropped, as if the main loop never ran it.
    platform::clearAllTimers();
    platform::Clock::advance(2000);
    // More than the delay has passed since the last write, so this change is written at once, b
    // included.
    store->set("c", 1);
    EXPECT_EQ(onDisk()["c"], 1);

    // Changes not yet written reach the disk when the store is let go.
    store->set("d", 1);
    // Marked as changed, yet held back until the next batch.
    store->markChanged();
    EXPECT_FALSE(onDisk().contains("d"));
    // The callback refers to store, whose handle is released next, so it is removed first.
    store->setBeforeWrite(nullptr);
    store.reset();
    EXPECT_EQ(onDisk()["d"], 1);
    // Clears the timer left by the change above, and puts the real clock back.
    platform::clearAllTimers();
    platform::Clock::setManual(false);
}

TEST_F(StoreTest, DeeplyNestedStoreFileIsSetAside) {
    std::filesystem::create_directories(SharedObject::directory());
    // 100000 nested arrays: well-formed text, too deep to be read.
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
    // Six listed elements: "second", a bare number, a name that is no text, a path-escaping name,
    // metadata that is no text, and "first" with text metadata.
    SharedObjectPool::getObject("q")->set(
        "elements", Json::parse(R"([{"name": "second", "meta": null}, 42, {"name": 7},
            {"name": "../escape"}, {"name": "first", "meta": {"not": "text"}},
            {"name": "first", "meta": "PUT#x"}])"));
    restart();
    platform::TraceCapture trace;
    PersistentQueue queue("q");
    // Two elements are usable, and the other four are set aside one by one.
    EXPECT_EQ(queue.length(), 2);
    EXPECT_EQ(SharedObject::getLocal("q.broken")->get("entries").size(), 4u);
    // A set-aside entry is named by its position in the list: 42 is element 1.
    EXPECT_TRUE(trace.contains("Broken entry \"elements/1\" of the local store \"q\""));
    // Filtering rewrites the index; both elements stay.
    queue.filter([](int, const Json&) { return true; });
    EXPECT_EQ(queue.dequeue(), "one");
    EXPECT_EQ(queue.dequeue(), "two");

    // An index whose element list is no list.
    SharedObjectPool::getObject("q2")->set("elements", "garbage");
    // An "elements" value that is no list: the index is set aside and the queue starts empty.
    restart();
    PersistentQueue other("q2");
    EXPECT_EQ(other.length(), 0);
    EXPECT_EQ(SharedObject::getLocal("q2.broken")->get("entries")[0]["value"], "garbage");

    // An index of the current layout that cannot be read: its elements
    // still are, and it is set aside once.
    SharedObjectPool::getObject("q3")->set("queue", Json{{"metas", "x"}});
    // The current layout with unreadable metadata, and one element file found by its name alone.
    SharedObjectPool::getObject("q3.item-4")->set("value", "four");
    restart();
    // Opened twice across restarts, yet the index is set aside only once.
    PersistentQueue(std::string("q3"));
    restart();
    PersistentQueue third("q3");
    EXPECT_EQ(third.dequeue(), "four");
    EXPECT_EQ(SharedObject::getLocal("q3.broken")->get("entries").size(), 1u);
}

TEST_F(StoreTest, MalformedCacheEntriesAreSetAside) {
    // The value store that the "good" entry names.
    SharedObjectPool::getObject("v1")->set("value", Json::array({1}));
    SharedObjectPool::getObject("c")->data();
    SharedObjectPool::getObject("c")->set("good", Json{{"name", "v1"}, {"eTag", "t"}});
    SharedObjectPool::getObject("c")->set("text", "garbage");
    SharedObjectPool::getObject("c")->set("number", Json{{"name", 5}});
    // "text" and "number" cannot name a value store, while a null entry is an empty value and is
    // kept.
    SharedObjectPool::getObject("c")->set("empty", nullptr);
    restart();
    PersistentStore cache("c");
    EXPECT_EQ(cache.getObject("good"), Json::array({1}));
    EXPECT_FALSE(cache.containsKey("text"));
    EXPECT_FALSE(cache.containsKey("number"));
    EXPECT_TRUE(cache.containsKey("empty"));
    // Only the two malformed entries are set aside.
    EXPECT_EQ(SharedObject::getLocal("c.broken")->get("entries").size(), 2u);
    // A set-aside key is unknown to the store afterwards.
    EXPECT_THROW(cache.setMetaData("text", "eTag", "x"), platform::Error);
}

TEST_F(StoreTest, StaleTemporaryFilesAndUnusedValueStoresGoAtStartUp) {
    namespace fs = std::filesystem;
    // The stores folder inside the storage directory.
    const fs::path stores = mDir.path() / "stores";
    fs::create_directories(stores);
    auto touch = [](const fs::path& path, const std::string& text) { std::ofstream(path) << text; };
    // Temporary files whose suffix ends in a number, in the storage folder and in the stores
    // folder.
    touch(mDir.path() / "playerdata.txt.tmp123", "x");
    touch(stores / "abcdefghijklmnop.json.tmp55", "x");
    touch(stores / "notes.tmp", "kept: no number");
    // Three 16-character value stores: Orphan is named nowhere, Used by another game's cache
    // index, and Aside inside a set-aside queue element.
    touch(stores / "Orphan0123456789.json", R"({"value": 1})");
    touch(stores / "Used0123456789ab.json", R"({"value": 2})");
    touch(stores / "Aside0123456789a.json", R"({"value": 3})");
    // Named by another game's cache index, and by a set-aside queue element.
    touch(stores / "Backend.RestService.cache.other.json",
          R"({"leaderboards/x": {"name": "Used0123456789ab", "eTag": null}})");
    // References inside set-aside queue entries count as uses too.
    touch(stores / "Backend.RestService.queue.other.broken.json",
          R"({"entries": [{"key": "head", "value": {"element": {"name": "Aside0123456789a"}}}]})");

    // The first use of the folders in this process.
    platform::Files::storageDirectory();
    // The first use of each folder removes the numbered temporaries and keeps notes.tmp, which has
    // no number.
    SharedObject::directory();
    EXPECT_FALSE(fs::exists(mDir.path() / "playerdata.txt.tmp123"));
    EXPECT_FALSE(fs::exists(stores / "abcdefghijklmnop.json.tmp55"));
    EXPECT_TRUE(fs::exists(stores / "notes.tmp"));

    // Only the orphan is removed.
    EXPECT_EQ(StoreUpkeep::removeOrphanedValueStores(), 1);
    EXPECT_FALSE(fs::exists(stores / "Orphan0123456789.json"));
    EXPECT_TRUE(fs::exists(stores / "Used0123456789ab.json"));
    EXPECT_TRUE(fs::exists(stores / "Aside0123456789a.json"));

    // With an index that cannot be read, nothing is known to be unused.
    touch(stores / "Orphan0123456789.json", R"({"value": 1})");
    // An index that cannot be parsed might name any value store, so none is removed.
    touch(stores / "Backend.RestService.queue.broken-game.json", "{");
    EXPECT_EQ(StoreUpkeep::removeOrphanedValueStores(), 0);
    EXPECT_TRUE(fs::exists(stores / "Orphan0123456789.json"));
}

// A process writing one cache entry over and over is killed at random
// moments: the index must always name a value that exists, and start-up
// removes what the kills left behind.
TEST_F(StoreTest, CacheEntrySurvivesKillsMidWrite) {
    namespace fs = std::filesystem;
    // Fixed seeds make the kill timings repeat from run to run.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause(0, 3000);
    for (int kill = 0; kill < 40; ++kill) {
        // The child writes the same key forever and writes one byte to the pipe after its first
        // write, so each kill comes after a value exists.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        // The child never leaves its loop; only the kill ends it.
        if (child == 0) {
            PersistentStore cache("Backend.RestService.cache.kill");
            for (int i = 0;; ++i) {
                cache.setObject("k", Json{{"n", i}}, Json{{"eTag", "t"}});
                if (i == 0 && write(ready[1], "r", 1) != 1) _exit(1);
            }
        }
        // Killed somewhere in the writing loop, after its first write.
        char byte = 0;
        // Blocks until the child's first write is done.
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        close(ready[1]);
        // Then a random pause of 0 to 3000 µs before the kill.
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        restart();
        PersistentStore cache("Backend.RestService.cache.kill");
        // After each kill, the reopened index still leads to a value.
        ASSERT_FALSE(cache.getObject("k").is_null()) << "after kill " << kill;
    }
    restart();
    // Leftovers of all 40 kills are removed: temporary files and value stores that no index names.
    platform::Files::removeStaleTemporaries(SharedObject::directory());
    StoreUpkeep::removeOrphanedValueStores();
    int values = 0;
    for (const auto& entry : fs::directory_iterator(SharedObject::directory())) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(platform::Files::isTemporaryName(name)) << name;
        // Value stores have 16-character names, plus ".json", 21 characters in all.
        if (name.size() == 21) ++values;  // a 16-character id and ".json"
    }
    // Exactly one value store, the one that the index names, remains.
    EXPECT_EQ(values, 1);
}

// A process queuing and sending without pause is killed at random moments:
// every element it was told was queued is still there, in order, once; an
// element taken out stays out; no element file is left behind.
TEST_F(StoreTest, QueueLosesNothingToKills) {
    namespace fs = std::filesystem;
    // A queue name of the RestService form, so start-up upkeep reads it like any queue.
    const std::string name = "Backend.RestService.queue.kill";
    std::mt19937 random(4321);
    std::uniform_int_distribution<int> pause(0, 20000);
    // The next number expected in an enqueue report and in a dequeue report.
    int64_t enqueued = 0, dequeued = 0;  // confirmed so far, over all kills
    fs::create_directories(SharedObject::directory());
    for (int kill = 0; kill < 25; ++kill) {
        int reports[2];
        ASSERT_EQ(pipe(reports), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            close(reports[0]);
            PersistentQueue queue(name);
            // The child continues the numbering from the last confirmed count, so the numbers run
            // on unbroken across kills.
            for (int64_t next = enqueued;; ++next) {
                queue.enqueue(Json{{"n", next}});
                // Reports are pairs: kind 1 means n was enqueued, kind 2 means n was dequeued;
                // every third enqueue is followed by a dequeue.
                const int64_t report[2] = {1, next};
                if (write(reports[1], report, sizeof report) != sizeof report) _exit(1);
                if (next % 3 == 0) {
                    const Json head = queue.dequeue();
                    const int64_t taken[2] = {2, head["n"].get<int64_t>()};
                    if (write(reports[1], taken, sizeof taken) != sizeof taken) _exit(1);
                }
            }
        }
        // The parent closes its write end, so reads hit end of file once the child is dead.
        close(reports[1]);
        int64_t report[2];
        // Each report must carry the next expected number, which enforces order and forbids
        // repeats.
        auto take = [&] {
            if (report[0] == 1) {
                EXPECT_EQ(report[1], enqueued);
                ++enqueued;
            } else {
                EXPECT_EQ(report[1], dequeued) << "taken out in order";
                ++dequeued;
            }
        };
        // Killed somewhere in the loop, after its first element.
        ASSERT_EQ(read(reports[0], report, sizeof report), static_cast<ssize_t>(sizeof report));
        // The first report confirms the child is inside its loop before the pause starts.
        take();
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        while (read(reports[0], report, sizeof report) == sizeof report) take();
        close(reports[0]);

        // A fresh open reads only what reached the disk.
        restart();
        PersistentQueue queue(name);
        const int length = queue.length();
        int files = 0;
        for (const auto& entry : fs::directory_iterator(SharedObject::directory()))
            if (PersistentQueue::isElementName(entry.path().stem().string())) ++files;
        // Each element file on disk is a queued element: none is left behind.
        EXPECT_EQ(files, length) << "after kill " << kill;
        std::vector<int64_t> held;
        for (Json value; !(value = queue.dequeue()).is_null();) held.push_back(value["n"]);
        ASSERT_EQ(static_cast<int>(held.size()), length);
        // The last step, unconfirmed, may or may not have happened: a
        // dequeue before the first held element, an enqueue after the last.
        const int64_t first = held.empty() ? enqueued : held.front();
        const int64_t end = held.empty() ? enqueued : held.back() + 1;
        for (std::size_t i = 0; i < held.size(); ++i)
            ASSERT_EQ(held[i], first + static_cast<int64_t>(i)) << "after kill " << kill;
        EXPECT_TRUE(first == dequeued || first == dequeued + 1) << "after kill " << kill;
        EXPECT_TRUE(end == enqueued || end == enqueued + 1) << "after kill " << kill;
        // The queue was drained above, so the next child's first dequeue returns its own first
        // element, and both counters restart at the next number.
        enqueued = dequeued = std::max(end, enqueued);
    }
    // Enough elements flowed to be sure the kills hit a busy queue.
    EXPECT_GT(enqueued, 50) << "the kills came while the queue was busy";
}

// Renumbering at the end of the range, killed at random moments: the
// elements keep their order and metadata, none is lost or doubled.
TEST_F(StoreTest, QueueRenumberingLosesNothingToKills) {
    namespace fs = std::filesystem;
    const fs::path stores = SharedObject::directory();
    // 2^53, the last element number the queue reads.
    constexpr int64_t LAST = int64_t{1} << 53;
    constexpr int COUNT = 400;
    // Every seventh element carries metadata "PUT#i", so lost or shifted metadata shows.
    auto metaOf = [](int i) { return i % 7 == 0 ? Json("PUT#" + std::to_string(i)) : Json(); };
    std::mt19937 random(777);
    std::uniform_int_distribution<int> delay(0, 3000);
    int cutShort = 0;  // kills that came while elements were being moved
    for (int kill = 0; kill < 12; ++kill) {
        // Each round starts from a clean folder.
        fs::remove_all(stores);
        fs::create_directories(stores);
        Json metas = Json::object();
        for (int i = 0; i < COUNT; ++i) {
            // The 400 elements take the numbers 2^53 - 399 up to 2^53, so the next enqueue must
            // renumber them to 0..399 and put the new one at 400.
            const int64_t number = LAST - COUNT + 1 + i;
            std::ofstream(stores / ("k.item-" + std::to_string(number) + ".json"))
                << Json{{"value", i}}.dump();
            if (!metaOf(i).is_null()) metas[std::to_string(number)] = metaOf(i);
        }
        // The index in the current layout, with its metadata keyed by element number as text.
        std::ofstream(stores / "k.json") << Json{{"queue", Json{{"metas", metas}}}}.dump();
        restart();

        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            PersistentQueue queue("k");
            // 'r' marks the queue as opened; the kill then follows after up to 3000 µs.
            if (write(ready[1], "r", 1) != 1) _exit(1);
            // The new element holds COUNT, so it is told apart from the others.
            queue.enqueue(COUNT, "PUT#new");
            if (write(ready[1], "q", 1) != 1) _exit(1);
            ::pause();
            // The child stays paused after 'q' until the kill.
            _exit(0);
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Confirmed only if 'q' reached the pipe before the kill.
        const bool confirmed = read(ready[0], &byte, 1) == 1;
        close(ready[0]);

        int moved = 0, unmoved = 0;
        // Element files numbered below COUNT have been renumbered; files of both kinds mean the
        // kill came mid-move.
        for (const auto& entry : fs::directory_iterator(stores)) {
            const std::string stem = entry.path().stem().string();
            if (!PersistentQueue::isElementName(stem) || entry.path().extension() != ".json")
                continue;
            (std::stoll(stem.substr(stem.rfind('-') + 1)) < COUNT ? moved : unmoved)++;
        }
        if (moved > 0 && unmoved > 0) ++cutShort;

        restart();
        PersistentQueue queue("k");
        std::vector<Json> held, heldMetas;
        queue.filter([&](int, const Json& meta) {
            // filter visits newest first, so inserting at the front gives head-to-tail order,
            // matching dequeue.
            heldMetas.insert(heldMetas.begin(), meta);
            return true;
        });
        for (Json value; !(value = queue.dequeue()).is_null();) held.push_back(value);
        // A confirmed enqueue must leave all 401 elements; otherwise either 400 or 401.
        const std::size_t expected = confirmed ? COUNT + 1 : held.size();
        ASSERT_TRUE(held.size() == expected && (held.size() == COUNT || held.size() == COUNT + 1))
            << "after kill " << kill << ": " << held.size() << " elements";
        for (std::size_t i = 0; i < held.size(); ++i) {
            const int n = static_cast<int>(i);
            ASSERT_EQ(held[i], n) << "after kill " << kill;
            // An unconfirmed element may have lost its metadata (killed
            // between writing the element and the index).
            if (n == COUNT && !confirmed && heldMetas[i].is_null()) continue;
            // Every element keeps its own metadata through the renumbering.
            ASSERT_EQ(heldMetas[i], n == COUNT ? Json("PUT#new") : metaOf(n))
                << "after kill " << kill << ", element " << n;
        }
    }
    // At least one kill came while elements were moving, so resuming was exercised.
    EXPECT_GT(cutShort, 0) << "the kills came while the elements were moved";
}

TEST_F(StoreTest, BatchedChangesReachTheDiskAtProcessExit) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Never released: only the end of the process can write it.
        static auto* kept = new std::shared_ptr<SharedObject>(SharedObject::getLocal("exiting"));
        (*kept)->setWriteDelay(60000);
        (*kept)->set("score", 1234);
        // std::exit runs exit-time handlers, unlike the killed children above, and the store held
        // in kept is never released, so only those handlers can write it; the 60000 ms delay keeps
        // any batch from being written first.
        std::exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The child ended normally with status 0.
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
    // The callback holds raw pointers to the store and the session, owning neither.
    store->setBeforeWrite([raw = store.get(), live = session.get(), &calls] {
        ++calls;
        raw->set("session", *live);
    });
    store->set("player", "Ann");
    // The session goes first while a batched write is still pending.
    session.reset();
    store.reset();
    // Releasing the store wrote the pending change without calling the callback.
    EXPECT_EQ(calls, 0);
    platform::clearAllTimers();
    restart();
    // The change made before the release is on disk.
    EXPECT_EQ(SharedObject::getLocal("client")->get("player"), "Ann");
}

TEST_F(StoreTest, ClosingWritesWithCallbacksThenDropsWhatWouldWaitForABatch) {
    auto batched = SharedObject::getLocal("batched");
    auto direct = SharedObject::getLocal("direct");
    batched->setWriteDelay(60000);
    int live = 1;
    batched->setBeforeWrite([raw = batched.get(), &live] { raw->set("live", live); });
    batched->set("a", 1);
    // Closing writes the pending batch and calls its callback once, so live=1 is written.
    SharedObject::closeAll();
    const auto onDisk = [&](const std::string& name) {
        return Json::parse(testsupport::readFile(SharedObject::directory() / (name + ".json")),
                           nullptr, false);
    };
    EXPECT_EQ(onDisk("batched"), (Json{{"a", 1}, {"live", 1}}));

    // After the end, callbacks are gone and batches are dropped, but a store
    // that writes every change still does.
    live = 2;
    // After closing, a batched change is dropped, and no timer is scheduled for it.
    batched->set("b", 2);
    EXPECT_FALSE(platform::pendingTimerCount() > 0);
    // A store without a write delay still writes each change.
    direct->set("c", 3);
    batched.reset();
    // Releasing the batched store writes nothing more: "b" and live=2 never arrive.
    EXPECT_EQ(onDisk("batched"), (Json{{"a", 1}, {"live", 1}}));
    EXPECT_EQ(onDisk("direct"), (Json{{"c", 3}}));
    // Restores normal writing for the tests that follow.
    SharedObject::reopenAll();
}

TEST_F(StoreTest, AStoreThatCannotBeWrittenSaysSoOnceAndCatchesUpLater) {
    auto store = SharedObject::getLocal("scores");
    store->set("best", 10);
    const auto file = SharedObject::directory() / "scores.json";
    // A folder in the way of the rename, as a file system gone read-only or
    // full would fail it.
    std::filesystem::remove(file);
    // The store's file path is now a folder.
    std::filesystem::create_directories(file / "in-the-way");
    platform::TraceCapture trace;
    // Five writes fail in a row.
    for (int i = 0; i < 5; ++i) store->set("best", 20 + i);
    int reports = 0;
    for (const auto& line : trace.lines())
        if (line.find("could not be written") != std::string::npos) ++reports;
    // The failure is reported once, not once per write.
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(trace.contains("\"scores\" could not be written (cannot replace"));
    // The store remembers that its data is not on disk.
    EXPECT_TRUE(store->hasUnwrittenChanges());
    // Once the disk takes it again, the latest data arrives.
    std::filesystem::remove_all(file);
    // With the folder gone, the next change writes the latest data.
    store->set("best", 30);
    EXPECT_EQ(Json::parse(testsupport::readFile(file)), (Json{{"best", 30}}));
    // The failed attempts left no temporary file behind.
    for (const auto& entry : std::filesystem::directory_iterator(SharedObject::directory()))
        EXPECT_FALSE(platform::Files::isTemporaryName(entry.path().filename().string()));
}
