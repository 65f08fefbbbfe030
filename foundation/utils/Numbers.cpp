#include "foundation/utils/Numbers.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kel::utils {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

double parseNumber(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    const std::string body(text.substr(begin, end - begin));
    if (body.empty()) return 0.0;

    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        double value = 0.0;
        for (std::size_t i = 2; i < body.size(); ++i) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(body[i])));
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else
                return nan;
            value = value * 16.0 + digit;
        }
        return value;
    }
    if (body == "Infinity" || body == "+Infinity") return std::numeric_limits<double>::infinity();
    if (body == "-Infinity") return -std::numeric_limits<double>::infinity();
    // strtod also takes "inf", "nan" and hexadecimal floats, which the runtime
    // does not: only decimal digits, sign, point and exponent are numbers.
    for (const char c : body) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' ||
              c == 'e' || c == 'E'))
            return nan;
    }
    char* stop = nullptr;
    const double value = std::strtod(body.c_str(), &stop);
    if (stop != body.c_str() + body.size()) return nan;
    return value;
}

int32_t toInt32(double value) {
    return static_cast<int32_t>(toUint32(value));
}

uint32_t toUint32(double value) {
    if (!std::isfinite(value)) return 0;
    const double truncated = std::trunc(value);
    const double wrapped = std::fmod(truncated, 4294967296.0);
    const double positive = wrapped < 0 ? wrapped + 4294967296.0 : wrapped;
    return static_cast<uint32_t>(positive);
}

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
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

}  // namespace kel::utils
