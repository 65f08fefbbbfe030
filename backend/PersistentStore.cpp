#include "backend/PersistentStore.h"

#include <nlohmann/json.hpp>

#include "backend/SharedObjectPool.h"
#include "backend/StoreUpkeep.h"
#include "backend/utils/Uid.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace backend {

PersistentStore::PersistentStore(std::string name) : mName(std::move(name)) {
    // Entries that are not metadata naming a value store are set aside.
    auto store = index();
    std::vector<std::string> broken;
    for (const auto& item : store->data().items())
        if (!item.value().is_null() && valueName(item.value()).empty())
            broken.push_back(item.key());
    for (const auto& key : broken) {
        StoreUpkeep::setAsideBroken(mName, key, store->get(key), "not a cache entry");
        store->remove(key);
    }
}

std::shared_ptr<platform::SharedObject> PersistentStore::index() {
    return openStore(mName);
}

std::shared_ptr<platform::SharedObject> PersistentStore::openStore(const std::string& name) {
    auto store = SharedObjectPool::getObject(name);
    // Answers the service can give again: a write need not wait for the
    // disk (flush does), and an answer costs no frame that wait.
    store->setSyncWrites(false);
    return store;
}

std::string PersistentStore::valueName(const Json& entry) {
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) return "";
    std::string id = entry["name"].get<std::string>();
    return platform::SharedObject::isValidName(id) ? id : "";
}

void PersistentStore::setObject(const std::string& key, const Json& value) {
    setObject(key, value, Json());
}

void PersistentStore::setObject(const std::string& key, const Json& value, const Json& metaData) {
    auto store = index();
    const std::string id = utils::createUID();
    const std::string old = valueName(store->get(key));
    Json entry = metaData.is_object() ? metaData : Json::object();
    entry["name"] = id;
    // The new value, then the index, then the old value goes: a crash at
    // any point leaves the index naming a value that exists (at worst an
    // unused value store, removed at the next start).
    openStore(id)->set("value", value);
    store->set(key, entry);
    if (!old.empty()) SharedObjectPool::clearObject(old);
}

void PersistentStore::removeObject(const std::string& key) {
    auto store = index();
    if (!store->has(key)) return;
    const std::string id = valueName(store->get(key));
    store->remove(key);
    if (!id.empty()) SharedObjectPool::clearObject(id);
}

PersistentStore::Json PersistentStore::getObject(const std::string& key) {
    const std::string id = valueName(index()->get(key));
    if (id.empty()) return nullptr;
    return openStore(id)->get("value");
}

bool PersistentStore::containsKey(const std::string& key) {
    return index()->has(key);
}

void PersistentStore::setMetaData(const std::string& objectKey, const std::string& metaDataName,
                                  const Json& metaDataValue) {
    auto store = index();
    Json entry = store->get(objectKey);
    if (!entry.is_object()) throw platform::Error("object key not recognized");
    if (metaDataName == "name") throw platform::Error("'name' is reserved for internal use");
    entry[metaDataName] = metaDataValue;
    store->set(objectKey, entry);
}

PersistentStore::Json PersistentStore::getMetaData(const std::string& objectKey,
                                                   const std::string& metaDataName) {
    Json entry = index()->get(objectKey);
    if (!entry.is_object() || !entry.contains(metaDataName)) return nullptr;
    return entry[metaDataName];
}

void PersistentStore::clear() {
    auto store = index();
    std::vector<std::string> keys;
    for (const auto& item : store->data().items()) keys.push_back(item.key());
    for (const auto& key : keys) {
        const std::string id = valueName(store->get(key));
        store->remove(key);
        if (!id.empty()) SharedObjectPool::clearObject(id);
    }
}

void PersistentStore::flush() {
    index()->flush(0);
    platform::Files::syncFileSystem(platform::SharedObject::directory());
}

}  // namespace backend
