#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Png.h"

namespace platform {

// Decodes image files on worker threads ahead of their loads, so that
// start-up decodes while the window and the GPU context are being made and
// the main thread only collects the pixels. Loads do not change: they ask
// take() first and decode the file themselves when it was not decoded ahead.
class ImagePrefetch {
public:
    // Starts decoding the files, on up to `threads` workers, in the given
    // order (the order they are wanted in). Files already given are skipped.
    static void start(const std::vector<std::filesystem::path>& files, int threads = 4);

    // What decoding `file` gave, as readImageFile answers it (none with the
    // reason in `error`), when it was given to start(); waits for its worker,
    // or decodes it here when no worker has begun it. Each file is handed out
    // once. False when the file was not given (or was taken already).
    static bool take(const std::filesystem::path& file, std::optional<RgbaImage>& image,
                     std::string* error = nullptr);

    // Drops every image not taken, once the workers have finished their
    // current file.
    static void clear();
};

}  // namespace platform
