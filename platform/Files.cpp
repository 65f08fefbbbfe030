/*
 * Resolves the storage and installation directories and reads and writes whole files. Writes go to
 * a randomly suffixed temporary file that is written, optionally fsynced, then renamed over the
 * target. A crash can leave such a temporary behind, and removeStaleTemporaries deletes those the
 * first time storageDirectory returns a folder in the process. checkStorageDirectory probes the
 * folder once and records it as unusable on failure. After that, writeReplacing refuses writes
 * inside it without logging, and storageUsable reports false until the override points elsewhere.
 * Logged write failures are remembered per path so each file is reported once until it succeeds
 * again.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "platform/Trace.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Empty until setStorageDirectory is called; an empty optional means the default location is
// computed afresh on each use.
std::optional<fs::path>& storageOverride() {
    static std::optional<fs::path> dir;
    return dir;
}

std::optional<fs::path>& applicationOverride() {
    static std::optional<fs::path> dir;
    return dir;
}

// Fallback order: a non-empty XDG_DATA_HOME, then a non-empty HOME under .local/share, then the
// system temporary directory.
fs::path defaultStorage() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return fs::path(xdg) / "delvaroon";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "delvaroon";
    return fs::temp_directory_path() / "delvaroon";
}

// The storage directory that checkStorageDirectory found unusable, if any.
std::optional<fs::path>& unusableStorage() {
    // Holds the exact directory that failed, so a later change of override makes storage usable
    // again without a new check.
    static std::optional<fs::path> dir;
    return dir;
}

// Purely lexical, with no symlinks resolved: "/d/a/../b" inside "/d" gives "b", which counts; "/d"
// itself gives ".", which also counts; "/e" gives "../e", which does not.
bool isInside(const fs::path& path, const fs::path& dir) {
    const auto relative = path.lexically_normal().lexically_relative(dir.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

fs::path executableDirectory() {
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    // Falls back to the working directory when /proc/self/exe cannot be read.
    return ec ? fs::current_path() : exe.parent_path();
}

// Loops because write may accept only part of the buffer; an interrupted call is retried, and any
// other error stops with false.
bool writeAll(int fd, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

fs::path Files::storageDirectory() {
    fs::path dir = storageOverride().value_or(defaultStorage());
    // An unusable folder is returned as is, neither created nor cleaned.
    if (!storageUsable()) return dir;
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Per-process set, so each distinct directory is swept for leftover temporaries only on its
    // first return.
    static std::set<fs::path> cleaned;
    if (cleaned.insert(dir).second) removeStaleTemporaries(dir);
    return dir;
}

std::optional<std::string> Files::checkStorageDirectory() {
    const fs::path dir = storageOverride().value_or(defaultStorage());
    // Clears the previous verdict first, so a repeated check can find the folder usable again.
    unusableStorage().reset();
    std::string reason;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        reason = ec.message();
    } else if (!fs::is_directory(dir, ec)) {
        reason = "not a folder";
    } else {
        // A byte written and flushed: a full disk fails here, not later.
        const fs::path probe = dir / ".probe.tmp0";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            reason = std::strerror(errno);
        } else {
            const uint8_t byte = 0;
            const bool ok = writeAll(fd, &byte, 1) && ::fsync(fd) == 0;
            // Saved before close, which may overwrite errno; a failed write or fsync reports its
            // own errno, otherwise close's.
            const int writeErrno = errno;
            const bool closed = ::close(fd) == 0;
            if (!ok || !closed) reason = std::strerror(ok ? errno : writeErrno);
            fs::remove(probe, ec);
        }
    }
    if (reason.empty()) return std::nullopt;
    unusableStorage() = dir;
    return reason;
}

bool Files::storageUsable() {
    // Usable unless a failure was recorded for the directory currently in effect.
    return !unusableStorage() || *unusableStorage() != storageOverride().value_or(defaultStorage());
}

bool Files::inUnusableStorage(const fs::path& path) {
    return !storageUsable() && isInside(path, *unusableStorage());
}

bool Files::isTemporaryName(const std::string& fileName) {
    const auto at = fileName.rfind(".tmp");
    // "save.tmp42" is temporary; ".tmp5" (at 0), "a.tmp" (no digits) and "a.tmp4x" are not.
    if (at == std::string::npos || at == 0 || at + 4 == fileName.size()) return false;
    for (std::size_t i = at + 4; i < fileName.size(); ++i)
        if (fileName[i] < '0' || fileName[i] > '9') return false;
    return true;
}

int Files::removeStaleTemporaries(const fs::path& directory) {
    int removed = 0;
    std::error_code ec;
    // Stops at the first iteration error; entries that are not regular files, or that cannot be
    // removed, are skipped without counting.
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (!it->is_regular_file(kind) || !isTemporaryName(it->path().filename().string()))
            continue;
        std::error_code gone;
        if (fs::remove(it->path(), gone)) ++removed;
    }
    if (removed > 0)
        trace("Removed " + std::to_string(removed) +
              " temporary file(s) of interrupted writes in " + directory.filename().string());
    return removed;
}

std::optional<std::string> Files::setAside(const fs::path& path, std::string* error) {
    const std::string name = path.filename().string();
    std::error_code ec;
    std::string aside = name + ".corrupt";
    // If "x.corrupt" and "x.corrupt1" exist, the loop tries "x.corrupt2" and uses it. An exists()
    // error ends the search with the current name.
    for (int n = 1; fs::exists(path.parent_path() / aside, ec); ++n)
        aside = name + ".corrupt" + std::to_string(n);
    fs::rename(path, path.parent_path() / aside, ec);
    if (ec) {
        if (error) *error = ec.message();
        return std::nullopt;
    }
    return aside;
}

void Files::setStorageDirectory(fs::path directory) {
    storageOverride() = std::move(directory);
}

fs::path Files::applicationDirectory() {
    if (applicationOverride()) return *applicationOverride();
    return executableDirectory();
}

void Files::setApplicationDirectory(fs::path directory) {
    applicationOverride() = std::move(directory);
}

std::optional<std::string> Files::readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::vector<uint8_t>> Files::readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

std::optional<std::string> Files::readText(const fs::path& path, std::uintmax_t maxBytes,
                                           std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    // The size is read once; a file that grows later is cut to that size, and one that shrinks is
    // trimmed to what gcount reports.
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!in || ec) {
        if (error) *error = "cannot be read";
        return std::nullopt;
    }
    if (size > maxBytes) {
        if (error) *error = "is larger than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    // Read no more than the limit even if the file grows meanwhile.
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

std::optional<std::vector<uint8_t>> Files::readBytes(const fs::path& path, std::uintmax_t maxBytes,
                                                     std::string* error) {
    // Reuses the text reader, so limits and error messages match; the bytes are then copied.
    auto text = readText(path, maxBytes, error);
    if (!text) return std::nullopt;
    return std::vector<uint8_t>(text->begin(), text->end());
}

namespace {

// Why a write failed, or nothing: the temporary file is gone either way.
std::optional<std::string> writeThroughTemporary(const fs::path& path,
                                                 std::span<const uint8_t> bytes, bool sync) {
    std::error_code ec;
    // Errors creating parent folders are ignored here; the open below then fails and reports why.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);

    std::random_device random;
    // The suffix is 0 to 999999 digits after ".tmp", exactly the pattern removeStaleTemporaries
    // deletes.
    const fs::path temp = path.string() + ".tmp" + std::to_string(random() % 1000000);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot create " + temp.string() + ": " + std::strerror(errno);
    const bool ok = writeAll(fd, bytes.data(), bytes.size()) && (!sync || ::fsync(fd) == 0);
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed) {
        const std::string reason =
            "cannot write " + temp.string() + ": " + std::strerror(ok ? errno : writeErrno);
        fs::remove(temp, ec);
        return reason;
    }
    // rename within one folder replaces the target in one step, so readers see either the old or
    // the new file.
    fs::rename(temp, path, ec);
    if (ec) {
        const std::string reason = "cannot replace " + path.string() + ": " + ec.message();
        fs::remove(temp, ec);
        return reason;
    }
    return std::nullopt;
}

// Files whose last write failed and was logged.
std::set<fs::path>& failingFiles() {
    // Lets writeReplacing log a path only on its first failure; a success erases it.
    static std::set<fs::path> files;
    return files;
}

}  // namespace

bool Files::writeAtomic(const fs::path& path, std::span<const uint8_t> bytes, std::string* error) {
    return writeReplacing(path, bytes, true, error);
}

bool Files::writeAtomic(const fs::path& path, std::string_view text, std::string* error) {
    return writeReplacing(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
        true, error);
}

bool Files::writeAtomicUnsynced(const fs::path& path, std::string_view text, std::string* error) {
    return writeReplacing(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
        false, error);
}

// Uses syncfs, a Linux call, on a descriptor opened for the directory; a failure to open also
// answers false.
bool Files::syncFileSystem(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
}

bool Files::writeReplacing(const fs::path& path, std::span<const uint8_t> bytes, bool sync,
                           std::string* error) {
    // Into a data folder known to be unusable: said once at start-up.
    const bool known = inUnusableStorage(path);
    const std::optional<std::string> reason =
        known ? "the data folder " + unusableStorage()->string() + " cannot be used"
              : writeThroughTemporary(path, bytes, sync);
    if (!reason) {
        failingFiles().erase(path);
        return true;
    }
    if (error)
        *error = *reason;
    else if (!known && failingFiles().insert(path).second)
        trace("Files.writeAtomic(): " + *reason);
    return false;
}

}  // namespace platform
