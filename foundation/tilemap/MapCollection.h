#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tilemap/MapData.h"
#include "platform/Object.h"

namespace kel::tilemap {

// The parsed map file: blocks of six lines, "MAP", a header
// ("width,height,tilesetID,typeCode,name,enabled,dontMirror,rarity"), a label,
// the tile ids, a label and the entity records ("type,x,y,key:value;…").
// Windows line endings and blank lines between blocks are accepted; a file
// without maps, a stray line or a malformed block throws platform::Error
// naming the line.
class MapCollection : public platform::Object {
public:
    explicit MapCollection(const std::string& mapFileContent);

    bool randomSelections() const { return mRandomSelections; }
    void setRandomSelections(bool value) { mRandomSelections = value; }
    // Indices of the enabled maps with codeMin <= typeCode <= codeMax (-1:
    // codeMax = codeMin), ascending, or shuffled with the shared seeded
    // generator when random selections are on.
    std::vector<uint32_t> getMapIdsByType(int32_t codeMin, int32_t codeMax = -1) const;
    void parseMapFile(const std::string& mapFileContent);

    std::vector<std::shared_ptr<MapData>> maps;

private:
    bool mRandomSelections = true;
};

}  // namespace kel::tilemap
