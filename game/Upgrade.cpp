#include "game/Upgrade.h"

#include <algorithm>

namespace delvaroon {

Upgrade::Upgrade(std::string name, double defaultValue) : mName(std::move(name)) {
    mCostPerLevel.push_back(0);
    mValuePerLevel.push_back(defaultValue);
}

int32_t Upgrade::cost() const {
    return mCurrentLevel < mLevels ? mCostPerLevel[mCurrentLevel + 1] : 0;
}

double Upgrade::value() const {
    // A level beyond the table (never stored by PlayerData) reads the top value.
    return mValuePerLevel[std::min<std::size_t>(mCurrentLevel, mValuePerLevel.size() - 1)];
}

void Upgrade::addLevel(int32_t cost, double value) {
    mCostPerLevel.push_back(cost);
    mValuePerLevel.push_back(value);
    ++mLevels;
}

std::string Upgrade::toString() const {
    return mName + ":" + std::to_string(mCurrentLevel);
}

}  // namespace delvaroon
