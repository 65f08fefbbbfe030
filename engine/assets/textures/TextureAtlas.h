#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/assets/textures/SubTexture.h"
#include "engine/assets/textures/Texture.h"
#include "engine/scene/geom/Rectangle.h"

namespace engine::textures {

// One texture with named regions of it, read from an atlas XML document
// ("TextureAtlas" with "SubTexture" children, values in pixels) or added by
// code. Regions are held in points.
class TextureAtlas {
public:
    explicit TextureAtlas(std::shared_ptr<Texture> texture, const pugi::xml_node& atlasXml = {});
    virtual ~TextureAtlas() = default;

    // Disposes the atlas texture (and so every region's pixels).
    void dispose();
    virtual void parseAtlasXml(const pugi::xml_node& atlasXml);

    std::shared_ptr<Texture> getTexture(const std::string& name) const;
    // Appends the textures whose names start with `prefix`, in name order.
    std::vector<std::shared_ptr<Texture>>& getTextures(
        const std::string& prefix, std::vector<std::shared_ptr<Texture>>& result);
    std::vector<std::shared_ptr<Texture>> getTextures(const std::string& prefix = "");
    // Appends the names that start with `prefix`, sorted ignoring letter case.
    std::vector<std::string>& getNames(const std::string& prefix, std::vector<std::string>& result);
    std::vector<std::string> getNames(const std::string& prefix = "");
    const geom::Rectangle* getRegion(const std::string& name) const;
    const geom::Rectangle* getFrame(const std::string& name) const;
    bool getRotation(const std::string& name) const;
    void addRegion(const std::string& name, const geom::Rectangle& region,
                   const std::optional<geom::Rectangle>& frame = std::nullopt,
                   bool rotated = false);
    void removeRegion(const std::string& name);
    const std::shared_ptr<Texture>& texture() const { return mAtlasTexture; }

    static bool parseBool(const std::string& value);

private:
    std::shared_ptr<Texture> mAtlasTexture;
    std::map<std::string, std::shared_ptr<SubTexture>> mSubTextures;
    std::optional<std::vector<std::string>> mSubTextureNames;

    static std::vector<std::string> sNames;
};

}  // namespace engine::textures
