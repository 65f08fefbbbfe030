#include "platform/media/ImageFile.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Files.h"
#include "platform/gpu/TextureLimits.h"
#include "platform/media/ImagePrefetch.h"

namespace platform {

namespace {

constexpr int kMaxSide = gpu::MAX_TEXTURE_SIZE;
// deflate never packs more than about 1032 bytes into one: image data
// shorter than that share of its rows cannot hold them.
constexpr std::size_t kMaxDeflateRatio = 1032;

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

bool sizeAllowed(uint64_t width, uint64_t height, std::string* error) {
    if (width <= static_cast<uint64_t>(kMaxSide) && height <= static_cast<uint64_t>(kMaxSide))
        return true;
    setError(error, "the image is " + std::to_string(width) + "x" + std::to_string(height) +
                        " pixels, more than the largest texture (" + std::to_string(kMaxSide) +
                        "x" + std::to_string(kMaxSide) + ")");
    return false;
}

// --- PNG through libpng, reading from memory ---------------------------------------------
//
// SDL_image's PNG reader ignores short reads: past the end of the data
// libpng is handed its previous buffer again, so a chunk that declares a
// huge length is skipped through nothing and its stale header read once
// more, for ever. Here a short read is an error, the declared size is
// checked before any pixel is decoded, and libpng's own limits are set.

struct PngReader {
    const uint8_t* data;
    std::size_t size;
    std::size_t position;
    char message[160];
};

void pngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->position) png_error(png, "the file ends early");
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += length;
}

void pngError(png_structp png, png_const_charp message) {
    auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
    std::snprintf(reader->message, sizeof reader->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Only plain data lives in this frame between setjmp and a longjmp from
// libpng; the result buffers belong to the caller.
bool decodePngInto(PngReader& reader, RgbaImage& image, std::vector<png_bytep>& rows,
                   std::string* error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, pngError, pngWarning);
    if (!png) {
        setError(error, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        setError(error, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        setError(error, std::string("invalid PNG image: ") + reader.message);
        return false;
    }
    png_set_read_fn(png, &reader, pngRead);
    png_set_chunk_malloc_max(png, 1u << 20);
    png_set_chunk_cache_max(png, 128);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (!sizeAllowed(width, height, error)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Each row inflates to a filter byte and its pixels: image data too short
    // to inflate to that is refused before the rows' memory is taken.
    const uint64_t rowsBytes = static_cast<uint64_t>(height) * (1 + png_get_rowbytes(png, info));
    if (static_cast<uint64_t>(reader.size) * kMaxDeflateRatio < rowsBytes) {
        png_destroy_read_struct(&png, &info, nullptr);
        setError(error, "invalid PNG image: the file is too short for " + std::to_string(width) +
                            "x" + std::to_string(height) + " pixels");
        return false;
    }

    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4)
        png_error(png, "unsupported pixel layout");

    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image.pixels.data() + static_cast<std::size_t>(y) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

uint32_t bigEndian32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

std::optional<RgbaImage> decodePng(std::span<const uint8_t> bytes, std::string* error) {
    // The header chunk comes first: its size is refused before libpng reads
    // any further.
    if (bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0 &&
        !sizeAllowed(bigEndian32(bytes.data() + 16), bigEndian32(bytes.data() + 20), error))
        return std::nullopt;
    PngReader reader{bytes.data(), bytes.size(), 0, {}};
    RgbaImage image;
    std::vector<png_bytep> rows;
    if (!decodePngInto(reader, image, rows, error)) return std::nullopt;
    return image;
}

// --- JPEG and GIF through SDL_image, after the sizes of their frames ---------------------------

// The size in a JPEG's frame header, found as the decoder finds it: bytes
// between segments are passed over up to the next 0xFF (the decoder only
// warns about them), and so are fill bytes and stuffed zeros. False when the
// data ends or the image data starts before a frame header: the decoder has
// no picture then either.
bool jpegSize(std::span<const uint8_t> bytes, uint64_t* width, uint64_t* height) {
    std::size_t i = 2;
    while (true) {
        while (i < bytes.size() && bytes[i] != 0xFF) ++i;
        while (i < bytes.size() && bytes[i] == 0xFF) ++i;
        if (i >= bytes.size()) return false;
        const uint8_t marker = bytes[i++];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;                                        // no length
        if (marker == 0xD9 || marker == 0xDA) return false;  // end, or data before a frame
        if (i + 2 > bytes.size()) return false;
        const std::size_t length = (static_cast<std::size_t>(bytes[i]) << 8) | bytes[i + 1];
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (i + 7 > bytes.size()) return false;
            *height = (static_cast<uint64_t>(bytes[i + 3]) << 8) | bytes[i + 4];
            *width = (static_cast<uint64_t>(bytes[i + 5]) << 8) | bytes[i + 6];
            return true;
        }
        if (length < 2) return false;
        i += length;
    }
}

// A GIF's screen size says nothing of its frames, and the decoder allocates
// for the frame it decodes: every frame's size is checked, found by walking
// the blocks as the decoder does (extensions and image data skipped by their
// sub-block sizes, any other byte passed over). A GIF without a frame has
// no picture and is refused too.
bool gifFramesAllowed(std::span<const uint8_t> bytes, std::string* error) {
    if (bytes.size() < 13) {
        setError(error, "invalid GIF image: the file ends early");
        return false;
    }
    const uint64_t screenWidth = bytes[6] | (static_cast<uint64_t>(bytes[7]) << 8);
    const uint64_t screenHeight = bytes[8] | (static_cast<uint64_t>(bytes[9]) << 8);
    if (!sizeAllowed(screenWidth, screenHeight, error)) return false;
    const auto colourTable = [](uint8_t flags) {
        return (flags & 0x80) ? std::size_t{3} << ((flags & 0x07) + 1) : std::size_t{0};
    };
    std::size_t i = 13 + colourTable(bytes[10]);
    const auto skipSubBlocks = [&] {
        while (i < bytes.size()) {
            const std::size_t length = bytes[i++];
            if (length == 0) return;
            i += length;
        }
    };
    bool framed = false;
    while (i < bytes.size()) {
        const uint8_t introducer = bytes[i++];
        if (introducer == ';' && framed) break;
        if (introducer == '!') {
            ++i;  // the extension's label
            skipSubBlocks();
        } else if (introducer == ',') {
            if (i + 9 > bytes.size()) break;
            const uint64_t width = bytes[i + 4] | (static_cast<uint64_t>(bytes[i + 5]) << 8);
            const uint64_t height = bytes[i + 6] | (static_cast<uint64_t>(bytes[i + 7]) << 8);
            if (!sizeAllowed(width, height, error)) return false;
            framed = true;
            i += 9 + colourTable(bytes[i + 8]) + 1;  // descriptor, colours, LZW code size
            skipSubBlocks();
        }
    }
    if (!framed) setError(error, "invalid GIF image: it holds no frame");
    return framed;
}

std::optional<RgbaImage> toRgba(SDL_Surface* loaded, std::string* error) {
    if (!loaded) {
        setError(error, IMG_GetError());
        return std::nullopt;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        setError(error, SDL_GetError());
        return std::nullopt;
    }
    RgbaImage image;
    image.width = rgba->w;
    image.height = rgba->h;
    image.pixels.resize(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(
            image.pixels.data() + static_cast<std::size_t>(y) * rgba->w * 4,
            static_cast<const uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
            static_cast<std::size_t>(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return image;
}

std::optional<RgbaImage> decodeWithSdl(std::span<const uint8_t> bytes, const char* type,
                                       std::string* error) {
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) {
        setError(error, SDL_GetError());
        return std::nullopt;
    }
    // Typed: SDL_image does not guess among all its other formats.
    return toRgba(IMG_LoadTyped_RW(stream, 1, type), error);
}

bool startsWith(std::span<const uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() &&
           std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::optional<RgbaImage> readImageFile(const std::filesystem::path& path, std::string* error) {
    if (std::optional<RgbaImage> image; ImagePrefetch::take(path, image, error)) return image;
    std::string reason;
    auto bytes = Files::readBytes(path, MAX_IMAGE_FILE_BYTES, &reason);
    if (!bytes) {
        setError(error, "the file " + reason);
        return std::nullopt;
    }
    return decodeImage(*bytes, error);
}

std::optional<RgbaImage> decodeImage(std::span<const uint8_t> bytes, std::string* error) {
    if (bytes.size() > MAX_IMAGE_FILE_BYTES) {
        setError(error,
                 "the data is larger than " + std::to_string(MAX_IMAGE_FILE_BYTES) + " bytes");
        return std::nullopt;
    }
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n")) return decodePng(bytes, error);
    if (startsWith(bytes, "\xFF\xD8")) {
        uint64_t width = 0, height = 0;
        if (!jpegSize(bytes, &width, &height)) {
            setError(error, "invalid JPEG image: no frame header before the image data");
            return std::nullopt;
        }
        if (!sizeAllowed(width, height, error)) return std::nullopt;
        return decodeWithSdl(bytes, "JPG", error);
    }
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) {
        if (!gifFramesAllowed(bytes, error)) return std::nullopt;
        return decodeWithSdl(bytes, "GIF", error);
    }
    setError(error, "not a PNG, JPEG or GIF image");
    return std::nullopt;
}

}  // namespace platform
