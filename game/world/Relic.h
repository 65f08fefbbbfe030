#pragma once

#include <cstdint>
#include <string>

namespace delvaroon {

// One relic of the collection: its names, its number of parts and how often
// the player has completed it.
class Relic {
public:
    Relic(uint32_t id, std::string name, std::string partName, uint32_t numParts);

    uint32_t id() const { return mID; }
    uint32_t numParts() const { return mNumParts; }
    const std::string& name() const { return mName; }
    const std::string& partName() const { return mPartName; }
    int32_t foundCount() const { return mFoundCount; }
    void foundCount(int32_t value) { mFoundCount = value; }
    // Completed for the first time since the collection was last viewed.
    bool isNew() const { return mIsNew; }
    void isNew(bool value) { mIsNew = value; }
    // "Relic ID=7: name (6 parts): 2*".
    std::string toString() const;

private:
    uint32_t mID;
    uint32_t mNumParts;
    int32_t mFoundCount = 0;
    bool mIsNew = false;
    std::string mName;
    std::string mPartName;
};

}  // namespace delvaroon
