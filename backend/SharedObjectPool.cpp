/*
 * Keeps a static cache of opened local stores by name, swept on a mark-and-sweep basis. getObject
 * opens a store on its first request and marks its name as accessed. clearUnusedObjects runs on
 * the timer that startAutoCleanup installs; it drops every pooled store whose name was not marked
 * since the previous sweep, then clears all marks. A store therefore survives a sweep only if it
 * was requested during the interval before it.
 */
#include "backend/SharedObjectPool.h"

#include "platform/Errors.h"
#include "platform/Timers.h"

namespace backend {

// 4294967295 means no cleanup timer is running; stopAutoCleanup tests for it and restores it.
uint32_t SharedObjectPool::sIntervalID = 4294967295u;
std::map<std::string, std::shared_ptr<platform::SharedObject>> SharedObjectPool::sPool;
std::set<std::string> SharedObjectPool::sAccessedNames;

SharedObjectPool::SharedObjectPool() {
    throw platform::Error("This class cannot be instantiated.");
}

std::shared_ptr<platform::SharedObject> SharedObjectPool::getObject(const std::string& name) {
    auto found = sPool.find(name);
    // Opened before the pool takes the name: a name no store can carry
    // throws and leaves no empty entry behind.
    if (found == sPool.end())
        found = sPool.emplace(name, platform::SharedObject::getLocal(name)).first;
    sAccessedNames.insert(name);
    return found->second;
}

void SharedObjectPool::clearObject(const std::string& name) {
    // Goes through getObject, so a name not yet pooled is opened only to be cleared, and its name
    // is marked as accessed.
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
    // Stops any running timer first, so repeated starts never leave two timers sweeping.
    stopAutoCleanup();
    // The interval is in seconds: the default 20 becomes 20000 milliseconds.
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
    // Marks are cleared after every sweep, so a store kept now is dropped at the next sweep unless
    // it is requested again.
    sAccessedNames.clear();
}

}  // namespace backend
