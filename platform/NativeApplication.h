#pragma once

#include <string>
#include <vector>

#include "platform/Function.h"

namespace platform {

// The application object: its "activate" and "deactivate" events (fed by the
// native stage from window focus) and its descriptor.
class NativeApplication {
public:
    static NativeApplication& nativeApplication();

    // Listeners are called without arguments; higher priorities first.
    void addEventListener(const std::string& type, const Function& listener, int priority = 0);
    void removeEventListener(const std::string& type, const Function& listener);
    void dispatchEvent(const std::string& type);

    // The application descriptor (XML). The window has depth and stencil
    // buffers, so it says so.
    const std::string& applicationDescriptor() const { return mDescriptor; }
    void setApplicationDescriptor(std::string xml) { mDescriptor = std::move(xml); }  // tests

private:
    NativeApplication();
    struct Entry {
        std::string type;
        Function listener;
        int priority;
    };
    std::vector<Entry> mListeners;
    std::string mDescriptor;
};

}  // namespace platform
