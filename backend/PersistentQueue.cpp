#include "backend/PersistentQueue.h"

#include <nlohmann/json.hpp>

#include "backend/SharedObjectPool.h"
#include "backend/utils/Uid.h"

namespace backend {

PersistentQueue::PersistentQueue(std::string name) : mName(std::move(name)) {
    auto store = index();
    Json elements = store->get("elements");
    const bool hadElements = elements.is_array();
    if (!hadElements) elements = Json::array();
    Json keys = store->get("keys");
    if (keys.is_array()) {
        // The older layout: a list of value-store ids, oldest last.
        for (const auto& id : keys) elements.push_back(Json{{"name", id}, {"meta", nullptr}});
        store->set("elements", elements);
        store->remove("keys");
    } else if (!hadElements) {
        store->set("elements", elements);
    }
}

std::shared_ptr<platform::SharedObject> PersistentQueue::index() {
    return SharedObjectPool::getObject(mName);
}

void PersistentQueue::enqueue(const Json& object) {
    enqueue(object, Json());
}

void PersistentQueue::enqueue(const Json& object, const Json& metaData) {
    const std::string id = utils::createUID();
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
        const Json& last = elements.back();
        const std::string id = last.value("name", std::string());
        Json value;
        if (platform::SharedObject::isValidName(id))
            value = SharedObjectPool::getObject(id)->get("value");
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
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const Json& element = elements[i];
        if (callback(static_cast<int>(i), element.contains("meta") ? element["meta"] : Json())) {
            kept.push_back(element);
        } else {
            const std::string id = element.value("name", std::string());
            if (platform::SharedObject::isValidName(id)) SharedObjectPool::clearObject(id);
        }
    }
    store->set("elements", kept);
}

int PersistentQueue::length() {
    Json elements = index()->get("elements");
    return elements.is_array() ? static_cast<int>(elements.size()) : 0;
}

}  // namespace backend
