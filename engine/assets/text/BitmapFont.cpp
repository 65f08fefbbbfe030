/*
 * Builds a bitmap font from its XML description, or from the built-in mini font, cutting one glyph
 * texture per char from the font texture and dividing all metrics by the texture scale.
 * arrangeChars turns UTF-8 text into UTF-16 units and lays them out pass by pass, shrinking under
 * auto-scale, with lines collected in the shared sLines and then aligned into a pooled list.
 * createSprite and fillQuadBatch turn that list into images or quads and then recharge the
 * CharLocation pool.
 */
#include "engine/assets/text/BitmapFont.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/assets/text/MiniBitmapFont.h"
#include "engine/assets/textures/TextureSmoothing.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/QuadBatch.h"
#include "engine/scene/display/Sprite.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "platform/Trace.h"

namespace engine::text {

std::vector<CharLocation::List*> BitmapFont::sLines;

namespace {

double number(const pugi::xml_attribute& attribute) {
    return platform::parseFloat(attribute.value());
}

// A character code or kerning partner: truncated, not-a-number as 0 (a
// missing attribute), and refused beyond the 32-bit range.
int32_t charCode(const pugi::xml_attribute& attribute, const std::string& what) {
    const double value = number(attribute);
    if (std::isnan(value)) return 0;
    // Values are cut toward zero first, so '65.9' gives 65 and '-0.5' gives 0; only results inside
    // the 32-bit range come back as a code.
    if (const auto code = platform::exactInt32(std::trunc(value))) return *code;
    throw platform::ArgumentError("Invalid bitmap font XML: " + what + " '" + attribute.value() +
                                  "' is outside the 32-bit range");
}

// The most layout passes an auto-scaled text takes; each pass tries a size
// one smaller, so only a text area far larger than any display reaches it.
constexpr int kMaxAutoScalePasses = 10000;

}  // namespace

std::u16string toUtf16(const std::string& text) {
    std::u16string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        uint32_t code = 0xFFFD;
        std::size_t length = 1;
        if (byte < 0x80) {
            code = byte;
        } else {
            // The lead byte sets the length: 0xC0–0xDF two, 0xE0–0xEF three, 0xF0 and above four.
            // A stray continuation byte (0x80–0xBF), or a sequence cut off by the end of the text,
            // stays one byte long and yields U+FFFD.
            length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            if (length > 1 && i + length <= text.size()) {
                // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three,
                // 0x07 for four. For 'é' (C3 A9): 0xC3 & 0x1F = 0x03, then (0x03 << 6) | 0x29 =
                // 0xE9.
                code = byte & (0x7F >> length);
                for (std::size_t k = 1; k < length; ++k) {
                    const auto next = static_cast<unsigned char>(text[i + k]);
                    if ((next & 0xC0) != 0x80) {
                        code = 0xFFFD;
                        // Only the bytes before the non-continuation byte are consumed, so that
                        // byte is read again as the lead of the next character.
                        length = k;
                        break;
                    }
                    code = (code << 6) | (next & 0x3F);
                }
            } else {
                length = 1;
            }
        }
        // Code points above the 16-bit range become a surrogate pair: U+1F600 minus 0x10000 is
        // 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (code >= 0x10000 && code <= 0x10FFFF) {
            code -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(code > 0xFFFF ? 0xFFFD : code));
        }
        i += length;
    }
    return result;
}

// With neither texture nor XML the font is the built-in mini font; a texture without XML, or XML
// without a texture, throws ArgumentError.
BitmapFont::BitmapFont(std::shared_ptr<textures::Texture> texture, const pugi::xml_node& fontXml)
    : mTexture(std::move(texture)) {
    if (!mTexture && !fontXml) {
        mTexture = MiniBitmapFont::texture();
        parseFontXml(MiniBitmapFont::xml());
        return;
    }
    if (mTexture && !fontXml) throw platform::ArgumentError("fontXml cannot be null!");
    if (!mTexture) throw platform::ArgumentError("A font XML needs its texture");
    parseFontXml(fontXml);
}

void BitmapFont::dispose() {
    if (mTexture) mTexture->dispose();
}

void BitmapFont::parseFontXml(const pugi::xml_node& fontXml) {
    mHelperImage = std::make_shared<display::Image>(mTexture);
    // Accepts either a parsed document, taking its first element child, or the font element
    // itself.
    const pugi::xml_node root = fontXml.type() == pugi::node_document
                                    ? fontXml.find_child([](const pugi::xml_node& n) {
                                          return n.type() == pugi::node_element;
                                      })
                                    : fontXml;
    if (std::string(root.name()) != "font" || !root.child("common"))
        throw platform::ArgumentError(
            "Invalid bitmap font XML: expected a 'font' element with 'common' metrics");
    // XML values are texture pixels; dividing by the texture scale gives points, so with scale 2 a
    // lineHeight of 64 becomes 32.
    const double scale = mTexture->scale();
    const geom::Rectangle* frame = mTexture->frame();
    const double frameX = frame ? frame->x : 0.0;
    const double frameY = frame ? frame->y : 0.0;

    const pugi::xml_node info = root.child("info");
    const pugi::xml_node common = root.child("common");
    mName = info.attribute("face").value();
    mSize = number(info.attribute("size")) / scale;
    mLineHeight = number(common.attribute("lineHeight")) / scale;
    mBaseline = number(common.attribute("base")) / scale;
    if (!std::isfinite(mLineHeight))
        throw platform::ArgumentError("Invalid bitmap font XML: 'lineHeight' '" +
                                      std::string(common.attribute("lineHeight").value()) +
                                      "' is not a usable number");
    if (std::string(info.attribute("smooth").value()) == "0")
        smoothing(textures::TextureSmoothing::NONE);

    // A zero, negative, infinite or NaN size warns; a finite negative size is used as its
    // magnitude (-12 gives 12), anything else falls back to 16.
    if (!(mSize > 0) || !std::isfinite(mSize)) {
        platform::trace("[Engine] Warning: invalid font size in '" + mName + "' font.");
        mSize = mSize < 0 && std::isfinite(mSize) ? -mSize : 16.0;
    }

    for (const pugi::xml_node& entry : root.child("chars").children("char")) {
        const int32_t id = charCode(entry.attribute("id"), "char id");
        // A glyph must lie inside the font texture: a broken description is
        // refused whole rather than drawn from whatever lies beyond.
        for (const char* name : {"id", "x", "y", "width", "height", "xadvance"})
            if (!std::isfinite(number(entry.attribute(name))))
                throw platform::ArgumentError("Invalid bitmap font XML: char " +
                                              std::string(entry.attribute("id").value()) +
                                              " has no number for '" + name + "'");
        // The 1e-9 tolerance absorbs rounding from the division by scale, so a glyph ending
        // exactly on the texture edge is accepted.
        if (number(entry.attribute("x")) < 0 || number(entry.attribute("y")) < 0 ||
            number(entry.attribute("width")) < 0 || number(entry.attribute("height")) < 0 ||
            (number(entry.attribute("x")) + number(entry.attribute("width"))) / scale >
                mTexture->width() + 1e-9 ||
            (number(entry.attribute("y")) + number(entry.attribute("height"))) / scale >
                mTexture->height() + 1e-9)
            throw platform::ArgumentError("Invalid bitmap font XML: char " + std::to_string(id) +
                                          " lies outside the font texture");
        const geom::Rectangle region(number(entry.attribute("x")) / scale + frameX,
                                     number(entry.attribute("y")) / scale + frameY,
                                     number(entry.attribute("width")) / scale,
                                     number(entry.attribute("height")) / scale);
        auto texture = textures::Texture::fromTexture(mTexture, region);
        addChar(id, std::make_shared<BitmapChar>(id, texture,
                                                 number(entry.attribute("xoffset")) / scale,
                                                 number(entry.attribute("yoffset")) / scale,
                                                 number(entry.attribute("xadvance")) / scale));
    }

    // Kerning is stored on the second glyph keyed by the first, matching arrangeChars, which asks
    // each glyph for its kerning after the previous character. Pairs whose second glyph is absent
    // are dropped.
    for (const pugi::xml_node& entry : root.child("kernings").children("kerning")) {
        const int32_t first = charCode(entry.attribute("first"), "kerning first");
        const int32_t second = charCode(entry.attribute("second"), "kerning second");
        if (BitmapChar* glyph = getChar(second))
            glyph->addKerning(first, number(entry.attribute("amount")) / scale);
    }
}

BitmapChar* BitmapFont::getChar(int32_t charID) const {
    auto it = mChars.find(charID);
    return it == mChars.end() ? nullptr : it->second.get();
}

void BitmapFont::addChar(int32_t charID, std::shared_ptr<BitmapChar> bitmapChar) {
    mChars[charID] = std::move(bitmapChar);
}

// Appends ids in ascending order, since mChars is an ordered map; result is not cleared first.
std::vector<int32_t>& BitmapFont::getCharIDs(std::vector<int32_t>& result) const {
    for (const auto& [id, glyph] : mChars) result.push_back(id);
    return result;
}

std::vector<int32_t> BitmapFont::getCharIDs() const {
    std::vector<int32_t> result;
    return getCharIDs(result);
}

bool BitmapFont::hasChars(const std::string& text) const {
    // Checks UTF-16 units, so a character outside the 16-bit range needs glyphs for both of its
    // surrogate units.
    for (char16_t unit : toUtf16(text)) {
        if (unit == CHAR_SPACE || unit == CHAR_TAB || unit == CHAR_NEWLINE ||
            unit == CHAR_CARRIAGE_RETURN)
            continue;
        if (!getChar(unit)) return false;
    }
    return true;
}

const std::string& BitmapFont::smoothing() const {
    return mHelperImage->smoothing();
}

void BitmapFont::smoothing(const std::string& value) {
    mHelperImage->smoothing(value);
}

std::shared_ptr<display::Sprite> BitmapFont::createSprite(double width, double height,
                                                          const std::string& text, double fontSize,
                                                          uint32_t color, const std::string& hAlign,
                                                          const std::string& vAlign, bool autoScale,
                                                          bool kerning) {
    CharLocation::List* locations =
        arrangeChars(width, height, text, fontSize, hAlign, vAlign, autoScale, kerning);
    auto sprite = std::make_shared<display::Sprite>();
    // Each location becomes its own image; the pool is recharged only after all images are built,
    // since the locations are read until then.
    for (const CharLocation* location : *locations) {
        auto image = location->bitmapChar->createImage();
        image->x(location->x);
        image->y(location->y);
        image->scaleX(location->scale);
        image->scaleY(location->scale);
        image->color(color);
        sprite->addChild(image);
    }
    CharLocation::rechargePool();
    return sprite;
}

void BitmapFont::fillQuadBatch(display::QuadBatch& quadBatch, double width, double height,
                               const std::string& text, double fontSize, uint32_t color,
                               const std::string& hAlign, const std::string& vAlign, bool autoScale,
                               bool kerning, double leading) {
    CharLocation::List* locations =
        arrangeChars(width, height, text, fontSize, hAlign, vAlign, autoScale, kerning, leading);
    mHelperImage->color(color);
    // One helper image is reused: readjustSize sizes it to each glyph's texture before it is added
    // to the batch, and the color set once above applies to every glyph.
    for (const CharLocation* location : *locations) {
        mHelperImage->texture(location->bitmapChar->texture());
        mHelperImage->readjustSize();
        mHelperImage->x(location->x);
        mHelperImage->y(location->y);
        mHelperImage->scaleX(location->scale);
        mHelperImage->scaleY(location->scale);
        quadBatch.addImage(*mHelperImage);
    }
    CharLocation::rechargePool();
}

CharLocation::List* BitmapFont::arrangeChars(double width, double height, const std::string& text,
                                             double fontSize, const std::string& hAlign,
                                             const std::string& vAlign, bool autoScale,
                                             bool kerning, double leading) {
    // Empty text gives an empty pooled list, which still goes back to the pool at the next
    // recharge.
    if (text.empty()) return CharLocation::vectorFromPool();
    const std::u16string units = toUtf16(text);
    const auto numChars = static_cast<int32_t>(units.size());

    // A negative size is a multiple of the native size: the default -1 gives mSize, -2 twice
    // mSize.
    if (fontSize < 0) fontSize *= -mSize;

    // Sizes at which one line is taller than the area never fit: auto-scale
    // starts at the largest size of its one-smaller steps that may, so a
    // huge size takes one step instead of billions (the layout is the same).
    const double largestFitting = height * mSize / mLineHeight;
    // Example: height 100, mSize 20 and mLineHeight 25 give largestFitting 80. A size of 1e9
    // yields stepped 80 and starts at 80; 100.5 yields 100.5 - floor(20.5) = 80.5, keeping its
    // fraction as one-smaller steps would.
    if (autoScale && mLineHeight > 0 && std::isfinite(largestFitting) &&
        fontSize > largestFitting + 1 && fontSize > 4) {
        const double stop = std::max(largestFitting, 3.0);
        const double stepped = fontSize - std::floor(fontSize - stop);
        fontSize = stepped >= stop && stepped < stop + 1 ? stepped : stop;
    }

    bool finished = false;
    double scale = 1, containerWidth = 0, containerHeight = 0;
    double currentY = 0;
    int passes = 0;

    while (!finished) {
        sLines.clear();
        // Each pass works in font units: the area is divided by the scale, so at fontSize 40 with
        // mSize 20 a 200-wide area is 100 units wide.
        scale = fontSize / mSize;
        containerWidth = width / scale;
        containerHeight = height / scale;

        // If even one line is taller than the area, nothing is laid out and the pass only falls
        // through to the shrink step.
        if (mLineHeight <= containerHeight) {
            int32_t lastWhiteSpace = -1;
            int32_t lastCharID = -1;
            double currentX = 0;
            currentY = 0;
            CharLocation::List* currentLine = CharLocation::vectorFromPool();

            for (int32_t i = 0; i < numChars; ++i) {
                bool lineFull = false;
                const int32_t charID = units[static_cast<std::size_t>(i)];
                BitmapChar* glyph = getChar(charID);

                if (charID == CHAR_NEWLINE || charID == CHAR_CARRIAGE_RETURN) {
                    lineFull = true;
                } else if (!glyph) {
                    // A character with no glyph is reported and skipped: it takes no space and
                    // adds no location.
                    platform::trace("[Engine] Missing character: " + std::to_string(charID));
                } else {
                    if (charID == CHAR_SPACE || charID == CHAR_TAB) lastWhiteSpace = i;
                    // lastCharID is -1 at the start of each line, so the first glyph on a line
                    // gets no kerning unless an amount is stored for -1.
                    if (kerning) currentX += glyph->getKerning(lastCharID);

                    CharLocation* location = CharLocation::instanceFromPool(glyph);
                    location->x = currentX + glyph->xOffset();
                    location->y = currentY + glyph->yOffset();
                    currentLine->push_back(location);

                    currentX += glyph->xAdvance();
                    lastCharID = charID;

                    if (location->x + glyph->width() > containerWidth) {
                        // With auto-scale a word that cannot wrap shrinks the font.
                        if (autoScale && lastWhiteSpace == -1) break;
                        if (lastWhiteSpace != -1) {
                            // Move the word being broken to the next line.
                            const auto numCharsToRemove = i - lastWhiteSpace;
                            for (int32_t k = 0; k < numCharsToRemove && !currentLine->empty(); ++k)
                                currentLine->pop_back();
                            i = lastWhiteSpace;
                        } else {
                            // With no space on the line, only the overflowing glyph is dropped,
                            // and i steps back so it is retried on the next line.
                            currentLine->pop_back();
                            --i;
                        }
                        // A glyph wider than the whole area leaves the line empty; the pass stops
                        // there and this line is not kept.
                        if (currentLine->empty()) break;
                        lineFull = true;
                    }
                }

                if (i == numChars - 1) {
                    sLines.push_back(currentLine);
                    finished = true;
                } else if (lineFull) {
                    sLines.push_back(currentLine);
                    // When the break came at the space, the space ends the pushed line and is
                    // removed so it does not count toward alignment.
                    if (lastWhiteSpace == i && !currentLine->empty()) currentLine->pop_back();
                    // A new line starts only if its bottom still fits; otherwise the pass stops
                    // unfinished, which shrinks the font under auto-scale or, without it, keeps
                    // the lines so far.
                    if (currentY + leading + 2 * mLineHeight <= containerHeight) {
                        currentLine = CharLocation::vectorFromPool();
                        currentX = 0;
                        currentY += mLineHeight + leading;
                        lastWhiteSpace = -1;
                        lastCharID = -1;
                    } else {
                        break;
                    }
                }
            }
        }

        // Shrinking stops at size 3 or after kMaxAutoScalePasses; without auto-scale a single pass
        // is taken, whatever fits.
        if (autoScale && !finished && fontSize > 3 && ++passes < kMaxAutoScalePasses)
            fontSize -= 1;
        else
            finished = true;
    }

    CharLocation::List* finalLocations = CharLocation::vectorFromPool();
    // currentY is the top of the last line laid out, so bottom is the text's height in font units.
    const double bottom = currentY + mLineHeight;
    double yOffset = 0;
    if (vAlign == "bottom")
        yOffset = containerHeight - bottom;
    else if (vAlign == "center")
        yOffset = (containerHeight - bottom) / 2;
    yOffset = std::trunc(yOffset);

    for (CharLocation::List* line : sLines) {
        if (line->empty()) continue;
        const CharLocation* last = line->back();
        // The line's right edge is the last glyph's pen position plus its advance, with its
        // drawing offset removed.
        const double right = last->x - last->bitmapChar->xOffset() + last->bitmapChar->xAdvance();
        double xOffset = 0;
        if (hAlign == "right")
            xOffset = containerWidth - right;
        else if (hAlign == "center")
            xOffset = (containerWidth - right) / 2;
        xOffset = std::trunc(xOffset);

        for (CharLocation* location : *line) {
            // Positions go from font units back to the caller's units, with the font's offsets
            // added first.
            location->x = scale * (location->x + xOffset + mOffsetX);
            location->y = scale * (location->y + yOffset + mOffsetY);
            location->scale = scale;
            // Glyphs with an empty texture, such as a space, take part in the layout but are not
            // returned.
            if (location->bitmapChar->width() > 0 && location->bitmapChar->height() > 0)
                finalLocations->push_back(location);
        }
    }
    return finalLocations;
}

}  // namespace engine::text
