#include "platform/store/SharedObject.h"

#include <map>
#include <system_error>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Trace.h"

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
    return Files::storageDirectory() / "stores";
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
    : mName(std::move(name)), mPath(directory() / (mName + ".json")) {
    load();
}

void SharedObject::load() {
    mData = nlohmann::ordered_json::object();
    std::error_code ec;
    std::string reason;
    auto text = Files::readText(mPath, MAX_FILE_BYTES, &reason);
    if (!text && !isLargerThan(mPath, MAX_FILE_BYTES)) return;  // none yet
    if (text) {
        auto parsed = nlohmann::ordered_json::parse(*text, nullptr, false);
        if (parsed.is_object()) {
            mData = std::move(parsed);
            return;
        }
    }
    // Keep the broken (or far too large) file for inspection rather than
    // overwrite it later.
    fs::rename(mPath, fs::path(mPath).concat(".broken"), ec);
    trace("Local store \"" + mName + "\" was unreadable and starts empty" +
          (text ? std::string() : " (the file " + reason + ")"));
}

nlohmann::ordered_json SharedObject::get(const std::string& key) const {
    auto found = mData.find(key);
    return found == mData.end() ? nlohmann::ordered_json() : *found;
}

bool SharedObject::has(const std::string& key) const {
    return mData.contains(key);
}

void SharedObject::set(const std::string& key, nlohmann::ordered_json value) {
    mData[key] = std::move(value);
    write();
}

void SharedObject::remove(const std::string& key) {
    if (mData.erase(key) > 0) write();
}

void SharedObject::clear() {
    mData = nlohmann::ordered_json::object();
    std::error_code ec;
    fs::remove(mPath, ec);
}

bool SharedObject::flush(int /*minDiskSpace*/) {
    return write();
}

bool SharedObject::write() {
    if (mData.empty()) {
        std::error_code ec;
        fs::remove(mPath, ec);
        return true;
    }
    const bool written = Files::writeAtomic(mPath, mData.dump());
    if (!written) trace("Local store \"" + mName + "\" could not be written");
    return written;
}

}  // namespace platform
