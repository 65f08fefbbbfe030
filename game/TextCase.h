#pragma once

#include <string>

namespace delvaroon {

// The text with the letters a-z in capitals; other bytes (UTF-8 sequences
// among them) stay as they are.
inline std::string upperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace delvaroon
