#pragma once

#include <cstdint>
#include <string>

namespace kel::utils {

// Names from file paths and small text clean-ups.
class Stringutils {
public:
    Stringutils();  // static members only: always throws AbstractClassError

    static const std::string& pathSeparator();
    // "" restores the platform's separator.
    static void setPathSeparator(const std::string& separator);

    // The part after the last separator.
    static std::string fileName(const std::string& path);
    // fileName without its last "." and what follows.
    static std::string fileBasename(const std::string& path);
    // The text after the last "." of the whole path; "" without one.
    static std::string fileExtension(const std::string& path);
    static std::string stripHTML(const std::string& str);
    static std::string trim(const std::string& str);
    static std::string replaceNbsp(const std::string& str);
    // The first of each of Ä Ö Ü ä ö ü ß spelled out (Ae, Oe, …, ss).
    static std::string replaceSpecialChars(const std::string& str);
    // The last `digits` characters of forty zeros followed by n.
    static std::string zeroPadded(int32_t n, int32_t digits);
};

}  // namespace kel::utils
