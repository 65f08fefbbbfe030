/*
 * Saves a share request as files: unless the data folder is unusable, it creates the folder, picks
 * a file number n, writes the picture as a PNG and the service name and message as two text lines,
 * and logs where they went or that writing failed.
 */
#include "platform/services/LocalSharing.h"

#include <system_error>

#include "platform/Files.h"
#include "platform/Png.h"
#include "platform/Trace.h"
#include "platform/display/BitmapData.h"

namespace platform::services {

LocalSharing::LocalSharing(std::filesystem::path folder) : mFolder(std::move(folder)) {}

void LocalSharing::share(const std::string& service, const std::string& message,
                         const BitmapData& image) {
    // Into a data folder that cannot be used (said once at start-up).
    if (Files::inUnusableStorage(mFolder)) return;
    std::error_code error;
    std::filesystem::create_directories(mFolder, error);
    // n counts up from 1 past every existing share<n>.png, and only the .png is checked. With
    // share1.png and share2.png present, n ends at 3.
    int n = 1;
    while (std::filesystem::exists(mFolder / ("share" + std::to_string(n) + ".png"), error)) ++n;
    const auto base = mFolder / ("share" + std::to_string(n));
    // The && stops at a failed PNG, so no text file is written without its picture.
    const bool ok = savePng(base.string() + ".png", image.image()) &&
                    Files::writeAtomic(base.string() + ".txt", service + "\n" + message + "\n");
    trace(ok ? "Shared (" + service + "): " + base.string() + ".png"
             : "Sharing failed: could not write " + base.string());
}

}  // namespace platform::services
