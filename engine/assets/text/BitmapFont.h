#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/assets/text/BitmapChar.h"
#include "engine/assets/textures/Texture.h"

namespace engine::display {
class Image;
class QuadBatch;
class Sprite;
}  // namespace engine::display

namespace engine::text {

// A font of pre-rendered glyphs sharing one texture, read from a bitmap-font
// XML document ("font" with "info", "common", "chars" and "kernings"; values
// in pixels of the texture, held in points). Lays text out into glyph
// locations: line breaks, word wrap, kerning, shrink-to-fit and alignment.
class BitmapFont {
public:
    static constexpr double NATIVE_SIZE = -1;
    static constexpr const char* MINI = "mini";
    static constexpr int32_t CHAR_SPACE = 32;
    static constexpr int32_t CHAR_TAB = 9;
    static constexpr int32_t CHAR_NEWLINE = 10;
    static constexpr int32_t CHAR_CARRIAGE_RETURN = 13;

    // A texture needs its XML: ArgumentError "fontXml cannot be null!".
    explicit BitmapFont(std::shared_ptr<textures::Texture> texture = nullptr,
                        const pugi::xml_node& fontXml = {});
    virtual ~BitmapFont() = default;

    void dispose();

    BitmapChar* getChar(int32_t charID) const;
    void addChar(int32_t charID, std::shared_ptr<BitmapChar> bitmapChar);
    std::vector<int32_t>& getCharIDs(std::vector<int32_t>& result) const;
    std::vector<int32_t> getCharIDs() const;
    // True when every character but space, tab, line feed and carriage
    // return has a glyph.
    bool hasChars(const std::string& text) const;

    // The layout: pooled locations in line order, on loan until
    // CharLocation::rechargePool(). `text` is UTF-8.
    CharLocation::List* arrangeChars(double width, double height, const std::string& text,
                                     double fontSize = -1, const std::string& hAlign = "center",
                                     const std::string& vAlign = "center", bool autoScale = true,
                                     bool kerning = true, double leading = 0);

    // Glyph images in a new sprite, in their default smoothing.
    std::shared_ptr<display::Sprite> createSprite(double width, double height,
                                                  const std::string& text, double fontSize = -1,
                                                  uint32_t color = 0xFFFFFF,
                                                  const std::string& hAlign = "center",
                                                  const std::string& vAlign = "center",
                                                  bool autoScale = true, bool kerning = true);
    // Appends one quad per drawn glyph, in the font's smoothing.
    void fillQuadBatch(display::QuadBatch& quadBatch, double width, double height,
                       const std::string& text, double fontSize = -1, uint32_t color = 0xFFFFFF,
                       const std::string& hAlign = "center", const std::string& vAlign = "center",
                       bool autoScale = true, bool kerning = true, double leading = 0);

    const std::string& name() const { return mName; }
    double size() const { return mSize; }
    double lineHeight() const { return mLineHeight; }
    void lineHeight(double value) { mLineHeight = value; }
    // The sampling of the glyphs; an invalid name throws ArgumentError.
    const std::string& smoothing() const;
    void smoothing(const std::string& value);
    double baseline() const { return mBaseline; }
    void baseline(double value) { mBaseline = value; }
    double offsetX() const { return mOffsetX; }
    void offsetX(double value) { mOffsetX = value; }
    double offsetY() const { return mOffsetY; }
    void offsetY(double value) { mOffsetY = value; }
    const std::shared_ptr<textures::Texture>& texture() const { return mTexture; }

private:
    void parseFontXml(const pugi::xml_node& fontXml);

    std::shared_ptr<textures::Texture> mTexture;
    std::map<int32_t, std::shared_ptr<BitmapChar>> mChars;
    std::string mName = "unknown";
    double mSize = 14;
    double mLineHeight = 14;
    double mBaseline = 14;
    double mOffsetX = 0;
    double mOffsetY = 0;
    // Feeds every glyph into quad batches; holds the font's smoothing.
    std::shared_ptr<display::Image> mHelperImage;

    static std::vector<CharLocation::List*> sLines;
};

// UTF-8 text as UTF-16 code units (the units the layout walks); malformed
// bytes become U+FFFD.
std::u16string toUtf16(const std::string& text);

}  // namespace engine::text
