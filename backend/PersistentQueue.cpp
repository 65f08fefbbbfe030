#include "backend/PersistentQueue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "backend/Backend.h"
#include "backend/StoreUpkeep.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Trace.h"
#include "platform/store/OutsideJson.h"
#include "platform/store/SharedObject.h"

namespace backend {

namespace fs = std::filesystem;

namespace {

constexpr const char* ITEM = ".item-";
// The numbers that element names carry, 0 to MAX_NUMBER: they stay exact
// in a JSON number read as a double. Past the end the elements are
// renumbered from 0, so a name near it (a file copied from elsewhere) never
// leads to a name the queue would not read back.
constexpr int64_t MAX_NUMBER = int64_t{1} << 53;
constexpr std::size_t MAX_DIGITS = 16;  // MAX_NUMBER's

// The value store's id of a well-formed element record of the older
// layout; "" otherwise.
std::string recordName(const PersistentQueue::Json& element) {
    if (!element.is_object()) return "";
    auto name = element.find("name");
    if (name == element.end() || !name->is_string()) return "";
    const std::string id = name->get<std::string>();
    return platform::SharedObject::isValidName(id) ? id : "";
}

bool isWellFormed(const PersistentQueue::Json& element) {
    if (recordName(element).empty()) return false;
    auto meta = element.find("meta");
    return meta == element.end() || meta->is_null() || meta->is_string();
}

bool isDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number of an element name's text, only as the queue writes it: no
// leading zero, within the range. One number has one name, so no two files
// are taken for the same element and every name written is read back.
std::optional<int64_t> parseNumber(const std::string& text) {
    if (!isDigits(text) || text.size() > MAX_DIGITS || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    int64_t number = 0;
    for (char c : text) number = number * 10 + (c - '0');
    if (number > MAX_NUMBER) return std::nullopt;
    return number;
}

// Moves a file the queue cannot use out of the way, to "<file>.broken" or,
// when an earlier one is there, "<file>.broken.<n>": what is set aside is
// kept, not replaced. Answers where it went; empty when it could not move.
fs::path setAsideFile(const fs::path& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path target = fs::path(path).concat(".broken");
        if (attempt > 0) target.concat("." + std::to_string(attempt));
        std::error_code ec;
        if (fs::exists(target, ec) || ec) continue;
        fs::rename(path, target, ec);
        return ec ? fs::path() : target;
    }
    return {};
}

}  // namespace

struct PersistentQueue::Values {
    std::map<int64_t, Json> metas;
    // The head's value, read once for peek and dequeue.
    std::optional<std::pair<int64_t, Json>> headCache;
    // Elements whose file could not be written: still sent in this run.
    std::map<int64_t, Json> unwritten;
};

PersistentQueue::~PersistentQueue() = default;

PersistentQueue::PersistentQueue(std::string name)
    : mName(std::move(name)), mValues(std::make_unique<Values>()) {
    if (!platform::SharedObject::isValidName(elementName(MAX_NUMBER)))
        throw platform::ArgumentError("Invalid local store name", 2000);
    Json index = readIndexFile();
    if (index.is_object() && index.contains("queue")) {
        if (!readMetas(index["queue"])) {
            StoreUpkeep::setAsideBroken(mName, "queue", index["queue"], "not a queue index");
            writeIndex();
        }
    } else if (index.is_object() && (index.contains("elements") || index.contains("keys"))) {
        convertOlderLayout(index);
    }
    readElements();
}

std::string PersistentQueue::elementName(int64_t number) const {
    return mName + ITEM + std::to_string(number);
}

bool PersistentQueue::isElementName(const std::string& storeName) {
    const auto at = storeName.rfind(ITEM);
    return at != std::string::npos && at > 0 &&
           parseNumber(storeName.substr(at + std::char_traits<char>::length(ITEM))).has_value();
}

fs::path PersistentQueue::storePath(const std::string& storeName) const {
    return platform::SharedObject::directory() / (storeName + ".json");
}

fs::path PersistentQueue::elementPath(int64_t number) const {
    return storePath(elementName(number));
}

namespace {

// A queue file's JSON object; none when the file is missing (`missing` set)
// or unreadable, too large or not an object (to be set aside).
std::optional<nlohmann::ordered_json> readObjectFile(const fs::path& path, bool& missing) {
    std::string reason;
    auto text = platform::Files::readText(path, platform::SharedObject::MAX_FILE_BYTES, &reason);
    std::error_code ec;
    missing = !text && !fs::exists(path, ec);
    if (!text) return std::nullopt;
    try {
        auto object = platform::parseOutsideJson(*text);
        if (object.is_object()) return object;
    } catch (const platform::Error&) {
        // Unreadable: the caller sets it aside.
    }
    return std::nullopt;
}

}  // namespace

PersistentQueue::Json PersistentQueue::readIndexFile() {
    const fs::path path = storePath(mName);
    bool missing = false;
    auto index = readObjectFile(path, missing);
    if (missing) return nullptr;
    if (index) return std::move(*index);
    // Kept for inspection; the queue is read back from its elements.
    setAsideFile(path);
    platform::trace("Local store \"" + mName +
                    "\" was unreadable; the queue is read back from its elements");
    return nullptr;
}

bool PersistentQueue::readMetas(const Json& state) {
    if (!state.is_object()) return false;
    std::map<int64_t, Json> metas;
    if (state.contains("metas")) {
        const Json& stored = state["metas"];
        if (!stored.is_object()) return false;
        for (const auto& item : stored.items()) {
            const auto number = parseNumber(item.key());
            if (!number) return false;
            metas[*number] = item.value();
        }
    }
    mValues->metas = std::move(metas);
    return true;
}

void PersistentQueue::convertOlderLayout(Json& index) {
    Json elements = index.contains("elements") ? index["elements"] : Json();
    if (!elements.is_array()) {
        if (!elements.is_null())
            StoreUpkeep::setAsideBroken(mName, "elements", elements, "not a list");
        elements = Json::array();
    }
    if (index.contains("keys") && index["keys"].is_array()) {
        // The oldest layout: a list of value-store ids, oldest last.
        for (const auto& id : index["keys"])
            elements.push_back(Json{{"name", id}, {"meta", nullptr}});
    }
    // Elements that are not records of a value store are set aside.
    std::vector<Json> kept;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (isWellFormed(elements[i]))
            kept.push_back(elements[i]);
        else
            StoreUpkeep::setAsideBroken(mName, "elements/" + std::to_string(i), elements[i],
                                        "not a queue element");
    }
    // Each value store becomes the element of its place, the head first;
    // the new index follows the moves. A crash in between converts again
    // from the old index, finding the stores already moved.
    const auto count = static_cast<int64_t>(kept.size());
    for (int64_t number = 0; number < count; ++number) {
        const Json& element = kept[static_cast<std::size_t>(count - 1 - number)];
        std::error_code ec;
        const fs::path from = storePath(recordName(element));
        if (fs::exists(from, ec)) fs::rename(from, elementPath(number), ec);
        if (ec)
            platform::trace("Local store \"" + mName + "\": element " + std::to_string(number) +
                            " could not be moved (" + ec.message() + ")");
        if (element.contains("meta") && !element["meta"].is_null())
            mValues->metas[number] = element["meta"];
    }
    writeIndex();
}

void PersistentQueue::readElements() {
    const std::string prefix = mName + ITEM;
    std::error_code ec;
    for (fs::directory_iterator it(platform::SharedObject::directory(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() != ".json") continue;
        const std::string stem = path.stem().string();
        if (stem.rfind(prefix, 0) != 0) continue;
        const std::string digits = stem.substr(prefix.size());
        if (auto number = parseNumber(digits)) {
            mNumbers.insert(*number);
        } else if (isDigits(digits)) {
            // Numbered, but not as the queue numbers (leading zeros, past
            // the range): not an element. Moved aside, so it is said once.
            const fs::path aside = setAsideFile(path);
            Backend::logWarning(
                "Local store \"{0}\" is not an element of the queue; {1}",
                {stem, aside.empty() ? std::string("it is ignored")
                                     : "set aside as \"" + aside.filename().string() + "\""});
        }
    }
    // At most MAX_NUMBER + 1: enqueue() renumbers before going past it.
    mNext = mNumbers.empty() ? 0 : *mNumbers.rbegin() + 1;
    // Metadata of elements gone (taken out just before a kill stopped the
    // index change): their numbers may be given again.
    auto& metas = mValues->metas;
    const std::size_t before = metas.size();
    std::erase_if(metas, [&](const auto& item) { return !mNumbers.count(item.first); });
    if (metas.size() != before) writeIndex();
}

void PersistentQueue::writeIndex() {
    Json metas = Json::object();
    for (const auto& [number, meta] : mValues->metas) metas[std::to_string(number)] = meta;
    const Json index = Json{{"queue", Json{{"metas", metas}}}};
    std::string reason;
    mIndexUnwritten =
        !platform::Files::writeAtomicUnsynced(storePath(mName), index.dump(), &reason);
    noteWrite(mName, !mIndexUnwritten, reason);
}

bool PersistentQueue::writeElement(int64_t number, const Json& value) {
    std::string reason = "the elements could not be renumbered";
    // A number past the range would be written under a name never read.
    const bool written =
        number <= MAX_NUMBER && platform::Files::writeAtomicUnsynced(
                                    elementPath(number), Json{{"value", value}}.dump(), &reason);
    noteWrite(elementName(number), written, reason);
    if (!written) mValues->unwritten[number] = value;
    return written;
}

void PersistentQueue::noteWrite(const std::string& store, bool written, const std::string& reason) {
    // A data folder that cannot be used was reported once at start-up.
    if (!written && !mWriteFailing && platform::Files::storageUsable())
        platform::trace("Local store \"" + store + "\" could not be written (" + reason + ")");
    mWriteFailing = !written;
}

PersistentQueue::Json PersistentQueue::readElement(int64_t number) {
    if (auto kept = mValues->unwritten.find(number); kept != mValues->unwritten.end())
        return kept->second;
    const fs::path path = elementPath(number);
    bool missing = false;
    auto element = readObjectFile(path, missing);
    if (missing) return nullptr;
    if (element) return element->contains("value") ? (*element)["value"] : Json();
    setAsideFile(path);
    platform::trace("Local store \"" + elementName(number) + "\" was unreadable and is skipped");
    return nullptr;
}

bool PersistentQueue::removeElement(int64_t number) {
    mNumbers.erase(number);
    mValues->unwritten.erase(number);
    if (mValues->headCache && mValues->headCache->first == number) mValues->headCache.reset();
    std::error_code ec;
    fs::remove(elementPath(number), ec);
    return mValues->metas.erase(number) > 0;
}

void PersistentQueue::enqueue(const Json& object) {
    enqueue(object, Json());
}

void PersistentQueue::enqueue(const Json& object, const Json& metaData) {
    if (mNext > MAX_NUMBER) renumber();
    const int64_t number = mNext++;
    writeElement(number, object);
    mNumbers.insert(mNumbers.end(), number);
    // The element first: a kill in between loses only its metadata.
    if (!metaData.is_null()) {
        mValues->metas[number] = metaData;
        writeIndex();
    }
}

bool PersistentQueue::moveElement(int64_t from, int64_t to) {
    auto& metas = mValues->metas;
    const auto meta = metas.find(from);
    const bool hasMeta = meta != metas.end();
    // The metadata is under both numbers while the file moves: a kill
    // leaves it with the element wherever that is, and the number the
    // element is not under has no file (dropped at the next opening).
    if (hasMeta) {
        metas[to] = meta->second;
        writeIndex();
        if (mIndexUnwritten) {
            metas.erase(to);
            return false;
        }
    }
    auto& unwritten = mValues->unwritten;
    if (auto kept = unwritten.find(from); kept != unwritten.end()) {
        unwritten[to] = std::move(kept->second);
        unwritten.erase(from);
    } else {
        std::error_code ec;
        fs::rename(elementPath(from), elementPath(to), ec);
        if (ec) {
            if (hasMeta) {
                metas.erase(to);
                writeIndex();
            }
            return false;
        }
    }
    if (hasMeta) {
        metas.erase(from);
        writeIndex();
    }
    if (mValues->headCache && mValues->headCache->first == from) mValues->headCache->first = to;
    mNumbers.erase(from);
    mNumbers.insert(to);
    return true;
}

void PersistentQueue::renumber() {
    // Oldest first, each to the lowest free number: a number moved to is
    // below every element not yet moved and above every one moved, so no
    // file is replaced and a kill at any point leaves the order intact.
    const std::vector<int64_t> numbers(mNumbers.begin(), mNumbers.end());
    int64_t next = 0;
    for (int64_t number : numbers) {
        if (number != next && !moveElement(number, next)) {
            std::error_code ec;
            if (fs::exists(elementPath(number), ec) || ec) return;  // tried again next time
            // Its file went: nothing to keep its place for.
            if (removeElement(number)) writeIndex();
            continue;
        }
        ++next;
    }
    mNext = next;
}

PersistentQueue::Json PersistentQueue::headValue(bool& changed) {
    while (!mNumbers.empty()) {
        const int64_t head = *mNumbers.begin();
        if (mValues->headCache && mValues->headCache->first == head)
            return mValues->headCache->second;
        Json value = readElement(head);
        if (!value.is_null()) {
            mValues->headCache.emplace(head, value);
            return value;
        }
        // A broken element is skipped and dropped.
        changed = removeElement(head) || changed;
    }
    return nullptr;
}

void PersistentQueue::removeHead() {
    // The file goes first: a kill in between leaves metadata of no element,
    // dropped at the next opening.
    if (removeElement(*mNumbers.begin())) writeIndex();
}

PersistentQueue::Json PersistentQueue::dequeue() {
    bool changed = false;
    Json value = headValue(changed);
    if (changed) writeIndex();
    if (!value.is_null()) removeHead();
    return value;
}

PersistentQueue::Json PersistentQueue::peek() {
    bool changed = false;
    Json value = headValue(changed);
    if (changed) writeIndex();
    return value;
}

void PersistentQueue::setAsideHead(const std::string& reason) {
    bool changed = false;
    const Json value = headValue(changed);
    if (value.is_null()) {
        if (changed) writeIndex();
        return;
    }
    if (changed) writeIndex();
    const int64_t head = *mNumbers.begin();
    const auto meta = mValues->metas.find(head);
    // The set-aside entry keeps the value: the element's file can go.
    StoreUpkeep::setAsideBroken(
        mName, "head",
        Json{{"element", Json{{"number", head},
                              {"meta", meta == mValues->metas.end() ? Json() : meta->second}}},
             {"value", value}},
        reason);
    removeHead();
}

void PersistentQueue::clear() {
    bool changed = false;
    while (!mNumbers.empty()) changed = removeElement(*mNumbers.begin()) || changed;
    if (changed) writeIndex();
}

void PersistentQueue::flush() {
    // Elements that could not be written are tried again first (those past
    // the range once renumbered).
    if (mNext > MAX_NUMBER) renumber();
    for (auto it = mValues->unwritten.begin(); it != mValues->unwritten.end();) {
        if (it->first <= MAX_NUMBER &&
            platform::Files::writeAtomicUnsynced(elementPath(it->first),
                                                 Json{{"value", it->second}}.dump()))
            it = mValues->unwritten.erase(it);
        else
            ++it;
    }
    if (mIndexUnwritten) writeIndex();
    platform::Files::syncFileSystem(platform::SharedObject::directory());
}

void PersistentQueue::filter(const std::function<bool(int, const Json&)>& callback) {
    std::vector<int64_t> dropped;
    int index = 0;
    for (auto it = mNumbers.rbegin(); it != mNumbers.rend(); ++it) {
        const auto meta = mValues->metas.find(*it);
        if (!callback(index++, meta == mValues->metas.end() ? Json() : meta->second))
            dropped.push_back(*it);
    }
    bool changed = false;
    for (int64_t number : dropped) changed = removeElement(number) || changed;
    if (changed) writeIndex();
}

int PersistentQueue::length() {
    return static_cast<int>(mNumbers.size());
}

}  // namespace backend
