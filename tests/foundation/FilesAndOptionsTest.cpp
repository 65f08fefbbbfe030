/*
 * Tests FileIO and ConfigOptions against a storage fixture that provides a temporary storage
 * folder and raw read and write helpers. FileIO saves strings either plain or behind a two-byte
 * big-endian length, and returns nullopt when a load fails. It moves files it finds truncated,
 * oversized or unreadable to a ".corrupt" copy, so the next save starts a new file. Names are
 * confined to the storage folder itself. ConfigOptions keeps "key:value" lines, merged over
 * defaults set in code, and inherits FileIO's failure handling.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "foundation/utils/ConfigOptions.h"
#include "foundation/utils/FileIO.h"
#include "platform/Errors.h"
#include "platform/Trace.h"
#include "tests/foundation/StorageFixture.h"

using kel::utils::ConfigOptions;
using kel::utils::FileIO;

using FileIOTest = StorageTest;
using ConfigOptionsTest = StorageTest;

TEST_F(FileIOTest, LengthPrefixedAndPlainText) {
    ASSERT_TRUE(FileIO::saveStringToFile("abc", "p.txt"));
    // The prefix is the length 3 as two big-endian bytes, followed by the text.
    EXPECT_EQ(readRaw("p.txt"), std::string("\0\3abc", 5));
    EXPECT_EQ(FileIO::loadStringFromFile("p.txt"), "abc");
    // The third argument turns the length prefix off.
    ASSERT_TRUE(FileIO::saveStringToFile("abc", "plain.txt", false));
    EXPECT_EQ(readRaw("plain.txt"), "abc");

    platform::TraceCapture trace;
    EXPECT_EQ(FileIO::loadStringFromFile("missing.txt"), std::nullopt);
    // A file that is simply absent fails quietly, with no trace line.
    EXPECT_TRUE(trace.lines().empty());
    // "ab" promises 0x6162 bytes that the file does not hold.
    EXPECT_EQ(FileIO::loadStringFromFile("plain.txt", true), std::nullopt);
    EXPECT_TRUE(trace.contains("FileIO.loadStringFromFile(): ERROR >> End of file"));

    // 70000 does not fit in a two-byte length, whose maximum is 65535, so the save throws.
    EXPECT_THROW(FileIO::saveStringToFile(std::string(70000, 'x'), "big.txt"),
                 platform::RangeError);
}

TEST_F(FileIOTest, ReadFailuresAreLoggedWithTheSystemsReason) {
    // Files of the process's own folder: "mem" opens but its first bytes
    // cannot be read (nothing is mapped at address 0); "comm" reports a size
    // of 0 yet holds the program's name.
    if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc";
    // Storage points at the process's own folder only for the reads below.
    platform::Files::setStorageDirectory("/proc/self");
    platform::TraceCapture trace;
    EXPECT_EQ(FileIO::loadStringFromFile("mem", false), std::nullopt);
    EXPECT_EQ(FileIO::loadStringFromFile("mem", true), std::nullopt);
    const auto comm = FileIO::loadStringFromFile("comm", false);
    // The folder is restored before the assertions, so an ASSERT that ends the test cannot leave
    // storage pointing at the process folder.
    platform::Files::setStorageDirectory(mDir.path());
    // Each of the two reads of "mem" logs the system's error text once; the "comm" read logs
    // nothing.
    EXPECT_EQ(trace.lines(), (std::vector<std::string>(
                                 2, "FileIO.loadStringFromFile(): ERROR >> Input/output error")));
    ASSERT_TRUE(comm.has_value());
    EXPECT_TRUE(comm->ends_with("\n")) << *comm;
    // The result is longer than a bare newline although the reported size was 0, so the read goes
    // past the size the system gives.
    EXPECT_GT(comm->size(), 1u);
}

TEST_F(FileIOTest, TruncatedPrefixedFilesAreKeptAside) {
    // A write cut short: the prefix promises 5 bytes, 2 arrived; and a file
    // cut inside the prefix itself.
    writeRaw("cut.txt", std::string("\0\5ab", 4));
    // One byte cannot even hold the two-byte prefix.
    writeRaw("stub.txt", std::string("\0", 1));
    platform::TraceCapture trace;
    EXPECT_EQ(FileIO::loadStringFromFile("cut.txt"), std::nullopt);
    EXPECT_EQ(FileIO::loadStringFromFile("stub.txt"), std::nullopt);
    EXPECT_TRUE(
        trace.contains("FileIO.loadStringFromFile(): WARNING >> cut.txt is truncated "
                       "(kept as cut.txt.corrupt)"));
    // The kept copy holds the original bytes unchanged.
    EXPECT_EQ(readRaw("cut.txt.corrupt"), std::string("\0\5ab", 4));
    EXPECT_EQ(readRaw("stub.txt.corrupt"), std::string("\0", 1));
    // The next save starts a new file and leaves the kept one alone.
    ASSERT_TRUE(FileIO::saveStringToFile("new", "cut.txt"));
    EXPECT_EQ(FileIO::loadStringFromFile("cut.txt"), "new");
    EXPECT_EQ(readRaw("cut.txt.corrupt"), std::string("\0\5ab", 4));
}

TEST_F(FileIOTest, NamesNeverLeaveTheStorageDirectory) {
    platform::TraceCapture trace;
    // Parent references, a subfolder path, the folder itself and an empty name are each refused by
    // save, load and append.
    for (const std::string name : {"../escape.txt", "sub/x.txt", "..", ".", ""}) {
        EXPECT_FALSE(FileIO::saveStringToFile("x", name, false)) << name;
        EXPECT_EQ(FileIO::loadStringFromFile(name, false), std::nullopt) << name;
        EXPECT_FALSE(FileIO::appendStringToFile("x", name)) << name;
    }
    EXPECT_TRUE(trace.contains("FileIO.saveStringToFile(): ERROR >> Stream open failed"));
    // Nothing was written outside the storage folder.
    EXPECT_FALSE(std::filesystem::exists(mDir.path().parent_path() / "escape.txt"));
}

TEST_F(FileIOTest, FailedSaveIsReported) {
    // A folder in the file's place cannot be replaced: the save fails, says
    // so, and what was there stays.
    std::filesystem::create_directories(file("keep.txt"));
    writeRaw("keep.txt/inside", "old");
    platform::TraceCapture trace;
    EXPECT_FALSE(FileIO::saveStringToFile("new", "keep.txt", false));
    EXPECT_TRUE(trace.contains("FileIO.saveStringToFile(): ERROR"));
    EXPECT_EQ(readRaw("keep.txt/inside"), "old");
}

TEST_F(FileIOTest, AFolderUnusableFromTheStartIsNotReportedAgain) {
    // A plain file stands where the storage folder should be.
    std::ofstream(file("data")) << "in the way";
    platform::Files::setStorageDirectory(file("data"));
    // A value here means the check found the folder unusable and reported it before any save.
    ASSERT_TRUE(platform::Files::checkStorageDirectory().has_value());
    platform::TraceCapture trace;
    EXPECT_FALSE(FileIO::saveStringToFile("x", "highscores.txt", false));
    EXPECT_FALSE(FileIO::appendStringToFile("x", "logfile.txt"));
    // After that report, the failing save and append add no further trace lines.
    EXPECT_EQ(trace.lines(), std::vector<std::string>{});
    // The file in the way is left untouched.
    EXPECT_EQ(readRaw("data"), "in the way");
}

TEST_F(FileIOTest, AppendAndFolderScan) {
    EXPECT_TRUE(FileIO::appendStringToFile("a\n", "log.txt"));
    EXPECT_TRUE(FileIO::appendStringToFile("b\n", "log.txt"));
    // Each append adds to the end, with no length prefix.
    EXPECT_EQ(readRaw("log.txt"), "a\nb\n");

    std::filesystem::create_directories(file("sub/deeper"));
    writeRaw("sub/one.txt", "1");
    writeRaw("sub/deeper/two.txt", "2");
    writeRaw(".hidden", "h");
    std::vector<std::string> flat;
    FileIO::folderScan(mDir.path(), flat);
    std::sort(flat.begin(), flat.end());
    // A flat scan lists top-level names, folders included, and skips names that start with a dot.
    EXPECT_EQ(flat, (std::vector<std::string>{"log.txt", "sub"}));
    std::vector<std::string> deep;
    FileIO::folderScan(mDir.path(), deep, true);
    std::sort(deep.begin(), deep.end());
    // Nested names carry only their own folder's name.
    EXPECT_EQ(deep, (std::vector<std::string>{"deeper/two.txt", "log.txt", "sub/one.txt"}));
}

TEST_F(ConfigOptionsTest, RoundTrip) {
    ConfigOptions out("config.txt");
    out.setOption("a", "1");
    out.setOption("b", "x");
    ASSERT_TRUE(out.writeToFile());
    const std::string text = readRaw("config.txt");
    // Lines are joined by newlines with no trailing one; the order of keys is not fixed, so either
    // order passes.
    EXPECT_TRUE(text == "a:1\nb:x" || text == "b:x\na:1") << text;

    ConfigOptions in("config.txt");
    in.setOption("music", "1");  // a default the file lacks survives
    // Reading merges the file into the options already set rather than replacing them.
    ASSERT_TRUE(in.readFromFile());
    EXPECT_EQ(in.getOption("a"), "1");
    EXPECT_EQ(in.getOption("b"), "x");
    EXPECT_EQ(in.getOption("music"), "1");
}

TEST_F(ConfigOptionsTest, MalformedLinesAreSkipped) {
    // Four lines: one with extra fields, one with an empty key, one with an empty value and one
    // with no separator.
    writeRaw("config.txt", "c:1:2\n:5\nd:\nnocolon");
    ConfigOptions options("config.txt");
    ASSERT_TRUE(options.readFromFile());
    // Only the field after the first colon is used, so "c:1:2" gives "1".
    EXPECT_EQ(options.getOption("c"), "1");
    for (const std::string key : {"", "d", "nocolon"})
        EXPECT_THROW(options.getOption(key), platform::Error) << key;
}

TEST_F(ConfigOptionsTest, OversizedFileIsKeptAsideUnread) {
    // Millions of option lines: no options file is that large, so it is not
    // read; the defaults stay and the file is kept for the player.
    {
        std::ofstream out(file("config.txt"), std::ios::binary);
        // Four-byte lines are written until the count passes MAX_FILE_BYTES, so the file ends up
        // larger than the limit by at most four bytes.
        for (std::uintmax_t written = 0; written <= FileIO::MAX_FILE_BYTES; written += 4)
            out << "a:1\n";
    }
    const auto size = std::filesystem::file_size(file("config.txt"));
    platform::TraceCapture trace;
    ConfigOptions options("config.txt");
    options.setOption("music", "1");
    // The file is too large to read, so reading fails and no options come from it.
    EXPECT_FALSE(options.readFromFile());
    EXPECT_EQ(options.getOption("music"), "1");
    EXPECT_THROW(options.getOption("a"), platform::Error);
    EXPECT_TRUE(
        trace.contains("FileIO.loadStringFromFile(): WARNING >> config.txt is larger "
                       "than any save file (kept as config.txt.corrupt)"));
    // The kept copy has the full original size.
    EXPECT_EQ(std::filesystem::file_size(file("config.txt.corrupt")), size);
    // Saving starts a new file beside the kept one.
    ASSERT_TRUE(options.writeToFile());
    EXPECT_EQ(readRaw("config.txt"), "music:1");
}

TEST_F(ConfigOptionsTest, BooleansAndMissingKeys) {
    ConfigOptions options("config.txt");
    for (const std::string value : {"0", "true", "yes"}) {
        options.setOption("k", value);
        // Words such as "true" and "yes" read as false, just like "0".
        EXPECT_FALSE(options.getOptionBoolean("k")) << value;
    }
    options.setOptionBoolean("k", true);
    // True is stored as the string "1".
    EXPECT_EQ(options.getOption("k"), "1");
    EXPECT_TRUE(options.getOptionBoolean("k"));
    try {
        options.getOption("nope");
        FAIL();
    } catch (const platform::Error& e) {
        // Each getter names itself in its own error message.
        EXPECT_EQ(e.message(), "ConfigOptions.getOption(): No options named \"nope\"");
    }
    try {
        options.getOptionBoolean("nope");
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "ConfigOptions.getOptionBoolean(): No options named \"nope\"");
    }
}

TEST_F(ConfigOptionsTest, CorruptFileFallsBackToDefaultsAndIsKept) {
    // Binary bytes that do not read as options text.
    const std::string garbage("\x89PNG\0\0\x01\xff\xfe", 9);
    writeRaw("config.txt", garbage);
    ConfigOptions options("config.txt");
    options.setOption("music", "1");
    platform::TraceCapture trace;
    EXPECT_FALSE(options.readFromFile());
    // The trace gives the reason the file was set aside.
    EXPECT_TRUE(trace.contains("config.txt is unreadable"));
    EXPECT_EQ(options.getOption("music"), "1");
    EXPECT_EQ(readRaw("config.txt.corrupt"), garbage);
    ASSERT_TRUE(options.writeToFile());
    EXPECT_EQ(readRaw("config.txt"), "music:1");
    // Writing the new file leaves the kept copy untouched.
    EXPECT_EQ(readRaw("config.txt.corrupt"), garbage);
}

TEST_F(ConfigOptionsTest, MissingFileKeepsDefaults) {
    // The process-wide instance is pointed at a file that is absent from the storage folder.
    ConfigOptions::instance().setFileName("other.txt");
    ConfigOptions::instance().setOption("tutorial", "1");
    EXPECT_FALSE(ConfigOptions::instance().readFromFile());
    EXPECT_TRUE(ConfigOptions::instance().getOptionBoolean("tutorial"));
    // The name is restored because the instance outlives this test.
    ConfigOptions::instance().setFileName("config.txt");
}
