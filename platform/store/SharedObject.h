#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

// A local store of the runtime: a named, persistent key-value object kept as
// one JSON file in the storage directory. Every change is written to disk at
// once (atomically), so a crash never loses what was stored; flush() writes
// the current state again. Opening one name twice while it is in use gives
// the same object.
class SharedObject {
public:
    // Opens (creating it empty) the store of that name. Names are made of
    // letters, digits, ".", "-" and "_", start with a letter or digit and
    // are at most 200 characters long; others fail with an ArgumentError, so
    // no name can reach outside the store folder.
    static std::shared_ptr<SharedObject> getLocal(const std::string& name);
    static bool isValidName(const std::string& name);
    // Where the stores live: storageDirectory()/"stores".
    static std::filesystem::path directory();
    // The runtime's switch that keeps local stores out of device backups. A
    // desktop has no such backups: the value is only kept.
    static bool preventBackup;
    // A store file larger than this is set aside unread: the service
    // client's queue and caches hold far less.
    static constexpr std::uintmax_t MAX_FILE_BYTES = 16u << 20;

    const std::string& name() const { return mName; }
    const nlohmann::ordered_json& data() const { return mData; }

    // The value of a key; null when the key is missing.
    nlohmann::ordered_json get(const std::string& key) const;
    bool has(const std::string& key) const;
    void set(const std::string& key, nlohmann::ordered_json value);
    void remove(const std::string& key);
    // Deletes the contents and the file.
    void clear();
    // Writes the data to disk; false when it could not be written.
    bool flush(int minDiskSpace = 0);

    explicit SharedObject(std::string name);

private:
    void load();
    bool write();

    std::string mName;
    std::filesystem::path mPath;
    nlohmann::ordered_json mData;
};

}  // namespace platform
