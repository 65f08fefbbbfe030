/*
 * Keeps the local store folder consistent. setAsideBroken appends an unreadable entry to a
 * companion ".broken" store and always logs a warning. removeOrphanedValueStores scans the store
 * directory once. It sets aside candidate value stores and reads every queue and cache index to
 * collect the names they reference. Only after the whole scan succeeds does it delete the
 * candidates that no index names.
 */
#include "backend/StoreUpkeep.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

#include "backend/Backend.h"
#include "backend/PersistentQueue.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/store/OutsideJson.h"
#include "platform/store/SharedObject.h"

namespace backend {

namespace fs = std::filesystem;
using utils::Json;

namespace {

// Every "name" text anywhere in an index's data: the value stores it uses.
void collectNames(const Json& value, std::set<std::string>& names) {
    // Recurses through objects and arrays, so a name nested at any depth counts. A "name" key with
    // a non-string value is not taken as a name, but it is still searched.
    if (value.is_object()) {
        for (const auto& item : value.items()) {
            if (item.key() == "name" && item.value().is_string())
                names.insert(item.value().get<std::string>());
            collectNames(item.value(), names);
        }
    } else if (value.is_array()) {
        for (const auto& element : value) collectNames(element, names);
    }
}

bool isValueStoreName(const std::string& stem) {
    // A value store name is exactly 16 ASCII letters or digits; any other length or character
    // rules it out.
    if (stem.size() != 16) return false;
    for (char c : stem)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

}  // namespace

StoreUpkeep::StoreUpkeep() {
    throw platform::Error("This class cannot be instantiated.");
}

std::string StoreUpkeep::brokenStoreName(const std::string& storeName) {
    return storeName + ".broken";
}

void StoreUpkeep::setAsideBroken(const std::string& storeName, const std::string& key,
                                 const Json& value, const std::string& reason) {
    const std::string name = brokenStoreName(storeName);
    // When the companion name is not valid for a store, the entry is only logged, not kept.
    if (platform::SharedObject::isValidName(name)) {
        auto store = platform::SharedObject::getLocal(name);
        Json entries = store->get("entries");
        // A missing or non-array "entries" value starts a fresh list, replacing whatever was there
        // before.
        if (!entries.is_array()) entries = Json::array();
        entries.push_back(Json{{"key", key}, {"value", value}, {"reason", reason}});
        store->set("entries", std::move(entries));
    }
    Backend::logWarning("Broken entry \"{0}\" of the local store \"{1}\" set aside ({2})",
                        {key, storeName, reason});
}

int StoreUpkeep::removeOrphanedValueStores() {
    const fs::path dir = platform::SharedObject::directory();
    std::set<std::string> used;
    std::vector<fs::path> values;
    std::error_code ec;
    // An error from opening or advancing the iterator ends the loop with ec set. The check after
    // the loop then returns before anything is deleted.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() != ".json") continue;
        const std::string stem = path.stem().string();
        // A queue's elements name no value store (and may be thousands).
        if (PersistentQueue::isElementName(stem)) continue;
        if (isValueStoreName(stem)) {
            values.push_back(path);
            continue;
        }
        // Only files whose stem starts with one of these index prefixes are read as indexes; every
        // other file is left alone.
        if (stem.rfind("Backend.RestService.queue.", 0) != 0 &&
            stem.rfind("Backend.RestService.cache.", 0) != 0)
            continue;
        auto text = platform::Files::readText(path);
        try {
            if (!text) throw platform::Error("not readable");
            collectNames(platform::parseOutsideJson(*text), used);
        } catch (const platform::Error&) {
            return 0;  // without every index, no value store is known to be unused
        }
    }
    if (ec) return 0;
    int removed = 0;
    // Deletion starts only after every index has been read, so a name referenced anywhere protects
    // its file.
    for (const auto& path : values) {
        if (used.count(path.stem().string())) continue;
        std::error_code gone;
        // A failed removal is neither reported nor counted.
        if (fs::remove(path, gone)) ++removed;
    }
    if (removed > 0)
        Backend::logInfo("Removed {0} unused value store(s) of the local queue and cache",
                         {std::to_string(removed)});
    return removed;
}

}  // namespace backend
