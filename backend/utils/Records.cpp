/*
 * Keeps a process-wide table from alias to factory and uses it to turn stored {"$record", "data"}
 * objects back into typed records.
 */
#include "backend/utils/Records.h"

#include <nlohmann/json.hpp>

#include <map>

namespace backend::utils {

namespace {

std::map<std::string, RecordFactory>& aliases() {
    // A function-local static is built on first use, so aliases registered while other files are
    // statically initialised land in a ready table.
    static std::map<std::string, RecordFactory> registry;
    return registry;
}

}  // namespace

void registerClassAlias(const std::string& alias, RecordFactory factory) {
    // Registering an alias again replaces its earlier factory.
    aliases()[alias] = std::move(factory);
}

bool isClassAliasRegistered(const std::string& alias) {
    return aliases().count(alias) > 0;
}

Json writeRecord(const Record& record) {
    return Json{{"$record", record.recordAlias()}, {"data", record.toRecordData()}};
}

std::shared_ptr<Record> readRecord(const Json& stored) {
    if (!stored.is_object() || !stored.contains("$record") || !stored["$record"].is_string())
        return nullptr;
    auto found = aliases().find(stored["$record"].get<std::string>());
    if (found == aliases().end()) return nullptr;
    auto record = found->second();
    try {
        // A stored record without "data" is read from an empty object; any std::exception thrown
        // while reading makes the whole read give null.
        record->fromRecordData(stored.contains("data") ? stored["data"] : Json::object());
    } catch (const std::exception&) {
        return nullptr;
    }
    return record;
}

}  // namespace backend::utils
