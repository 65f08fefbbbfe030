#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The runtime's conversions from text to numbers and from numbers to 32-bit
// integers. Every reader of the game's files and of service answers goes
// through these, so that they all agree on what a number is: decimal digits
// with sign, point and exponent, "Infinity", and "0x" hexadecimal integers
// where the runtime takes them; never C's "inf", "nan" or hexadecimal floats.

// The whole text as a number, white space around it ignored: "" gives 0,
// "0x1F" is hexadecimal, "Infinity" with an optional sign is infinite, and
// anything else that is not entirely a number is NaN.
double parseNumber(std::string_view text);

// The longest decimal number at the start of the text, after leading white
// space ("Infinity" included); trailing text is ignored, no number is NaN.
double parseFloat(std::string_view text);

// The integer at the start of the text, after leading white space and an
// optional sign: decimal, or hexadecimal after "0x". Trailing text is
// ignored; no digits give NaN. The result may be beyond any integer type.
double parseInt(std::string_view text);

// Truncated towards zero and wrapped modulo 2^32; NaN and infinities give 0.
int32_t toInt32(double value);
uint32_t toUint32(double value);

// The value as a 32-bit integer when it is a whole number in range; empty
// otherwise (fractions, NaN, infinities, huge values).
std::optional<int32_t> exactInt32(double value);
std::optional<uint32_t> exactUint32(double value);

}  // namespace platform
