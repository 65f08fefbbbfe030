/*
 * Turns a URL into a local file path and reads that file on a later pass of the main loop. load
 * first drops any pending load, then sets a 0 ms timer whose callback holds a shared pointer to
 * the loader and calls finish; close clears that timer. finish reports progress once, with loaded
 * equal to total, then the bytes, or else one I/O error.
 */
#include "platform/net/URLLoader.h"

#include <regex>

#include "platform/Files.h"
#include "platform/Timers.h"

namespace platform {

URLLoader::~URLLoader() {
    close();
}

std::optional<std::filesystem::path> URLLoader::localPath(const std::string& url) {
    static const std::string app = "app:/";
    static const std::string file = "file://";
    // "app:/data/a.bin" becomes the application directory joined with "data/a.bin".
    if (url.rfind(app, 0) == 0) return Files::applicationDirectory() / url.substr(app.size());
    if (url.rfind(file, 0) == 0) return std::filesystem::path(url.substr(file.size()));
    // Any other scheme ("http:", "https:", ...) is not local. A single letter
    // followed by ":" would be a drive, which this platform does not have.
    static const std::regex scheme("^[A-Za-z][A-Za-z0-9+.\\-]*:");
    if (std::regex_search(url, scheme)) return std::nullopt;
    const std::filesystem::path path(url);
    return path.is_absolute() ? path : Files::applicationDirectory() / path;
}

void URLLoader::load(const URLRequest& request) {
    close();
    const std::weak_ptr<URLLoader> weak = weak_from_this();
    const std::string url = request.url();
    // Without a shared owner no timer can keep the loader alive, so it reports during load itself.
    if (weak.expired()) {
        finish(url);
        return;
    }
    // The pending timer keeps the loader alive until it has reported.
    auto self = shared_from_this();
    mTimer = setTimeout(
        [self, url] {
            self->mTimer = 0;
            self->finish(url);
        },
        0);
}

void URLLoader::close() {
    if (mTimer) clearTimeout(mTimer);
    mTimer = 0;
}

void URLLoader::finish(const std::string& url) {
    const auto path = localPath(url);
    if (!path) {
        if (mOnIOError) mOnIOError("Only local files can be loaded. URL: " + url);
        return;
    }
    std::error_code error;
    auto bytes =
        std::filesystem::is_regular_file(*path, error) ? Files::readBytes(*path) : std::nullopt;
    if (!bytes) {
        if (mOnIOError) mOnIOError("File not found. URL: " + url);
        return;
    }
    const double total = static_cast<double>(bytes->size());
    if (mOnProgress) mOnProgress(total, total);
    if (mOnComplete) mOnComplete(std::make_shared<Bytes>(std::move(*bytes)));
}

}  // namespace platform
