/*
 * Path-name helpers and text clean-ups, all static. The path helpers share one mutable separator
 * held in a function-local static, so setPathSeparator changes how every later fileName and
 * fileBasename call splits a path. The clean-ups use function-static regexes that are built on the
 * first call and reused after that. The constructor throws, so the class is only a namespace for
 * these functions.
 */
#include "foundation/utils/Stringutils.h"

#include <regex>

#include "engine/scene/errors/AbstractClassError.h"

namespace kel::utils {

namespace {

const std::string kPlatformSeparator = "/";

// Returned by reference so that setPathSeparator can overwrite the one shared value.
std::string& separator() {
    static std::string value = kPlatformSeparator;
    return value;
}

}  // namespace

Stringutils::Stringutils() {
    throw engine::errors::AbstractClassError();
}

const std::string& Stringutils::pathSeparator() {
    return separator();
}

void Stringutils::setPathSeparator(const std::string& value) {
    separator() = value.empty() ? kPlatformSeparator : value;
}

std::string Stringutils::fileName(const std::string& path) {
    const auto at = path.rfind(separator());
    // The whole separator is skipped, so multi-character separators work. For example, "a/b/c.txt"
    // gives "c.txt", and a path with no separator comes back unchanged.
    return at == std::string::npos ? path : path.substr(at + separator().size());
}

std::string Stringutils::fileBasename(const std::string& path) {
    std::string name = fileName(path);
    // Searches only the file name, so a dot in a directory such as "v1.2/readme" is not taken for
    // the extension: the result is "readme".
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string Stringutils::fileExtension(const std::string& path) {
    const auto dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string Stringutils::stripHTML(const std::string& str) {
    // Non-greedy, so "<b>x</b>" loses each tag separately and keeps "x". The ECMAScript "." does
    // not match a line break, so a tag that spans a newline stays.
    static const std::regex tag("<.*?>");
    return std::regex_replace(str, tag, "");
}

std::string Stringutils::trim(const std::string& str) {
    // The alternation strips leading and trailing whitespace in one pass and leaves inner spaces
    // alone.
    static const std::regex space("^\\s+|\\s+$");
    return std::regex_replace(str, space, "");
}

std::string Stringutils::replaceNbsp(const std::string& str) {
    static const std::regex nbsp("&nbsp;");
    return std::regex_replace(str, nbsp, " ");
}

std::string Stringutils::replaceSpecialChars(const std::string& str) {
    static const std::pair<const char*, const char*> table[] = {
        {"\xC3\x84", "Ae"}, {"\xC3\x96", "Oe"}, {"\xC3\x9C", "Ue"}, {"\xC3\xA4", "ae"},
        {"\xC3\xB6", "oe"}, {"\xC3\xBC", "ue"}, {"\xC3\x9F", "ss"}};
    std::string text = str;
    for (const auto& [from, to] : table) {
        const auto at = text.find(from);
        if (at != std::string::npos) text.replace(at, std::char_traits<char>::length(from), to);
    }
    return text;
}

std::string Stringutils::zeroPadded(int32_t n, int32_t digits) {
    // Forty zeros are more than any int32 needs. For example, n = 7 and digits = 3 gives text
    // ending in "0007", and the last three characters are "007".
    const std::string text = std::string(40, '0') + std::to_string(n);
    if (digits <= 0) return "";
    const auto keep = static_cast<std::size_t>(digits);
    // A digits count longer than the whole padded text returns all of it, zeros included.
    return keep >= text.size() ? text : text.substr(text.size() - keep);
}

}  // namespace kel::utils
