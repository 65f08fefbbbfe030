/*
 * Creates textures from bitmaps, embedded assets, ATF byte buffers, solid colours or empty space,
 * and wraps existing textures as sub-textures. fromData looks at what the std::any holds and
 * forwards it to one of the typed factories. Every allocating path ends in empty() or
 * fromAtfData(), which ask the current engine's GPU context for a device texture and wrap it in a
 * ConcreteTexture root. Each factory then sets an onRestore callback on that root, capturing the
 * bitmap data, bytes, colour or asset needed to rebuild the pixels after the context is recreated.
 * When the device texture is larger than requested, empty() returns a SubTexture covering only the
 * requested area.
 */
#include "engine/assets/textures/Texture.h"

#include <cmath>

#include "engine/assets/textures/ConcreteTexture.h"
#include "engine/assets/textures/SubTexture.h"
#include "engine/assets/textures/TextureOptions.h"
#include "engine/render/core/Engine.h"
#include "engine/render/utils/SystemUtil.h"
#include "engine/scene/errors/MissingContextError.h"
#include "engine/scene/errors/NotSupportedError.h"
#include "engine/scene/utils/MathUtil.h"
#include "platform/Errors.h"

namespace engine::textures {

namespace {

std::shared_ptr<platform::gpu::Context3D> requireContext() {
    auto context = core::Engine::currentContext();
    if (!context) throw errors::MissingContextError();
    return context;
}

// Accepts the three shapes ATF bytes can take inside a std::any. A shared pointer to mutable or
// const bytes is returned as a shared owner, and a plain Bytes value is copied into a new shared
// buffer that the texture and its restore callback can keep alive. Any other content yields null,
// which callers read as "not bytes".
std::shared_ptr<const AtfData::Bytes> bytesFrom(const std::any& value) {
    if (auto p = std::any_cast<std::shared_ptr<AtfData::Bytes>>(&value)) return *p;
    if (auto p = std::any_cast<std::shared_ptr<const AtfData::Bytes>>(&value)) return *p;
    if (auto p = std::any_cast<AtfData::Bytes>(&value))
        return std::make_shared<const AtfData::Bytes>(*p);
    return nullptr;
}

}  // namespace

// Does nothing in the base class, so coordinates pass through unchanged; derived textures override
// both hooks with their own mapping.
void Texture::adjustVertexData(utils::VertexData&, int32_t, int32_t) {}

void Texture::adjustTexCoords(std::vector<double>&, int32_t, int32_t, int32_t) {}

// The order of the checks matters because only the first match is used. A Bitmap is tried before
// BitmapData, and an EmbeddedAsset before raw bytes. Without options, a default TextureOptions
// applies: scale 1, no mip-mapping, format "bgra", no repeat, not optimized for render to texture.
std::shared_ptr<Texture> Texture::fromData(const std::any& data, const TextureOptions* options) {
    const TextureOptions defaults;
    if (!options) options = &defaults;
    if (auto bitmap = platform::sharedFromAny<platform::Bitmap>(data))
        return fromBitmapData(bitmap->bitmapData(), options->mipMapping(),
                              options->optimizeForRenderToTexture(), options->scale(),
                              options->format(), options->repeat());
    if (auto asset = platform::sharedFromAny<platform::EmbeddedAsset>(data))
        return fromEmbeddedAsset(*asset, options->mipMapping(),
                                 options->optimizeForRenderToTexture(), options->scale(),
                                 options->format(), options->repeat());
    if (auto bitmapData = platform::sharedFromAny<platform::BitmapData>(data))
        return fromBitmapData(bitmapData, options->mipMapping(),
                              options->optimizeForRenderToTexture(), options->scale(),
                              options->format(), options->repeat());
    // Only the ATF path forwards onReady, passed to fromAtfData as its async callback. Format and
    // optimizeForRenderToTexture are not passed on this path, because fromAtfData takes the format
    // from the ATF header.
    if (auto bytes = bytesFrom(data))
        return fromAtfData(bytes, options->scale(), options->mipMapping(), options->onReady(),
                           options->repeat());
    // Any other payload, such as a std::string or an int, lands here; the message names the held
    // type.
    throw platform::ArgumentError("Unsupported 'data' type: " +
                                  platform::getQualifiedClassName(data));
}

// Creates one asset instance to find out whether it holds pixels (a Bitmap or its BitmapData, or a
// BitmapData directly) or ATF bytes. Anything else throws ArgumentError.
std::shared_ptr<Texture> Texture::fromEmbeddedAsset(const platform::EmbeddedAsset& assetClass,
                                                    bool mipMapping,
                                                    bool optimizeForRenderToTexture, double scale,
                                                    const std::string& format, bool repeat) {
    const std::any instance = assetClass.create();
    std::shared_ptr<platform::BitmapData> bitmapData;
    if (auto bitmap = platform::sharedFromAny<platform::Bitmap>(instance))
        bitmapData = bitmap->bitmapData();
    if (!bitmapData) bitmapData = platform::sharedFromAny<platform::BitmapData>(instance);
    // The restore makes a fresh instance, so the pixels need not stay in memory.
    const platform::EmbeddedAsset asset = assetClass;
    if (bitmapData) {
        auto texture = fromBitmapData(bitmapData, mipMapping, optimizeForRenderToTexture, scale,
                                      format, repeat);
        auto root = texture->root();
        // Replaces the callback only when the root already has one. On each restore the new
        // callback creates a fresh asset instance rather than keeping the first instance's pixels.
        // If that instance yields no bitmap data, nothing is uploaded.
        if (root->onRestore()) {
            ConcreteTexture* raw = root.get();
            root->onRestore(platform::Function([raw, asset] {
                const std::any fresh = asset.create();
                std::shared_ptr<platform::BitmapData> pixels;
                if (auto bitmap = platform::sharedFromAny<platform::Bitmap>(fresh))
                    pixels = bitmap->bitmapData();
                if (!pixels) pixels = platform::sharedFromAny<platform::BitmapData>(fresh);
                if (pixels) raw->uploadBitmapData(*pixels);
            }));
        }
        return texture;
    }
    // No onReady callback is passed on this path.
    if (auto bytes = bytesFrom(instance)) {
        auto texture = fromAtfData(bytes, scale, mipMapping, nullptr, repeat);
        auto root = texture->root();
        if (root->onRestore()) {
            ConcreteTexture* raw = root.get();
            root->onRestore(platform::Function([raw, asset] {
                if (auto fresh = bytesFrom(asset.create())) raw->uploadAtfData(fresh, 0);
            }));
        }
        return texture;
    }
    throw platform::ArgumentError("Invalid asset type: " +
                                  platform::getQualifiedClassName(instance));
}

// A null bitmap throws here rather than being dereferenced; otherwise its bitmap data goes through
// fromBitmapData with the same settings.
std::shared_ptr<Texture> Texture::fromBitmap(const std::shared_ptr<platform::Bitmap>& bitmap,
                                             bool generateMipMaps, bool optimizeForRenderToTexture,
                                             double scale, const std::string& format, bool repeat) {
    if (!bitmap) throw platform::ArgumentError("Bitmap must not be null");
    return fromBitmapData(bitmap->bitmapData(), generateMipMaps, optimizeForRenderToTexture, scale,
                          format, repeat);
}

// The point size is the pixel size divided by scale. For example, a 300×200 bitmap at scale 2 asks
// empty() for 150×100 points, which empty() multiplies back to 300×200 pixels. Premultiplied alpha
// is always requested here.
std::shared_ptr<Texture> Texture::fromBitmapData(const std::shared_ptr<platform::BitmapData>& data,
                                                 bool generateMipMaps,
                                                 bool optimizeForRenderToTexture, double scale,
                                                 const std::string& format, bool repeat) {
    // A null, zero-width or zero-height bitmap throws ArgumentError before any GPU work.
    if (!data || data->width() == 0 || data->height() == 0)
        throw platform::ArgumentError("BitmapData must not be null or empty");
    // Written as !(scale > 0) so that NaN also falls back to the content scale factor, along with
    // 0 and negative values.
    if (!(scale > 0)) scale = core::Engine::currentContentScaleFactor();
    auto texture = empty(data->width() / scale, data->height() / scale, true, generateMipMaps,
                         optimizeForRenderToTexture, scale, format, repeat);
    auto root = texture->root();
    // Uploads before setting onRestore, so the callback empty() installed, which only clears, is
    // replaced right after by one that re-uploads this bitmap.
    root->uploadBitmapData(*data);
    if (root->onRestore()) {
        ConcreteTexture* raw = root.get();
        // The lambda holds a copy of the shared pointer, so the BitmapData stays alive for as long
        // as the callback exists.
        root->onRestore(platform::Function([raw, data] { raw->uploadBitmapData(*data); }));
    }
    return texture;
}

// AtfData reads width, height, format and texture count from the bytes. The device texture gets
// exactly that size, and mip-mapping is kept only when it is requested and the data holds more
// than one texture.
std::shared_ptr<Texture> Texture::fromAtfData(const std::shared_ptr<const AtfData::Bytes>& data,
                                              double scale, bool useMipMaps,
                                              const platform::Function& async, bool repeat) {
    auto context = requireContext();
    AtfData atf(data);
    auto base = context->createTexture(atf.width(), atf.height(), atf.format(), false, 0);
    auto texture = std::make_shared<ConcreteTexture>(base, atf.format(), atf.width(), atf.height(),
                                                     useMipMaps && atf.numTextures() > 1, false,
                                                     false, scale, repeat);
    // If the upload throws, the new device texture is disposed before the exception is rethrown,
    // so a failed load holds no GPU memory.
    try {
        texture->uploadAtfData(data, 0, async);
    } catch (...) {
        texture->dispose();
        throw;
    }
    ConcreteTexture* raw = texture.get();
    // Unlike the bitmap and colour factories, this one sets onRestore without first checking for
    // an existing callback. The restore upload passes no async callback.
    texture->onRestore(platform::Function([raw, data] { raw->uploadAtfData(data, 0); }));
    return texture;
}

std::shared_ptr<Texture> Texture::fromNetStream(const std::any& stream, double scale,
                                                const platform::Function& onComplete) {
    return fromVideoAttachment("NetStream", stream, scale, onComplete);
}

std::shared_ptr<Texture> Texture::fromCamera(const std::any& camera, double scale,
                                             const platform::Function& onComplete) {
    return fromVideoAttachment("Camera", camera, scale, onComplete);
}

// Checks are ordered: NotSupportedError when the platform lacks video textures, then
// MissingContextError without a context. NotSupportedError is thrown in every remaining case, so
// no path returns a texture.
std::shared_ptr<Texture> Texture::fromVideoAttachment(const std::string&, const std::any&, double,
                                                      const platform::Function&) {
    if (!utils::SystemUtil::supportsVideoTexture())
        throw errors::NotSupportedError("Video Textures are not supported on this platform");
    requireContext();
    // The GPU layer offers no video device texture to attach a source to.
    throw errors::NotSupportedError("Video Textures are not supported on this platform");
}

// The top byte of the colour is its alpha. For example, 0x80FF0000 gives 128/255 ≈ 0.502 and the
// default 0xFFFFFFFF gives 1.0; the full colour is passed to clear as well.
std::shared_ptr<Texture> Texture::fromColor(double width, double height, uint32_t color,
                                            bool optimizeForRenderToTexture, double scale,
                                            const std::string& format) {
    // Always premultiplied, with no mip-mapping and no repeat, so empty() picks a rectangle
    // texture unless the profile is baselineConstrained or the format contains "compressed".
    auto texture =
        empty(width, height, true, false, optimizeForRenderToTexture, scale, format, false);
    auto root = texture->root();
    const double alpha = (color >> 24) / 255.0;
    root->clear(color, alpha);
    ConcreteTexture* raw = root.get();
    // As with bitmaps, the clearing callback is swapped for one that repaints this colour, but
    // only when the root already has a callback.
    if (root->onRestore())
        root->onRestore(platform::Function([raw, color, alpha] { raw->clear(color, alpha); }));
    return texture;
}

// Converts points to pixels by multiplying by scale; a scale of 0 or below uses the engine's
// content scale factor. Throws MissingContextError when there is no context.
std::shared_ptr<Texture> Texture::empty(double width, double height, bool premultipliedAlpha,
                                        bool mipMapping, bool optimizeForRenderToTexture,
                                        double scale, const std::string& format, bool repeat) {
    if (scale <= 0) scale = core::Engine::currentContentScaleFactor();
    auto context = requireContext();
    const double origWidth = width * scale;
    const double origHeight = height * scale;
    // A rectangle texture of exact size is used only when nothing calls for power-of-two sizes: no
    // mip-mapping, no repeat, a profile other than baselineConstrained, and a format without
    // "compressed".
    const bool useRectangle = !mipMapping && !repeat &&
                              core::Engine::currentProfile() != "baselineConstrained" &&
                              format.find("compressed") == std::string::npos;

    int32_t actualWidth = 0, actualHeight = 0;
    std::shared_ptr<platform::gpu::TextureBase> base;
    if (useRectangle) {
        // Subtracting 1e-9 before ceil absorbs floating-point noise. A width computed as
        // 150.0000000001 becomes 150 rather than 151, while 150.5 still becomes 151.
        actualWidth = static_cast<int32_t>(std::ceil(origWidth - 0.000000001));
        actualHeight = static_cast<int32_t>(std::ceil(origHeight - 0.000000001));
        base = context->createRectangleTexture(actualWidth, actualHeight, format,
                                               optimizeForRenderToTexture);
    } else {
        // The size comes from utils::getNextPowerOfTwo, so the device texture may be larger than
        // the requested pixels; the check at the end handles that case.
        actualWidth = utils::getNextPowerOfTwo(origWidth);
        actualHeight = utils::getNextPowerOfTwo(origHeight);
        base = context->createTexture(actualWidth, actualHeight, format, optimizeForRenderToTexture,
                                      0);
    }

    auto concrete = std::make_shared<ConcreteTexture>(base, format, actualWidth, actualHeight,
                                                      mipMapping, premultipliedAlpha,
                                                      optimizeForRenderToTexture, scale, repeat);
    ConcreteTexture* raw = concrete.get();
    // The default restore only clears the texture. Factories that upload content replace this
    // callback afterwards, which is why they first test that onRestore() is set.
    concrete->onRestore(platform::Function([raw] { raw->clear(); }));

    // When the device texture is within 0.001 pixels of the request in both directions, the root
    // itself is returned. Otherwise a SubTexture exposes only the requested width×height points
    // from the top-left corner.
    if (actualWidth - origWidth < 0.001 && actualHeight - origHeight < 0.001) return concrete;
    return std::make_shared<SubTexture>(concrete, geom::Rectangle(0, 0, width, height), true);
}

// Creates a SubTexture of any texture, with region and frame in points; no device memory is
// allocated.
std::shared_ptr<Texture> Texture::fromTexture(const std::shared_ptr<Texture>& texture,
                                              const std::optional<geom::Rectangle>& region,
                                              const std::optional<geom::Rectangle>& frame,
                                              bool rotated) {
    return std::make_shared<SubTexture>(texture, region, false, frame, rotated);
}

int32_t Texture::maxSize() {
    const std::string profile =
        core::Engine::running() ? core::Engine::currentProfile() : "baseline";
    return profile == "baseline" || profile == "baselineConstrained" ? 2048 : 4096;
}

}  // namespace engine::textures
