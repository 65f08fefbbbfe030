/*
 * Keeps a bitmap as straight RGBA bytes while every public call speaks 0xAARRGGBB, converting
 * through putArgb on writes. An opaque bitmap forces alpha to 0xFF in the constructor's fill,
 * setPixel32, fillRect, copyPixels and drawScaled. Coordinates outside the bitmap are clipped or
 * ignored rather than rejected. drawScaled blends the source over the existing pixels, while the
 * other writers replace them.
 */
#include "platform/display/BitmapData.h"

#include <algorithm>
#include <cmath>

#include "platform/Errors.h"
#include "platform/media/ImageFile.h"

namespace platform {

namespace {

// Reorders ARGB into the RGBA byte order of the pixels: 0x80FF0000 becomes the bytes FF 00 00 80.
void putArgb(uint8_t* p, uint32_t argb) {
    p[0] = static_cast<uint8_t>(argb >> 16);
    p[1] = static_cast<uint8_t>(argb >> 8);
    p[2] = static_cast<uint8_t>(argb);
    p[3] = static_cast<uint8_t>(argb >> 24);
}

}  // namespace

BitmapData::BitmapData(int width, int height, bool transparent, uint32_t fillColor)
    : mTransparent(transparent) {
    // Zero or negative sizes are refused before allocating. The byte count is computed in
    // std::size_t, so large dimensions do not overflow int.
    if (width <= 0 || height <= 0) throw ArgumentError("Invalid BitmapData.", 2015);
    mImage.width = width;
    mImage.height = height;
    mImage.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    fillRect(0, 0, width, height, transparent ? fillColor : (fillColor | 0xFF000000u));
}

BitmapData::BitmapData(RgbaImage image) : mImage(std::move(image)) {}

std::shared_ptr<BitmapData> BitmapData::fromFile(const std::filesystem::path& path) {
    std::string error;
    auto image = readImageFile(path, &error);
    // A decoded image with no pixels also counts as a failure; the decoder's message is appended
    // only when it gave one.
    if (!image || image->width <= 0 || image->height <= 0)
        throw IOError("Cannot decode image \"" + path.string() + "\"" +
                      (error.empty() ? "" : ": " + error));
    return std::make_shared<BitmapData>(std::move(*image));
}

uint32_t BitmapData::getPixel32(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
    return mImage.argbAt(x, y);
}

void BitmapData::setPixel32(int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    // Writes outside the bitmap are ignored, and an opaque bitmap keeps alpha 0xFF whatever the
    // argument says.
    if (!mTransparent) argb |= 0xFF000000u;
    putArgb(&mImage.pixels[(static_cast<std::size_t>(y) * width() + x) * 4], argb);
}

void BitmapData::fillRect(int x, int y, int w, int h, uint32_t argb) {
    // Clips the rectangle to the bitmap: x = -5 with w = 10 on a width of 8 fills columns 0 to 4.
    // A negative w or h leaves nothing to fill.
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(width(), x + w), y1 = std::min(height(), y + h);
    if (!mTransparent) argb |= 0xFF000000u;
    for (int row = y0; row < y1; ++row)
        for (int col = x0; col < x1; ++col)
            putArgb(&mImage.pixels[(static_cast<std::size_t>(row) * width() + col) * 4], argb);
}

void BitmapData::copyPixels(const BitmapData& source, int sourceX, int sourceY, int w, int h,
                            int destX, int destY) {
    // Clip against the source, then against this bitmap.
    if (sourceX < 0) w += sourceX, destX -= sourceX, sourceX = 0;
    if (sourceY < 0) h += sourceY, destY -= sourceY, sourceY = 0;
    if (destX < 0) w += destX, sourceX -= destX, destX = 0;
    if (destY < 0) h += destY, sourceY -= destY, destY = 0;
    // The lines above shift both corners together, so sourceX = -2, w = 10, destX = 3 became
    // sourceX = 0, w = 8, destX = 5. Here the width is cut to what remains in both bitmaps.
    w = std::min({w, source.width() - sourceX, width() - destX});
    h = std::min({h, source.height() - sourceY, height() - destY});
    if (w <= 0 || h <= 0) return;
    for (int row = 0; row < h; ++row) {
        const uint8_t* from =
            &source.mImage
                 .pixels[(static_cast<std::size_t>(sourceY + row) * source.width() + sourceX) * 4];
        uint8_t* to = &mImage.pixels[(static_cast<std::size_t>(destY + row) * width() + destX) * 4];
        // Rows are contiguous runs of w × 4 bytes, so each row is copied at once, alpha included;
        // an opaque target then resets alpha to 255.
        std::copy(from, from + static_cast<std::size_t>(w) * 4, to);
        if (!mTransparent)
            for (int col = 0; col < w; ++col) to[col * 4 + 3] = 255;
    }
}

void BitmapData::drawScaled(const BitmapData& source, double scaleX, double scaleY,
                            bool smoothing) {
    if (scaleX <= 0 || scaleY <= 0 || source.width() == 0) return;
    // Only the scaled source's extent is touched, rounded up. A source 3 pixels wide at scale 0.5
    // covers 2 target columns, and the last column averages a single source column instead of two.
    const int w = std::min(width(), static_cast<int>(std::ceil(source.width() * scaleX)));
    const int h = std::min(height(), static_cast<int>(std::ceil(source.height() * scaleY)));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double r = 0, g = 0, b = 0, a = 0, area = 0;
            if (smoothing) {
                // The source area this pixel covers, clipped to the source.
                const double sx0 = x / scaleX,
                             sx1 = std::min((x + 1) / scaleX, 1.0 * source.width());
                const double sy0 = y / scaleY,
                             sy1 = std::min((y + 1) / scaleY, 1.0 * source.height());
                // Each source pixel is weighted by its overlap with the covered area, wx × hy. Its
                // colour is multiplied by its alpha before summing.
                for (int sy = static_cast<int>(sy0); sy < sy1; ++sy) {
                    const double hy = std::min(sy + 1.0, sy1) - std::max(1.0 * sy, sy0);
                    for (int sx = static_cast<int>(sx0); sx < sx1; ++sx) {
                        const double wx = std::min(sx + 1.0, sx1) - std::max(1.0 * sx, sx0);
                        const double weight = wx * hy;
                        const uint8_t* p =
                            &source.mImage
                                 .pixels[(static_cast<std::size_t>(sy) * source.width() + sx) * 4];
                        const double pa = p[3] / 255.0;
                        r += p[0] * pa * weight;
                        g += p[1] * pa * weight;
                        b += p[2] * pa * weight;
                        a += pa * weight;
                        area += weight;
                    }
                }
            } else {
                // Takes the nearest pixel by truncation, clamped to the last row or column at the
                // rounded-up edge.
                const int sx = std::min(source.width() - 1, static_cast<int>(x / scaleX));
                const int sy = std::min(source.height() - 1, static_cast<int>(y / scaleY));
                const uint8_t* p =
                    &source.mImage.pixels[(static_cast<std::size_t>(sy) * source.width() + sx) * 4];
                const double pa = p[3] / 255.0;
                r = p[0] * pa, g = p[1] * pa, b = p[2] * pa, a = pa, area = 1;
            }
            // A target pixel whose source area was clipped away entirely stays as it was.
            // Otherwise the sums become the average premultiplied colour and alpha.
            if (area <= 0) continue;
            r /= area, g /= area, b /= area, a /= area;
            uint8_t* to = &mImage.pixels[(static_cast<std::size_t>(y) * width() + x) * 4];
            // Source over destination, in premultiplied terms.
            const double da = to[3] / 255.0;
            const double outA = a + da * (1 - a);
            auto channel = [&](double src, uint8_t dst) {
                // Adds the destination's premultiplied share and divides by the output alpha to
                // return to straight colour; an output alpha of 0 gives black.
                const double premultiplied = src + dst * da * (1 - a);
                return outA > 0 ? static_cast<uint8_t>(
                                      std::lround(std::clamp(premultiplied / outA, 0.0, 255.0)))
                                : uint8_t{0};
            };
            to[0] = channel(r, to[0]);
            to[1] = channel(g, to[1]);
            to[2] = channel(b, to[2]);
            to[3] = mTransparent ? static_cast<uint8_t>(std::lround(outA * 255)) : 255;
        }
    }
}

void BitmapData::dispose() {
    // An empty image leaves width and height at 0, which the bounds checks and drawScaled treat as
    // nothing to read.
    mImage = RgbaImage{};
}

}  // namespace platform
