/*
 * Parses JSON under a nesting limit. A linear scan first counts how deeply brackets nest, skipping
 * string contents, and only text within the limit reaches the nlohmann parser; its parse errors
 * come back as platform::Error.
 */
#include "platform/store/OutsideJson.h"

#include <nlohmann/json.hpp>

#include <string>

#include "platform/Errors.h"

namespace platform {

int jsonNestingDepth(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash skips the escaped character, so \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            // Returning at limit + 1 keeps the scan short on very deep text; the caller only
            // compares the result with the limit.
            if (deepest > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

nlohmann::ordered_json parseOutsideJson(std::string_view text, int maxDepth) {
    if (jsonNestingDepth(text, maxDepth) > maxDepth)
        throw Error("JSON nested deeper than " + std::to_string(maxDepth) + " levels");
    try {
        return nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw Error(e.what());
    }
}

}  // namespace platform
