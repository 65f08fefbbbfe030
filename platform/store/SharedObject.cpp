#include "platform/store/SharedObject.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <map>
#include <set>
#include <system_error>

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "platform/store/OutsideJson.h"

namespace platform {

namespace fs = std::filesystem;

bool SharedObject::preventBackup = false;

namespace {

std::map<std::string, std::weak_ptr<SharedObject>>& openStores() {
    static std::map<std::string, std::weak_ptr<SharedObject>> stores;
    return stores;
}

bool isLargerThan(const fs::path& path, std::uintmax_t bytes) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    return !ec && size > bytes;
}

// Every living store, for the write at the end of the process. Never
// destroyed: stores held by static objects outlive every function-local
// static.
std::set<SharedObject*>& livingStores() {
    static auto* stores = new std::set<SharedObject*>;
    return *stores;
}

// Set by closeAll: the application has ended in order.
bool& closed() {
    static bool value = false;
    return value;
}

// At the end of the process, objects that callbacks read may be gone.
bool& writingAtExit() {
    static bool value = false;
    return value;
}

void writeAllAtExit() {
    if (closed()) return;
    writingAtExit() = true;
    SharedObject::flushAll();
}

}  // namespace

bool SharedObject::isValidName(const std::string& name) {
    if (name.empty() || name.size() > 200) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (i == 0 && !alnum) return false;
        if (!alnum && c != '.' && c != '-' && c != '_') return false;
    }
    return true;
}

fs::path SharedObject::directory() {
    const fs::path dir = Files::storageDirectory() / "stores";
    // The first use of a folder in the process: temporary files left there
    // are of writes that a crash interrupted.
    static std::set<fs::path> cleaned;
    if (cleaned.insert(dir).second) Files::removeStaleTemporaries(dir);
    return dir;
}

std::shared_ptr<SharedObject> SharedObject::getLocal(const std::string& name) {
    if (!isValidName(name)) throw ArgumentError("Invalid local store name", 2000);
    auto& stores = openStores();
    if (auto open = stores[name].lock()) {
        // The storage directory may have moved (tests): reopen then.
        if (open->mPath == directory() / (name + ".json")) return open;
    }
    auto store = std::make_shared<SharedObject>(name);
    stores[name] = store;
    return store;
}

SharedObject::SharedObject(std::string name)
    : mName(std::move(name)),
      mPath(directory() / (mName + ".json")),
      mData(std::make_unique<nlohmann::ordered_json>()) {
    // The write at exit runs before the destruction of every static object
    // made before it is registered: first make those that a write uses.
    static const bool registered = [] {
        pendingTimerCount();
        Clock::now();
        setTraceSink(setTraceSink(nullptr));
        return std::atexit(writeAllAtExit) == 0;
    }();
    (void)registered;
    livingStores().insert(this);
    load();
}

SharedObject::~SharedObject() {
    livingStores().erase(this);
    cancelScheduledWrite();
    // A store let go with changes not yet written writes them now, without
    // its callback: during static destruction what it reads may be gone.
    if (mChanged && !closed()) writeData();
}

void SharedObject::load() {
    *mData = nlohmann::ordered_json::object();
    std::error_code ec;
    std::string reason;
    auto text = Files::readText(mPath, MAX_FILE_BYTES, &reason);
    if (!text && !isLargerThan(mPath, MAX_FILE_BYTES)) return;  // none yet
    if (text) {
        try {
            auto parsed = parseOutsideJson(*text);
            if (parsed.is_object()) {
                *mData = std::move(parsed);
                return;
            }
        } catch (const Error&) {
            // Not JSON, or nested too deeply: set aside below.
        }
    }
    // Keep the broken (or far too large) file for inspection rather than
    // overwrite it later.
    fs::rename(mPath, fs::path(mPath).concat(".broken"), ec);
    trace("Local store \"" + mName + "\" was unreadable and starts empty" +
          (text ? std::string() : " (the file " + reason + ")"));
}

nlohmann::ordered_json SharedObject::get(const std::string& key) const {
    auto found = mData->find(key);
    return found == mData->end() ? nlohmann::ordered_json() : *found;
}

bool SharedObject::has(const std::string& key) const {
    return mData->contains(key);
}

void SharedObject::set(const std::string& key, nlohmann::ordered_json value) {
    (*mData)[key] = std::move(value);
    changed();
}

void SharedObject::remove(const std::string& key) {
    if (mData->erase(key) > 0) changed();
}

void SharedObject::clear() {
    *mData = nlohmann::ordered_json::object();
    mChanged = false;
    cancelScheduledWrite();
    std::error_code ec;
    fs::remove(mPath, ec);
}

bool SharedObject::flush(int /*minDiskSpace*/) {
    return write();
}

void SharedObject::setWriteDelay(double milliseconds) {
    mWriteDelay = milliseconds > 0 ? milliseconds : 0;
    if (mWriteDelay == 0 && mChanged) write();
}

void SharedObject::markChanged() {
    changed();
}

void SharedObject::flushAll() {
    // Copied: a before-write callback may open or release stores.
    const std::set<SharedObject*> stores = livingStores();
    for (SharedObject* store : stores)
        if (livingStores().count(store) && (store->mChanged || store->mBeforeWrite)) store->write();
}

void SharedObject::closeAll() {
    if (closed()) return;
    flushAll();
    closed() = true;
    for (SharedObject* store : livingStores()) {
        store->mBeforeWrite = nullptr;
        store->cancelScheduledWrite();
    }
}

void SharedObject::reopenAll() {
    closed() = false;
}

void SharedObject::changed() {
    mChanged = true;
    if (mWriting) return;  // the write in progress takes the change along
    if (mWriteDelay == 0) {
        write();
        return;
    }
    if (closed()) return;  // batches end with the application
    if (mWriteTimer != 0) {
        // A write that the main loop could not run in time (a long frame,
        // timers dropped) happens now: the delay bounds how old unwritten
        // changes get.
        if (Clock::now() >= mWriteDue + mWriteDelay) write();
        return;
    }
    mWriteDue = Clock::now() + mWriteDelay;
    mWriteTimer = setTimeout(
        [this] {
            mWriteTimer = 0;
            write();
        },
        mWriteDelay);
}

void SharedObject::cancelScheduledWrite() {
    if (mWriteTimer != 0) clearTimeout(mWriteTimer);
    mWriteTimer = 0;
}

bool SharedObject::write() {
    if (mBeforeWrite && !closed() && !writingAtExit()) {
        mWriting = true;
        mBeforeWrite();
        mWriting = false;
    }
    return writeData();
}

bool SharedObject::writeData() {
    cancelScheduledWrite();
    if (mData->empty()) {
        mChanged = false;
        std::error_code ec;
        fs::remove(mPath, ec);
        return true;
    }
    std::string reason;
    const bool written = Files::writeAtomic(mPath, mData->dump(), &reason);
    mChanged = !written;  // tried again with the next write
    // A data folder that cannot be used was reported once at start-up.
    if (!written && !mFailing && Files::storageUsable())
        trace("Local store \"" + mName + "\" could not be written (" + reason + ")");
    mFailing = !written;
    return written;
}

}  // namespace platform
