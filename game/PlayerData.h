#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/Upgrade.h"

namespace delvaroon {

class GameServices;

// The player's progress between runs: name, crystals, relic progress,
// statistics and the five ship upgrades, kept as one line of eight
// ";"-separated fields in "playerdata.txt" in the storage directory.
class PlayerData {
public:
    static constexpr const char* FUEL_CAPACITY = "fuelCapacity";
    static constexpr const char* HULL_ARMOR = "hullArmor";
    static constexpr const char* SHIELD_CAPACITY = "shieldCapacity";
    static constexpr const char* TRACTOR_RANGE = "tractorRange";
    static constexpr const char* LARGE_CRYSTALS = "largeCrystals";

    // The services give the playtest switch, the relic collection and the
    // game-services reports.
    explicit PlayerData(GameServices& services);

    // Reads the progress file and saves it again in the current form. A file
    // that cannot be ours is set aside ("<name>.corrupt") and the defaults
    // stay.
    void load();
    // Writes the progress when it changed; answers false when the write
    // failed (the changes then stay marked as unsaved).
    bool save();
    std::string toString() const;
    void reset();

    void incrementGames();
    void addCrystals(int32_t amount);
    void withdrawCrystals(int32_t amount);
    void purchaseUpgrade(const std::string& name);

    Upgrade* getUpgradeByName(const std::string& name);
    double getValueForUpgrade(const std::string& name);
    uint32_t getLevelForUpgrade(const std::string& name);
    uint32_t getMaxLevelForUpgrade(const std::string& name);
    int32_t getCostForUpgrade(const std::string& name);
    void setLevelForUpgrade(const std::string& name, uint32_t level);
    uint32_t getAvailableUpgrades() const;
    uint32_t countPlayerUpgrades() const;
    const std::vector<Upgrade>& upgrades() const { return mUpgrades; }

    // The text without the characters ~ % \ ; : " ' , | and line breaks,
    // tabs, form and vertical feeds.
    static std::string cleanString(const std::string& text);

    const std::string& playerName() const { return mPlayerName; }
    void playerName(const std::string& value);
    std::string playerNameCaps() const;
    int32_t crystals() const { return mCrystals; }
    uint32_t totalCrystals() const { return mTotalCrystals; }
    uint32_t gamesPlayed() const { return mGamesPlayed; }
    uint32_t maxLevel() const { return mMaxLevel; }
    void maxLevel(uint32_t value);
    bool fuelEfficiency() const { return mFuelEfficiency; }
    void fuelEfficiency(bool value);
    const std::string& relics() const { return mRelics; }
    void relics(const std::string& value);
    int32_t startLevel() const { return mStartLevel; }
    bool dataChanged() const { return mDataChanged; }
    const std::string& dataFile() const { return mDataFile; }

private:
    bool parse(const std::string& text);

    GameServices& mServices;
    int32_t mCrystals = 0;
    uint32_t mTotalCrystals = 0;
    uint32_t mMaxLevel = 1;
    uint32_t mGamesPlayed = 0;
    bool mFuelEfficiency = false;
    uint32_t mTotalUpgrades = 0;
    int32_t mStartLevel = 1;
    bool mDataChanged = false;
    std::string mPlayerName;
    std::string mRelics;
    std::vector<Upgrade> mUpgrades;
    std::string mDataFile = "playerdata.txt";
};

}  // namespace delvaroon
