#include "backend/SharedObjectPool.h"

#include "platform/Errors.h"
#include "platform/Timers.h"

namespace backend {

uint32_t SharedObjectPool::sIntervalID = 4294967295u;
std::map<std::string, std::shared_ptr<platform::SharedObject>> SharedObjectPool::sPool;
std::set<std::string> SharedObjectPool::sAccessedNames;

SharedObjectPool::SharedObjectPool() {
    throw platform::Error("This class cannot be instantiated.");
}

std::shared_ptr<platform::SharedObject> SharedObjectPool::getObject(const std::string& name) {
    auto& store = sPool[name];
    if (!store) store = platform::SharedObject::getLocal(name);
    sAccessedNames.insert(name);
    return store;
}

void SharedObjectPool::clearObject(const std::string& name) {
    getObject(name)->clear();
    sPool.erase(name);
}

bool SharedObjectPool::contains(const std::string& name) {
    return sPool.count(name) > 0;
}

void SharedObjectPool::flush() {
    for (auto& [name, store] : sPool) store->flush(0);
}

void SharedObjectPool::purgePool() {
    sPool.clear();
}

void SharedObjectPool::startAutoCleanup(double interval) {
    stopAutoCleanup();
    sIntervalID = platform::setInterval([] { clearUnusedObjects(); }, interval * 1000);
}

void SharedObjectPool::stopAutoCleanup() {
    if (sIntervalID != 4294967295u) platform::clearInterval(sIntervalID);
    sIntervalID = 4294967295u;
}

void SharedObjectPool::clearUnusedObjects() {
    for (auto it = sPool.begin(); it != sPool.end();) {
        if (sAccessedNames.count(it->first) == 0)
            it = sPool.erase(it);
        else
            ++it;
    }
    sAccessedNames.clear();
}

}  // namespace backend
