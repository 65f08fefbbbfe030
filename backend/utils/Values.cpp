/*
 * Converts JSON values to text the way the runtime's string conversion does, recursing into
 * arrays, and tests them for truth.
 */
#include "backend/utils/Values.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>

#include "platform/Text.h"

namespace backend::utils {

std::string toText(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        case Json::value_t::string:
            return value.get<std::string>();
        case Json::value_t::number_integer:
            // Integers print exactly through their 64-bit types; only floats go through the
            // platform's number text.
            return std::to_string(value.get<int64_t>());
        case Json::value_t::number_unsigned:
            return std::to_string(value.get<uint64_t>());
        case Json::value_t::number_float:
            return platform::numberToText(value.get<double>());
        // Nested arrays flatten into one comma list, and null items leave empty slots:
        // [1,null,[2,3]] gives "1,,2,3".
        case Json::value_t::array: {
            std::string text;
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (i > 0) text += ",";
                if (!value[i].is_null()) text += toText(value[i]);
            }
            return text;
        }
        // Objects and every other type, discarded values included, give one fixed text.
        default:
            return "[object Object]";
    }
}

bool isTruthy(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return false;
        case Json::value_t::boolean:
            return value.get<bool>();
        case Json::value_t::string:
            return !value.get<std::string>().empty();
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: {
            // All numbers compare as doubles: 0, -0.0 and NaN are false, and 0.5 is true.
            const double v = value.get<double>();
            return v != 0 && !std::isnan(v);
        }
        // Arrays and objects, empty ones included, are true.
        default:
            return true;
    }
}

}  // namespace backend::utils
