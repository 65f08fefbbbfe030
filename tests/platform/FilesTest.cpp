#include "platform/Files.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/Trace.h"
#include "tests/support/TestSupport.h"

using platform::Files;

TEST(Files, AtomicWriteReplacesWholeFileAndLeavesNoTemporaries) {
    testsupport::TempDir dir;
    const auto path = dir.path() / "sub" / "config.txt";
    ASSERT_TRUE(Files::writeAtomic(path, std::string_view("first version, long")));
    ASSERT_TRUE(Files::writeAtomic(path, std::string_view("second")));
    EXPECT_EQ(Files::readText(path).value(), "second");

    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(Files, FailedReplaceReportsFalseAndCleansUp) {
    testsupport::TempDir dir;
    // A non-empty folder where the file should go: the rename cannot succeed.
    const auto path = dir.path() / "playerdata.txt";
    std::filesystem::create_directories(path / "inside");
    platform::TraceCapture capture;
    EXPECT_FALSE(Files::writeAtomic(path, std::string_view("lost")));
    EXPECT_TRUE(capture.contains("Files.writeAtomic()"));
    EXPECT_TRUE(std::filesystem::is_directory(path / "inside"));
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);  // no temporary file left behind
}

TEST(Files, StorageDirectoryFollowsOverrideAndMissingFilesReadAsNothing) {
    testsupport::TempDir dir;
    Files::setStorageDirectory(dir.path() / "data");
    EXPECT_EQ(Files::storageDirectory(), dir.path() / "data");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "data"));
    EXPECT_FALSE(Files::readText(dir.path() / "missing.txt").has_value());
    EXPECT_FALSE(Files::readBytes(dir.path() / "missing.bin").has_value());
}
