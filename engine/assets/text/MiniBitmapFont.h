#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <pugixml.hpp>

#include "platform/display/BitmapData.h"

namespace engine::textures {
class Texture;
}

namespace engine::text {

// The engine's own small pixel font, "mini": its glyph image is carried as
// zlib-compressed pixels and its description as bitmap-font XML, so text can
// be shown without any font asset. Class members only.
class MiniBitmapFont {
public:
    static constexpr int BITMAP_WIDTH = 128;
    static constexpr int BITMAP_HEIGHT = 64;
    // One zlib stream, four bytes per word with the most significant first;
    // it inflates to 128 × 64 ARGB pixels (alpha first), rows from the top.
    static const std::vector<uint32_t> BITMAP_DATA;
    static const char* const XML_TEXT;

    // Always throws AbstractClassError.
    MiniBitmapFont();

    // A new font texture on every call, owned by the caller; after a device
    // loss it refills itself from the stored pixels.
    static std::shared_ptr<textures::Texture> texture();
    // The decompressed glyph image.
    static std::shared_ptr<platform::BitmapData> getBitmapData();
    // The font description, parsed once; the same document on every call.
    static const pugi::xml_document& xml();
};

}  // namespace engine::text
