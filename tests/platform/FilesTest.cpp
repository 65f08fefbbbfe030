/*
 * Tests for platform::Files, which writes through a temporary file and a rename, reads missing
 * files as an empty optional, and keeps a storage folder that is judged once. A failed replace
 * returns false, traces, and leaves no temporary behind. Once the storage folder is judged
 * unusable, later writes into it fail without tracing. Each path's failure is traced once, until a
 * successful write of that path lets the next failure be traced again.
 */
#include "platform/Files.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/Trace.h"
#include "tests/support/TestSupport.h"

using platform::Files;

TEST(Files, AtomicWriteReplacesWholeFileAndLeavesNoTemporaries) {
    testsupport::TempDir dir;
    const auto path = dir.path() / "sub" / "config.txt";
    // The second text is shorter than the first, so reading back exactly "second" shows a whole
    // replacement rather than an overwrite in place; the missing "sub" folder is created on the
    // way.
    ASSERT_TRUE(Files::writeAtomic(path, std::string_view("first version, long")));
    ASSERT_TRUE(Files::writeAtomic(path, std::string_view("second")));
    EXPECT_EQ(Files::readText(path).value(), "second");

    // Only config.txt may remain; a second entry would be a temporary that outlived the rename.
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
    // The folder standing in the way is left as it was.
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

TEST(Files, AnUnusableStorageFolderIsFoundAtTheStartAndLeftAlone) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "a-file";
    std::ofstream(file) << "kept";
    // A fresh nested folder can be made; a regular file, a path below that file, and a path under
    // /proc cannot.
    const struct {
        std::filesystem::path folder;
        bool usable;
    } cases[] = {
        {dir.path() / "fresh" / "data", true},
        {file, false},
        {file / "below", false},
        {"/proc/delvaroon-cannot-be-made", false},
    };
    for (const auto& c : cases) {
        Files::setStorageDirectory(c.folder);
        const auto reason = Files::checkStorageDirectory();
        EXPECT_EQ(!reason.has_value(), c.usable) << c.folder;
        // storageUsable gives the same verdict that checkStorageDirectory returned.
        EXPECT_EQ(Files::storageUsable(), c.usable) << c.folder;
        if (c.usable) continue;
        EXPECT_FALSE(reason->empty());
        // Writes into it fail quietly: the start-up line said it once.
        platform::TraceCapture capture;
        std::string error;
        // One write without the error out-parameter and one with it: both fail, and only the
        // second gets a reason.
        EXPECT_FALSE(Files::writeAtomic(c.folder / "playerdata.txt", std::string_view("x")));
        EXPECT_FALSE(Files::writeAtomic(c.folder / "config.txt", std::string_view("x"), &error));
        EXPECT_NE(error.find("cannot be used"), std::string::npos) << error;
        EXPECT_TRUE(capture.lines().empty());
    }
    // Judging the path as a storage folder never touched the file already there.
    EXPECT_EQ(testsupport::readFile(file), "kept");
    // Another folder set later is judged on its own.
    Files::setStorageDirectory(dir.path() / "other");
    EXPECT_TRUE(Files::storageUsable());
}

TEST(Files, AFileThatKeepsFailingIsReportedOnceUntilItIsWrittenAgain) {
    testsupport::TempDir dir;
    const auto path = dir.path() / "scores.json";
    std::filesystem::create_directories(path / "in-the-way");
    platform::TraceCapture capture;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Files::writeAtomic(path, std::string_view("x")));
    // Three failures of one path give one trace line, not three.
    EXPECT_EQ(capture.lines().size(), 1u);
    std::filesystem::remove_all(path);
    EXPECT_TRUE(Files::writeAtomic(path, std::string_view("x")));
    std::filesystem::remove(path);
    std::filesystem::create_directories(path / "in-the-way");
    // The success in between re-arms reporting, so this failure adds a second line.
    EXPECT_FALSE(Files::writeAtomic(path, std::string_view("y")));
    EXPECT_EQ(capture.lines().size(), 2u);
}
