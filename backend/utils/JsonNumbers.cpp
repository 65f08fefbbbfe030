/*
 * Reads numbers out of JSON under checks: any number as a double, a whole number that fits 32
 * bits, and a time of bounded size.
 */
#include "backend/utils/JsonNumbers.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "platform/Numbers.h"

namespace backend::utils {

std::optional<double> jsonNumber(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

std::optional<int32_t> jsonInt32(const Json& value) {
    if (value.is_number_integer()) {
        // Read as a 64-bit integer first: no double rounding near the edges.
        if (value.is_number_unsigned()) {
            const uint64_t n = value.get<uint64_t>();
            if (n > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
            return static_cast<int32_t>(n);
        }
        const int64_t n = value.get<int64_t>();
        if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
            return std::nullopt;
        return static_cast<int32_t>(n);
    }
    // Floats such as 5.0 are left to platform::exactInt32; strings, booleans and null fall through
    // to the empty answer.
    if (auto number = jsonNumber(value)) return platform::exactInt32(*number);
    return std::nullopt;
}

std::optional<double> jsonTime(const Json& value) {
    auto number = jsonNumber(value);
    // NaN and infinities fail isfinite; e.g. 9e15 fails the bound, while -8.64e15 itself passes.
    if (!number || !std::isfinite(*number) || std::fabs(*number) > 8.64e15) return std::nullopt;
    return number;
}

}  // namespace backend::utils
