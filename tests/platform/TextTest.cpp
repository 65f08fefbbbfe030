#include "platform/Text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string replace(const std::string& format, std::vector<std::string> args) {
    return platform::replacePlaceholders(format, args);
}

}  // namespace

TEST(Text, ReplacementDollarSequencesFollowStringReplaceRules) {
    // The engine's and the service client's formatting both rest on this.
    EXPECT_EQ(replace("a{0}b", {"$`"}), "aab");  // text before the placeholder
    EXPECT_EQ(replace("a{0}b", {"$'"}), "abb");  // text after it
    EXPECT_EQ(replace("x{0}", {"$1"}), "x$1");   // no groups: kept as written
    EXPECT_EQ(replace("{0}{0}", {"$&!"}), "{0}!{0}!");
    EXPECT_EQ(replace("end{0}", {"$"}), "end$");  // a lone trailing "$"
}
