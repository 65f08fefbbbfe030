/*
 * Implements a textured quad. The constructor sizes the quad from the texture's frame, or from the
 * texture itself, and spans texture coordinates 0 to 1 across the corners; these plain vertices
 * live in mVertexData. For drawing, the texture's adjustVertexData maps a copy of them.
 * drawnVertexData keeps that copy in mVertexDataCache, while updateCorners uses a shared scratch
 * buffer when the cache is stale. Every change goes through onVertexDataChanged, which marks both
 * the cache and the corners stale.
 */
#include "engine/render/display/Image.h"

#include "engine/assets/textures/Texture.h"
#include "engine/assets/textures/TextureSmoothing.h"
#include "engine/render/core/RenderSupport.h"
#include "platform/Errors.h"

namespace engine::display {

namespace {

// Returns the same pointer, so the texture can be checked inside the member-initialiser list
// before anything dereferences it.
const std::shared_ptr<textures::Texture>& checked(
    const std::shared_ptr<textures::Texture>& texture) {
    if (!texture) throw platform::ArgumentError("Texture cannot be null");
    return texture;
}

// An image's size: the texture's frame when it has one, else the texture's own.
double widthOf(const textures::Texture& texture) {
    const geom::Rectangle* frame = texture.frame();
    return frame ? frame->width : texture.width();
}

double heightOf(const textures::Texture& texture) {
    const geom::Rectangle* frame = texture.frame();
    return frame ? frame->height : texture.height();
}

}  // namespace

// The texture is checked at each use in the base initialiser, because mTexture is filled only
// after Quad is built. The cache starts with no vertices.
Image::Image(std::shared_ptr<textures::Texture> texture)
    : Quad(widthOf(*checked(texture)), heightOf(*checked(texture)), 0xFFFFFF,
           checked(texture)->premultipliedAlpha()),
      mTexture(std::move(texture)),
      mVertexDataCache(0, mTexture->premultipliedAlpha()) {
    // The corner order matches Quad's: (0,0) is top left and (1,1) is bottom right, which covers
    // the whole texture.
    mVertexData.setTexCoords(0, 0.0, 0.0);
    mVertexData.setTexCoords(1, 1.0, 0.0);
    mVertexData.setTexCoords(2, 0.0, 1.0);
    mVertexData.setTexCoords(3, 1.0, 1.0);
}

std::shared_ptr<Image> Image::fromBitmap(const std::shared_ptr<platform::Bitmap>& bitmap,
                                         bool generateMipMaps, double scale) {
    return std::make_shared<Image>(
        textures::Texture::fromBitmap(bitmap, generateMipMaps, false, scale, "bgra", false));
}

void Image::readjustSize() {
    // Positions are rewritten from the current texture, so after a texture of another size is
    // swapped in, the quad follows it; texture coordinates stay as they were.
    const double width = widthOf(*mTexture), height = heightOf(*mTexture);
    mVertexData.setPosition(0, 0.0, 0.0);
    mVertexData.setPosition(1, width, 0.0);
    mVertexData.setPosition(2, 0.0, height);
    mVertexData.setPosition(3, width, height);
    onVertexDataChanged();
}

void Image::setTexCoords(int32_t vertexID, const geom::Point& coords) {
    setTexCoordsTo(vertexID, coords.x, coords.y);
}

void Image::setTexCoordsTo(int32_t vertexID, double u, double v) {
    mVertexData.setTexCoords(vertexID, u, v);
    onVertexDataChanged();
}

geom::Point* Image::getTexCoords(int32_t vertexID, geom::Point* resultPoint) {
    // resultPoint is dereferenced without a check, so it must not be null.
    mVertexData.getTexCoords(vertexID, *resultPoint);
    return resultPoint;
}

geom::Point Image::getTexCoords(int32_t vertexID) {
    geom::Point result;
    getTexCoords(vertexID, &result);
    return result;
}

void Image::texture(std::shared_ptr<textures::Texture> value) {
    checked(value);
    // Assigning the current texture again does nothing, so the cache stays valid.
    if (value == mTexture) return;
    mTexture = std::move(value);
    // Both vertex sets take the new texture's premultiplied flag. The cache is marked stale right
    // after and is refilled from mVertexData on its next use.
    mVertexData.setPremultipliedAlpha(mTexture->premultipliedAlpha(), true);
    mVertexDataCache.setPremultipliedAlpha(mTexture->premultipliedAlpha(), false);
    onVertexDataChanged();
}

void Image::smoothing(std::string_view value) {
    const std::string name(value);
    // Only names that TextureSmoothing accepts are stored; any other name throws and keeps the old
    // mode.
    if (!textures::TextureSmoothing::isValid(name))
        throw platform::ArgumentError("Invalid smoothing mode: " + name);
    mSmoothing = name;
}

void Image::updateVertexDataCache() {
    mVertexDataCacheInvalid = false;
    // The cache starts empty, so the first rebuild sizes it to four vertices and later rebuilds
    // skip the resize.
    if (mVertexDataCache.numVertices() != 4) mVertexDataCache.setNumVertices(4);
    mVertexData.copyTo(mVertexDataCache);
    // Only the copy is mapped, so mVertexData keeps the 0 to 1 coordinates that setTexCoords and
    // getTexCoords work with.
    mTexture->adjustVertexData(mVertexDataCache, 0, 4);
}

const utils::VertexData& Image::drawnVertexData() {
    if (mVertexDataCacheInvalid) updateVertexDataCache();
    return mVertexDataCache;
}

void Image::updateCorners() {
    if (!mVertexDataCacheInvalid) {
        // A fresh cache already holds the drawn vertices, so the corners are read from it
        // directly.
        setCorners(mVertexDataCache);
        return;
    }
    // Drawing needs only the corners: mapped through the texture in a
    // scratch array, so an image that is only drawn keeps no mapped copy.
    static utils::VertexData sScratch(4);
    mVertexData.copyTo(sScratch);
    mTexture->adjustVertexData(sScratch, 0, 4);
    setCorners(sScratch);
}

void Image::render(core::RenderSupport& support, double parentAlpha) {
    // Unlike Quad::render, this passes the texture and smoothing mode along with the quad.
    support.batchQuad(*this, parentAlpha, mTexture, mSmoothing);
}

}  // namespace engine::display
