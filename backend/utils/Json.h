#pragma once

#include <nlohmann/json_fwd.hpp>

namespace backend::utils {

// JSON-shaped data of the service and the local stores. Headers see only the
// forward declaration; source files that touch values include
// <nlohmann/json.hpp>.
using Json = nlohmann::ordered_json;

}  // namespace backend::utils
