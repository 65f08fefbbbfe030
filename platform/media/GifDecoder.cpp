/*
 * Decodes the first frame of a GIF held in memory into RGBA pixels with giflib. decodeGif opens
 * the data through readGif and refuses an oversized logical screen. It then walks the records,
 * reading each extension through to its end and keeping the transparent index of a graphics
 * control block. The first image descriptor hands over to decodeFrame, which checks the frame's
 * size and paints its rows in rowOrder's order. The GifFile handle closes the giflib decoder on
 * every return.
 */
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/media/ImageDecoders.h"

namespace platform::imagedecoders {

namespace {

struct GifSource {
    const uint8_t* data;
    std::size_t size;
    std::size_t position;
};

int readGif(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    // A negative length counts as zero. Near the end of the data fewer bytes than asked are
    // copied, and the count returned is what was copied, 0 once the end is reached.
    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max(length, 0)), source->size - source->position);
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
    return static_cast<int>(count);
}

struct CloseGif {
    void operator()(GifFileType* gif) const {
        int status = 0;
        DGifCloseFile(gif, &status);
    }
};
using GifFile = std::unique_ptr<GifFileType, CloseGif>;

std::string gifFailure(int code) {
    const char* text = GifErrorString(code);
    return std::string("invalid GIF image: ") + (text ? text : "unreadable data");
}

// The frame's colour indices as straight RGBA: the transparent index keeps
// its colour at alpha 0; without a colour table, or past its end, black.
void paintRow(const std::vector<GifByteType>& indices, const ColorMapObject* colours,
              int transparent, uint8_t* out) {
    for (std::size_t x = 0; x < indices.size(); ++x, out += 4) {
        const int index = indices[x];
        // An index at or past ColorCount, or a frame with no colour table at all, paints black;
        // alpha is decided separately below.
        if (colours && index < colours->ColorCount) {
            const GifColorType& colour = colours->Colors[index];
            out[0] = colour.Red;
            out[1] = colour.Green;
            out[2] = colour.Blue;
        } else {
            out[0] = out[1] = out[2] = 0;
        }
        out[3] = index == transparent ? 0 : 255;
    }
}

// The rows of an interlaced frame arrive in four passes.
std::vector<int> rowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) order.push_back(y);
        return order;
    }
    // Start rows and steps of the four passes. For a height of 10 the rows come as 0, 8, then 4,
    // then 2, 6, then 1, 3, 5, 7, 9, so each row is filled once.
    constexpr int kStart[] = {0, 4, 2, 1};
    constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
    return order;
}

// The first frame, once giflib has read its descriptor (and with it its
// size). Damaged or short image data gives the picture as far as it goes:
// what follows keeps colour index 0.
std::optional<RgbaImage> decodeFrame(GifFileType* gif, int transparent, std::string* error) {
    const GifImageDesc& frame = gif->Image;
    if (frame.Width <= 0 || frame.Height <= 0) {
        setError(error, "invalid GIF image: its first frame is " + std::to_string(frame.Width) +
                            "x" + std::to_string(frame.Height) + " pixels");
        return std::nullopt;
    }
    // Checked again here because the frame's own size can differ from the logical screen checked
    // in decodeGif.
    if (!sizeAllowed(static_cast<uint64_t>(frame.Width), static_cast<uint64_t>(frame.Height),
                     error))
        return std::nullopt;
    // A local colour table wins over the global one; both may be null, and paintRow then paints
    // black.
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    const std::size_t width = static_cast<std::size_t>(frame.Width);
    RgbaImage image;
    image.width = frame.Width;
    image.height = frame.Height;
    // Both sides are at most MAX_TEXTURE_SIZE here, so the largest buffer is 4096 x 4096 x 4 bytes
    // and the product cannot overflow.
    image.pixels.resize(width * static_cast<std::size_t>(frame.Height) * 4);
    std::vector<GifByteType> indices(width);
    bool dataLeft = true;
    for (int y : rowOrder(frame.Height, frame.Interlace)) {
        // The row is cleared each time, so a row giflib could not fill stays at index 0, and so
        // does every row after the first failure. Once a read fails, no further line is asked for.
        std::fill(indices.begin(), indices.end(), 0);
        if (dataLeft) dataLeft = DGifGetLine(gif, indices.data(), frame.Width) == GIF_OK;
        // The image takes the frame's size; the frame's offset on the logical screen is not
        // applied.
        paintRow(indices, colours, transparent, image.pixels.data() + y * width * 4);
    }
    return image;
}

}  // namespace

std::optional<RgbaImage> decodeGif(std::span<const uint8_t> bytes, std::string* error) {
    // source is declared before gif, so it outlives the giflib handle that reads through a pointer
    // to it.
    GifSource source{bytes.data(), bytes.size(), 0};
    int status = 0;
    GifFile gif(DGifOpen(&source, readGif, &status));
    if (!gif) {
        setError(error, gifFailure(status));
        return std::nullopt;
    }
    if (!sizeAllowed(static_cast<uint64_t>(gif->SWidth), static_cast<uint64_t>(gif->SHeight),
                     error))
        return std::nullopt;
    // The last graphics control block before the image sets this; without one it stays
    // NO_TRANSPARENT_COLOR.
    int transparent = NO_TRANSPARENT_COLOR;
    while (true) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
            // A stray byte between blocks is passed over; the end of the
            // data is not.
            if (gif->Error == D_GIF_ERR_WRONG_RECORD) continue;
            setError(error, gifFailure(gif->Error));
            return std::nullopt;
        }
        if (record == TERMINATE_RECORD_TYPE) {
            setError(error, "invalid GIF image: it holds no frame");
            return std::nullopt;
        }
        if (record == IMAGE_DESC_RECORD_TYPE) {
            // giflib reads the descriptor, its colour table and the LZW
            // code size here; it takes nothing for the pixels.
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
                setError(error, gifFailure(gif->Error));
                return std::nullopt;
            }
            return decodeFrame(gif.get(), transparent, error);
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) {
                setError(error, gifFailure(gif->Error));
                return std::nullopt;
            }
            GraphicsControlBlock control;
            // block[0] is the sub-block's length; fewer than 4 bytes cannot hold a graphics
            // control block.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 &&
                DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transparent = control.TransparentColor;
            // The remaining sub-blocks are read until giflib gives null, so that the next record
            // type is read from the right place.
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                    setError(error, gifFailure(gif->Error));
                    return std::nullopt;
                }
            }
        }
    }
}

}  // namespace platform::imagedecoders
