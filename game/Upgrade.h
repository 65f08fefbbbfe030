#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace delvaroon {

// One ship upgrade: its levels, the price of each and the value it gives.
// Entry 0 of both lists is level 0: price 0 and the default value.
class Upgrade {
public:
    Upgrade(std::string name, double defaultValue);

    const std::string& name() const { return mName; }
    uint32_t levels() const { return mLevels; }
    uint32_t currentLevel() const { return mCurrentLevel; }
    // Stored as given; PlayerData keeps it within 0..levels.
    void currentLevel(uint32_t value) { mCurrentLevel = value; }
    // The price of the next level; 0 once every level is bought.
    int32_t cost() const;
    // The value at the current level.
    double value() const;

    void addLevel(int32_t cost, double value);
    // "name:level", the form of the progress file.
    std::string toString() const;

private:
    std::string mName;
    uint32_t mLevels = 0;
    uint32_t mCurrentLevel = 0;
    std::vector<int32_t> mCostPerLevel;
    std::vector<double> mValuePerLevel;
};

}  // namespace delvaroon
