#pragma once

// The decoders behind decodeImage, one per file format. Each reads the size
// of the frame it is about to decode from its own parser and refuses it there
// (sizeAllowed) before it takes memory for pixels; nothing reads a file's
// frames a second way beside its decoder.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/Png.h"

namespace platform::imagedecoders {

void setError(std::string* error, const std::string& text);
// False, with the reason, for a picture larger than the largest texture.
bool sizeAllowed(uint64_t width, uint64_t height, std::string* error);

std::optional<RgbaImage> decodePng(std::span<const uint8_t> bytes, std::string* error);
std::optional<RgbaImage> decodeJpeg(std::span<const uint8_t> bytes, std::string* error);
std::optional<RgbaImage> decodeGif(std::span<const uint8_t> bytes, std::string* error);

}  // namespace platform::imagedecoders
