#include "platform/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace platform {

std::string numberToText(double value) {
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

std::string replacePlaceholders(const std::string& format, std::span<const std::string> args) {
    std::string text = format;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string placeholder(1, '{');
        placeholder += std::to_string(i);
        placeholder += '}';
        std::string result;
        std::size_t from = 0;
        for (;;) {
            const auto at = text.find(placeholder, from);
            if (at == std::string::npos) break;
            result.append(text, from, at - from);
            const std::string& arg = args[i];
            for (std::size_t k = 0; k < arg.size(); ++k) {
                if (arg[k] != '$' || k + 1 >= arg.size()) {
                    result += arg[k];
                    continue;
                }
                switch (arg[k + 1]) {
                    case '$':
                        result += '$';
                        break;
                    case '&':
                        result += placeholder;
                        break;
                    case '`':
                        result.append(text, 0, at);
                        break;
                    case '\'':
                        result.append(text, at + placeholder.size());
                        break;
                    default:
                        result += '$';
                        continue;
                }
                ++k;
            }
            from = at + placeholder.size();
        }
        result.append(text, from);
        text = std::move(result);
    }
    return text;
}

}  // namespace platform
