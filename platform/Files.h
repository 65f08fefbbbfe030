#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The application's directories and whole-file access.
class Files {
public:
    // Where saved files live: $XDG_DATA_HOME/delvaroon (or ~/.local/share/
    // delvaroon), unless set (the --data-dir option). Created on first use.
    static std::filesystem::path storageDirectory();
    static void setStorageDirectory(std::filesystem::path directory);
    // Checks once, at start-up, that the storage directory can hold saved
    // files: it is made if missing and a small file is written and removed.
    // Answers why it cannot (nothing when it can). A folder that cannot be
    // used is left alone from then on: writes into it fail quietly, so the
    // game plays on without saving and the log says why once.
    static std::optional<std::string> checkStorageDirectory();
    static bool storageUsable();
    // Whether `path` lies in the storage directory found unusable: a write
    // there fails and was reported at start-up, so its writer says nothing
    // more. A folder lost later is not known here: its failures are logged.
    static bool inUnusableStorage(const std::filesystem::path& path);

    // The installation directory, where "assets/" lives: beside the
    // executable's build tree by default, or set by --assets-dir.
    static std::filesystem::path applicationDirectory();
    static void setApplicationDirectory(std::filesystem::path directory);

    static std::optional<std::string> readText(const std::filesystem::path& path);
    static std::optional<std::vector<uint8_t>> readBytes(const std::filesystem::path& path);
    // The same for files of a format with a size limit: a file larger than
    // maxBytes is refused before it is read, and `error` (when given) says
    // why nothing was read ("cannot be read", or "is larger than N bytes").
    static std::optional<std::string> readText(const std::filesystem::path& path,
                                               std::uintmax_t maxBytes, std::string* error);
    static std::optional<std::vector<uint8_t>> readBytes(const std::filesystem::path& path,
                                                         std::uintmax_t maxBytes,
                                                         std::string* error);

    // Writes the whole file through a temporary file in the same folder that
    // is flushed to disk and renamed over the old one: a crash leaves either
    // the old or the new contents, never a torn file. Answers false (and
    // leaves the old file untouched, no temporary file behind) when anything
    // fails. `error`, when given, receives why and nothing is logged;
    // otherwise a failure is logged once per file until a write of it
    // succeeds again, so a full disk does not fill the log.
    static bool writeAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                            std::string* error = nullptr);
    static bool writeAtomic(const std::filesystem::path& path, std::string_view text,
                            std::string* error = nullptr);
    // The same without waiting for the disk (a wait that can take many
    // milliseconds): the rename still replaces the file whole, so a killed
    // process leaves the old or the new contents, and the new ones reach the
    // disk with the system's write-back or the next syncFileSystem(). For
    // files written many times a second from the main loop.
    static bool writeAtomicUnsynced(const std::filesystem::path& path, std::string_view text,
                                    std::string* error = nullptr);
    // Waits until everything written to the file system holding `folder`
    // is on disk; false when that could not be asked.
    static bool syncFileSystem(const std::filesystem::path& folder);
    // Removes the temporary files that writeAtomic leaves in a folder when
    // the process is killed mid-write ("<name>.tmp<digits>"). Run at start-up
    // (the storage directory does it on its first use in a process); answers
    // how many were removed.
    static int removeStaleTemporaries(const std::filesystem::path& directory);
    // Moves a saved file that cannot be read out of the way before the next
    // save replaces it: to "<name>.corrupt" in its folder, or "<name>.corrupt1",
    // "2", ... when that exists, so that no earlier copy is ever replaced.
    // Answers the new file name, or nothing (and why in `error`) when the
    // file could not be renamed.
    static std::optional<std::string> setAside(const std::filesystem::path& path,
                                               std::string* error = nullptr);
    static bool isTemporaryName(const std::string& fileName);

private:
    static bool writeReplacing(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                               bool sync, std::string* error);
};

}  // namespace platform
