/*
 * Checks the text readers and 32-bit conversions of platform Numbers against two tables, one row
 * per input. In the text table each string has three expected results: parseNumber reads the whole
 * text, parseFloat the leading decimal number and parseInt the leading integer. NaN in a table
 * means "no number", so expectSame compares it with isnan rather than equality. The second table
 * gives each double its wrapped int32 and uint32 and whether exactInt32 and exactUint32 accept it.
 */
#include "platform/Numbers.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// NaN compares unequal to itself; the tables use it as "no number".
void expectSame(double expected, double actual) {
    // Any NaN result passes, whatever its sign. Zeros go through EXPECT_EQ, where -0 equals 0, so
    // the sign of zero is checked separately at the end of the text test.
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << actual;
    else
        EXPECT_EQ(expected, actual);
}

struct TextCase {
    const char* text;
    double number;   // parseNumber: the whole text
    double flt;      // parseFloat: the leading decimal number
    double integer;  // parseInt: the leading integer
};

}  // namespace

// The rows show where the readers part ways. Empty or blank text is 0 to parseNumber but NaN to
// the leading readers. "-.5" has no digit before the point, so parseInt gives NaN. "1e3" stops
// parseInt at the e and gives 1. Hexadecimal is read only as an integer, so parseFloat of "0x1F"
// stops at the x and gives 0.
TEST(Numbers, TextConversionsFollowTheRuntimesRules) {
    const TextCase cases[] = {
        {"", 0, kNaN, kNaN},
        {"   ", 0, kNaN, kNaN},
        {"42", 42, 42, 42},
        {"  42  ", 42, 42, 42},  // leading and trailing blanks
        {"\t\n-7", -7, -7, -7},  // negative after blanks
        {"+3.5", 3.5, 3.5, 3},
        {"-.5", -0.5, -0.5, kNaN},
        {"5.", 5, 5, 5},
        {".", kNaN, kNaN, kNaN},
        {"-", kNaN, kNaN, kNaN},
        {"12px", kNaN, 12, 12},  // trailing text
        {"1e3", 1000, 1000, 1},
        {"1e", kNaN, 1, 1},  // exponent without digits
        {"2E22", 2e22, 2e22, 2},
        {"1e400", kInf, kInf, 1},  // huge
        {"6666666666", 6666666666.0, 6666666666.0, 6666666666.0},
        {"Infinity", kInf, kInf, kNaN},
        {"-Infinity", -kInf, -kInf, kNaN},
        {"+Infinity", kInf, kInf, kNaN},
        {"Infinityx", kNaN, kInf, kNaN},
        {"inf", kNaN, kNaN, kNaN},  // C's spellings are no numbers
        {"INF", kNaN, kNaN, kNaN},
        {"nan", kNaN, kNaN, kNaN},
        {"NaN", kNaN, kNaN, kNaN},
        {"0x1F", 31, 0, 31},  // hexadecimal integers only
        {"0X1f", 31, 0, 31},
        {"-0x10", kNaN, -0, -16},
        {"0x", kNaN, 0, kNaN},
        {"0x1p3", kNaN, 0, 1},  // no hexadecimal floats
        {"0x1.8", kNaN, 0, 1},
        {"1 2", kNaN, 1, 1},
        {"--5", kNaN, kNaN, kNaN},
    };
    for (const auto& c : cases) {
        // The quotes make blank and empty texts visible in a failure message.
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        expectSame(c.number, platform::parseNumber(c.text));
        expectSame(c.flt, platform::parseFloat(c.text));
        expectSame(c.integer, platform::parseInt(c.text));
    }
    // A long decimal integer rounds as the decimal reading does.
    EXPECT_EQ(platform::parseInt("123456789012345678901234567890"),
              123456789012345678901234567890.0);
    // EXPECT_EQ cannot tell -0 from 0, so signbit shows that the minus sign survives.
    EXPECT_TRUE(std::signbit(platform::parseFloat("-0")));
}

TEST(Numbers, ThirtyTwoBitConversionsWrapAndRangeChecksRefuse) {
    struct Case {
        double value;
        int32_t int32;
        uint32_t uint32;
        bool exactInt;
        bool exactUint;
    };
    // Out-of-range values wrap modulo 2^32. For 6666666666, subtracting 4294967296 gives
    // 2371699370 as uint32, and subtracting 2^32 once more gives -1923267926 as int32. -3.9
    // truncates to -3, which as uint32 is 4294967296 - 3 = 4294967293. NaN and both infinities
    // give 0.
    const Case cases[] = {
        {0, 0, 0, true, true},
        {-1, -1, 4294967295u, true, false},
        {3.9, 3, 3, false, false},  // truncated towards zero
        {-3.9, -3, 4294967293u, false, false},
        {2147483647, 2147483647, 2147483647u, true, true},
        {2147483648.0, -2147483647 - 1, 2147483648u, false, true},
        {-2147483648.0, -2147483647 - 1, 2147483648u, true, false},
        {4294967295.0, -1, 4294967295u, false, true},
        {4294967296.0, 0, 0, false, false},
        {6666666666.0, -1923267926, 2371699370u, false, false},  // huge wraps
        {-6666666666.0, 1923267926, 1923267926u, false, false},
        {2e22, 1686110208, 1686110208u, false, false},
        {1.1e57, 0, 0, false, false},
        {kNaN, 0, 0, false, false},
        {kInf, 0, 0, false, false},
        {-kInf, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(platform::toInt32(c.value), c.int32);
        EXPECT_EQ(platform::toUint32(c.value), c.uint32);
        // The exact checks accept only whole numbers inside the type's range. -2147483648.0 fits
        // int32 but not uint32, and 2147483648.0 the other way round.
        EXPECT_EQ(platform::exactInt32(c.value).has_value(), c.exactInt);
        EXPECT_EQ(platform::exactUint32(c.value).has_value(), c.exactUint);
    }
    EXPECT_EQ(platform::exactInt32(-5.0), -5);
    EXPECT_EQ(platform::exactUint32(4294967295.0), 4294967295u);
}
