#include "platform/store/SharedObject.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "platform/Trace.h"
#include "tests/support/TestSupport.h"

using platform::SharedObject;

// A store file far larger than any store the game keeps (a queue index
// grown to hundreds of megabytes) is not read into memory: the store starts
// empty and the file is kept aside.
TEST(SharedObject, OversizedFileIsKeptAsideUnread) {
    testsupport::TempDir dir;
    const auto previous = platform::Files::storageDirectory();
    platform::Files::setStorageDirectory(dir.path());
    std::filesystem::create_directories(SharedObject::directory());
    const auto path = SharedObject::directory() / "oversized.json";
    {
        std::ofstream out(path, std::ios::binary);
        out << "{\"elements\": [";
        const std::string entry = "\"00000000000000000000000000000000\",";
        for (std::uintmax_t written = 0; written <= SharedObject::MAX_FILE_BYTES;
             written += entry.size())
            out << entry;
        out << "\"last\"]}";
    }
    const auto size = std::filesystem::file_size(path);

    platform::TraceCapture trace;
    auto store = SharedObject::getLocal("oversized");
    EXPECT_TRUE(store->data().empty());
    EXPECT_TRUE(
        trace.contains("Local store \"oversized\" was unreadable and starts empty (the "
                       "file is larger than 16777216 bytes)"));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(SharedObject::directory() / "oversized.json.broken"),
              size);

    // The store works on: the next write starts a new file.
    store->set("a", 1);
    EXPECT_TRUE(std::filesystem::exists(path));
    store.reset();
    platform::Files::setStorageDirectory(previous);
}
