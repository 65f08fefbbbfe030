#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/Png.h"

namespace platform {

// The largest image file read: far above any picture that fits the largest
// texture, even stored without compression at 16 bits a channel.
inline constexpr std::size_t MAX_IMAGE_FILE_BYTES = 256u << 20;

// Decodes a PNG, JPEG or GIF file into straight-alpha RGBA pixels; none (with
// the reason in `error`) when it cannot. A file decoded ahead (ImagePrefetch)
// is collected instead. Corrupt data fails fast, and pictures larger than the
// largest texture are refused from the size their frame declares, before any
// pixel memory is taken.
std::optional<RgbaImage> readImageFile(const std::filesystem::path& path,
                                       std::string* error = nullptr);
// The same for an image file's bytes held in memory.
std::optional<RgbaImage> decodeImage(std::span<const uint8_t> bytes, std::string* error = nullptr);

}  // namespace platform
