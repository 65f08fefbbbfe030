#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Numbers.h"

namespace kel::utils {

// The runtime's conversions between text and numbers, which the game's text
// files rely on: a text that holds no number reads as not-a-number, and the
// integer conversions wrap modulo 2^32 with not-a-number and infinities as 0.

// The conversions themselves are the platform layer's (platform/Numbers.h).
using platform::parseNumber;
using platform::toInt32;
using platform::toUint32;
// parseNumber, then the 32-bit conversion (texts that hold no number give 0).
int32_t textToInt32(std::string_view text);
uint32_t textToUint32(std::string_view text);

// Splits at every occurrence of the separator; "" gives one empty piece.
std::vector<std::string> split(std::string_view text, std::string_view separator);

}  // namespace kel::utils
