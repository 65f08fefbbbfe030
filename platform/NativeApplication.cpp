/*
 * Keeps one application object, made on first use, whose listener list is ordered by descending
 * priority: a listener goes in before the first entry of lower priority, so equal priorities run
 * in the order added. Adding the same type and listener again keeps the first entry and its
 * priority. dispatchEvent calls a copy of the list, so listeners added or removed during a
 * dispatch take effect from the next one.
 */
#include "platform/NativeApplication.h"

#include <algorithm>

namespace platform {

NativeApplication& NativeApplication::nativeApplication() {
    static NativeApplication application;
    return application;
}

NativeApplication::NativeApplication()
    : mDescriptor(
          "<application xmlns=\"http://ns.delvaroon.local/application/1.0\">"
          "<id>delvaroon</id><initialWindow><depthAndStencil>true</depthAndStencil></initialWindow>"
          "</application>") {}

void NativeApplication::addEventListener(const std::string& type, const Function& listener,
                                         int priority) {
    for (const Entry& e : mListeners)
        if (e.type == type && e.listener == listener) return;
    auto at = std::find_if(mListeners.begin(), mListeners.end(),
                           [&](const Entry& e) { return e.priority < priority; });
    mListeners.insert(at, Entry{type, listener, priority});
}

void NativeApplication::removeEventListener(const std::string& type, const Function& listener) {
    std::erase_if(mListeners,
                  [&](const Entry& e) { return e.type == type && e.listener == listener; });
}

void NativeApplication::dispatchEvent(const std::string& type) {
    const std::vector<Entry> snapshot = mListeners;
    for (const Entry& e : snapshot)
        if (e.type == type) e.listener();
}

}  // namespace platform
