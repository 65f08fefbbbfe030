#include "backend/utils/JsonNumbers.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace backend::utils {

namespace {

// A whole number within the 32-bit range, else empty. The one place where a
// number from outside becomes an integer (to be the platform's exact 32-bit
// conversion once the platform offers one).
std::optional<int32_t> exactInt32(double value) {
    if (!std::isfinite(value) || std::trunc(value) != value) return std::nullopt;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

}  // namespace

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
    if (auto number = jsonNumber(value)) return exactInt32(*number);
    return std::nullopt;
}

std::optional<double> jsonTime(const Json& value) {
    auto number = jsonNumber(value);
    if (!number || !std::isfinite(*number) || std::fabs(*number) > 8.64e15) return std::nullopt;
    return number;
}

}  // namespace backend::utils
