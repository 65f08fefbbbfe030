/*
 * Gives numbers their runtime text form, fills numbered placeholders in message formats, and
 * converts between UTF-8 and code points. numberToText takes the shortest round-trip digits from
 * std::to_chars and places them by decimal exponent. replacePlaceholders rebuilds the text once
 * per argument. The UTF-8 pair put U+FFFD in place of bad input instead of failing.
 */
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
    // Scientific to_chars gives the shortest digits that read back as the same double, for example
    // "1.2345e+02" for 123.45; the sign is added at the end.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                   std::chars_format::scientific);
    const std::string scientific(buffer, end);
    const auto e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int k = static_cast<int>(digits.size());
    // k counts the digits and n is where the decimal point falls after the start of the digits:
    // 123.45 gives digits 12345, k 5, n 3.
    const int n = std::stoi(scientific.substr(e + 1)) + 1;

    std::string text;
    // By example: 1e20 (k 1, n 21) becomes 21 digits with no point; 123.45 stays 123.45; 0.001 (n
    // -2) becomes 0.001; 1e21 (n 22) and 1e-7 (n -6) take exponent form as 1e+21 and 1e-7.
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
                        // $` and $' read the text as it stood before this pass, so the argument's
                        // other placeholders show unreplaced: format "{0}-{0}" with argument
                        // "[$']" gives "[-{0}]-[]".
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
            // The search goes on in text after the placeholder, never in result, so an argument
            // holding its own placeholder is not replaced again in this pass.
            from = at + placeholder.size();
        }
        result.append(text, from);
        text = std::move(result);
    }
    return text;
}

std::u32string decodeUtf8(const std::string& text) {
    std::u32string result;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte sets the length: below 0x80 one byte, 0xE0 and up three, 0xF0 and up four,
        // otherwise two; the mask keeps the lead's payload bits, so 0x7F >> 2 = 0x1F for two
        // bytes.
        const std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        char32_t code = length == 1 ? byte : byte & (0x7F >> length);
        // A stray continuation byte or a sequence cut off by the end is invalid, and only one byte
        // is then skipped: "\xC3A" decodes to U+FFFD followed by 'A'.
        bool valid = byte < 0x80 || (byte >= 0xC0 && i + length <= text.size());
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        result.push_back(valid ? code : U'\uFFFD');
        i += valid ? length : 1;
    }
    return result;
}

std::string encodeUtf8(std::u32string_view text) {
    std::string result;
    for (char32_t code : text) {
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
        if (code < 0x80) {
            result.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (code >> 6)));
            result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (code >> 12)));
            result.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (code >> 18)));
            result.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return result;
}

}  // namespace platform
