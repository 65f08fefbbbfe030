/*
 * Builds the built-in mini font from data compiled into the program. The pixel table is unpacked,
 * inflated with zlib and written into a bitmap, which becomes a texture that rebuilds itself the
 * same way when its GPU content must be restored. The font XML is parsed once and shared.
 */
#include "engine/assets/text/MiniBitmapFont.h"

#include <zlib.h>

#include "engine/assets/textures/ConcreteTexture.h"
#include "engine/assets/textures/Texture.h"
#include "engine/scene/errors/AbstractClassError.h"
#include "platform/Errors.h"

namespace engine::text {

#include "engine/assets/text/MiniBitmapFontData.inc"

// The class is used only through its static functions; constructing it throws.
MiniBitmapFont::MiniBitmapFont() {
    throw errors::AbstractClassError();
}

std::shared_ptr<platform::BitmapData> MiniBitmapFont::getBitmapData() {
    std::vector<uint8_t> packed;
    packed.reserve(BITMAP_DATA.size() * 4);
    // Each 32-bit word yields four bytes, most significant first.
    for (const uint32_t word : BITMAP_DATA)
        for (int shift = 24; shift >= 0; shift -= 8)
            packed.push_back(static_cast<uint8_t>(word >> shift));

    std::vector<uint8_t> argb(static_cast<std::size_t>(BITMAP_WIDTH * BITMAP_HEIGHT * 4));
    uLongf length = static_cast<uLongf>(argb.size());
    // The inflated data must fill exactly width × height × 4 bytes; anything else throws.
    if (uncompress(argb.data(), &length, packed.data(), static_cast<uLong>(packed.size())) !=
            Z_OK ||
        length != argb.size())
        throw platform::Error("The built-in \"mini\" font's pixel data is damaged");

    auto bitmap =
        std::make_shared<platform::BitmapData>(BITMAP_WIDTH, BITMAP_HEIGHT, true, 0xFFFFFFFF);
    for (int y = 0; y < BITMAP_HEIGHT; ++y)
        for (int x = 0; x < BITMAP_WIDTH; ++x) {
            const uint8_t* p = &argb[static_cast<std::size_t>(y * BITMAP_WIDTH + x) * 4];
            // Each pixel's four stored bytes are combined, in stored order, into one 32-bit value.
            bitmap->setPixel32(x, y,
                               static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
        }
    return bitmap;
}

std::shared_ptr<textures::Texture> MiniBitmapFont::texture() {
    auto bitmap = getBitmapData();
    auto texture = textures::Texture::fromBitmapData(bitmap, false, false, 1, "bgra", false);
    bitmap->dispose();
    // The restore function lives in the root, so the raw pointer never dangles.
    textures::ConcreteTexture* root = texture->root().get();
    root->onRestore(platform::Function([root] {
        auto fresh = getBitmapData();
        root->uploadBitmapData(*fresh);
        fresh->dispose();
    }));
    return texture;
}

const pugi::xml_document& MiniBitmapFont::xml() {
    // Parsed on the first call only; later calls return the same document.
    static const pugi::xml_document document = [] {
        pugi::xml_document parsed;
        parsed.load_string(XML_TEXT);
        return parsed;
    }();
    return document;
}

}  // namespace engine::text
