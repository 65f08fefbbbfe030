/*
 * Holds the player's saved progress and the five upgrade tables, and reads and writes them as one
 * ";"-separated line. load reads the file, parse checks every field before it assigns any, and
 * save writes toString's line only while mDataChanged is set. Each setter and each game event sets
 * that flag. Crystal gains and purchases report achievements through GameServices, and reset also
 * clears the relic collection and the achievements there.
 */
#include "game/PlayerData.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "foundation/utils/FileIO.h"
#include "foundation/utils/Numbers.h"
#include "game/world/GameServices.h"
#include "platform/Files.h"
#include "platform/Trace.h"

namespace delvaroon {

namespace {

constexpr uint32_t LUMINUM_MINER_TOTAL = 50000;

// Accepts only digits after a sign, and allows the sign only when allowSign is set: with a sign
// allowed, "+12" and "-7" pass, while "" and "-" fail in every case.
bool isDigits(const std::string& text, bool allowSign) {
    std::size_t i = 0;
    if (allowSign && !text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
    if (i >= text.size()) return false;
    for (; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

}  // namespace

PlayerData::PlayerData(GameServices& services) : mServices(services) {
    // Row u holds the value of upgrade names[u] at levels 0 to 4, and prices[n - 1] is the price
    // of level n. For example, fuel capacity starts at 2000, and its fourth level costs 4000
    // crystals and gives 4000. The order of the rows must match the order of names.
    const double values[5][5] = {{2000, 2500, 3000, 3500, 4000},
                                 {4, 6, 8, 10, 12},
                                 {2, 4, 6, 8, 10},
                                 {35, 50, 60, 70, 80},
                                 {4, 8, 12, 16, 20}};
    const char* names[5] = {FUEL_CAPACITY, HULL_ARMOR, SHIELD_CAPACITY, TRACTOR_RANGE,
                            LARGE_CRYSTALS};
    const int32_t prices[4] = {400, 1000, 2000, 4000};
    for (int u = 0; u < 5; ++u) {
        Upgrade upgrade(names[u], values[u][0]);
        for (int level = 1; level <= 4; ++level)
            upgrade.addLevel(prices[level - 1], values[u][level]);
        // mTotalUpgrades sums every upgrade's levels() and serves as the denominator of the
        // full-upgrade percentage in purchaseUpgrade.
        mTotalUpgrades += upgrade.levels();
        mUpgrades.push_back(std::move(upgrade));
    }
}

void PlayerData::load() {
    const auto text = kel::utils::FileIO::loadStringFromFile(mDataFile, false);
    // A missing or empty file keeps the defaults from the constructor.
    if (!text || text->empty()) {
        platform::trace("PlayerData.load(): File not found - creating a new one");
    } else if (!parse(*text)) {
        // Not a line this game writes (cut short, garbled or foreign): keep
        // it for the player and go on with a fresh progress.
        const auto aside = kel::utils::FileIO::setAside(mDataFile);
        platform::trace("PlayerData.load(): unreadable progress file kept as " +
                        aside.value_or("(could not be renamed)") + " - starting afresh");
    }
    // save writes only when mDataChanged is set. parse sets that flag through setLevelForUpgrade
    // for each stored upgrade whose name is known.
    save();
}

bool PlayerData::parse(const std::string& raw) {
    std::string text = raw;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!kel::utils::FileIO::isText(text) || text.find_first_of("\r\n") != std::string::npos)
        return false;

    const auto fields = kel::utils::split(text, ";");
    // A line with 4 to 6 fields is the older format; its missing later fields read as "" through
    // field().
    if (fields.size() < 4 || fields.size() > 8) return false;
    const auto field = [&fields](std::size_t i) {
        return i < fields.size() ? fields[i] : std::string();
    };
    // All checks come before the first assignment, so a rejected line leaves every member
    // unchanged. Field 1 may carry a sign, fields 4 to 6 must be plain digits, and field 7 must be
    // "true", "false" or empty.
    if (!isDigits(fields[1], true)) return false;
    for (std::size_t i = 4; i <= 6 && i < fields.size(); ++i)
        if (!isDigits(fields[i], false)) return false;
    if (fields.size() > 7 && !(fields[7].empty() || fields[7] == "true" || fields[7] == "false"))
        return false;

    // The upgrades: "name:level" entries joined by ",".
    struct StoredLevel {
        std::string name;
        std::string text;
        double level;
    };
    std::vector<StoredLevel> levels;
    if (!fields[3].empty()) {
        for (const auto& part : kel::utils::split(fields[3], ",")) {
            const auto pair = kel::utils::split(part, ":");
            // "fuelCapacity:2" gives the name "fuelCapacity" and level 2. An entry without exactly
            // one ":", or one with an empty or non-finite level, rejects the whole line. Unknown
            // names pass here and are skipped below.
            if (pair.size() != 2) return false;
            const double level = kel::utils::parseNumber(pair[1]);
            if (pair[1].empty() || !std::isfinite(level)) return false;
            levels.push_back({pair[0], pair[1], level});
        }
    }

    platform::trace("PlayerData.load(): parsing data...");
    if (fields.size() <= 6) platform::trace("    Old data file format found!");

    // A name of an older or edited file obeys the same rule as a typed one.
    mPlayerName = cleanString(fields[0]);
    mCrystals = kel::utils::textToInt32(fields[1]);
    mRelics = fields[2];
    mGamesPlayed = kel::utils::textToUint32(field(4));
    mMaxLevel = kel::utils::textToUint32(field(5));
    mTotalCrystals = kel::utils::textToUint32(field(6));
    // An empty seventh field keeps the current flag.
    if (!field(7).empty()) mFuelEfficiency = field(7) == "true";

    platform::trace("    playerName=" + mPlayerName);
    platform::trace("    crystals=" + std::to_string(mCrystals));
    platform::trace("    relics=" + mRelics);
    platform::trace("    gamesPlayed=" + std::to_string(mGamesPlayed));
    platform::trace("    maxLevel=" + std::to_string(mMaxLevel));
    platform::trace("    totalCrystals=" + std::to_string(mTotalCrystals));

    for (const auto& [name, text, value] : levels) {
        // The level as the file holds it: any number fits a line of text,
        // where converting it to an integer could not hold 1e40.
        platform::trace("    upgrade " + name + " level=" + text);
        Upgrade* upgrade = getUpgradeByName(name);
        if (!upgrade) continue;
        // A level outside the upgrade's table is held to it before it is
        // made an integer.
        const double clamped =
            std::clamp(std::trunc(value), 0.0, static_cast<double>(upgrade->levels()));
        setLevelForUpgrade(name, static_cast<uint32_t>(clamped));
    }
    return true;
}

bool PlayerData::save() {
    // With nothing changed, save reports success without touching the file.
    if (!mDataChanged) return true;
    platform::trace("PlayerData.save(): saving data");
    if (!kel::utils::FileIO::saveStringToFile(toString(), mDataFile, false)) {
        // A data folder that cannot be used was reported once at start-up.
        if (platform::Files::storageUsable())
            platform::trace(
                "PlayerData.save(): ERROR >> progress not saved, kept for the next save");
        return false;
    }
    // The flag clears only after a successful write, so the next save retries a failed one.
    mDataChanged = false;
    return true;
}

// Always eight fields, in the order parse reads them. The player name cannot break this layout,
// because cleanString removes ";", ":" and ",".
std::string PlayerData::toString() const {
    std::string upgrades;
    for (std::size_t i = 0; i < mUpgrades.size(); ++i) {
        if (i > 0) upgrades += ",";
        upgrades += mUpgrades[i].toString();
    }
    return mPlayerName + ";" + std::to_string(mCrystals) + ";" + mRelics + ";" + upgrades + ";" +
           std::to_string(mGamesPlayed) + ";" + std::to_string(mMaxLevel) + ";" +
           std::to_string(mTotalCrystals) + ";" + (mFuelEfficiency ? "true" : "false");
}

// The player name, the games played and the fuel-efficiency flag survive a reset. The progress is
// saved before the services reset the achievements.
void PlayerData::reset() {
    for (auto& upgrade : mUpgrades) upgrade.currentLevel(0);
    relics(mServices.resetRelicCollection());
    mCrystals = 0;
    mTotalCrystals = 0;
    mMaxLevel = 1;
    mDataChanged = true;
    save();
    mServices.resetAchievements();
}

void PlayerData::incrementGames() {
    ++mGamesPlayed;
    mDataChanged = true;
}

void PlayerData::addCrystals(int32_t amount) {
    // mTotalCrystals counts every crystal ever gathered and is never lowered by a withdrawal.
    mCrystals += amount;
    const uint32_t before = mTotalCrystals;
    mTotalCrystals = before + static_cast<uint32_t>(amount);
    // Fires once, on the add that crosses 50000: adding 20 to 49990 gives 50010 while before is
    // still below the limit, and every later add starts at or above it. The progress is saved at
    // once.
    if (mTotalCrystals > LUMINUM_MINER_TOTAL - 1 && before < LUMINUM_MINER_TOTAL) {
        mServices.submitAchievement("delvaroon_luminumminer", 100);
        save();
    }
    mDataChanged = true;
}

void PlayerData::withdrawCrystals(int32_t amount) {
    mCrystals = std::max(0, mCrystals - amount);
    mDataChanged = true;
}

void PlayerData::purchaseUpgrade(const std::string& name) {
    Upgrade* upgrade = getUpgradeByName(name);
    if (!upgrade) return;
    // In playtest mode the cost is ignored, and withdrawCrystals then floors the balance at 0.
    const bool affordable = mCrystals >= upgrade->cost() || mServices.playtestMode();
    if (upgrade->currentLevel() >= upgrade->levels() || !affordable) return;
    // The cost is read before the level rises, so it is the price of the level being bought.
    withdrawCrystals(upgrade->cost());
    upgrade->currentLevel(upgrade->currentLevel() + 1);
    mDataChanged = true;
    // Reported as a percentage: with mTotalUpgrades at 20 and 5 levels bought, 5 / 20 × 100 = 25.
    mServices.submitAchievement(
        "delvaroon_fullyupgraded",
        static_cast<double>(countPlayerUpgrades()) / static_cast<double>(mTotalUpgrades) * 100.0);
}

Upgrade* PlayerData::getUpgradeByName(const std::string& name) {
    for (auto& upgrade : mUpgrades)
        if (upgrade.name() == name) return &upgrade;
    // Each getter below returns 0 for a name this lookup does not find, after this trace.
    platform::trace("*** ERROR *** PlayerData.getUpgradeByName(): No such upgrade (" + name + ")");
    return nullptr;
}

double PlayerData::getValueForUpgrade(const std::string& name) {
    const Upgrade* upgrade = getUpgradeByName(name);
    return upgrade ? upgrade->value() : 0.0;
}

uint32_t PlayerData::getLevelForUpgrade(const std::string& name) {
    const Upgrade* upgrade = getUpgradeByName(name);
    const uint32_t level = upgrade ? upgrade->currentLevel() : 0;
    platform::trace("PlayerData.getLevelForUpgrade(" + name + ") = " + std::to_string(level));
    return level;
}

uint32_t PlayerData::getMaxLevelForUpgrade(const std::string& name) {
    const Upgrade* upgrade = getUpgradeByName(name);
    return upgrade ? upgrade->levels() : 0;
}

int32_t PlayerData::getCostForUpgrade(const std::string& name) {
    const Upgrade* upgrade = getUpgradeByName(name);
    return upgrade ? upgrade->cost() : 0;
}

void PlayerData::setLevelForUpgrade(const std::string& name, uint32_t level) {
    Upgrade* upgrade = getUpgradeByName(name);
    if (!upgrade) return;
    upgrade->currentLevel(level);
    mDataChanged = true;
}

uint32_t PlayerData::getAvailableUpgrades() const {
    uint32_t count = 0;
    for (const auto& upgrade : mUpgrades)
        if (upgrade.cost() > 0 && upgrade.cost() <= mCrystals) ++count;
    return count;
}

uint32_t PlayerData::countPlayerUpgrades() const {
    uint32_t count = 0;
    for (const auto& upgrade : mUpgrades) count += upgrade.currentLevel();
    return count;
}

std::string PlayerData::cleanString(const std::string& text) {
    // These are the separators of the saved line and of its upgrade entries, plus the whitespace
    // control characters. Removing them keeps a typed name from splitting the file into extra
    // fields or lines.
    static const std::string removed = "~%\\;:\"',|\n\r\t\f\v";
    std::string result;
    result.reserve(text.size());
    for (char c : text)
        if (removed.find(c) == std::string::npos) result += c;
    return result;
}

void PlayerData::playerName(const std::string& value) {
    mPlayerName = cleanString(value);
    mDataChanged = true;
}

std::string PlayerData::playerNameCaps() const {
    std::string caps = mPlayerName;
    // Each char goes through unsigned char, since passing a negative char value to toupper is
    // undefined.
    for (char& c : caps) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return caps;
}

void PlayerData::maxLevel(uint32_t value) {
    mMaxLevel = value;
    mDataChanged = true;
}

void PlayerData::fuelEfficiency(bool value) {
    mFuelEfficiency = value;
    mDataChanged = true;
}

void PlayerData::relics(const std::string& value) {
    mRelics = value;
    mDataChanged = true;
}

}  // namespace delvaroon
