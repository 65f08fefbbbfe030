#include "engine/scene/utils/Functions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <regex>

namespace engine::utils {

std::string formatStringArgs(const std::string& format, std::span<const std::string> args) {
    std::string result = format;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::regex placeholder("\\{" + std::to_string(i) + "\\}");
        result = std::regex_replace(result, placeholder, args[i]);
    }
    return result;
}

void executeArgs(const platform::Function& func, std::span<const std::any> args) {
    if (!func) return;
    func.apply(args);  // Function pads and truncates to its declared length
}

std::string cleanMasterString(const std::string& str) {
    std::string copy;
    copy.reserve(str.size());
    copy.append(str.begin(), str.end());
    return copy;
}

std::string toText(const std::string& value) {
    return value;
}
std::string toText(const char* value) {
    return value ? value : "null";
}
std::string toText(std::nullptr_t) {
    return "null";
}
std::string toText(bool value) {
    return value ? "true" : "false";
}
std::string toText(int value) {
    return std::to_string(value);
}
std::string toText(unsigned value) {
    return std::to_string(value);
}
std::string toText(long value) {
    return std::to_string(value);
}

std::string toText(double value) {
    // The runtime's number-to-text: the shortest digits that read back as
    // the same double, placed as ECMAScript's Number.prototype.toString does.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0.0) return "0";
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                   std::chars_format::scientific);
    const std::string scientific(buffer, end);
    const auto e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int k = static_cast<int>(digits.size());
    const int n = std::stoi(scientific.substr(e + 1)) + 1;

    std::string text;
    if (k <= n && n <= 21) {
        text = digits + std::string(n - k, '0');
    } else if (0 < n && n <= 21) {
        text = digits.substr(0, n) + "." + digits.substr(n);
    } else if (-6 < n && n <= 0) {
        text = "0." + std::string(-n, '0') + digits;
    } else {
        const int exponent = n - 1;
        text = digits.substr(0, 1) + (k > 1 ? "." + digits.substr(1) : "") + "e" +
               (exponent >= 0 ? "+" : "-") + std::to_string(std::abs(exponent));
    }
    return value < 0 ? "-" + text : text;
}

}  // namespace engine::utils
