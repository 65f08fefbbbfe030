#pragma once

#include <string>

#include "backend/utils/Json.h"

namespace backend::utils {

// A JSON value's text as the runtime's string conversion gives it (numbers
// without a needless ".0", arrays joined by ",", objects "[object Object]").
std::string toText(const Json& value);
// Whether a value tests true: not null, false, 0, NaN or "".
bool isTruthy(const Json& value);

}  // namespace backend::utils
