/*
 * Tests the path and text helpers of Stringutils, the system id and log output of DebugTools, and
 * the easing curves of CustomTransitions with their registration in engine Transitions. The path
 * separator and the platform code are global settings that the tests change. The log test runs on
 * StorageTest so the log file lands in a temporary directory.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/scene/animation/Transitions.h"
#include "foundation/utils/CustomTransitions.h"
#include "foundation/utils/DebugTools.h"
#include "foundation/utils/Stringutils.h"
#include "platform/Capabilities.h"
#include "tests/foundation/StorageFixture.h"

using kel::utils::CustomTransitions;
using kel::utils::DebugTools;
using kel::utils::Stringutils;

TEST(StringutilsTest, ZeroPadded) {
    EXPECT_EQ(Stringutils::zeroPadded(7, 3), "007");
    // Longer numbers keep their last digits, and a negative number is padded as text, sign
    // included.
    EXPECT_EQ(Stringutils::zeroPadded(12345, 3), "345");
    EXPECT_EQ(Stringutils::zeroPadded(-5, 3), "0-5");
    EXPECT_EQ(Stringutils::zeroPadded(0, 0), "");
}

TEST(StringutilsTest, PathsAndText) {
    EXPECT_EQ(Stringutils::fileBasename("assets/sounds/boom.mp3"), "boom");
    // Only the last extension is removed.
    EXPECT_EQ(Stringutils::fileBasename("archive.tar.gz"), "archive.tar");
    EXPECT_EQ(Stringutils::fileBasename("noext"), "noext");
    EXPECT_EQ(Stringutils::fileName("a/b/"), "");
    // The extension is everything after the last dot, even a dot in a directory name.
    EXPECT_EQ(Stringutils::fileExtension("dir.d/file"), "d/file");
    EXPECT_EQ(Stringutils::fileExtension("file"), "");
    Stringutils::setPathSeparator("\\");
    EXPECT_EQ(Stringutils::fileName("a\\b.txt"), "b.txt");
    // An empty separator falls back to "/", which also restores the default for later tests.
    Stringutils::setPathSeparator("");
    EXPECT_EQ(Stringutils::pathSeparator(), "/");

    EXPECT_EQ(Stringutils::stripHTML("a<b>c</b>d"), "acd");
    EXPECT_EQ(Stringutils::trim("   "), "");
    EXPECT_EQ(Stringutils::trim("  a b \n"), "a b");
    EXPECT_EQ(Stringutils::replaceNbsp("a&nbsp;&nbsp;b"), "a  b");
    EXPECT_EQ(Stringutils::replaceSpecialChars("Äpfel und Äther, Größe"),
              "Aepfel und Äther, Groesse");
}

TEST(DebugToolsTest, SystemIdAndVersion) {
    EXPECT_FALSE(DebugTools::getAppVersion().empty());
    const std::string arch = platform::Capabilities::cpuArchitecture();
    // The platform code is used as is for this code, gets an "Android " prefix for "AND", and is
    // replaced by the host OS name for "LNX". The CPU architecture is appended in each case.
    platform::Capabilities::setPlatformCode("iPhone OS 9.3");
    EXPECT_EQ(DebugTools::systemID(), "iPhone OS 9.3 " + arch);
    platform::Capabilities::setPlatformCode("AND");
    EXPECT_EQ(DebugTools::systemID(), "Android AND " + arch);
    platform::Capabilities::setPlatformCode("LNX");
    EXPECT_EQ(DebugTools::systemID(), platform::Capabilities::os() + " " + arch)
        << "a desktop is no Android device";
}

using DebugToolsLogTest = StorageTest;

TEST_F(DebugToolsLogTest, AppendsDatedLines) {
    DebugTools::log("one");
    DebugTools::log("two");
    // Each log call appends one line to logfile.txt in storage, ending in " - " and the message.
    const std::string text = readRaw("logfile.txt");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_NE(text.find(" - one\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with(" - two\n"));
    // "Fri Dec 11 01:23:45 GMT+0100 2026": weekday, month, day, time, zone, year.
    const std::string date = DebugTools::dateText(0);
    EXPECT_NE(date.find(" GMT"), std::string::npos);
    EXPECT_TRUE(date.ends_with(" 1970") || date.ends_with(" 1969")) << date;
}

TEST(CustomTransitionsTest, Curves) {
    // easeInCubic and easeOutCubic mirror each other at the midpoint: 0.0078125 + 0.9921875 = 1.
    EXPECT_EQ(CustomTransitions::easeOutCubic(0.5), 0.9921875);
    EXPECT_EQ(CustomTransitions::easeInCubic(0.5), 0.0078125);
    EXPECT_EQ(CustomTransitions::easeOutFaster(0.5), 0.96875);
    for (auto f : {CustomTransitions::easeOutJiggle, CustomTransitions::easeInJiggle,
                   CustomTransitions::easeOutCubic, CustomTransitions::easeInCubic,
                   CustomTransitions::easeOutFaster}) {
        EXPECT_NEAR(f(0.0), 0.0, 2e-15);
        EXPECT_NEAR(f(1.0), 1.0, 2e-15);
    }
    // The jiggle curves leave [0, 1]: the out curve overshoots above 1, and the in curve dips
    // below 0.
    EXPECT_NEAR(CustomTransitions::easeOutJiggle(0.64), 1.019, 0.002);
    EXPECT_NEAR(CustomTransitions::easeInJiggle(0.3), -0.044, 0.002);
    // Registration uses this exact spelling as the key, as the lookups below show.
    EXPECT_EQ(CustomTransitions::EASE_OUT_FASTER, "easeOuFaster");
}

TEST(CustomTransitionsTest, RegisteredOnceUnderTheirNames) {
    using engine::animation::Transitions;
    CustomTransitions::registerTransitions();
    const platform::Function faster = Transitions::getTransition("easeOuFaster");
    ASSERT_TRUE(faster);
    EXPECT_EQ(platform::fromAny<double>(faster(0.5)), 0.96875);
    // Registering again keeps the function that is already registered.
    CustomTransitions::registerTransitions();
    EXPECT_EQ(Transitions::getTransition("easeOuFaster"), faster);
    for (const auto& name : {"easeOutJiggle", "easeInJiggle", "easeOutCubic", "easeInCubic"})
        EXPECT_TRUE(Transitions::getTransition(name)) << name;
}
