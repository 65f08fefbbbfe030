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
    // Removes the temporary files that writeAtomic leaves in a folder when
    // the process is killed mid-write ("<name>.tmp<digits>"). Run at start-up
    // (the storage directory does it on its first use in a process); answers
    // how many were removed.
    static int removeStaleTemporaries(const std::filesystem::path& directory);
    static bool isTemporaryName(const std::string& fileName);
};

}  // namespace platform
