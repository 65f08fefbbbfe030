/*
 * File access confined to the storage directory: each call that names a file first maps it through
 * storagePath. Loads read raw bytes with POSIX calls under a size cap and can strip a two-byte
 * big-endian length prefix. Saves add that prefix and go through the platform's atomic write.
 * Oversized or truncated files are renamed aside rather than left to be overwritten, and isText
 * and folderScan are helpers for callers checking content or listing folders.
 */
#include "foundation/utils/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/scene/errors/AbstractClassError.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Trace.h"

namespace kel::utils {

namespace fs = std::filesystem;

FileIO::FileIO() {
    throw engine::errors::AbstractClassError();
}

std::optional<fs::path> FileIO::storagePath(const std::string& fileName) {
    // The separator set is built with an explicit length of 3 so the NUL byte is part of it, which
    // a plain literal would end before; "a/b", "..\x" and names holding NUL are refused.
    if (fileName.empty() || fileName == "." || fileName == ".." ||
        fileName.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return std::nullopt;
    return platform::Files::storageDirectory() / fileName;
}

std::unique_ptr<std::fstream> FileIO::getFileStream(const std::string& fileName, uint32_t fileMode,
                                                    uint32_t /*syncMode*/) {
    const auto path = storagePath(fileName);
    if (!path) return nullptr;
    std::ios::openmode mode = std::ios::binary;
    // Every mode is binary; any fileMode other than MODE_WRITE or MODE_APPEND opens for reading,
    // where a missing file fails to open and gives none.
    if (fileMode == MODE_WRITE)
        mode |= std::ios::out | std::ios::trunc;
    else if (fileMode == MODE_APPEND)
        mode |= std::ios::out | std::ios::app;
    else
        mode |= std::ios::in;
    auto stream = std::make_unique<std::fstream>(*path, mode);
    if (!stream->is_open()) return nullptr;
    return stream;
}

namespace {

void keepAside(const std::string& fileName, const std::string& reason) {
    const auto aside = FileIO::setAside(fileName);
    platform::trace("FileIO.loadStringFromFile(): WARNING >> " + fileName + " " + reason +
                    (aside ? " (kept as " + *aside + ")" : std::string()));
}

}  // namespace

std::optional<std::string> FileIO::loadStringFromFile(const std::string& fileName,
                                                      bool fileHasLengthPrefix) {
    const auto path = storagePath(fileName);
    if (!path) return std::nullopt;
    // A file that cannot be opened (most often: none yet) is no error.
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    // Only regular files are read, so a directory or device with that name gives none.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > MAX_FILE_BYTES) {
        // Far larger than any file the game writes: kept aside unread.
        ::close(fd);
        keepAside(fileName, "is larger than any save file");
        return std::nullopt;
    }
    // Read to the end rather than trusting the size: a file may grow or
    // shrink meanwhile, and some report no size at all.
    std::optional<std::string> bytes(std::in_place);
    int readError = 0;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            readError = errno;
            break;
        }
        if (n == 0) break;
        // Stops as soon as the cap would be passed, so no more than MAX_FILE_BYTES are ever held.
        if (bytes->size() + static_cast<std::size_t>(n) > MAX_FILE_BYTES) {
            ::close(fd);
            keepAside(fileName, "is larger than any save file");
            return std::nullopt;
        }
        bytes->append(chunk, static_cast<std::size_t>(n));
    }
    // A close error counts only when every read succeeded, so the first failure's reason is the
    // one logged.
    if (::close(fd) != 0 && readError == 0) readError = errno;
    if (readError != 0) {
        platform::trace("FileIO.loadStringFromFile(): ERROR >> " +
                        std::string(std::strerror(readError)));
        return std::nullopt;
    }
    if (!fileHasLengthPrefix) return bytes;
    // The first two bytes are the length, high byte first: 0x01 0x2C gives 300. Bytes beyond the
    // promised length are dropped by the substr below.
    const std::size_t length = bytes->size() < 2 ? 0
                                                 : (static_cast<uint8_t>((*bytes)[0]) << 8) |
                                                       static_cast<uint8_t>((*bytes)[1]);
    if (bytes->size() < 2 || bytes->size() - 2 < length) {
        // A truncated file (a write cut short): kept aside, or the next save
        // would replace what is left of it.
        platform::trace("FileIO.loadStringFromFile(): ERROR >> End of file was encountered.");
        keepAside(fileName, "is truncated");
        return std::nullopt;
    }
    return bytes->substr(2, length);
}

bool FileIO::saveStringToFile(const std::string& fileData, const std::string& fileName,
                              bool writeLengthPrefix) {
    std::string bytes;
    if (writeLengthPrefix) {
        // Thrown before anything is written, so the file on disk is unchanged; a size of 300 is
        // written as 0x01 then 0x2C, the order loadStringFromFile reads back.
        if (fileData.size() > 65535)
            throw platform::RangeError("Text too long for a length prefix");
        bytes.push_back(static_cast<char>(fileData.size() >> 8));
        bytes.push_back(static_cast<char>(fileData.size() & 0xFF));
    }
    bytes += fileData;
    const auto path = storagePath(fileName);
    if (!path) {
        platform::trace("FileIO.saveStringToFile(): ERROR >> Stream open failed");
        return false;
    }
    if (!platform::Files::writeAtomic(*path, bytes)) {
        // A data folder that cannot be used was reported once at start-up.
        if (platform::Files::storageUsable())
            platform::trace("FileIO.saveStringToFile(): ERROR >> Could not save " + fileName);
        return false;
    }
    return true;
}

bool FileIO::appendStringToFile(const std::string& fileData, const std::string& fileName) {
    auto stream = getFileStream(fileName, MODE_APPEND);
    if (!stream) {
        // A data folder that cannot be used was reported once at start-up.
        if (storagePath(fileName) && !platform::Files::storageUsable()) return false;
        platform::trace("FileIO.appendStringToFile(): ERROR >> Stream open failed");
        return false;
    }
    stream->write(fileData.data(), static_cast<std::streamsize>(fileData.size()));
    stream->close();
    // fail() after close covers both a failed write and a failed flush on close.
    return !stream->fail();
}

void FileIO::folderScan(const fs::path& folder, std::vector<std::string>& list, bool recursive,
                        const std::string& baseFolder) {
    std::string prefix;
    // Entries get their folder's name relative to baseFolder as a prefix: scanning "/d"
    // recursively lists a file x in "/d/a" as "a/x", while the top call, with no baseFolder, lists
    // bare names.
    if (!baseFolder.empty()) {
        const std::string native = folder.string();
        const std::size_t cut = baseFolder.size() + 1;
        prefix = (native.size() > cut ? native.substr(cut) : std::string()) + "/";
    }
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    // In the error_code form, a folder that cannot be opened adds nothing instead of throwing.
    for (const auto& entry : fs::directory_iterator(folder, ec)) entries.push_back(entry);
    // Sorted by path, so the list comes out in a fixed order whatever the file system returns.
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".")) continue;
        // In a non-recursive scan, a directory is listed by name like a file.
        if (entry.is_directory(ec) && recursive)
            folderScan(entry.path(), list, true, folder.string());
        else
            list.push_back(prefix + name);
    }
}

std::optional<std::string> FileIO::setAside(const std::string& fileName) {
    const auto path = storagePath(fileName);
    if (!path) return std::nullopt;
    std::string error;
    auto aside = platform::Files::setAside(*path, &error);
    if (!aside) platform::trace("FileIO.setAside(): cannot rename " + fileName + ": " + error);
    return aside;
}

bool FileIO::isText(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<uint8_t>(bytes[i]);
        if (c == 0) return false;
        int follow;
        uint32_t min;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            follow = 1;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            follow = 2;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            follow = 3;
            min = 0x10000;
        } else {
            return false;
        }
        // The whole sequence must fit: a lead byte whose continuation bytes would run past the end
        // fails.
        if (i + follow >= bytes.size()) return false;
        uint32_t code = c & (0x3F >> follow);
        for (int k = 1; k <= follow; ++k) {
            const auto d = static_cast<uint8_t>(bytes[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            code = (code << 6) | (d & 0x3F);
        }
        // Rejects overlong forms, values past U+10FFFF and surrogates: C3 A9 decodes to 0xE9 and
        // passes, while C0 80 decodes to 0, below the 0x80 minimum, and fails.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += follow + 1;
    }
    return true;
}

}  // namespace kel::utils
