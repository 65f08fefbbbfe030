#pragma once

#include <functional>
#include <memory>
#include <string>

#include "backend/utils/Json.h"
#include "platform/store/SharedObject.h"

namespace backend {

// A queue that stays on the device: the index store lists the elements
// (newest at index 0, the head at the last index) and every element's value
// lives in a store of its own. Elements that are not well-formed records
// are set aside as broken when the queue is opened.
class PersistentQueue {
public:
    using Json = utils::Json;

    explicit PersistentQueue(std::string name);

    void enqueue(const Json& object);
    void enqueue(const Json& object, const Json& metaData);
    Json dequeue();
    Json peek();
    void clear();
    void flush();
    // Keeps the elements for which the callback (index, meta) answers true.
    void filter(const std::function<bool(int index, const Json& meta)>& callback);
    int length();
    // Takes the head out of the queue into the broken entries (with its
    // value), for a queued request that cannot be read.
    void setAsideHead(const std::string& reason);
    const std::string& name() const { return mName; }

private:
    std::shared_ptr<platform::SharedObject> index();
    Json head(bool remove);

    std::string mName;
};

}  // namespace backend
