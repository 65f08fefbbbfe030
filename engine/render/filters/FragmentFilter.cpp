/*
 * Draws a display object through one or more shader passes. render either draws a cached quad
 * batch or calls renderPasses, which measures the object, prepares programs, quad buffers and pass
 * textures, and draws the object into the first pass texture. It then alternates between pass
 * textures until the last pass writes to the support's own target or to a new cache texture. GPU
 * objects persist in members across frames and are dropped when the stage's context is re-created;
 * ensurePrograms and updateBuffers rebuild them at the next render. SupportState snapshots the
 * render support right after the pending batch is flushed, and renderPasses restores that snapshot
 * if anything after it throws.
 */
#include "engine/render/filters/FragmentFilter.h"

#include <cmath>
#include <span>

#include "engine/assets/textures/Texture.h"
#include "engine/render/core/Engine.h"
#include "engine/render/core/RenderSupport.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/QuadBatch.h"
#include "engine/render/utils/SystemUtil.h"
#include "engine/scene/display/Stage.h"
#include "engine/scene/errors/MissingContextError.h"
#include "engine/scene/utils/MathUtil.h"
#include "engine/scene/utils/MatrixUtil.h"
#include "engine/scene/utils/RectangleUtil.h"
#include "platform/Errors.h"
#include "platform/gpu/Context3D.h"
#include "platform/gpu/Stage3D.h"

namespace engine::filters {

using display::DisplayObject;
using geom::Rectangle;

// Scratch values shared by every filter instance: sStageBounds is filled and read within one
// calculateBounds call, and sTransformationMatrix within the tail of one renderPasses call.
Rectangle FragmentFilter::sStageBounds;
geom::Matrix FragmentFilter::sTransformationMatrix;

namespace {

// The render path reaches this through the base createPrograms (from ensurePrograms) or the base
// activate (once per pass) when a subclass has not overridden them.
[[noreturn]] void throwNotImplemented() {
    throw platform::Error("Method has to be implemented in subclass!");
}

// The render support's state as a filter found it; restore() puts it back
// after a failure anywhere between the first push and the last pop.
struct SupportState {
    // Stack sizes are recorded as depths, not contents: restore pops back down to them, which only
    // undoes entries pushed after this snapshot. The matrices and texture handle are held by
    // value, so the saved target stays alive until restore puts it back.
    explicit SupportState(core::RenderSupport& support)
        : support(support),
          matrices(support.matrixStackSize()),
          matrices3D(support.matrixStack3DSize()),
          clipRects(support.clipRectStackSize()),
          projection(support.projectionMatrix()),
          projection3D(support.projectionMatrix3D()),
          target(support.renderTarget()),
          stencil(support.stencilReferenceValue()),
          blendMode(support.blendMode()) {}

    // The flush comes first so quads still pending are drawn while the pass target is bound.
    // Unbinding the attribute streams and base texture follows, then the stacks and the remaining
    // state.
    void restore(platform::gpu::Context3D* context, int32_t vertexPosAtID, int32_t texCoordsAtID,
                 int32_t baseTextureID) noexcept {
        // Each step on its own: a context that failed once may fail again,
        // and the remaining state must still be put back.
        auto attempt = [](auto&& step) {
            try {
                step();
            } catch (...) {
            }
        };
        // Quads the object left in the pending batch belong to the pass texture.
        attempt([&] { support.finishQuadBatch(); });
        // renderPasses passes the context it has already checked; a null one only skips the
        // unbinding.
        if (context) {
            attempt([&] {
                context->setVertexBufferAt(vertexPosAtID, nullptr);
                context->setVertexBufferAt(texCoordsAtID, nullptr);
                context->setTextureAt(baseTextureID, nullptr);
            });
        }
        while (support.matrixStackSize() > matrices) support.popMatrix();
        while (support.matrixStack3DSize() > matrices3D) support.popMatrix3D();
        // These five steps share one guard, so a throw from any of them skips the rest of this
        // group, but the blend mode call below still runs.
        attempt([&] {
            support.projectionMatrix3D(projection3D);
            support.projectionMatrix(projection);
            support.renderTarget(target);
            while (support.clipRectStackSize() > clipRects) support.popClipRect();
            support.stencilReferenceValue(stencil);
        });
        support.blendMode(blendMode);
    }

    core::RenderSupport& support;
    int32_t matrices, matrices3D, clipRects;
    geom::Matrix projection;
    geom::Matrix3D projection3D;
    std::shared_ptr<textures::Texture> target;
    uint32_t stencil;
    std::string blendMode;
};

}  // namespace

// Fewer than one pass or a non-positive resolution is rejected before anything else is set up.
FragmentFilter::FragmentFilter(int32_t numPasses, double resolution)
    : mNumPasses(numPasses), mResolution(resolution) {
    if (numPasses < 1) throw platform::ArgumentError("At least one pass is required.");
    if (resolution <= 0.0) throw platform::ArgumentError("Resolution must be > 0");

    // Texture coordinates are set once, in the corner order updateBuffers uses for positions:
    // (x,y), (right,y), (x,bottom), (right,bottom). mIndexData {0,1,2} and {1,3,2} split that quad
    // into two triangles.
    mVertexData.setTexCoords(0, 0, 0);
    mVertexData.setTexCoords(1, 1, 0);
    mVertexData.setTexCoords(2, 0, 1);
    mVertexData.setTexCoords(3, 1, 1);

    // Without a current engine no listener is registered and mStage3D stays empty. Context
    // re-creation then goes unnoticed, and dispose and the destructor have nothing to remove.
    if (core::Engine* engine = core::Engine::current()) {
        mStage3D = engine->stage3D();
        // The listener captures this, which is why it has to be removed before the filter goes
        // away.
        mContextListener = platform::Function([this] { onContextCreated(); });
        engine->stage3D()->addEventListener("context3DCreate", mContextListener, 0);
    }
}

FragmentFilter::~FragmentFilter() {
    if (auto stage3D = mStage3D.lock())
        stage3D->removeEventListener("context3DCreate", mContextListener);
}

// Resetting mStage3D after removing the listener stops the destructor from removing it a second
// time. Buffers and pass textures are disposed here, whereas onContextCreated only drops its
// references to them.
void FragmentFilter::dispose() {
    if (auto stage3D = mStage3D.lock())
        stage3D->removeEventListener("context3DCreate", mContextListener);
    mStage3D.reset();
    if (mVertexBuffer) mVertexBuffer->dispose();
    if (mIndexBuffer) mIndexBuffer->dispose();
    mVertexBuffer.reset();
    mIndexBuffer.reset();
    disposePassTextures();
    disposeCache();
}

// Runs on "context3DCreate". Clearing mProgramsContext makes the next ensurePrograms rebuild even
// if the new context has the old address, and null buffers make updateBuffers create and upload
// them again. An existing cache becomes a pending request through cache(), so the next render
// redraws it on the new context.
void FragmentFilter::onContextCreated() {
    // The old context took its buffers and textures with it.
    mVertexBuffer.reset();
    mIndexBuffer.reset();
    disposePassTextures();
    mProgramsContext = nullptr;
    if (mCache) cache();
}

// Only the context's address is compared with the one the programs were made for. With no current
// context nothing is built, but renderPasses has already thrown MissingContextError before calling
// this.
void FragmentFilter::ensurePrograms() {
    const auto context = core::Engine::currentContext();
    if (context && context.get() != mProgramsContext) {
        createPrograms();
        mProgramsContext = context.get();
    }
}

// --- properties ------------------------------------------------------------------------

void FragmentFilter::resolution(double value) {
    if (value <= 0.0) throw platform::ArgumentError("Resolution must be > 0");
    mResolution = value;
}

void FragmentFilter::numPasses(int32_t value) {
    if (value < 1) throw platform::ArgumentError("At least one pass is required.");
    mNumPasses = value;
}

// --- what a subclass supplies -----------------------------------------------------------

void FragmentFilter::createPrograms() {
    throwNotImplemented();
}

void FragmentFilter::activate(int32_t, platform::gpu::Context3D&,
                              const std::shared_ptr<textures::Texture>&) {
    throwNotImplemented();
}

// The base version does nothing; a subclass that binds extra state in activate can undo it here
// after each pass's draw.
void FragmentFilter::deactivate(int32_t, platform::gpu::Context3D&,
                                const std::shared_ptr<textures::Texture>&) {}

// This takes the fragment shader first but hands the vertex shader first to
// RenderSupport::assembleAgal. An empty string picks the matching STD_ shader, so assembleAgal()
// yields the pair of standard shaders.
std::shared_ptr<platform::gpu::Program3D> FragmentFilter::assembleAgal(
    const std::string& fragmentShader, const std::string& vertexShader) {
    return core::RenderSupport::assembleAgal(
        vertexShader.empty() ? STD_VERTEX_SHADER : vertexShader,
        fragmentShader.empty() ? STD_FRAGMENT_SHADER : fragmentShader);
}

// --- caching ---------------------------------------------------------------------------

void FragmentFilter::cache() {
    // Any current cache is dropped at once; the next render sees mCacheRequested and draws the new
    // one.
    mCacheRequested = true;
    disposeCache();
}

// This also cancels a request that no render has served yet.
void FragmentFilter::clearCache() {
    mCacheRequested = false;
    disposeCache();
}

void FragmentFilter::disposeCache() {
    if (mCache) mCache->dispose();
    mCache.reset();
}

void FragmentFilter::disposePassTextures() {
    // Disposes and forgets every texture, so updatePassTextures creates fresh ones at the next
    // render.
    for (auto& texture : mPassTextures) texture->dispose();
    mPassTextures.clear();
}

// Returns the shared cache when one exists. Otherwise it renders once into a cache texture at
// alpha 1, through a throwaway RenderSupport whose model-view is the object's transform to its
// stage. The batch built here is not stored in mCache, and the pass textures stay allocated.
std::shared_ptr<display::QuadBatch> FragmentFilter::compile(DisplayObject& object) {
    if (mCache) return mCache;

    core::RenderSupport support;
    object.getTransformationMatrix(object.stage(), &support.modelViewMatrix());
    try {
        auto result = renderPasses(object, support, 1.0, true);
        support.dispose();
        return result;
    } catch (...) {
        support.dispose();
        throw;
    }
}

// --- drawing ---------------------------------------------------------------------------

void FragmentFilter::render(DisplayObject& object, core::RenderSupport& support,
                            double parentAlpha) {
    // The mode only sets the order. "above" draws the object before the filter output and "below"
    // draws it after; any other value, "replace" included, draws the output alone.
    if (mMode == "above") object.render(support, parentAlpha);

    // A requested cache is built at alpha 1 so parentAlpha can be applied when the batch is drawn.
    // The pass textures are freed afterwards because the cache texture holds the result. If
    // renderPasses throws, the request is already cleared and no cache is set.
    if (mCacheRequested) {
        mCacheRequested = false;
        mCache = renderPasses(object, support, 1.0, true);
        disposePassTextures();
    }

    // An object with empty bounds yields an empty cache batch, so later renders draw nothing and
    // skip renderPasses until the cache is cleared.
    if (mCache)
        mCache->render(support, parentAlpha);
    else
        renderPasses(object, support, parentAlpha, false);

    if (mMode == "below") object.render(support, parentAlpha);
}

// Worked example with scale 3 and no margins: minSize is trunc(64/3) = 21, so bounds 10×100 give a
// minimum width of 21 and a height of 100. The scaled sizes 63 and 300 go through
// getNextPowerOfTwo and are divided back by 3, at the same x and y. Empty bounds leave potBounds
// as it was.
void FragmentFilter::calculateBounds(DisplayObject& object, DisplayObject* targetSpace,
                                     double scale, bool intersectWithStage, Rectangle& bounds,
                                     Rectangle& potBounds) const {
    double marginX = mMarginX, marginY = mMarginY;

    if (auto* stage = dynamic_cast<display::Stage*>(targetSpace)) {
        if (&object == stage || &object == object.root()) {
            // A full-screen object: no bounds to measure and no room for margins.
            marginX = marginY = 0.0;
            bounds.setTo(0, 0, stage->stageWidth(), stage->stageHeight());
        } else {
            object.getBounds(stage, &bounds);
        }
        if (intersectWithStage) {
            sStageBounds.setTo(0, 0, stage->stageWidth(), stage->stageHeight());
            utils::RectangleUtil::intersect(bounds, sStageBounds, &bounds);
        }
    } else {
        object.getBounds(targetSpace, &bounds);
    }

    if (!bounds.isEmpty()) {
        bounds.inflate(marginX, marginY);
        // MIN_TEXTURE_SIZE applies to the scaled size, so the floor in stage units shrinks as the
        // scale grows.
        const double minSize = std::trunc(MIN_TEXTURE_SIZE / scale);
        const double minWidth = bounds.width > minSize ? bounds.width : minSize;
        const double minHeight = bounds.height > minSize ? bounds.height : minSize;
        potBounds.setTo(bounds.x, bounds.y, utils::getNextPowerOfTwo(minWidth * scale) / scale,
                        utils::getNextPowerOfTwo(minHeight * scale) / scale);
    }
}

// A single pass needs only the texture the object is drawn into; more passes alternate between
// two. Sizes are compared in native pixels within 0.1, so float rounding does not force
// re-creation. When the count differs, short-circuiting skips the size checks, which also keeps
// the [0] access off an empty vector.
void FragmentFilter::updatePassTextures(double width, double height, double scale) {
    const std::size_t numPassTextures = mNumPasses > 1 ? 2 : 1;
    const bool needsUpdate = mPassTextures.size() != numPassTextures ||
                             std::abs(mPassTextures[0]->nativeWidth() - width * scale) > 0.1 ||
                             std::abs(mPassTextures[0]->nativeHeight() - height * scale) > 0.1;
    if (!needsUpdate) return;

    disposePassTextures();
    for (std::size_t i = 0; i < numPassTextures; ++i)
        mPassTextures.push_back(
            textures::Texture::empty(width, height, PMA, false, true, scale, "bgra", false));
}

// Even passes read texture 0 and odd passes texture 1. With a single texture only pass 0 exists,
// and renderPasses never asks for pass 1.
const std::shared_ptr<textures::Texture>& FragmentFilter::getPassTexture(int32_t pass) const {
    return mPassTextures[static_cast<std::size_t>(pass % 2)];
}

// Positions follow the rectangle on every call and all four vertices are re-uploaded. The buffers
// and the six indices are created and uploaded only when mVertexBuffer is null, which happens at
// first use and after onContextCreated.
void FragmentFilter::updateBuffers(platform::gpu::Context3D& context, const Rectangle& rect) {
    mVertexData.setPosition(0, rect.x, rect.y);
    mVertexData.setPosition(1, rect.right(), rect.y);
    mVertexData.setPosition(2, rect.x, rect.bottom());
    mVertexData.setPosition(3, rect.right(), rect.bottom());

    if (!mVertexBuffer) {
        mVertexBuffer =
            context.createVertexBuffer(4, utils::VertexData::ELEMENTS_PER_VERTEX, "staticDraw");
        mIndexBuffer = context.createIndexBuffer(6, "staticDraw");
        mIndexBuffer->uploadFromVector(mIndexData, 0, 6);
    }
    const auto& raw = mVertexData.rawData();
    mUploadData.assign(raw.begin(), raw.end());
    mVertexBuffer->uploadFromFloats(std::span<const float>(mUploadData), 0, 4);
}

// With intoCache false, the output goes to the support's current target and nullptr is returned.
// With true, it goes to a new texture wrapped in the returned batch, and the support ends in its
// snapshot state.
std::shared_ptr<display::QuadBatch> FragmentFilter::renderPasses(DisplayObject& object,
                                                                 core::RenderSupport& support,
                                                                 double parentAlpha,
                                                                 bool intoCache) {
    core::Engine* engine = core::Engine::current();
    const auto context = core::Engine::currentContext();
    if (!engine || !context) throw errors::MissingContextError();
    // Checked here too: a subclass may have written the field itself.
    if (mNumPasses < 1) throw platform::ArgumentError("At least one pass is required.");

    DisplayObject* targetSpace = object.stage();
    display::Stage& stage = engine->stage();
    // Texels per stage unit, for example a content scale of 2 with resolution 0.5 gives 1.
    const double scale = engine->contentScaleFactor() * mResolution;
    // Clipping to the stage is used only for direct drawing with a zero offset; cached or shifted
    // output keeps the object's full bounds.
    const bool intersectWithStage = !intoCache && mOffsetX == 0.0 && mOffsetY == 0.0;
    // These alias member rectangles, so each call overwrites the previous call's bounds.
    Rectangle& bounds = mHelperRect;
    Rectangle& potBounds = mHelperRect2;

    calculateBounds(object, targetSpace, scale, intersectWithStage, bounds, potBounds);
    // The pass textures are released while the object has nothing to show.
    if (bounds.isEmpty()) {
        disposePassTextures();
        return intoCache ? std::make_shared<display::QuadBatch>() : nullptr;
    }

    // Refused before anything is pushed, so the support is left as it was.
    if (support.renderTarget() && !utils::SystemUtil::supportsRelaxedTargetClearRequirement())
        throw platform::IllegalOperationError(
            "To nest filters, you need at least Flash Player / AIR version 15.");

    // Programs and buffers need the current context, and the pass textures must be sized from
    // potBounds before they become render targets.
    ensurePrograms();
    updateBuffers(*context, potBounds);
    updatePassTextures(potBounds.width, potBounds.height, scale);

    // The pending batch goes to the caller's target before any state is saved or retargeted; the
    // draw count rises by one per pass.
    support.finishQuadBatch();
    support.raiseDrawCount(static_cast<uint32_t>(mNumPasses));
    SupportState saved(support);
    std::shared_ptr<textures::Texture> cacheTexture;

    try {
        support.pushMatrix();
        support.pushMatrix3D();
        support.pushClipRect(potBounds, false);
        mHelperMatrix.copyFrom(support.projectionMatrix());
        mHelperMatrix3D.copyFrom(support.projectionMatrix3D());

        if (intoCache)
            cacheTexture = textures::Texture::empty(potBounds.width, potBounds.height, PMA, false,
                                                    true, scale, "bgra", false);

        // The object, drawn into the first pass texture.
        support.renderTarget(mPassTextures[0]);
        core::RenderSupport::clear();
        support.blendMode("normal");
        support.stencilReferenceValue(0);
        // The projection maps the stage area that starts at bounds.x, bounds.y and has potBounds'
        // size onto the pass texture.
        support.setProjectionMatrix(bounds.x, bounds.y, potBounds.width, potBounds.height,
                                    stage.stageWidth(), stage.stageHeight(),
                                    &stage.cameraPosition());
        object.render(support, parentAlpha);
        support.finishQuadBatch();

        // The passes: the quad's positions are stage coordinates.
        core::RenderSupport::setBlendFactors(PMA, "normal");
        // updateBuffers already placed the quad in stage coordinates, so the model-view must add
        // nothing.
        support.loadIdentity();
        context->setVertexBufferAt(mVertexPosAtID, mVertexBuffer,
                                   utils::VertexData::POSITION_OFFSET, "float2");
        context->setVertexBufferAt(mTexCoordsAtID, mVertexBuffer,
                                   utils::VertexData::TEXCOORD_OFFSET, "float2");

        // Trace for three direct passes: pass 0 reads texture 0 into 1, pass 1 reads 1 into 0, and
        // pass 2 reads 0 into the saved target. With one pass, texture 0 goes straight to the
        // final target.
        for (int32_t i = 0; i < mNumPasses; ++i) {
            if (i < mNumPasses - 1) {
                support.renderTarget(getPassTexture(i + 1));
                core::RenderSupport::clear();
            } else if (intoCache) {
                support.renderTarget(cacheTexture);
                core::RenderSupport::clear();
            } else {
                // Before the last direct pass, the clip, projections, target and stencil go back
                // to the caller's. The offset is applied as a translation, and the object's own
                // blend mode is used.
                support.popClipRect();
                support.projectionMatrix(saved.projection);
                support.projectionMatrix3D(saved.projection3D);
                support.renderTarget(saved.target);
                support.translateMatrix(mOffsetX, mOffsetY);
                support.stencilReferenceValue(saved.stencil);
                support.blendMode(object.blendMode());
                support.applyBlendMode(PMA);
            }

            const std::shared_ptr<textures::Texture>& input = getPassTexture(i);
            // The MVP constant is uploaded for every pass because the final direct pass runs under
            // the caller's projection plus the offset translation.
            context->setProgramConstantsFromMatrix("vertex", mMvpConstantID,
                                                   support.mvpMatrix3D().rawData(), true);
            // activate runs after the base texture is bound, so a subclass can add samplers and
            // constants; deactivate follows each draw.
            context->setTextureAt(mBaseTextureID, input->base());
            activate(i, *context, input);
            context->drawTriangles(mIndexBuffer, 0, 2);
            deactivate(i, *context, input);
        }

        // The streams and base texture are unbound so later draws do not inherit them.
        context->setVertexBufferAt(mVertexPosAtID, nullptr);
        context->setVertexBufferAt(mTexCoordsAtID, nullptr);
        context->setTextureAt(mBaseTextureID, nullptr);
        // These pops balance the two pushes at the top of the try; for a direct draw the clip rect
        // was already popped in the loop.
        support.popMatrix();
        support.popMatrix3D();

        if (!intoCache) {
            // The object's own blend mode stayed in force for the last pass only.
            support.blendMode(saved.blendMode);
            return nullptr;
        }

        // In the cache path the loop never took the restoring branch, so every saved value is put
        // back here, the clip rect included.
        support.projectionMatrix(saved.projection);
        support.projectionMatrix3D(saved.projection3D);
        support.renderTarget(saved.target);
        support.popClipRect();
        support.stencilReferenceValue(saved.stencil);
        support.blendMode(saved.blendMode);
    } catch (...) {
        saved.restore(context.get(), mVertexPosAtID, mTexCoordsAtID, mBaseTextureID);
        if (cacheTexture) cacheTexture->dispose();
        throw;
    }

    // The cache is expressed in the object's own space. The object-to-stage transform is inverted
    // and preceded by a translation to bounds.x + offsetX, bounds.y + offsetY, so the image sits
    // where the passes drew it when the batch is rendered under the object's transform.
    auto quadBatch = std::make_shared<display::QuadBatch>();
    auto image = std::make_shared<display::Image>(cacheTexture);
    object.getTransformationMatrix(targetSpace, &sTransformationMatrix);
    sTransformationMatrix.invert();
    utils::MatrixUtil::prependTranslation(sTransformationMatrix, bounds.x + mOffsetX,
                                          bounds.y + mOffsetY);
    quadBatch->addImage(*image, 1.0, &sTransformationMatrix);
    // After success no code here disposes cacheTexture itself; the batch is marked as its owner.
    quadBatch->ownsTexture(true);
    return quadBatch;
}

}  // namespace engine::filters
