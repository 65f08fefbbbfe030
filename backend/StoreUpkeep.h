#pragma once

#include <string>

#include "backend/utils/Json.h"

namespace backend {

// Upkeep of the client's local stores.
class StoreUpkeep {
public:
    StoreUpkeep();  // always throws: "This class cannot be instantiated."

    // Moves an entry that cannot be read out of the way, with a warning: it
    // is appended to the store "<store name>.broken" (key, value and reason),
    // so that nothing is lost and the rest of the store keeps working.
    static void setAsideBroken(const std::string& storeName, const std::string& key,
                               const utils::Json& value, const std::string& reason);
    static std::string brokenStoreName(const std::string& storeName);

    // Removes the value stores (16-character ids) that no queue or cache
    // index of any game in the store folder names: left behind by a crash
    // between writing a value and its index. Does nothing when an index is
    // unreadable. Answers how many were removed.
    static int removeOrphanedValueStores();
};

}  // namespace backend
