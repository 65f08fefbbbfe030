/*
 * Parses a map file of six-line blocks into MapData records and answers which enabled maps carry a
 * type code. Each block is checked, and a bad one throws platform::Error naming the map and line.
 * The maps list is replaced only after the whole file parses, so a throw leaves the earlier list
 * in place. Queries return indices into maps, shuffled with the shared seeded generator when
 * random selections are on.
 */
#include "foundation/tilemap/MapCollection.h"

#include <cmath>

#include "foundation/utils/Numbers.h"
#include "foundation/utils/SeededRandom.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"

namespace kel::tilemap {

namespace {

[[noreturn]] void fail(std::size_t lineIndex, const std::string& reason,
                       std::size_t mapNumber = 0) {
    const std::string block = mapNumber > 0 ? "map " + std::to_string(mapNumber) + ", " : "";
    throw platform::Error("MapCollection.parseMapFile(): " + block + "line " +
                          std::to_string(lineIndex + 1) + ": " + reason);
}

// An error inside the block of the given map (counted from 1).
[[noreturn]] void failInMap(std::size_t mapNumber, std::size_t lineIndex,
                            const std::string& reason) {
    fail(lineIndex, reason, mapNumber);
}

}  // namespace

MapCollection::MapCollection(const std::string& mapFileContent) {
    parseMapFile(mapFileContent);
}

void MapCollection::parseMapFile(const std::string& mapFileContent) {
    auto lines = utils::split(mapFileContent, "\n");
    // Dropping a trailing carriage return lets "MAP\r" match "MAP" and keeps it out of the last
    // tile or entity field.
    for (auto& line : lines)
        if (line.ends_with('\r')) line.pop_back();

    std::vector<std::shared_ptr<MapData>> parsed;
    std::size_t i = 0;
    while (i < lines.size()) {
        if (lines[i].empty()) {
            ++i;
            continue;
        }
        if (lines[i] != "MAP")
            fail(i, "expected \"MAP\", found \"" + lines[i].substr(0, 40) + "\"");
        // The third block parsed reports as map 3.
        const std::size_t mapNumber = parsed.size() + 1;
        // A block spans lines i to i+5, so line i+5 must exist.
        if (i + 5 >= lines.size())
            failInMap(mapNumber, i, "the map block ends early (it needs five more lines)");

        const auto header = utils::split(lines[i + 1], ",");
        if (header.size() < 5)
            failInMap(mapNumber, i + 1, "the map header needs at least five fields");
        // Whole numbers of tiles within the 32-bit range; "Infinity" or
        // 5555555555 are as wrong as "two".
        const auto width = platform::exactUint32(utils::parseNumber(header[0]));
        const auto height = platform::exactUint32(utils::parseNumber(header[1]));
        if (!width || !height || *width < 1 || *height < 1)
            failInMap(mapNumber, i + 1, "the map size is not a whole number of tiles");

        std::vector<uint32_t> tiles;
        // Line i+2 is a label and is never read; line i+3 holds the tile ids.
        for (const auto& field : utils::split(lines[i + 3], ",")) {
            const auto id = platform::exactUint32(utils::parseNumber(field));
            if (field.empty() || !id) {
                std::string message(1, '"');
                message += field.substr(0, 20);
                message += "\" is no tile id";
                failInMap(mapNumber, i + 3, message);
            }
            tiles.push_back(*id);
        }
        // A 3 x 2 header needs exactly six ids.
        if (tiles.size() != static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height))
            failInMap(mapNumber, i + 3,
                      std::to_string(tiles.size()) + " tile ids for a map of " + header[0] + " x " +
                          header[1]);

        // Line i+4 is a label; line i+5 holds the entity records, separated by semicolons.
        auto map = MapData::fromData(header, std::move(tiles), utils::split(lines[i + 5], ";"));
        // World building sorts and spaces entities by their coordinates:
        // "x" or 1e999 there is as wrong as a tile id "two".
        for (const auto& entity : map->entityData)
            if (!std::isfinite(entity->position.x()) || !std::isfinite(entity->position.y()))
                failInMap(mapNumber, i + 5,
                          entity->toString() + " has a position that is no finite number");
        // Prefixes the zero-based index, so a second map named "cave" becomes "1 : cave".
        map->mapID = std::to_string(parsed.size()) + " : " + map->mapID;
        parsed.push_back(std::move(map));
        i += 6;
    }
    if (parsed.empty())
        throw platform::Error("MapCollection.parseMapFile(): the map file holds no maps");
    maps = std::move(parsed);
}

std::vector<uint32_t> MapCollection::getMapIdsByType(int32_t codeMin, int32_t codeMax) const {
    // So getMapIdsByType(3) matches typeCode 3 only.
    if (codeMax == -1) codeMax = codeMin;
    std::vector<uint32_t> ids;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        // Comparing in int64_t keeps the unsigned typeCode and signed bounds from wrapping. For
        // example, codeMin -5 still admits typeCode 0.
        const int64_t code = maps[i]->typeCode;
        if (maps[i]->enabled && code >= codeMin && code <= codeMax)
            ids.push_back(static_cast<uint32_t>(i));
    }
    if (mRandomSelections && ids.size() >= 2) {
        auto& random = tornhelm::utils::SeededRandom::instance();
        // Fisher–Yates from the last index down to 1: each slot swaps with a position drawn from
        // the seeded generator. The guard above makes k start at 1 or more.
        for (std::size_t k = ids.size() - 1; k >= 1; --k) {
            const auto j = static_cast<std::size_t>(random.integer(0, static_cast<double>(k + 1)));
            std::swap(ids[k], ids[j]);
        }
    }
    return ids;
}

}  // namespace kel::tilemap
