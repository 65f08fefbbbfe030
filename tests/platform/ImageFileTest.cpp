#include "platform/media/ImageFile.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gif_lib.h>
#include <zlib.h>

#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Png.h"
#include "platform/gpu/TextureLimits.h"
#include "tests/support/AllocationMeter.h"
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

namespace {

// A JPEG segment: marker, big-endian length, contents.
void segment(Bytes& out, uint8_t marker, const Bytes& contents) {
    out.insert(out.end(), {0xFF, marker, static_cast<uint8_t>((contents.size() + 2) >> 8),
                           static_cast<uint8_t>(contents.size() + 2)});
    out.insert(out.end(), contents.begin(), contents.end());
}

// The start of a JPEG up to its first scan's header: a frame (`frameMarker`:
// 0xC0 baseline, 0xC2 progressive) of `components` components, none
// subsampled, and a scan of the first component. What the scan's data holds
// does not matter for what the tests below need of it.
Bytes jpegStart(uint8_t frameMarker, uint16_t width, uint16_t height, uint8_t components,
                const Bytes& beforeFrame = {}) {
    Bytes out = {0xFF, 0xD8};
    out.insert(out.end(), beforeFrame.begin(), beforeFrame.end());
    Bytes frame = {8,
                   static_cast<uint8_t>(height >> 8),
                   static_cast<uint8_t>(height),
                   static_cast<uint8_t>(width >> 8),
                   static_cast<uint8_t>(width),
                   components};
    for (uint8_t c = 1; c <= components; ++c) frame.insert(frame.end(), {c, 0x11, 0});
    segment(out, frameMarker, frame);
    segment(out, 0xDA, {1, 1, 0x00, 0, frameMarker == 0xC0 ? uint8_t{63} : uint8_t{0}, 0});
    return out;
}

// GIF blocks: a screen of 1 x 1 without colours, and a frame descriptor.
Bytes gifScreen() {
    return {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
}
Bytes gifFrame(uint16_t width, uint16_t height) {
    return {',',
            0,
            0,
            0,
            0,
            static_cast<uint8_t>(width),
            static_cast<uint8_t>(width >> 8),
            static_cast<uint8_t>(height),
            static_cast<uint8_t>(height >> 8),
            0};
}

// A first frame the decoder cannot decode (`codeSize` past LZW's, or a frame
// of no pixels) whose data block holds a whole 20000 x 20000 frame: a reader
// that goes on after the bad frame from its data finds that one.
Bytes gifWithHiddenFrame(uint16_t firstWidth, uint16_t firstHeight, uint8_t codeSize) {
    Bytes out = gifScreen();
    const Bytes first = gifFrame(firstWidth, firstHeight);
    out.insert(out.end(), first.begin(), first.end());
    out.push_back(codeSize);
    Bytes hidden = gifFrame(20000, 20000);
    hidden.insert(hidden.end(), {2, 2, 0x4C, 0x01, 0});
    out.push_back(static_cast<uint8_t>(hidden.size()));
    out.insert(out.end(), hidden.begin(), hidden.end());
    out.insert(out.end(), {0, ';'});
    return out;
}

struct HostileImage {
    std::string name;
    Bytes bytes;
    std::string reason;  // found in the error
};

// Each of these made a decoder spin, take gigabytes, or is simply broken.
std::vector<HostileImage> hostileImages() {
    std::vector<HostileImage> images;
    Bytes hugeText = signature();
    chunk(hugeText, "IHDR", ihdr(1, 1, 8, 6));
    chunk(hugeText, "tEXt", Bytes(60, 0), 0x01000000);  // declares 16 MB, holds 60 bytes
    images.push_back({"huge text chunk", hugeText, "invalid PNG image: the file ends early"});
    Bytes hugeTime = signature();
    chunk(hugeTime, "IHDR", ihdr(1, 1, 8, 6));
    chunk(hugeTime, "tIME", Bytes(60, 0), 0x7FFFFFF0);
    images.push_back({"huge time chunk", hugeTime, "invalid PNG image: the file ends early"});
    Bytes endsEarly = signature();
    chunk(endsEarly, "IHDR", ihdr(4, 4, 8, 6));
    images.push_back({"PNG ends early", endsEarly, "invalid PNG image: the file ends early"});
    Bytes huge = signature();
    chunk(huge, "IHDR", ihdr(16384, 16384, 8, 6));
    chunk(huge, "IEND", {});
    images.push_back(
        {"huge PNG", huge, "16384x16384 pixels, more than the largest texture (4096x4096)"});
    Bytes tooShort = signature();
    chunk(tooShort, "IHDR", ihdr(4096, 4096, 8, 6));
    chunk(tooShort, "IDAT", deflate(Bytes(16, 0)));
    chunk(tooShort, "IEND", {});
    images.push_back({"short PNG data", tooShort, "the file is too short for 4096x4096 pixels"});
    Bytes badCrc = png(1, 1, 8, 6, {{1, 2, 3, 4}});
    badCrc[29] ^= 0xFF;  // the header's CRC
    images.push_back({"bad CRC", badCrc, "invalid PNG image: IHDR: CRC error"});

    images.push_back({"huge JPEG", jpegStart(0xC0, 20000, 20000, 3, {0xFF, 0xE0, 0, 4, 0, 0}),
                      "20000x20000 pixels, more than the largest texture"});
    // A stray byte before the frame header: the decoder passes over it.
    images.push_back({"huge JPEG after a stray byte", jpegStart(0xC0, 20000, 20000, 3, {0x00}),
                      "20000x20000 pixels, more than the largest texture"});
    images.push_back({"JPEG scan before its frame",
                      {0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0xFF, 0xC0, 0, 11, 8, 0x4E, 0x20},
                      "invalid JPEG image: Invalid JPEG file structure: SOS before SOF"});
    // Within the largest texture, but a progressive picture keeps all its
    // coefficients: 4096 x 4096 x 3 of them take 96 MB.
    images.push_back({"progressive JPEG of three full channels", jpegStart(0xC2, 4096, 4096, 3),
                      "invalid JPEG image: decoding it takes more than 64 MB"});
    // A progressive picture decodes once per scan: 600 empty scans.
    Bytes tables = {0xFF, 0xDB, 0, 67, 0};
    tables.resize(tables.size() + 64, 1);
    // One DC code: a single bit for "no difference".
    const Bytes dcTable = {0xFF, 0xC4, 0, 20, 0x00, 1, 0, 0, 0, 0, 0,
                           0,    0,    0, 0,  0,    0, 0, 0, 0, 0, 0};
    tables.insert(tables.end(), dcTable.begin(), dcTable.end());
    Bytes manyScans = jpegStart(0xC2, 64, 64, 1, tables);
    for (int scan = 0; scan < 600; ++scan) segment(manyScans, 0xDA, {1, 1, 0x00, 0, 0, 0});
    manyScans.insert(manyScans.end(), {0xFF, 0xD9});
    images.push_back({"JPEG of many scans", manyScans, "invalid JPEG image: more than 500 scans"});

    images.push_back({"huge GIF screen",
                      {'G', 'I', 'F', '8', '9', 'a', 0x88, 0x13, 0x0A, 0x00, 0, 0, 0},
                      "5000x10 pixels, more than the largest texture"});
    // A small screen whose one frame, after a graphic control block and a
    // stray byte, is 5000 pixels wide: the decoder allocates for the frame.
    images.push_back({"huge GIF frame",
                      {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0,    0,    0, '!', 0xF9, 4, 0,
                       0,   0,   0,   0,   0,   ',', 0, 0, 0, 0, 0x88, 0x13, 1, 0,   0,    2, 0},
                      "5000x1 pixels, more than the largest texture"});
    images.push_back({"GIF without a frame",
                      {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'},
                      "invalid GIF image: it holds no frame"});
    images.push_back({"GIF frame of an LZW code size past 12", gifWithHiddenFrame(1, 1, 13),
                      "invalid GIF image:"});
    images.push_back({"GIF frame of no pixels", gifWithHiddenFrame(0, 0, 2),
                      "invalid GIF image: its first frame is 0x0 pixels"});
    return images;
}

constexpr int kLargest = platform::gpu::MAX_TEXTURE_SIZE;

// Pictures of the largest size, each made by its format's own encoder: one
// grey level, so that each file stays small.
Bytes largestPng() {
    const std::size_t stride = kLargest + 1;
    Bytes raw(stride * kLargest, 90);
    for (std::size_t y = 0; y < kLargest; ++y) raw[y * stride] = 0;  // no filter
    Bytes out = signature();
    chunk(out, "IHDR", ihdr(kLargest, kLargest, 8, 0));
    chunk(out, "IDAT", deflate(raw));
    chunk(out, "IEND", {});
    return out;
}

Bytes largestJpeg() {
    jpeg_compress_struct encoder;
    jpeg_error_mgr errors;
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &data, &size);
    encoder.image_width = encoder.image_height = kLargest;
    encoder.input_components = 1;
    encoder.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&encoder);
    jpeg_start_compress(&encoder, TRUE);
    Bytes row(kLargest, 90);
    JSAMPROW rows[] = {row.data()};
    while (encoder.next_scanline < encoder.image_height) jpeg_write_scanlines(&encoder, rows, 1);
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    Bytes out(data, data + size);
    std::free(data);
    return out;
}

int writeGif(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<Bytes*>(gif->UserData)
        ->insert(static_cast<Bytes*>(gif->UserData)->end(), data, data + length);
    return length;
}

Bytes largestGif() {
    Bytes out;
    int status = 0;
    GifFileType* gif = EGifOpen(&out, writeGif, &status);
    GifColorType colours[] = {{90, 90, 90}, {0, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    EGifPutScreenDesc(gif, kLargest, kLargest, 1, 0, map);
    EGifPutImageDesc(gif, 0, 0, kLargest, kLargest, false, nullptr);
    std::vector<GifPixelType> row(kLargest, 0);
    for (int y = 0; y < kLargest; ++y) EGifPutLine(gif, row.data(), kLargest);
    EGifCloseFile(gif, &status);
    GifFreeMapObject(map);
    return out;
}

}  // namespace

// Reading a file of at most a megabyte never takes more memory than the
// largest picture and the decoder's working limit allow, whatever it holds:
// the decoders refuse what is too large before they take memory for it.
TEST(ImageFile, NoFileTakesMoreMemoryThanTheLargestPictureAllows) {
    constexpr std::size_t kPixels = static_cast<std::size_t>(kLargest) * kLargest * 4;
    constexpr std::size_t kAllowed = kPixels + platform::MAX_DECODER_WORKING_BYTES + (1u << 20);
    for (const auto& image : hostileImages()) {
        SCOPED_TRACE(image.name);
        ASSERT_LE(image.bytes.size(), 1u << 20);
        testsupport::AllocationMeter meter;
        EXPECT_FALSE(decode(image.bytes, nullptr));
        EXPECT_LE(meter.peakBytes(), kAllowed);
    }
    const std::pair<const char*, Bytes> largest[] = {
        {"PNG", largestPng()}, {"JPEG", largestJpeg()}, {"GIF", largestGif()}};
    for (const auto& [format, bytes] : largest) {
        SCOPED_TRACE(format);
        ASSERT_LE(bytes.size(), 1u << 20);
        std::string error;
        testsupport::AllocationMeter meter;
        auto picture = decode(bytes, &error);
        const std::size_t peak = meter.peakBytes();
        ASSERT_TRUE(picture) << error;
        EXPECT_EQ(picture->width, kLargest);
        EXPECT_EQ(picture->height, kLargest);
        EXPECT_EQ(picture->argbAt(kLargest - 1, kLargest - 1) & 0xFFFFFF, 0x5A5A5Au);
        // The meter sees the picture's own pixels...
        EXPECT_GE(peak, kPixels);
        // ...and nothing beyond what is allowed.
        EXPECT_LE(peak, kAllowed);
    }
}

// Every hostile file fails at once, with a reason.
TEST(ImageFile, HostileImagesFailFastWithAReason) {
    for (const auto& image : hostileImages()) {
        SCOPED_TRACE(image.name);
        std::string error;
        EXPECT_FALSE(decode(image.bytes, &error));
        EXPECT_NE(error.find(image.reason), std::string::npos) << error;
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
