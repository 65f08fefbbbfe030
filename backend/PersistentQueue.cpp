#include "backend/PersistentQueue.h"

#include <nlohmann/json.hpp>

#include "backend/SharedObjectPool.h"
#include "backend/StoreUpkeep.h"
#include "backend/utils/Uid.h"

namespace backend {

namespace {

// The value store's id of a well-formed element record; "" otherwise.
std::string elementName(const PersistentQueue::Json& element) {
    if (!element.is_object()) return "";
    auto name = element.find("name");
    if (name == element.end() || !name->is_string()) return "";
    const std::string id = name->get<std::string>();
    return platform::SharedObject::isValidName(id) ? id : "";
}

bool isWellFormed(const PersistentQueue::Json& element) {
    if (elementName(element).empty()) return false;
    auto meta = element.find("meta");
    return meta == element.end() || meta->is_null() || meta->is_string();
}

}  // namespace

PersistentQueue::PersistentQueue(std::string name) : mName(std::move(name)) {
    auto store = index();
    Json elements = store->get("elements");
    bool changed = false;
    if (!elements.is_array()) {
        if (!elements.is_null())
            StoreUpkeep::setAsideBroken(mName, "elements", elements, "not a list");
        elements = Json::array();
        changed = true;
    }
    Json keys = store->get("keys");
    if (keys.is_array()) {
        // The older layout: a list of value-store ids, oldest last.
        for (const auto& id : keys) elements.push_back(Json{{"name", id}, {"meta", nullptr}});
        store->remove("keys");
        changed = true;
    }
    // Elements that are not records of a value store are set aside.
    Json kept = Json::array();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (isWellFormed(elements[i])) {
            kept.push_back(elements[i]);
        } else {
            StoreUpkeep::setAsideBroken(mName, "elements/" + std::to_string(i), elements[i],
                                        "not a queue element");
            changed = true;
        }
    }
    if (changed) store->set("elements", kept);
}

std::shared_ptr<platform::SharedObject> PersistentQueue::index() {
    return SharedObjectPool::getObject(mName);
}

void PersistentQueue::enqueue(const Json& object) {
    enqueue(object, Json());
}

void PersistentQueue::enqueue(const Json& object, const Json& metaData) {
    const std::string id = utils::createUID();
    // The value first: an element never names a missing store.
    SharedObjectPool::getObject(id)->set("value", object);
    auto store = index();
    Json elements = store->get("elements");
    if (!elements.is_array()) elements = Json::array();
    elements.insert(elements.begin(), Json{{"name", id}, {"meta", metaData}});
    store->set("elements", elements);
}

PersistentQueue::Json PersistentQueue::head(bool remove) {
    auto store = index();
    Json elements = store->get("elements");
    if (!elements.is_array()) return nullptr;
    bool changed = false;
    std::string removedName;
    Json result;
    while (!elements.empty()) {
        const std::string id = elementName(elements.back());
        Json value;
        if (!id.empty()) value = SharedObjectPool::getObject(id)->get("value");
        if (value.is_null()) {
            // A broken element is skipped and dropped.
            elements.erase(elements.end() - 1);
            changed = true;
            continue;
        }
        if (remove) {
            elements.erase(elements.end() - 1);
            changed = true;
            removedName = id;
        }
        result = std::move(value);
        break;
    }
    // The index first: a crash in between leaves an unused value store,
    // never an element whose value is gone.
    if (changed) store->set("elements", elements);
    if (!removedName.empty()) SharedObjectPool::clearObject(removedName);
    return result;
}

PersistentQueue::Json PersistentQueue::dequeue() {
    return head(true);
}

PersistentQueue::Json PersistentQueue::peek() {
    return head(false);
}

void PersistentQueue::setAsideHead(const std::string& reason) {
    auto store = index();
    Json elements = store->get("elements");
    if (!elements.is_array() || elements.empty()) return;
    const Json element = elements.back();
    const std::string id = elementName(element);
    // The value store stays: the set-aside element still names it.
    StoreUpkeep::setAsideBroken(
        mName, "head",
        Json{{"element", element},
             {"value", id.empty() ? Json() : SharedObjectPool::getObject(id)->get("value")}},
        reason);
    elements.erase(elements.end() - 1);
    store->set("elements", elements);
}

void PersistentQueue::clear() {
    while (!dequeue().is_null()) {
    }
}

void PersistentQueue::flush() {
    index()->flush(0);
}

void PersistentQueue::filter(const std::function<bool(int, const Json&)>& callback) {
    auto store = index();
    Json elements = store->get("elements");
    if (!elements.is_array()) return;
    Json kept = Json::array();
    std::vector<std::string> dropped;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const Json& element = elements[i];
        const Json meta =
            element.is_object() && element.contains("meta") ? element["meta"] : Json();
        if (callback(static_cast<int>(i), meta))
            kept.push_back(element);
        else if (auto id = elementName(element); !id.empty())
            dropped.push_back(id);
    }
    // The index first, then the values it no longer names.
    store->set("elements", kept);
    for (const auto& id : dropped) SharedObjectPool::clearObject(id);
}

int PersistentQueue::length() {
    Json elements = index()->get("elements");
    return elements.is_array() ? static_cast<int>(elements.size()) : 0;
}

}  // namespace backend
