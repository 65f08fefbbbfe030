#pragma once

#include <string>
#include <vector>

#include "backend/utils/Json.h"

namespace backend::utils {

// Replaces "{0}", "{1}"… by the arguments; "$$", "$&", "$`" and "$'" in an
// argument stand for "$", the placeholder, the text before and after it.
std::string formatString(const std::string& format, const std::vector<std::string>& args);
std::string formatString(const std::string& format, const Json& args);  // one array or value

}  // namespace backend::utils
