#include "backend/Score.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>

#include "backend/utils/Format.h"
#include "backend/utils/Values.h"

namespace backend {

Score::Score(std::optional<std::string> playerId, std::optional<std::string> playerName,
             int32_t value, utils::Date date, std::optional<std::string> country)
    : mPlayerId(std::move(playerId)),
      mPlayerName(std::move(playerName)),
      mValue(value),
      mDate(date),
      mCountry(std::move(country)) {}

int32_t Score::parseInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int radix = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        radix = 16;
        i += 2;
    }
    double value = 0;
    bool any = false;
    for (; i < text.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
        if (digit >= radix) break;
        value = value * radix + digit;
        any = true;
    }
    if (!any || !std::isfinite(value)) return 0;
    // ToInt32: modulo 2^32 into the signed range.
    const double wrapped = std::fmod(negative ? -value : value, 4294967296.0);
    const auto bits = static_cast<uint32_t>(static_cast<int64_t>(wrapped));
    return static_cast<int32_t>(bits);
}

Score Score::fromObject(const utils::Json& element) {
    auto text = [&](const char* key) -> std::optional<std::string> {
        if (!element.contains(key) || element[key].is_null()) return std::nullopt;
        return utils::toText(element[key]);
    };
    const int32_t value = element.contains("value") ? parseInt(utils::toText(element["value"])) : 0;
    const auto createdAt = text("createdAt");
    return Score(text("playerId"), text("playerName"), value,
                 utils::DateUtil::parse(createdAt.value_or("")), text("country"));
}

std::string Score::toString() const {
    return utils::formatString(
        "[Score playerName=\"{0}\" value=\"{1}\" country=\"{2}\" date=\"{3}\"]",
        std::vector<std::string>{mPlayerName.value_or("null"), std::to_string(mValue),
                                 mCountry.value_or("null"), utils::DateUtil::toString(mDate)});
}

}  // namespace backend
