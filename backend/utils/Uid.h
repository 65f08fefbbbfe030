#pragma once

#include <string>

namespace backend::utils {

inline constexpr const char* ALLOWED_CHARS =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr int NUM_ALLOWED_CHARS = 62;

// An identifier of `length` characters from ALLOWED_CHARS: random, or, with
// a seed, the same for the same seed (at most 43 characters then).
std::string createUID(int length = 16, const std::string& seed = "");

}  // namespace backend::utils
