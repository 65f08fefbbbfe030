#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "backend/utils/DateUtil.h"
#include "backend/utils/Json.h"

namespace backend {

// One entry of an online leaderboard.
class Score {
public:
    Score(std::optional<std::string> playerId, std::optional<std::string> playerName, int32_t value,
          utils::Date date, std::optional<std::string> country);

    // A score from a leaderboard answer element; a malformed "createdAt"
    // fails with DateUtil's error.
    static Score fromObject(const utils::Json& element);
    // The runtime's parseInt: leading blanks, a sign, "0x" for hexadecimal,
    // digits as far as they go; no digits give 0; wraps to 32 bits.
    static int32_t parseInt(const std::string& text);

    const std::optional<std::string>& playerId() const { return mPlayerId; }
    const std::optional<std::string>& playerName() const { return mPlayerName; }
    int32_t value() const { return mValue; }
    utils::Date date() const { return mDate; }
    const std::optional<std::string>& country() const { return mCountry; }

    std::string toString() const;

private:
    std::optional<std::string> mPlayerId;
    std::optional<std::string> mPlayerName;
    int32_t mValue;
    utils::Date mDate;
    std::optional<std::string> mCountry;
};

}  // namespace backend
