#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/Png.h"

namespace platform {

// Decodes a PNG or JPEG file into straight-alpha RGBA pixels; none (with the
// reason in `error`) when it cannot.
std::optional<RgbaImage> readImageFile(const std::filesystem::path& path,
                                       std::string* error = nullptr);

}  // namespace platform
