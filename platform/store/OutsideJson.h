#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace platform {

// JSON that comes from outside the program (service answers, local store
// files) is parsed with a limit on its nesting, so that no document can
// exhaust the stack in the recursive parts of the JSON library.
inline constexpr int MAX_JSON_DEPTH = 64;

// The document, or a platform::Error for text that is not JSON or nests
// arrays and objects deeper than `maxDepth`.
nlohmann::ordered_json parseOutsideJson(std::string_view text, int maxDepth = MAX_JSON_DEPTH);

// How deeply a JSON text nests arrays and objects (text inside strings
// does not count); the count stops just past `limit`.
int jsonNestingDepth(std::string_view text, int limit = MAX_JSON_DEPTH);

}  // namespace platform
