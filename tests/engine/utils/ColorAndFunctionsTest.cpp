/*
 * Checks the static helpers for packed colours, numbered placeholders, number-to-text conversion
 * and calling a function with a variable argument count. Each test feeds plain inputs and compares
 * the results. The inputs cover the edge cases each helper has to keep: channel overflow, repeated
 * placeholder passes, the thresholds for exponent notation, and missing or extra arguments.
 */
#include <gtest/gtest.h>

#include "engine/scene/errors/AbstractClassError.h"
#include "engine/scene/utils/Color.h"
#include "engine/scene/utils/Functions.h"

using namespace engine::utils;

TEST(Color, SplitsAndPacksChannelsWithoutMasking) {
    EXPECT_EQ(Color::getRed(Color::PURPLE), 128);
    EXPECT_EQ(Color::getGreen(Color::PURPLE), 0);
    EXPECT_EQ(Color::getBlue(255), 255);
    for (uint32_t c :
         {Color::WHITE, Color::SILVER, Color::GRAY, Color::BLACK, Color::RED, Color::MAROON,
          Color::YELLOW, Color::OLIVE, Color::LIME, Color::GREEN, Color::AQUA, Color::TEAL,
          Color::BLUE, Color::NAVY, Color::FUCHSIA, Color::PURPLE})
        EXPECT_EQ(Color::getAlpha(c), 0);
    EXPECT_EQ(Color::rgb(128, 0, 128), Color::PURPLE);
    // Red is shifted up without a mask, so 256 lands one bit past the red byte: the alpha byte
    // reads 1 and the red byte 0.
    const uint32_t spilled = Color::rgb(256, 0, 0);
    EXPECT_EQ(Color::getAlpha(spilled), 1);
    EXPECT_EQ(Color::getRed(spilled), 0);
    const uint32_t opaqueRed = Color::argb(255, 255, 0, 0);
    EXPECT_EQ(Color::getAlpha(opaqueRed), 255);
    EXPECT_EQ(Color::getRed(opaqueRed), 255);
    EXPECT_EQ(Color::getGreen(opaqueRed) + Color::getBlue(opaqueRed), 0);
    // Color holds only statics, and constructing it throws.
    EXPECT_THROW(Color(), engine::errors::AbstractClassError);
}

TEST(FormatString, ReplacesNumberedPlaceholdersPassByPass) {
    EXPECT_EQ(formatString("{1}{0}", "a", "b"), "ba");
    EXPECT_EQ(formatString("{0}", "{1}", "x"),
              "x");  // a later pass replaces what an earlier one brought
    // A placeholder with no matching argument stays as written; {10} is not matched by {1} either,
    // since the closing brace must follow the digit.
    EXPECT_EQ(formatString("{2}", "a"), "{2}");
    EXPECT_EQ(formatString("{10}", "a", "b"), "{10}");
    EXPECT_EQ(formatString("no placeholders"), "no placeholders");
    EXPECT_EQ(formatString("[Event type=\"{0}\" bubbles={1}]", "added", false),
              "[Event type=\"added\" bubbles=false]");
    EXPECT_EQ(formatString("{0}", "$$"), "$");  // "$" sequences follow the replace rules
    // In "$&" the replacement reinserts the matched placeholder itself, so the text comes out
    // unchanged.
    EXPECT_EQ(formatString("<{0}>", "$&"), "<{0}>");
    // A null argument is written as the word null.
    EXPECT_EQ(formatString("{0} {1}", nullptr, 2.5), "null 2.5");
}

TEST(ToText, WritesNumbersLikeTheRuntime) {
    // The cases mark where the text switches to exponent form: at 1e21 and above, and below 1e-6
    // (0.000001 stays plain, 1e-7 does not). Whole numbers drop the fraction, and 1/3 keeps 16
    // digits.
    const std::vector<std::pair<double, std::string>> cases = {{0.0, "0"},
                                                               {1.0, "1"},
                                                               {-2.5, "-2.5"},
                                                               {0.1, "0.1"},
                                                               {1e21, "1e+21"},
                                                               {123456789012.0, "123456789012"},
                                                               {0.000001, "0.000001"},
                                                               {1e-7, "1e-7"},
                                                               {1.5e-5, "0.000015"},
                                                               {1.0 / 3.0, "0.3333333333333333"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(toText(value), text) << value;
}

TEST(Execute, CallsWithAsManyArgumentsAsDeclared) {
    std::vector<std::string> got;
    platform::Function two([&](const std::string& a, const std::string& b) { got = {a, b}; });
    // The third argument is dropped because the lambda declares two parameters.
    execute(two, std::string("1"), std::string("2"), std::string("3"));
    EXPECT_EQ(got, (std::vector<std::string>{"1", "2"}));

    std::any second = std::string("unset");
    // Parameters of std::any can take a missing argument; the second one arrives empty.
    platform::Function raw([&](std::any a, std::any b) {
        got = {std::any_cast<std::string>(a)};
        second = b;
    });
    execute(raw, std::string("only"));
    EXPECT_EQ(got, (std::vector<std::string>{"only"}));
    EXPECT_FALSE(second.has_value());  // the missing argument is absent

    int calls = 0;
    // A function declaring no parameters is still called once, with the extra arguments ignored.
    execute(platform::Function([&] { ++calls; }), 1, 2);
    EXPECT_EQ(calls, 1);
    // An empty Function is a no-op rather than an error.
    EXPECT_NO_THROW(execute(platform::Function(), 1));

    platform::Function throws([](int) { throw std::runtime_error("inside"); });
    // Exceptions from the callee propagate out of execute.
    EXPECT_THROW(execute(throws, 1), std::runtime_error);
}

TEST(CleanMasterString, CopiesEqualText) {
    // Equal text in gives equal text out, the empty string included.
    EXPECT_EQ(cleanMasterString("abc"), "abc");
    EXPECT_EQ(cleanMasterString(""), "");
}
