#pragma once

#include <memory>
#include <string>

#include "backend/utils/Json.h"
#include "platform/store/SharedObject.h"

namespace backend {

// A key-value store that stays on the device: the index store maps each key
// to its metadata (with "name", the value store's id); each value lives in a
// store of its own. Entries that are not such metadata are set aside as
// broken when the store is opened. A value is replaced by writing the new
// value store, then the index, then removing the old value store. Writes do
// not wait for the disk: flush() does.
class PersistentStore {
public:
    using Json = utils::Json;

    explicit PersistentStore(std::string name);

    void setObject(const std::string& key, const Json& value);
    void setObject(const std::string& key, const Json& value, const Json& metaData);
    void removeObject(const std::string& key);
    Json getObject(const std::string& key);
    bool containsKey(const std::string& key);
    void setMetaData(const std::string& objectKey, const std::string& metaDataName,
                     const Json& metaDataValue);
    Json getMetaData(const std::string& objectKey, const std::string& metaDataName);
    void clear();
    void flush();
    const std::string& name() const { return mName; }

private:
    std::shared_ptr<platform::SharedObject> index();
    static std::shared_ptr<platform::SharedObject> openStore(const std::string& name);
    static std::string valueName(const Json& entry);

    std::string mName;
};

}  // namespace backend
