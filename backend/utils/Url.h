#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace backend::utils {

// Joins URL parts with single "/": empty parts are removed, a leading "/" of
// later parts and a trailing "/" of earlier parts dropped. The vector form
// edits the given parts in place.
std::string createURL(std::vector<std::string>& parts);
std::string createURL(std::initializer_list<std::string> parts);

}  // namespace backend::utils
