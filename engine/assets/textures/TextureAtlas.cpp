/*
 * Maps names to SubTextures of one shared atlas texture, built from the SubTexture elements of an
 * XML document or added through addRegion. Pixel values from the XML are divided by the atlas
 * texture's scale, so regions and frames are stored in points. Prefix lookups use a name list that
 * is built lazily, sorted without regard to letter case, and dropped whenever a region is added or
 * removed. getTextures uses the static sNames vector as scratch space, filling and clearing it
 * within a single call.
 */
#include "engine/assets/textures/TextureAtlas.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/scene/utils/Functions.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"

namespace engine::textures {

// Scratch list for getTextures; it is empty again when each call returns.
std::vector<std::string> TextureAtlas::sNames;

namespace {

// A leading decimal number; not-a-number when the text starts with none.
double number(const pugi::xml_attribute& attribute) {
    return platform::parseFloat(attribute.value());
}

// Lower-cases byte by byte. The cast to unsigned char keeps negative char values out of
// std::tolower.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

TextureAtlas::TextureAtlas(std::shared_ptr<Texture> texture, const pugi::xml_node& atlasXml)
    : mAtlasTexture(std::move(texture)) {
    // A null atlas texture is rejected, because every region and dispose() rely on it.
    if (!mAtlasTexture) throw platform::ArgumentError("Atlas texture must not be null");
    // A null node, the default, leaves the atlas empty for regions added by code.
    if (atlasXml) parseAtlasXml(atlasXml);
}

void TextureAtlas::dispose() {
    mAtlasTexture->dispose();
}

void TextureAtlas::parseAtlasXml(const pugi::xml_node& atlasXml) {
    // A whole document or its root element.
    const pugi::xml_node root = atlasXml.type() == pugi::node_document
                                    ? atlasXml.find_child([](const pugi::xml_node& n) {
                                          return n.type() == pugi::node_element;
                                      })
                                    : atlasXml;
    // Pixels become points here. At scale 2, for example, x="100" in the XML gives a region x of
    // 50.
    const double scale = mAtlasTexture->scale();
    geom::Rectangle region, frame;
    for (const pugi::xml_node& entry : root.children("SubTexture")) {
        const std::string name = utils::cleanMasterString(entry.attribute("name").value());
        region.setTo(number(entry.attribute("x")) / scale, number(entry.attribute("y")) / scale,
                     number(entry.attribute("width")) / scale,
                     number(entry.attribute("height")) / scale);
        frame.setTo(number(entry.attribute("frameX")) / scale,
                    number(entry.attribute("frameY")) / scale,
                    number(entry.attribute("frameWidth")) / scale,
                    number(entry.attribute("frameHeight")) / scale);
        const bool rotated = parseBool(entry.attribute("rotated").value());
        // A frame is kept only when its width and height are both positive. Missing frame
        // attributes parse to NaN, which fails the test, so untrimmed entries get no frame. A
        // later entry with the same name replaces the earlier one.
        addRegion(name, region,
                  frame.width > 0 && frame.height > 0 ? std::optional(frame) : std::nullopt,
                  rotated);
    }
}

// Returns null for an unknown name.
std::shared_ptr<Texture> TextureAtlas::getTexture(const std::string& name) const {
    auto it = mSubTextures.find(name);
    return it == mSubTextures.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Texture>>& TextureAtlas::getTextures(
    const std::string& prefix, std::vector<std::shared_ptr<Texture>>& result) {
    // sNames is filled, read and cleared within this call.
    getNames(prefix, sNames);
    for (const auto& name : sNames) result.push_back(getTexture(name));
    sNames.clear();
    return result;
}

std::vector<std::shared_ptr<Texture>> TextureAtlas::getTextures(const std::string& prefix) {
    std::vector<std::shared_ptr<Texture>> result;
    getTextures(prefix, result);
    return result;
}

std::vector<std::string>& TextureAtlas::getNames(const std::string& prefix,
                                                 std::vector<std::string>& result) {
    // The sorted list is rebuilt only after addRegion or removeRegion resets it. stable_sort keeps
    // names that differ only in case in the map's case-sensitive order, so "B" stays before "b".
    if (!mSubTextureNames) {
        std::vector<std::string> names;
        for (const auto& [name, texture] : mSubTextures) names.push_back(name);
        std::stable_sort(
            names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
        mSubTextureNames = std::move(names);
    }
    // compare(0, n, prefix) == 0 tests for a leading match, and an empty prefix matches every
    // name.
    for (const auto& name : *mSubTextureNames)
        if (name.compare(0, prefix.size(), prefix) == 0) result.push_back(name);
    return result;
}

std::vector<std::string> TextureAtlas::getNames(const std::string& prefix) {
    std::vector<std::string> result;
    getNames(prefix, result);
    return result;
}

const geom::Rectangle* TextureAtlas::getRegion(const std::string& name) const {
    auto it = mSubTextures.find(name);
    // The pointer refers into the stored SubTexture and stays valid only while that region is in
    // the atlas.
    return it == mSubTextures.end() ? nullptr : &it->second->region();
}

const geom::Rectangle* TextureAtlas::getFrame(const std::string& name) const {
    auto it = mSubTextures.find(name);
    return it == mSubTextures.end() ? nullptr : it->second->frame();
}

bool TextureAtlas::getRotation(const std::string& name) const {
    auto it = mSubTextures.find(name);
    return it != mSubTextures.end() && it->second->rotated();
}

void TextureAtlas::addRegion(const std::string& name, const geom::Rectangle& region,
                             const std::optional<geom::Rectangle>& frame, bool rotated) {
    // Replaces any region of the same name, and resets the name cache so the next getNames
    // rebuilds it.
    mSubTextures[name] = std::make_shared<SubTexture>(mAtlasTexture, region, false, frame, rotated);
    mSubTextureNames.reset();
}

void TextureAtlas::removeRegion(const std::string& name) {
    auto it = mSubTextures.find(name);
    if (it != mSubTextures.end()) {
        // Disposes the removed SubTexture before erasing it. The name cache is reset even when the
        // name was not present.
        it->second->dispose();
        mSubTextures.erase(it);
    }
    mSubTextureNames.reset();
}

bool TextureAtlas::parseBool(const std::string& value) {
    // Only "true", in any letter case, is true; "1", "yes" and an empty value are false.
    return lower(value) == "true";
}

}  // namespace engine::textures
