#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/assets/textures/SubTexture.h"
#include "engine/scene/geom/Matrix.h"
#include "engine/scene/geom/Rectangle.h"
#include "platform/Function.h"

namespace engine::core {
class RenderSupport;
}
namespace engine::display {
class DisplayObject;
class Image;
}  // namespace engine::display

namespace engine::textures {

// A texture that display objects are drawn into, then used like any other.
// Persistent by default: later draws go on top of earlier ones. Where a
// target must be cleared each time it is bound, persistence swaps two
// device textures and copies the older content forward on every draw; with
// `optimizePersistentBuffers` on a platform that allows uncleared targets,
// one suffices. It draws with a render state of its own, so drawing into it
// leaves the frame being rendered to the screen undisturbed.
class RenderTexture : public SubTexture {
public:
    static constexpr bool PMA = true;
    static constexpr const char* CONTEXT_POT_SUPPORT_KEY = "RenderTexture.supportsNonPotDimensions";
    static bool optimizePersistentBuffers;

    // Sizes in points; a scale of 0 or below is the engine's content scale.
    RenderTexture(int32_t width, int32_t height, bool persistent = true, double scale = -1,
                  const std::string& format = "bgra", bool repeat = false);
    ~RenderTexture() override;

    void dispose() override;
    std::shared_ptr<platform::gpu::TextureBase> base() const override;
    std::shared_ptr<ConcreteTexture> root() const override;

    // Draws one object (nothing for null); inside a bundle at once.
    void draw(display::DisplayObject* object, const geom::Matrix* matrix = nullptr,
              double alpha = 1.0, int32_t antiAliasing = 0);
    // Runs the block as one bundle: one target switch, one copy, one flush.
    void drawBundled(const platform::Function& drawingBlock, int32_t antiAliasing = 0);
    // Fills the active texture with one colour.
    void clear(uint32_t rgb = 0, double alpha = 0.0);

    bool supportsNonPotDimensions() const;
    bool isDoubleBuffered() const { return mBufferTexture != nullptr; }
    bool isPersistent() const { return mIsPersistent; }

protected:
    void render(display::DisplayObject* object, const geom::Matrix* matrix = nullptr,
                double alpha = 1.0);
    void renderBundled(const platform::Function& renderBlock,
                       display::DisplayObject* object = nullptr,
                       const geom::Matrix* matrix = nullptr, double alpha = 1.0,
                       int32_t antiAliasing = 0);

private:
    static bool probeNonPotDimensions();
    static std::shared_ptr<Texture> createActive(int32_t width, int32_t height, double scale,
                                                 const std::string& format, bool repeat);

    bool mDrawing = false;
    bool mBufferReady = false;
    bool mIsPersistent;
    std::shared_ptr<Texture> mActiveTexture;
    std::shared_ptr<Texture> mBufferTexture;
    std::shared_ptr<display::Image> mHelperImage;
    std::unique_ptr<core::RenderSupport> mSupport;

    static geom::Rectangle sClipRect;
};

}  // namespace engine::textures
