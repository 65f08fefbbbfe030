#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/store/SharedObject.h"

namespace backend {

// Keeps recently used local stores open and releases the others. Static
// members only. Every store persists each change itself, so releasing one
// loses nothing.
class SharedObjectPool {
public:
    SharedObjectPool();  // always throws: "This class cannot be instantiated."

    static std::shared_ptr<platform::SharedObject> getObject(const std::string& name);
    static void clearObject(const std::string& name);
    static bool contains(const std::string& name);
    static void flush();
    static void purgePool();
    static void startAutoCleanup(double interval = 20);
    static void stopAutoCleanup();
    static void clearUnusedObjects();

private:
    static uint32_t sIntervalID;
    static std::map<std::string, std::shared_ptr<platform::SharedObject>> sPool;
    static std::set<std::string> sAccessedNames;
};

}  // namespace backend
