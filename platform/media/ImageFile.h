#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/Png.h"

namespace platform {

// Decodes a PNG or JPEG file into straight-alpha RGBA pixels; none (with the
// reason in `error`) when it cannot.
std::optional<RgbaImage> readImageFile(const std::filesystem::path& path,
                                       std::string* error = nullptr);
// The same for an image file's bytes held in memory.
std::optional<RgbaImage> decodeImage(std::span<const uint8_t> bytes, std::string* error = nullptr);

}  // namespace platform
