#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Function.h"
#include "platform/Object.h"
#include "platform/Timers.h"

// The backend client's small helpers: identifiers, copies, texts, URLs,
// callbacks and typed records in local stores.
namespace backend::utils {

using Json = nlohmann::ordered_json;

inline constexpr const char* ALLOWED_CHARS =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr int NUM_ALLOWED_CHARS = 62;

// An identifier of `length` characters from ALLOWED_CHARS: random, or, with
// a seed, the same for the same seed (at most 43 characters then).
std::string createUID(int length = 16, const std::string& seed = "");

// A JSON value's text as the runtime's string conversion gives it (numbers
// without a needless ".0", arrays joined by ",", objects "[object Object]").
std::string toText(const Json& value);
// Whether a value tests true: not null, false, 0, NaN or "".
bool isTruthy(const Json& value);

// Replaces "{0}", "{1}"… by the arguments; "$$", "$&", "$`" and "$'" in an
// argument stand for "$", the placeholder, the text before and after it.
std::string formatString(const std::string& format, const std::vector<std::string>& args);
std::string formatString(const std::string& format, const Json& args);  // one array or value

// Joins URL parts with single "/": empty parts are removed, a leading "/" of
// later parts and a trailing "/" of earlier parts dropped. The vector form
// edits the given parts in place.
std::string createURL(std::vector<std::string>& parts);
std::string createURL(std::initializer_list<std::string> parts);

// Calls a callback that may be empty, with as many arguments as it declares.
template <class... A>
void execute(const platform::Function& func, A&&... args) {
    if (!func) return;
    func(std::forward<A>(args)...);
}

// A one-shot timer that clears itself before it calls the closure.
uint32_t setTimeout(std::function<void()> closure, double delayMilliseconds);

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
