#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/textures/AtfData.h"
#include "engine/scene/geom/Rectangle.h"
#include "platform/Function.h"
#include "platform/Object.h"
#include "platform/display/BitmapData.h"
#include "platform/display/EmbeddedAsset.h"
#include "platform/gpu/Context3D.h"

namespace engine::utils {
class VertexData;
}

namespace engine::textures {

class ConcreteTexture;
class TextureOptions;

// The engine's abstract image. Sizes are in points; `scale` is pixels per
// point. Texture coordinates run from 0 to 1 across the root device texture.
// Textures are made by the static factories (or as sub-textures, atlases and
// render textures) and always live in std::shared_ptr.
class Texture : public platform::Object, public std::enable_shared_from_this<Texture> {
public:
    ~Texture() override = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    virtual void dispose() {}
    // Rewrites texture coordinates given in this texture's unit square into
    // the root's; a texture with a frame also moves the quad's vertices.
    virtual void adjustVertexData(utils::VertexData& vertexData, int32_t vertexID, int32_t count);
    virtual void adjustTexCoords(std::vector<double>& texCoords, int32_t startIndex = 0,
                                 int32_t stride = 0, int32_t count = -1);

    // The trim frame in points, or null when the texture is untrimmed.
    virtual const geom::Rectangle* frame() const { return nullptr; }
    virtual bool repeat() const { return false; }
    virtual double width() const { return 0; }
    virtual double height() const { return 0; }
    virtual double nativeWidth() const { return 0; }
    virtual double nativeHeight() const { return 0; }
    virtual double scale() const { return 1.0; }
    // The device texture bound for drawing; compared by identity.
    virtual std::shared_ptr<platform::gpu::TextureBase> base() const { return nullptr; }
    virtual std::shared_ptr<ConcreteTexture> root() const { return nullptr; }
    virtual std::string format() const { return "bgra"; }
    virtual bool mipMapping() const { return false; }
    virtual bool premultipliedAlpha() const { return false; }

    // Factories. A scale of 0 or below means the engine's content scale
    // factor. Without a GPU context they throw MissingContextError.
    static std::shared_ptr<Texture> fromData(const std::any& data,
                                             const TextureOptions* options = nullptr);
    static std::shared_ptr<Texture> fromEmbeddedAsset(const platform::EmbeddedAsset& assetClass,
                                                      bool mipMapping = true,
                                                      bool optimizeForRenderToTexture = false,
                                                      double scale = 1,
                                                      const std::string& format = "bgra",
                                                      bool repeat = false);
    static std::shared_ptr<Texture> fromBitmap(const std::shared_ptr<platform::Bitmap>& bitmap,
                                               bool generateMipMaps = true,
                                               bool optimizeForRenderToTexture = false,
                                               double scale = 1, const std::string& format = "bgra",
                                               bool repeat = false);
    static std::shared_ptr<Texture> fromBitmapData(
        const std::shared_ptr<platform::BitmapData>& data, bool generateMipMaps = true,
        bool optimizeForRenderToTexture = false, double scale = 1,
        const std::string& format = "bgra", bool repeat = false);
    static std::shared_ptr<Texture> fromAtfData(const std::shared_ptr<const AtfData::Bytes>& data,
                                                double scale = 1, bool useMipMaps = true,
                                                const platform::Function& async = nullptr,
                                                bool repeat = false);
    // This platform has no video textures: these throw NotSupportedError.
    static std::shared_ptr<Texture> fromNetStream(const std::any& stream, double scale = 1,
                                                  const platform::Function& onComplete = nullptr);
    static std::shared_ptr<Texture> fromCamera(const std::any& camera, double scale = 1,
                                               const platform::Function& onComplete = nullptr);
    static std::shared_ptr<Texture> fromVideoAttachment(const std::string& type,
                                                        const std::any& attachment, double scale,
                                                        const platform::Function& onComplete);
    static std::shared_ptr<Texture> fromColor(double width, double height,
                                              uint32_t color = 0xFFFFFFFF,
                                              bool optimizeForRenderToTexture = false,
                                              double scale = -1,
                                              const std::string& format = "bgra");
    static std::shared_ptr<Texture> empty(double width, double height,
                                          bool premultipliedAlpha = true, bool mipMapping = true,
                                          bool optimizeForRenderToTexture = false,
                                          double scale = -1, const std::string& format = "bgra",
                                          bool repeat = false);
    static std::shared_ptr<Texture> fromTexture(
        const std::shared_ptr<Texture>& texture,
        const std::optional<geom::Rectangle>& region = std::nullopt,
        const std::optional<geom::Rectangle>& frame = std::nullopt, bool rotated = false);
    // The largest side the GPU profile allows.
    static int32_t maxSize();

protected:
    Texture() = default;
};

}  // namespace engine::textures
