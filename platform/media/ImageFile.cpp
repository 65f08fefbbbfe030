/*
 * Holds the size check and error helper that the format decoders share. It picks a decoder from
 * the leading bytes of the image data, after first asking ImagePrefetch for a file decoded ahead.
 */
#include "platform/media/ImageFile.h"

#include <cstring>

#include "platform/Files.h"
#include "platform/gpu/TextureLimits.h"
#include "platform/media/ImageDecoders.h"
#include "platform/media/ImagePrefetch.h"

namespace platform {

namespace imagedecoders {

// A null pointer means the caller wants no reason.
void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

bool sizeAllowed(uint64_t width, uint64_t height, std::string* error) {
    constexpr uint64_t kMaxSide = gpu::MAX_TEXTURE_SIZE;
    // Each side may reach the limit: 4096 x 4096 passes, while 4096 x 4097 is refused.
    if (width <= kMaxSide && height <= kMaxSide) return true;
    setError(error, "the image is " + std::to_string(width) + "x" + std::to_string(height) +
                        " pixels, more than the largest texture (" + std::to_string(kMaxSide) +
                        "x" + std::to_string(kMaxSide) + ")");
    return false;
}

}  // namespace imagedecoders

namespace {

bool startsWith(std::span<const uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() &&
           std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::optional<RgbaImage> readImageFile(const std::filesystem::path& path, std::string* error) {
    // take answers false for a file that was not prefetched, was taken already or was not a PNG;
    // only then is the file read here.
    if (std::optional<RgbaImage> image; ImagePrefetch::take(path, image, error)) return image;
    std::string reason;
    auto bytes = Files::readBytes(path, MAX_IMAGE_FILE_BYTES, &reason);
    if (!bytes) {
        imagedecoders::setError(error, "the file " + reason);
        return std::nullopt;
    }
    return decodeImage(*bytes, error);
}

std::optional<RgbaImage> decodeImage(std::span<const uint8_t> bytes, std::string* error) {
    using namespace imagedecoders;
    // Checked again because bytes held in memory never went through the limit of readBytes.
    if (bytes.size() > MAX_IMAGE_FILE_BYTES) {
        setError(error,
                 "the data is larger than " + std::to_string(MAX_IMAGE_FILE_BYTES) + " bytes");
        return std::nullopt;
    }
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n")) return decodePng(bytes, error);
    if (startsWith(bytes, "\xFF\xD8")) return decodeJpeg(bytes, error);
    // Both GIF versions go to the same decoder; data with none of these signatures fails.
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) return decodeGif(bytes, error);
    setError(error, "not a PNG, JPEG or GIF image");
    return std::nullopt;
}

}  // namespace platform
