#pragma once

#include <functional>
#include <memory>
#include <string>

#include "backend/utils/Json.h"
#include "platform/Object.h"

namespace backend::utils {

// Typed records kept in local stores: a record class registers a factory
// under an alias, and its objects are written as {"$record": alias, "data":
// {...}} so that they come back as objects of their class.
class Record : public platform::Object {
public:
    virtual std::string recordAlias() const = 0;
    virtual Json toRecordData() const = 0;
    virtual void fromRecordData(const Json& data) = 0;
};

using RecordFactory = std::function<std::shared_ptr<Record>()>;
void registerClassAlias(const std::string& alias, RecordFactory factory);
bool isClassAliasRegistered(const std::string& alias);
Json writeRecord(const Record& record);
// The record of a stored value, or null when it is no record or its alias is
// unknown or its data is unreadable.
std::shared_ptr<Record> readRecord(const Json& stored);

template <class T>
std::shared_ptr<T> readRecordAs(const Json& stored) {
    return std::dynamic_pointer_cast<T>(readRecord(stored));
}

}  // namespace backend::utils
