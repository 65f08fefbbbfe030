#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel::utils {

// Whole text files in the application's storage directory. File names are
// plain names: one with a "/" or "\" or that is "." or ".." would leave the
// storage directory and is refused. Saves replace the file atomically, so a
// failed save leaves the previous file intact.
class FileIO {
public:
    FileIO();  // static members only: always throws AbstractClassError

    static constexpr uint32_t MODE_WRITE = 1;
    static constexpr uint32_t MODE_READ = 2;
    static constexpr uint32_t MODE_SYNC = 3;
    static constexpr uint32_t MODE_ASYNC = 4;
    static constexpr uint32_t MODE_APPEND = 5;
    // The game's save files (options, scores, progress) hold a few hundred
    // bytes; a prefixed text at most 64 KB. A larger file is no file of ours.
    static constexpr std::uintmax_t MAX_FILE_BYTES = 1u << 20;

    // The file's text; none when it does not exist or cannot be opened or
    // read. A read that fails once the file is open is logged with the
    // system's reason. A length prefix that promises more bytes than the
    // file holds is logged and the truncated file is set aside (see
    // setAside), as is a file larger than MAX_FILE_BYTES, which is not read.
    static std::optional<std::string> loadStringFromFile(const std::string& fileName,
                                                         bool fileHasLengthPrefix = true);
    // Answers whether the file now holds the text (failures are logged).
    // A prefixed text longer than 65535 bytes throws a RangeError.
    static bool saveStringToFile(const std::string& fileData, const std::string& fileName,
                                 bool writeLengthPrefix = true);
    static bool appendStringToFile(const std::string& fileData, const std::string& fileName);
    // Appends the names of the folder's entries (hidden ones skipped).
    static void folderScan(const std::filesystem::path& folder, std::vector<std::string>& list,
                           bool recursive = false, const std::string& baseFolder = "");
    // A stream on a file of the storage directory, or none.
    static std::unique_ptr<std::fstream> getFileStream(const std::string& fileName,
                                                       uint32_t fileMode,
                                                       uint32_t syncMode = MODE_SYNC);

    // The file's place in the storage directory; none for a name that would
    // leave it.
    static std::optional<std::filesystem::path> storagePath(const std::string& fileName);
    // Keeps an unreadable file for the player to recover: renames it to
    // "<name>.corrupt" (numbered if that exists). Answers the new name.
    static std::optional<std::string> setAside(const std::string& fileName);
    // Whether the bytes are text the game could have written: UTF-8 without NUL.
    static bool isText(std::string_view bytes);
};

}  // namespace kel::utils
