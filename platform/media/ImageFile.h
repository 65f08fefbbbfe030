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
// The most memory decoding one picture takes: its pixels (at most the
// largest texture) and the decoder's own working memory, which the decoders
// are told to keep within MAX_DECODER_WORKING_BYTES (a multi-scan JPEG keeps
// every coefficient of the picture until its last scan). Whatever the file
// holds, reading it never takes more than these two and a little.
inline constexpr std::size_t MAX_DECODER_WORKING_BYTES = 64u << 20;

// Decodes a PNG, JPEG or GIF file into straight-alpha RGBA pixels; none (with
// the reason in `error`) when it cannot. A file decoded ahead (ImagePrefetch)
// is collected instead. Corrupt data fails fast, and pictures larger than the
// largest texture are refused from the size the decoder reads for the frame it
// is about to decode, before any pixel memory is taken. A GIF gives its first
// frame.
std::optional<RgbaImage> readImageFile(const std::filesystem::path& path,
                                       std::string* error = nullptr);
// The same for an image file's bytes held in memory.
std::optional<RgbaImage> decodeImage(std::span<const uint8_t> bytes, std::string* error = nullptr);

}  // namespace platform
