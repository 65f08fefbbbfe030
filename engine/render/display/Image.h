#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/render/display/Quad.h"

namespace platform {
class Bitmap;
}
namespace engine::textures {
class Texture;
}

namespace engine::display {

// A quad that shows a texture. Its own vertex data keeps the plain rectangle
// with texture coordinates relative to its texture; the drawn vertices (as
// the texture maps them into its base, and moved by a texture frame) are
// cached and rebuilt only after a change.
class Image : public Quad {
public:
    explicit Image(std::shared_ptr<textures::Texture> texture);

    // A texture made from the bitmap, not repeating, format "bgra".
    static std::shared_ptr<Image> fromBitmap(const std::shared_ptr<platform::Bitmap>& bitmap,
                                             bool generateMipMaps = true, double scale = 1);

    void render(core::RenderSupport& support, double parentAlpha) override;
    // The plain rectangle mapped into the texture's base (and frame).
    const utils::VertexData& drawnVertexData() override;

    // Takes the size of the current texture.
    void readjustSize();
    void setTexCoords(int32_t vertexID, const geom::Point& coords);
    void setTexCoordsTo(int32_t vertexID, double u, double v);
    geom::Point* getTexCoords(int32_t vertexID, geom::Point* resultPoint);
    geom::Point getTexCoords(int32_t vertexID);

    const std::shared_ptr<textures::Texture>& texture() const { return mTexture; }
    void texture(std::shared_ptr<textures::Texture> value);
    const std::string& smoothing() const { return mSmoothing; }
    void smoothing(std::string_view value);

protected:
    void onVertexDataChanged() override {
        mVertexDataCacheInvalid = true;
        Quad::onVertexDataChanged();
    }
    void updateCorners() override;

private:
    void updateVertexDataCache();

    std::shared_ptr<textures::Texture> mTexture;
    std::string mSmoothing = "bilinear";
    // Made on the first call of drawnVertexData().
    utils::VertexData mVertexDataCache;
    bool mVertexDataCacheInvalid = true;
};

}  // namespace engine::display
