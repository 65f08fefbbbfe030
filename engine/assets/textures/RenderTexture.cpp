/*
 * Draws display objects into a texture through a RenderSupport of its own. Construction makes the
 * active texture with createActive, sized up to powers of two when non-power-of-two sizes are
 * unsupported. It is wrapped as an owned SubTexture that shows only the requested size. A
 * persistent texture without the optimisation also gets a buffer texture and an Image over it.
 * renderBundled swaps the two textures, binds the active one and clears it. It then copies the
 * earlier content through the helper image, runs the drawing block and restores the previous
 * target and clip. probeNonPotDimensions caches its answer per context in the engine's context
 * data.
 */
#include "engine/assets/textures/RenderTexture.h"

#include "engine/assets/textures/ConcreteTexture.h"
#include "engine/render/core/Engine.h"
#include "engine/render/core/RenderSupport.h"
#include "engine/render/display/Image.h"
#include "engine/render/utils/SystemUtil.h"
#include "engine/scene/display/DisplayObject.h"
#include "engine/scene/errors/MissingContextError.h"
#include "engine/scene/utils/MathUtil.h"
#include "platform/Errors.h"
#include "platform/gpu/Context3D.h"

namespace engine::textures {

bool RenderTexture::optimizePersistentBuffers = false;
// Scratch rectangle shared by all instances and overwritten on each bundle.
geom::Rectangle RenderTexture::sClipRect;

namespace {

// A restore that leaves the texture transparent: its content is gone with
// the device.
void restoreCleared(const std::shared_ptr<Texture>& texture) {
    ConcreteTexture* root = texture->root().get();
    // The lambda keeps a raw pointer; it lives in the root's own mOnRestore, which the root's
    // dispose resets.
    root->onRestore(platform::Function([root] { root->clear(); }));
}

}  // namespace

std::shared_ptr<Texture> RenderTexture::createActive(int32_t width, int32_t height, double scale,
                                                     const std::string& format, bool repeat) {
    // A scale of 0 or below takes the engine's content scale factor.
    if (scale <= 0) scale = core::Engine::currentContentScaleFactor();
    double legalWidth = width, legalHeight = height;
    if (!probeNonPotDimensions()) {
        // Width 100 at scale 2 is 200 pixels, rounded up to 256, which is 128 points.
        legalWidth = utils::getNextPowerOfTwo(width * scale) / scale;
        legalHeight = utils::getNextPowerOfTwo(height * scale) / scale;
    }
    auto texture = Texture::empty(legalWidth, legalHeight, PMA, false, true, scale, format, repeat);
    restoreCleared(texture);
    return texture;
}

// The region is the requested size, so a root rounded up to a power of two shows only that size;
// the sub-texture owns its parent.
RenderTexture::RenderTexture(int32_t width, int32_t height, bool persistent, double scale,
                             const std::string& format, bool repeat)
    : SubTexture(createActive(width, height, scale, format, repeat),
                 geom::Rectangle(0, 0, width, height), true),
      mIsPersistent(persistent),
      mActiveTexture(parent()),
      mSupport(std::make_unique<core::RenderSupport>()) {
    const auto& rootTexture = *mActiveTexture->root();
    mSupport->setProjectionMatrix(0, 0, rootTexture.width(), rootTexture.height(), width, height);

    // Double buffering is used when persistent and either the optimisation is off or the platform
    // needs targets cleared on binding.
    if (persistent && (!optimizePersistentBuffers ||
                       !utils::SystemUtil::supportsRelaxedTargetClearRequirement())) {
        mBufferTexture = Texture::empty(mActiveTexture->width(), mActiveTexture->height(), PMA,
                                        false, true, mActiveTexture->scale(), format, repeat);
        restoreCleared(mBufferTexture);
        mHelperImage = std::make_shared<display::Image>(mBufferTexture);
        // Copied forward at the same size, so no filtering is applied.
        mHelperImage->smoothing("none");
    }
}

RenderTexture::~RenderTexture() = default;

void RenderTexture::dispose() {
    mSupport->dispose();
    // Each device texture (and its wrapper) is released once; disposing a
    // texture again does nothing.
    mActiveTexture->dispose();
    if (isDoubleBuffered()) {
        mBufferTexture->dispose();
        mHelperImage->dispose();
    }
    SubTexture::dispose();
}

// The active texture changes with each swap while parent() does not, so base and root follow the
// active one.
std::shared_ptr<platform::gpu::TextureBase> RenderTexture::base() const {
    return mActiveTexture->base();
}

std::shared_ptr<ConcreteTexture> RenderTexture::root() const {
    return mActiveTexture->root();
}

void RenderTexture::draw(display::DisplayObject* object, const geom::Matrix* matrix, double alpha,
                         int32_t antiAliasing) {
    if (!object) return;
    // Inside a bundle the object goes straight into the bound target; otherwise it gets a bundle
    // of its own.
    if (mDrawing)
        render(object, matrix, alpha);
    else
        renderBundled(
            platform::Function([this, object, matrix, alpha] { render(object, matrix, alpha); }),
            object, matrix, alpha, antiAliasing);
}

void RenderTexture::drawBundled(const platform::Function& drawingBlock, int32_t antiAliasing) {
    renderBundled(drawingBlock, nullptr, nullptr, 1.0, antiAliasing);
}

void RenderTexture::render(display::DisplayObject* object, const geom::Matrix* matrix,
                           double alpha) {
    // Each object starts from identity, so transforms of earlier objects do not pile up; blend
    // mode "auto" is drawn as "normal".
    mSupport->loadIdentity();
    mSupport->blendMode(object->blendMode() == "auto" ? "normal" : object->blendMode());
    // An explicit matrix replaces the object's own transform.
    if (matrix)
        mSupport->prependMatrix(*matrix);
    else
        mSupport->transformMatrix(*object);
    const auto mask = object->mask();
    if (mask) mSupport->pushMask(*mask);
    // This engine has no fragment filters, so the object always draws itself.
    object->render(*mSupport, alpha);
    if (mask) mSupport->popMask();
}

void RenderTexture::renderBundled(const platform::Function& renderBlock,
                                  display::DisplayObject* object, const geom::Matrix* matrix,
                                  double alpha, int32_t antiAliasing) {
    // Without a context this throws; with an invalid one the draw is skipped silently.
    if (!core::Engine::currentContext()) throw errors::MissingContextError();
    if (!core::Engine::currentContextValid()) return;

    if (isDoubleBuffered()) {
        // The texture drawn last becomes the buffer and the helper image shows it, so its content
        // is copied into the newly active one.
        std::swap(mActiveTexture, mBufferTexture);
        mHelperImage->texture(mBufferTexture);
    }

    const auto previousTarget = mSupport->renderTarget();
    sClipRect.setTo(0, 0, mActiveTexture->width(), mActiveTexture->height());
    mSupport->pushClipRect(sClipRect);
    mSupport->setRenderTarget(mActiveTexture, antiAliasing);

    // Only a single-buffered persistent texture that already holds content keeps it without
    // clearing.
    if (isDoubleBuffered() || !isPersistent() || !mBufferReady) core::RenderSupport::clear();

    // The first bundle has no earlier content to copy; it only marks the buffer ready.
    if (isDoubleBuffered() && mBufferReady) {
        mSupport->loadIdentity();
        mSupport->blendMode("normal");
        mHelperImage->render(*mSupport, 1.0);
    } else {
        mBufferReady = true;
    }

    // Restores the state in the same order after a normal return and after an exception.
    auto finish = [&] {
        mDrawing = false;
        mSupport->finishQuadBatch();
        mSupport->nextFrame();
        mSupport->renderTarget(previousTarget);
        mSupport->popClipRect();
    };
    mDrawing = true;
    try {
        renderBlock(platform::toAny(static_cast<platform::Object*>(object)),
                    matrix ? std::any(*matrix) : std::any(), alpha);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void RenderTexture::clear(uint32_t rgb, double alpha) {
    if (!core::Engine::currentContextValid()) return;
    const auto previousTarget = mSupport->renderTarget();
    mSupport->renderTarget(mActiveTexture);
    // With double buffering, the next bundle swaps this cleared texture into the buffer and copies
    // it forward.
    core::RenderSupport::clear(rgb, alpha);
    mSupport->renderTarget(previousTarget);
    // A persistent texture will not be cleared again before its next draw.
    mBufferReady = true;
}

bool RenderTexture::supportsNonPotDimensions() const {
    return probeNonPotDimensions();
}

// Cached per context under CONTEXT_POT_SUPPORT_KEY. The "baselineConstrained" profile, or no
// context, counts as unsupported. Otherwise a 2×3 rectangle texture is created, rendered to and
// cleared, and a vertex buffer created; any std::exception means unsupported.
bool RenderTexture::probeNonPotDimensions() {
    auto& data = core::Engine::currentContextData();
    if (const auto it = data.find(CONTEXT_POT_SUPPORT_KEY); it != data.end())
        return std::any_cast<bool>(it->second);

    bool supported = false;
    auto context = core::Engine::currentContext();
    if (context && core::Engine::currentProfile() != "baselineConstrained") {
        std::shared_ptr<platform::gpu::TextureBase> texture;
        std::shared_ptr<platform::gpu::VertexBuffer3D> buffer;
        try {
            texture = context->createRectangleTexture(2, 3, "bgra", true);
            context->setRenderToTexture(texture);
            context->clear(0, 0, 0, 1, 1, 0, platform::gpu::Context3DClearMask::ALL);
            context->setRenderToBackBuffer();
            buffer = context->createVertexBuffer(1, 1, "staticDraw");
            supported = true;
        } catch (const std::exception&) {
            supported = false;
        }
        // The test resources are released whether or not the probe threw.
        if (texture) texture->dispose();
        if (buffer) buffer->dispose();
    }
    // A false answer is cached too, including one given for lack of a context.
    data[CONTEXT_POT_SUPPORT_KEY] = supported;
    return supported;
}

}  // namespace engine::textures
