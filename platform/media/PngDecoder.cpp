#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gpu/TextureLimits.h"
#include "platform/media/ImageDecoders.h"

namespace platform::imagedecoders {

namespace {

constexpr int kMaxSide = gpu::MAX_TEXTURE_SIZE;
// deflate never packs more than about 1032 bytes into one: image data
// shorter than that share of its rows cannot hold them.
constexpr std::size_t kMaxDeflateRatio = 1032;

// A short read is an error (a chunk that declares more than the file holds
// must not be skipped through nothing), the size libpng read from the header
// is checked before any pixel is decoded, and libpng's own limits are set.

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
    // libpng refuses a larger header itself; the check after the header
    // gives the reason in our words.
    png_set_user_limits(png, kMaxSide, kMaxSide);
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

}  // namespace

std::optional<RgbaImage> decodePng(std::span<const uint8_t> bytes, std::string* error) {
    // The header chunk comes first: a size too large is named here, before
    // libpng reads any further. libpng refuses it in any case (its user
    // limits), and what it reads is what lets a picture through.
    if (bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0 &&
        !sizeAllowed(bigEndian32(bytes.data() + 16), bigEndian32(bytes.data() + 20), error))
        return std::nullopt;
    PngReader reader{bytes.data(), bytes.size(), 0, {}};
    RgbaImage image;
    std::vector<png_bytep> rows;
    if (!decodePngInto(reader, image, rows, error)) return std::nullopt;
    return image;
}

}  // namespace platform::imagedecoders
