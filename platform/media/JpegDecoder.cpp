#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/media/ImageDecoders.h"
#include "platform/media/ImageFile.h"

namespace platform::imagedecoders {

namespace {

// A progressive picture is decoded once per scan: a few dozen make any real
// picture, and a file of tiny scans must not keep the decoder going for
// minutes. Common JPEG tools stop at the same number.
constexpr int kMaxScans = 500;

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct JpegProgress {
    jpeg_progress_mgr manager;
    JpegFailure* failure;
};

[[noreturn]] void jpegExit(j_common_ptr info) {
    auto* failure = reinterpret_cast<JpegFailure*>(info->err);
    // Past its memory limit the decoder would move its buffers to a file.
    if (info->err->msg_code == JERR_NO_BACKING_STORE)
        std::snprintf(failure->message, sizeof failure->message,
                      "decoding it takes more than %zu MB", MAX_DECODER_WORKING_BYTES >> 20);
    else
        info->err->format_message(info, failure->message);
    std::longjmp(failure->jump, 1);
}

// Damaged data the decoder gets past (stray bytes, a missing end) only
// warns: the picture is shown as far as it goes, as on the runtime.
void jpegMessage(j_common_ptr, int) {}

void jpegProgress(j_common_ptr info) {
    auto* decoder = reinterpret_cast<j_decompress_ptr>(info);
    if (decoder->input_scan_number <= kMaxScans) return;
    auto* failure = reinterpret_cast<JpegProgress*>(info->progress)->failure;
    std::snprintf(failure->message, sizeof failure->message, "more than %d scans", kMaxScans);
    std::longjmp(failure->jump, 1);
}

// Adobe's CMYK is stored inverted: each channel times the inverted black.
void cmykToRgba(uint8_t* row, std::size_t width, bool inverted) {
    for (std::size_t x = 0; x < width; ++x) {
        uint8_t* p = row + x * 4;
        int c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        p[0] = static_cast<uint8_t>(c * k / 255);
        p[1] = static_cast<uint8_t>(m * k / 255);
        p[2] = static_cast<uint8_t>(y * k / 255);
        p[3] = 255;
    }
}

// Only plain data lives in this frame between setjmp and a longjmp from
// the decoder; the pixels and the row pointers belong to the caller.
bool decodeJpegInto(std::span<const uint8_t> bytes, RgbaImage& image, std::vector<JSAMPROW>& rows,
                    std::string* error) {
    jpeg_decompress_struct decoder;
    JpegFailure failure;
    JpegProgress progress;
    decoder.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegExit;
    failure.manager.emit_message = jpegMessage;
    failure.message[0] = '\0';
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&decoder);
        setError(error, std::string("invalid JPEG image: ") + failure.message);
        return false;
    }
    jpeg_create_decompress(&decoder);
    // The decoder keeps its large buffers (a multi-scan picture's
    // coefficients) within this, and refuses a picture that needs more.
    decoder.mem->max_memory_to_use = static_cast<long>(MAX_DECODER_WORKING_BYTES);
    progress.manager.progress_monitor = jpegProgress;
    progress.failure = &failure;
    decoder.progress = &progress.manager;
    jpeg_mem_src(&decoder, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&decoder, TRUE);
    if (!sizeAllowed(decoder.image_width, decoder.image_height, error)) {
        jpeg_destroy_decompress(&decoder);
        return false;
    }
    const bool cmyk = decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK;
    decoder.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&decoder);
    const std::size_t width = decoder.output_width;
    const std::size_t height = decoder.output_height;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(width * height * 4);
    rows.resize(height);
    for (std::size_t y = 0; y < height; ++y) rows[y] = image.pixels.data() + y * width * 4;
    while (decoder.output_scanline < decoder.output_height)
        jpeg_read_scanlines(&decoder, rows.data() + decoder.output_scanline,
                            decoder.output_height - decoder.output_scanline);
    if (cmyk)
        for (std::size_t y = 0; y < height; ++y)
            cmykToRgba(rows[y], width, decoder.saw_Adobe_marker);
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    return true;
}

}  // namespace

std::optional<RgbaImage> decodeJpeg(std::span<const uint8_t> bytes, std::string* error) {
    RgbaImage image;
    std::vector<JSAMPROW> rows;
    if (!decodeJpegInto(bytes, image, rows, error)) return std::nullopt;
    return image;
}

}  // namespace platform::imagedecoders
