#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace platform {

// A local store of the runtime: a named, persistent key-value object kept as
// one JSON file in the storage directory. Opening one name twice while it is
// in use gives the same object.
//
// Writing: by default every change is written to disk at once (atomically),
// so a crash never loses what was stored. A store that changes often can
// batch its writes instead (setWriteDelay): changes are then written
// together at most once per delay, at flush(), when the last user lets the
// store go, and at the end of the process.
//
// Shutting down: the application calls closeAll() while everything that
// the stores' before-write callbacks read is still alive. After it, and in
// every write from a destructor or the end of the process, no callback runs:
// those writes happen while other objects are being destroyed, so they only
// put on disk the data the store holds.
class SharedObject {
public:
    // Opens (creating it empty) the store of that name. Names are made of
    // letters, digits, ".", "-" and "_", start with a letter or digit and
    // are at most 200 characters long; others fail with an ArgumentError, so
    // no name can reach outside the store folder.
    static std::shared_ptr<SharedObject> getLocal(const std::string& name);
    static bool isValidName(const std::string& name);
    // Where the stores live: storageDirectory()/"stores". The first use of a
    // folder in a process removes the temporary files of interrupted writes.
    // A file that is not a JSON object (or nests too deeply) is moved aside
    // as "<name>.json.broken" and the store starts empty.
    static std::filesystem::path directory();
    // The runtime's switch that keeps local stores out of device backups. A
    // desktop has no such backups: the value is only kept.
    static bool preventBackup;
    // A store file larger than this is set aside unread: the service
    // client's queue and caches hold far less.
    static constexpr std::uintmax_t MAX_FILE_BYTES = 16u << 20;

    const std::string& name() const { return mName; }
    const nlohmann::ordered_json& data() const { return *mData; }

    // The value of a key; null when the key is missing.
    nlohmann::ordered_json get(const std::string& key) const;
    bool has(const std::string& key) const;
    void set(const std::string& key, nlohmann::ordered_json value);
    void remove(const std::string& key);
    // Deletes the contents and the file.
    void clear();
    // Writes the data to disk now; false when it could not be written.
    bool flush(int minDiskSpace = 0);

    // Batched writing (see above); 0 writes every change at once.
    void setWriteDelay(double milliseconds);
    double writeDelay() const { return mWriteDelay; }
    // Marks the data as changed without changing a key: for live values that
    // the before-write callback puts in.
    void markChanged();
    bool hasUnwrittenChanges() const { return mChanged; }
    // Called just before the data is written (batched stores), so that the
    // owner of a live value can store its current state.
    void setBeforeWrite(std::function<void()> callback) { mBeforeWrite = std::move(callback); }
    // Writes every open store with changes not yet on disk (the end of the
    // process does it too).
    static void flushAll();
    // The orderly end: writes every store with changes (callbacks included),
    // then drops every callback and scheduled write. Whatever changes after
    // it is written at once where the store writes at once, and dropped
    // where it would have waited for a batch.
    static void closeAll();
    // Lets stores schedule and call back again (tests that run several
    // applications in one process).
    static void reopenAll();

    explicit SharedObject(std::string name);
    ~SharedObject();
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

private:
    void load();
    void changed();
    bool write();
    void cancelScheduledWrite();
    bool writeData();

    std::string mName;
    std::filesystem::path mPath;
    std::unique_ptr<nlohmann::ordered_json> mData;
    double mWriteDelay = 0;
    bool mChanged = false;
    bool mWriting = false;
    // The last write failed and was logged: a disk that stays full is
    // reported once, not at every change.
    bool mFailing = false;
    uint32_t mWriteTimer = 0;
    double mWriteDue = 0;
    std::function<void()> mBeforeWrite;
};

}  // namespace platform
