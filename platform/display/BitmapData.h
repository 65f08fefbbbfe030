#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/Object.h"
#include "platform/Png.h"

namespace platform {

// A bitmap in memory: straight-alpha RGBA pixels, rows top to bottom, as the
// image decoder delivers them. Colours are passed as 0xAARRGGBB.
class BitmapData : public Object {
public:
    BitmapData(int width, int height, bool transparent = true, uint32_t fillColor = 0xFFFFFFFF);
    explicit BitmapData(RgbaImage image);

    // Decodes a PNG or JPEG file; a missing, truncated or broken file throws
    // an IOError whose message names the file.
    static std::shared_ptr<BitmapData> fromFile(const std::filesystem::path& path);

    int width() const { return mImage.width; }
    int height() const { return mImage.height; }
    bool transparent() const { return mTransparent; }
    const RgbaImage& image() const { return mImage; }
    RgbaImage& image() { return mImage; }

    uint32_t getPixel32(int x, int y) const;
    void setPixel32(int x, int y, uint32_t argb);
    // Fills the part of the rectangle that lies inside the bitmap.
    void fillRect(int x, int y, int width, int height, uint32_t argb);
    // Replaces the pixels at (destX, destY) with the source's rectangle,
    // clipped to both bitmaps.
    void copyPixels(const BitmapData& source, int sourceX, int sourceY, int width, int height,
                    int destX, int destY);
    // Draws the source scaled by (scaleX, scaleY) from the origin over this
    // bitmap. With smoothing each target pixel averages the source area it
    // covers (in premultiplied colour, so transparent pixels bleed no colour);
    // without, it takes the nearest source pixel.
    void drawScaled(const BitmapData& source, double scaleX, double scaleY, bool smoothing);
    // Frees the pixels; the bitmap is then 0 × 0.
    void dispose();

private:
    RgbaImage mImage;
    bool mTransparent = true;
};

// A display wrapper around bitmap data, as the loaders hand images out.
class Bitmap : public Object {
public:
    explicit Bitmap(std::shared_ptr<BitmapData> bitmapData = nullptr)
        : mBitmapData(std::move(bitmapData)) {}
    const std::shared_ptr<BitmapData>& bitmapData() const { return mBitmapData; }
    void bitmapData(std::shared_ptr<BitmapData> value) { mBitmapData = std::move(value); }

private:
    std::shared_ptr<BitmapData> mBitmapData;
};

}  // namespace platform
