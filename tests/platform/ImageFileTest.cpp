#include "platform/media/ImageFile.h"

#include <SDL.h>
#include <SDL_image.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Png.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// One chunk; `declared` overrides the length field (the data stays as given).
void chunk(Bytes& out, const std::string& type, const Bytes& data, int64_t declared = -1) {
    put32(out,
          declared >= 0 ? static_cast<uint32_t>(declared) : static_cast<uint32_t>(data.size()));
    Bytes body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

Bytes signature() {
    return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
}

Bytes ihdr(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType) {
    Bytes data;
    put32(data, width);
    put32(data, height);
    data.insert(data.end(), {bitDepth, colorType, 0, 0, 0});
    return data;
}

Bytes deflate(const Bytes& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    out.resize(size);
    return out;
}

// A whole PNG from unfiltered rows of the given layout.
Bytes png(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType,
          const std::vector<Bytes>& rows,
          const std::vector<std::pair<std::string, Bytes>>& extra = {}) {
    Bytes out = signature();
    chunk(out, "IHDR", ihdr(width, height, bitDepth, colorType));
    for (const auto& [type, data] : extra) chunk(out, type, data);
    Bytes raw;
    for (const auto& row : rows) {
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    chunk(out, "IDAT", deflate(raw));
    chunk(out, "IEND", {});
    return out;
}

std::optional<platform::RgbaImage> decode(const Bytes& bytes, std::string* error) {
    return platform::decodeImage(bytes, error);
}

}  // namespace

TEST(ImageFile, DecodesPngLayoutsToStraightRgba) {
    std::string error;
    // RGBA, 2 x 1.
    auto rgba = decode(png(2, 1, 8, 6, {{10, 20, 30, 40, 50, 60, 70, 255}}), &error);
    ASSERT_TRUE(rgba) << error;
    EXPECT_EQ(rgba->pixels, (Bytes{10, 20, 30, 40, 50, 60, 70, 255}));
    // Grey, palette with transparency, 16-bit RGB: all come out as RGBA8.
    auto grey = decode(png(1, 1, 8, 0, {{128}}), &error);
    ASSERT_TRUE(grey) << error;
    EXPECT_EQ(grey->pixels, (Bytes{128, 128, 128, 255}));
    auto palette = decode(
        png(2, 1, 8, 3, {{0, 1}}, {{"PLTE", {255, 0, 0, 0, 0, 255}}, {"tRNS", {0}}}), &error);
    ASSERT_TRUE(palette) << error;
    EXPECT_EQ(palette->pixels, (Bytes{255, 0, 0, 0, 0, 0, 255, 255}));
    auto wide = decode(png(1, 1, 16, 2, {{1, 0, 2, 0, 3, 0}}), &error);
    ASSERT_TRUE(wide) << error;
    EXPECT_EQ(wide->pixels, (Bytes{1, 2, 3, 255}));

    // What the platform writes reads back the same.
    testsupport::TempDir dir;
    platform::RgbaImage written{3, 2, {}};
    for (int i = 0; i < 3 * 2; ++i)
        written.pixels.insert(written.pixels.end(), {uint8_t(i * 40), uint8_t(200 - i), 7, 255});
    ASSERT_TRUE(platform::savePng(dir.path() / "out.png", written));
    auto read = platform::readImageFile(dir.path() / "out.png", &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->width, 3);
    EXPECT_EQ(read->pixels, written.pixels);
}

// Each of these made the decoder spin, take gigabytes, or is simply broken:
// all fail at once with a reason.
TEST(ImageFile, HostileImagesFailFastWithAReason) {
    Bytes hugeText = signature();
    chunk(hugeText, "IHDR", ihdr(1, 1, 8, 6));
    chunk(hugeText, "tEXt", Bytes(60, 0), 0x01000000);  // declares 16 MB, holds 60 bytes
    Bytes hugeTime = signature();
    chunk(hugeTime, "IHDR", ihdr(1, 1, 8, 6));
    chunk(hugeTime, "tIME", Bytes(60, 0), 0x7FFFFFF0);
    Bytes endsEarly = signature();
    chunk(endsEarly, "IHDR", ihdr(4, 4, 8, 6));
    Bytes huge = signature();
    chunk(huge, "IHDR", ihdr(16384, 16384, 8, 6));
    chunk(huge, "IEND", {});
    Bytes tooShort = signature();
    chunk(tooShort, "IHDR", ihdr(4096, 4096, 8, 6));
    chunk(tooShort, "IDAT", deflate(Bytes(16, 0)));
    chunk(tooShort, "IEND", {});
    Bytes badCrc = png(1, 1, 8, 6, {{1, 2, 3, 4}});
    badCrc[29] ^= 0xFF;  // the header's CRC
    // A JPEG and a GIF whose headers declare pictures beyond the largest texture.
    Bytes bigJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0,    4,    0, 0, 0xFF, 0xC0, 0,
                     11,   8,    0x4E, 0x20, 0x4E, 0x20, 3, 1, 0x22, 0};
    Bytes bigGif = {'G', 'I', 'F', '8', '9', 'a', 0x88, 0x13, 0x0A, 0x00, 0, 0, 0};
    // A small screen whose one frame, after a graphic control block, is 5000
    // pixels wide: the decoder allocates for the frame.
    Bytes bigGifFrame = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0,    0,    0, '!', 0xF9, 4, 0,
                         0,   0,   0,   0,   0,   ',', 0, 0, 0, 0, 0x88, 0x13, 1, 0,   0,    2, 0};
    Bytes noGifFrame = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'};
    // A stray byte before the frame header: the decoder passes over it.
    Bytes strayJpeg = {0xFF, 0xD8, 0x00, 0xFF, 0xC0, 0, 11,   8,
                       0x4E, 0x20, 0x4E, 0x20, 3,    1, 0x22, 0};
    Bytes scanFirstJpeg = {0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0xFF, 0xC0, 0, 11, 8, 0x4E, 0x20};

    const std::pair<const Bytes*, std::string> cases[] = {
        {&hugeText, "invalid PNG image: the file ends early"},
        {&hugeTime, "invalid PNG image: the file ends early"},
        {&endsEarly, "invalid PNG image: the file ends early"},
        {&huge, "16384x16384 pixels, more than the largest texture (4096x4096)"},
        {&tooShort, "the file is too short for 4096x4096 pixels"},
        {&badCrc, "invalid PNG image: IHDR: CRC error"},
        {&bigJpeg, "20000x20000 pixels, more than the largest texture"},
        {&bigGif, "5000x10 pixels, more than the largest texture"},
        {&bigGifFrame, "5000x1 pixels, more than the largest texture"},
        {&noGifFrame, "invalid GIF image: it holds no frame"},
        {&strayJpeg, "20000x20000 pixels, more than the largest texture"},
        {&scanFirstJpeg, "invalid JPEG image: no frame header before the image data"},
    };
    for (const auto& [bytes, reason] : cases) {
        SCOPED_TRACE(reason);
        std::string error;
        EXPECT_FALSE(decode(*bytes, &error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(decode({'B', 'M', 0, 0}, &error));
    EXPECT_EQ(error, "not a PNG, JPEG or GIF image");
}

// The frame walks of the size checks let well-formed GIF and JPEG files
// through to the decoder.
TEST(ImageFile, DecodesGifAndJpegFrames) {
    // 1 x 1, a two-colour table, a comment block, then one frame whose LZW
    // codes are clear, colour 1, end.
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1,    0, 1,   0,    0x80, 0,   0,  10,
                       20,  30,  200, 100, 50,  '!', 0xFE, 2, 'h', 'i',  0,    ',', 0,  0,
                       0,   0,   1,   0,   1,   0,   0,    2, 2,   0x4C, 0x01, 0,   ';'};
    std::string error;
    auto decoded = decode(gif, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->pixels, (Bytes{200, 100, 50, 255}));

    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 4, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 0, 200, 0, 255));
    Bytes jpeg(4096);
    SDL_RWops* out = SDL_RWFromMem(jpeg.data(), static_cast<int>(jpeg.size()));
    ASSERT_EQ(IMG_SaveJPG_RW(surface, out, 0, 90), 0) << IMG_GetError();
    jpeg.resize(static_cast<std::size_t>(SDL_RWtell(out)));
    SDL_RWclose(out);
    SDL_FreeSurface(surface);
    decoded = decode(jpeg, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->width, 8);
    EXPECT_EQ(decoded->height, 4);
    EXPECT_NEAR(decoded->pixels[1], 200, 8);
}
