/*
 * Reads and writes one tile-table line: a shape code, two mirror partners and name:value integer
 * properties. Parsing sets the shape through setTileType, which derives the surface signs again.
 * toString writes the fields back in the same comma format.
 */
#include "foundation/tilemap/TileData.h"

#include "foundation/tilemap/TileTypes.h"
#include "foundation/utils/Numbers.h"

namespace kel::tilemap {

std::string TileData::toString() const {
    // Properties follow in name order. Type 2 with partners 5 and 0 and spikes 1 gives
    // "2,5,0,spikes:1".
    std::string text =
        std::to_string(mTileType) + "," + std::to_string(mMirrorX) + "," + std::to_string(mMirrorY);
    for (const auto& [name, value] : mProperties) text += "," + name + ":" + std::to_string(value);
    return text;
}

void TileData::parseDataString(const std::string& dataString) {
    const auto fields = utils::split(dataString, ",");
    setTileType(utils::textToUint32(fields[0]));
    mMirrorX = fields.size() > 1 ? utils::textToInt32(fields[1]) : 0;
    mMirrorY = fields.size() > 2 ? utils::textToInt32(fields[2]) : 0;
    for (std::size_t i = 3; i < fields.size(); ++i) {
        const auto pieces = utils::split(fields[i], ":");
        // A name without a colon is stored as 0 but is still present for hasNamedProperty.
        setNamedProperty(pieces[0], pieces.size() > 1 ? utils::textToInt32(pieces[1]) : 0);
    }
}

int32_t TileData::getNamedProperty(const std::string& name) const {
    const auto it = mProperties.find(name);
    return it == mProperties.end() ? 0 : it->second;
}

void TileData::autogenerateSigns() {
    using T = TileTypes;
    // Each slope takes its signs from the filled corner, whatever its angle: TR (1, -1), BR (1,
    // 1), BL (-1, 1), TL (-1, -1).
    switch (mTileType) {
        case T::T_45_TR:
        case T::T_22S_TR:
        case T::T_22L_TR:
        case T::T_67S_TR:
        case T::T_67L_TR:
            mSignX = 1, mSignY = -1;
            break;
        case T::T_45_BR:
        case T::T_22S_BR:
        case T::T_22L_BR:
        case T::T_67S_BR:
        case T::T_67L_BR:
            mSignX = 1, mSignY = 1;
            break;
        case T::T_45_BL:
        case T::T_22S_BL:
        case T::T_22L_BL:
        case T::T_67S_BL:
        case T::T_67L_BL:
            mSignX = -1, mSignY = 1;
            break;
        case T::T_45_TL:
        case T::T_22S_TL:
        case T::T_22L_TL:
        case T::T_67S_TL:
        case T::T_67L_TL:
            mSignX = -1, mSignY = -1;
            break;
        // Each half tile sets one axis, with the sign opposite to the corner convention: top gives
        // y 1, left gives x 1.
        case T::T_HALF_T:
            mSignX = 0, mSignY = 1;
            break;
        case T::T_HALF_B:
            mSignX = 0, mSignY = -1;
            break;
        case T::T_HALF_L:
            mSignX = 1, mSignY = 0;
            break;
        case T::T_HALF_R:
            mSignX = -1, mSignY = 0;
            break;
        // Empty, full, special and unknown codes get (0, 0).
        default:
            mSignX = 0, mSignY = 0;
            break;
    }
}

std::shared_ptr<TileData> TileData::fromString(const std::string& dataString) {
    auto data = std::make_shared<TileData>();
    data->parseDataString(dataString);
    return data;
}

}  // namespace kel::tilemap
