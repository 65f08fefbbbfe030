/*
 * Builds leaderboard scores from decoded answer elements and formats them as text. fromObject
 * treats a missing or null key as an absent text field. It turns "value" into a 32-bit integer
 * through parseInt and parses "createdAt" with DateUtil, so a malformed date makes the whole
 * conversion throw.
 */
#include "backend/Score.h"

#include <nlohmann/json.hpp>

#include "backend/utils/Format.h"
#include "backend/utils/Values.h"
#include "platform/Numbers.h"

namespace backend {

Score::Score(std::optional<std::string> playerId, std::optional<std::string> playerName,
             int32_t value, utils::Date date, std::optional<std::string> country)
    : mPlayerId(std::move(playerId)),
      mPlayerName(std::move(playerName)),
      mValue(value),
      mDate(date),
      mCountry(std::move(country)) {}

int32_t Score::parseInt(const std::string& text) {
    // Parses first and narrows afterwards with toInt32, so a number outside the int32 range wraps
    // as the header states rather than being clamped.
    return platform::toInt32(platform::parseInt(text));
}

Score Score::fromObject(const utils::Json& element) {
    auto text = [&](const char* key) -> std::optional<std::string> {
        if (!element.contains(key) || element[key].is_null()) return std::nullopt;
        return utils::toText(element[key]);
    };
    // A missing "value" gives 0. A present one is turned into text first, so numbers and numeric
    // strings both go through parseInt; for example "0x1F" gives 31 and "12abc" gives 12.
    const int32_t value = element.contains("value") ? parseInt(utils::toText(element["value"])) : 0;
    const auto createdAt = text("createdAt");
    // A missing or null createdAt reaches DateUtil::parse as an empty string, so DateUtil decides
    // whether that throws or gives some date.
    return Score(text("playerId"), text("playerName"), value,
                 utils::DateUtil::parse(createdAt.value_or("")), text("country"));
}

std::string Score::toString() const {
    // An absent name or country prints as the word null.
    return utils::formatString(
        "[Score playerName=\"{0}\" value=\"{1}\" country=\"{2}\" date=\"{3}\"]",
        std::vector<std::string>{mPlayerName.value_or("null"), std::to_string(mValue),
                                 mCountry.value_or("null"), utils::DateUtil::toString(mDate)});
}

}  // namespace backend
