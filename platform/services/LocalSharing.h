#pragma once

#include <filesystem>

#include "platform/services/Sharing.h"

namespace platform::services {

// Sharing on a desktop: the picture (PNG) and the message (text) are saved
// into a folder, "share<n>.png" and "share<n>.txt" with the next free n, and
// the path is written to the log.
class LocalSharing : public Sharing {
public:
    explicit LocalSharing(std::filesystem::path folder);
    bool isSupported() const override { return true; }
    void share(const std::string& service, const std::string& message,
               const BitmapData& image) override;

private:
    std::filesystem::path mFolder;
};

}  // namespace platform::services
