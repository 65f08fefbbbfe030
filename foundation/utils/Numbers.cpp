/*
 * Thin text-to-integer wrappers over the platform's number parsing, plus the string splitter the
 * options and highscore readers use.
 */
#include "foundation/utils/Numbers.h"

namespace kel::utils {

int32_t textToInt32(std::string_view text) {
    return toInt32(parseNumber(text));
}

uint32_t textToUint32(std::string_view text) {
    return toUint32(parseNumber(text));
}

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        // Adjacent or trailing separators give empty pieces: "a::b" split on ":" gives "a", "",
        // "b".
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

}  // namespace kel::utils
