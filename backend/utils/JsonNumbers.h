#pragma once

#include <cstdint>
#include <optional>

#include "backend/utils/Json.h"

namespace backend::utils {

// Numbers read from outside JSON (service answers, local stores) go through
// these checked conversions (built on the platform's number conversions),
// never through a plain cast: a value that does not fit gives nothing, and
// the caller treats the document as malformed.

// Any JSON number, as a double (large integers rounded); empty for others.
std::optional<double> jsonNumber(const Json& value);
// A whole JSON number within the 32-bit range; empty for fractions, values
// out of range and anything that is not a number.
std::optional<int32_t> jsonInt32(const Json& value);
// A time in milliseconds since 1970 that a date can hold (at most 8.64e15
// either way); empty otherwise.
std::optional<double> jsonTime(const Json& value);

}  // namespace backend::utils
