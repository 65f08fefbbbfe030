#pragma once

#include <functional>
#include <memory>
#include <string>

#include "backend/utils/Json.h"
#include "platform/store/SharedObject.h"

namespace backend {

// A queue that stays on the device: the index store lists the elements
// (newest at index 0, the head at the last index) and every element's value
// lives in a store of its own.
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
    const std::string& name() const { return mName; }

private:
    std::shared_ptr<platform::SharedObject> index();
    Json head(bool remove);

    std::string mName;
};

}  // namespace backend
