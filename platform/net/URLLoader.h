#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/net/URLRequest.h"

namespace platform {

// Loads the bytes of a local resource on a later pass of the main loop (a
// 0 ms timer), as the runtime's binary URL loader delivers its events. Only
// local files are read: "app:/path" and relative paths lie in the
// installation directory, "file:///path" and absolute paths are taken as
// they are; any other URL fails with an I/O error. Make loaders with
// std::make_shared; a load in flight keeps its loader alive.
class URLLoader : public Object, public std::enable_shared_from_this<URLLoader> {
public:
    using Bytes = std::vector<uint8_t>;

    ~URLLoader() override;

    void load(const URLRequest& request);
    // Drops the pending load: no handler runs for it any more.
    void close();

    // The one handler per event; progress gets (bytes loaded, bytes total).
    void setOnProgress(std::function<void(double, double)> handler) {
        mOnProgress = std::move(handler);
    }
    void setOnComplete(std::function<void(std::shared_ptr<Bytes>)> handler) {
        mOnComplete = std::move(handler);
    }
    void setOnIOError(std::function<void(const std::string& text)> handler) {
        mOnIOError = std::move(handler);
    }

    // The local file a URL names, or none for a URL that is not local.
    static std::optional<std::filesystem::path> localPath(const std::string& url);

private:
    void finish(const std::string& url);

    uint32_t mTimer = 0;
    std::function<void(double, double)> mOnProgress;
    std::function<void(std::shared_ptr<Bytes>)> mOnComplete;
    std::function<void(const std::string&)> mOnIOError;
};

}  // namespace platform
