/*
 * Converts text to numbers and numbers to 32-bit integers by the runtime's rules. parseNumber
 * accepts only when the whole trimmed text is one literal: "0x" hex, a signed "Infinity" or a
 * decimal. parseFloat and parseInt read the longest leading literal and ignore the rest. Decimal
 * text is first measured by decimalPrefix or a digit scan, so strtod only ever sees plain decimal
 * digits. toUint32 and toInt32 wrap modulo 2^32, while exactInt32 and exactUint32 accept only
 * whole values in range.
 */
#include "platform/Numbers.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace platform {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kTwoTo32 = 4294967296.0;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view trimStart(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && isBlank(text[begin])) ++begin;
    return text.substr(begin);
}

// The length of the decimal literal at the start of the text (sign, digits,
// point, exponent; the exponent only when digits follow it), 0 when none.
std::size_t decimalPrefix(std::string_view text) {
    std::size_t p = 0;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    const std::size_t digits = p;
    while (p < text.size() && isDigit(text[p])) ++p;
    // A point needs a digit on at least one side: "5." and ".5" count, "." alone gives 0.
    bool any = p > digits;
    if (p < text.size() && text[p] == '.') {
        const std::size_t fraction = ++p;
        while (p < text.size() && isDigit(text[p])) ++p;
        any = any || p > fraction;
    }
    if (!any) return 0;
    // An exponent is taken only when digits follow it: "2e" and "1.5e+" measure 1 and 3.
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
        std::size_t exponent = p + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        if (exponent < text.size() && isDigit(text[exponent])) {
            p = exponent;
            while (p < text.size() && isDigit(text[p])) ++p;
        }
    }
    return p;
}

// strtod on a literal already known to be decimal, so C's extra forms never
// reach it.
double readDecimal(std::string_view literal) {
    return std::strtod(std::string(literal).c_str(), nullptr);
}

// Hexadecimal digits, accumulated as the runtime does; empty text is NaN.
double readHex(std::string_view digits) {
    if (digits.empty()) return kNaN;
    double value = 0.0;
    for (const char c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0) return kNaN;
        value = value * 16.0 + digit;
    }
    return value;
}

// "Infinity" after an optional sign; 0 when the text does not start so.
double infinityPrefix(std::string_view text, std::size_t* length) {
    std::size_t p = 0;
    double sign = 1.0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        sign = text[0] == '-' ? -1.0 : 1.0;
        ++p;
    }
    // "Infinity" has 8 characters, so the length is the sign plus 8.
    if (text.substr(p).starts_with("Infinity")) {
        *length = p + 8;
        return sign * kInfinity;
    }
    *length = 0;
    return 0.0;
}

}  // namespace

double parseNumber(std::string_view text) {
    text = trimStart(text);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    // Empty or all-blank text gives 0, not NaN.
    if (text.empty()) return 0.0;
    // The size test sends a bare "0x" to the decimal path, where only "0" is read, so it is NaN; a
    // signed "-0x1" is NaN the same way.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return readHex(text.substr(2));
    std::size_t length = 0;
    const double infinite = infinityPrefix(text, &length);
    // Anything after "Infinity" makes it NaN, e.g. "Infinityx".
    if (length > 0) return length == text.size() ? infinite : kNaN;
    length = decimalPrefix(text);
    if (length == 0 || length != text.size()) return kNaN;
    return readDecimal(text);
}

double parseFloat(std::string_view text) {
    text = trimStart(text);
    std::size_t length = 0;
    const double infinite = infinityPrefix(text, &length);
    // Text after a leading "Infinity" is ignored. There is no hex form here: "0x10" reads as 0.
    if (length > 0) return infinite;
    length = decimalPrefix(text);
    return length == 0 ? kNaN : readDecimal(text.substr(0, length));
}

double parseInt(std::string_view text) {
    text = trimStart(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    double value;
    // The sign is removed first, so "-0x1F" gives -31. "0x" with no hex digits after it gives NaN
    // through readHex's empty case.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::size_t end = 2;
        while (end < text.size() && hexDigit(text[end]) >= 0) ++end;
        value = readHex(text.substr(2, end - 2));
    } else {
        std::size_t end = 0;
        while (end < text.size() && isDigit(text[end])) ++end;
        // Decimal digits go through strtod, which rounds long ones correctly.
        value = end == 0 ? kNaN : readDecimal(text.substr(0, end));
    }
    // Negating NaN leaves NaN.
    return negative ? -value : value;
}

uint32_t toUint32(double value) {
    if (!std::isfinite(value)) return 0;
    // Truncation comes before wrapping. For example -3.7 becomes -3, fmod keeps -3, and adding
    // 2^32 gives 4294967293.
    const double wrapped = std::fmod(std::trunc(value), kTwoTo32);
    return static_cast<uint32_t>(wrapped < 0 ? wrapped + kTwoTo32 : wrapped);
}

int32_t toInt32(double value) {
    // The cast maps values from 2^31 upward to negatives, so -1.0 wraps to 4294967295 and returns
    // as -1.
    return static_cast<int32_t>(toUint32(value));
}

std::optional<int32_t> exactInt32(double value) {
    // The negated range test also rejects NaN, and the trunc test rejects fractions such as 2.5.
    // -0.0 passes and returns 0.
    if (!(value >= -2147483648.0 && value <= 2147483647.0) || std::trunc(value) != value)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<uint32_t> exactUint32(double value) {
    if (!(value >= 0.0 && value <= 4294967295.0) || std::trunc(value) != value) return std::nullopt;
    return static_cast<uint32_t>(value);
}

}  // namespace platform
