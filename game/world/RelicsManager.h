#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/world/Relic.h"

namespace delvaroon {

class GameServices;

// The twenty relics of the collection. Each run hides one of them (drawn
// from the shared seeded generator right after the world), counts the parts
// the ship finds, completes the relic when the last part is found, saves the
// collection and reports the collection achievements.
//
// The collection is ordered by number of parts; relics with the same number
// keep their id order, so the hiding draws and the saved text are stable.
class RelicsManager {
public:
    struct RelicRecord {
        uint32_t id;
        std::string name;
        std::string partName;
        uint32_t numParts;
    };

    static constexpr uint32_t NUM_RELICS = 20;
    // A completion count is stored as at most this.
    static constexpr int32_t MAX_FOUND_COUNT = 100;

    explicit RelicsManager(GameServices& services);

    // In collection order.
    const std::vector<std::shared_ptr<Relic>>& relics() const { return mRelics; }
    uint32_t relicsCompleted() const { return mRelicsCompleted; }
    // Index into relics() of the relic hidden in this world; −1 before the first.
    int32_t currentRelic() const { return mCurrentRelic; }
    uint32_t partsFound() const { return mPartsFound; }
    std::shared_ptr<Relic> relicByID(uint32_t id) const;

    void initGame();
    // "id:count" per relic in collection order, "*" after the count of a new
    // relic, joined by ",".
    std::string foundCountList() const;
    void setFoundCountsFromList(const std::string& list);
    // The relic's number of parts when this part completed it, else 0.
    uint32_t foundRelicPart();
    uint32_t getNewRelicCount() const;
    uint32_t getUniqueRelicCount() const;
    void clearNewFlags();
    void reset();
    void hideRelic();

    static int32_t relicCompare(const RelicRecord& a, const RelicRecord& b);

private:
    void reportAchievements(uint32_t before, uint32_t after);

    GameServices& mServices;
    int32_t mCurrentRelic = -1;
    uint32_t mPartsFound = 0;
    uint32_t mRelicsCompleted = 0;
    std::vector<RelicRecord> mRelicsList;
    std::vector<std::shared_ptr<Relic>> mRelics;
    std::map<uint32_t, std::shared_ptr<Relic>> mRelicsByID;
};

}  // namespace delvaroon
