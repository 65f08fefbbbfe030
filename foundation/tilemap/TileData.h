#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace kel::tilemap {

// One line of the tile table: shape code, mirror partners, the surface signs
// derived from the shape, and named integer properties ("spikes").
class TileData {
public:
    TileData() { autogenerateSigns(); }

    uint32_t tileType() const { return mTileType; }
    // Derives the signs again.
    void setTileType(uint32_t value) {
        mTileType = value;
        autogenerateSigns();
    }
    int32_t mirrorX() const { return mMirrorX; }
    void setMirrorX(int32_t value) { mMirrorX = value; }
    int32_t mirrorY() const { return mMirrorY; }
    void setMirrorY(int32_t value) { mMirrorY = value; }
    int32_t signX() const { return mSignX; }
    void setSignX(int32_t value) { mSignX = value; }
    int32_t signY() const { return mSignY; }
    void setSignY(int32_t value) { mSignY = value; }

    // The table's line format: "type,mirrorX,mirrorY[,name:value…]".
    std::string toString() const;
    void parseDataString(const std::string& dataString);
    bool hasNamedProperty(const std::string& name) const { return mProperties.contains(name); }
    void setNamedProperty(const std::string& name, int32_t value) { mProperties[name] = value; }
    // 0 for an absent name.
    int32_t getNamedProperty(const std::string& name) const;
    void removeNamedProperty(const std::string& name) { mProperties.erase(name); }
    void autogenerateSigns();

    static std::shared_ptr<TileData> fromString(const std::string& dataString);

private:
    uint32_t mTileType = 0;
    int32_t mMirrorX = 0;
    int32_t mMirrorY = 0;
    int32_t mSignX = 0;
    int32_t mSignY = 0;
    std::map<std::string, int32_t> mProperties;
};

}  // namespace kel::tilemap
