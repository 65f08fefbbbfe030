#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "engine/assets/textures/Texture.h"

namespace engine::display {
class Image;
}

namespace engine::text {

// One glyph of a bitmap font: its texture and metrics in font units, and the
// kerning to apply when it follows a given character.
class BitmapChar {
public:
    BitmapChar(int32_t id, std::shared_ptr<textures::Texture> texture, double xOffset,
               double yOffset, double xAdvance)
        : mCharID(id),
          mTexture(std::move(texture)),
          mXOffset(xOffset),
          mYOffset(yOffset),
          mXAdvance(xAdvance) {}

    void addKerning(int32_t charID, double amount);
    double getKerning(int32_t charID) const;
    // A new image showing the glyph.
    std::shared_ptr<display::Image> createImage() const;

    int32_t charID() const { return mCharID; }
    double xOffset() const { return mXOffset; }
    double yOffset() const { return mYOffset; }
    double xAdvance() const { return mXAdvance; }
    const std::shared_ptr<textures::Texture>& texture() const { return mTexture; }
    double width() const { return mTexture->width(); }
    double height() const { return mTexture->height(); }

private:
    int32_t mCharID;
    std::shared_ptr<textures::Texture> mTexture;
    double mXOffset, mYOffset, mXAdvance;
    std::optional<std::unordered_map<int32_t, double>> mKernings;
};

// One laid-out glyph. Locations and the lists holding them are pooled: a
// layout hands them out on loan until `rechargePool`.
class CharLocation {
public:
    explicit CharLocation(BitmapChar* bitmapChar) : bitmapChar(bitmapChar) {}
    CharLocation* reset(BitmapChar* value) {
        bitmapChar = value;
        return this;
    }

    BitmapChar* bitmapChar;
    double scale = 1.0;
    double x = 0.0;
    double y = 0.0;

    using List = std::vector<CharLocation*>;
    static CharLocation* instanceFromPool(BitmapChar* bitmapChar);
    static List* vectorFromPool();
    static void rechargePool();
};

}  // namespace engine::text
