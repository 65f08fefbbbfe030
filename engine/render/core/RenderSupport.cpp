/*
 * Keeps the render state that display objects draw into and turns it into GPU calls. Quads enter
 * through batchQuad or batchQuadBatch into the current pooled QuadBatch. Before a change of tint,
 * alpha, texture, smoothing, blend mode, clip rectangle, stencil mask, projection or render target
 * takes effect, finishQuadBatch draws the pending quads, so they use the state they were added
 * under. Model-view matrices live on 2D and 3D stacks whose entries are reused, and clip
 * rectangles are mapped through the 2D projection into scissor pixels. nextFrame must run between
 * frames to reset the stacks, the batch index and the counters.
 */
#include "engine/render/core/RenderSupport.h"

#include <cmath>

#include "engine/assets/textures/ConcreteTexture.h"
#include "engine/assets/textures/Texture.h"
#include "engine/render/core/Engine.h"
#include "engine/render/display/BlendMode.h"
#include "engine/render/display/Quad.h"
#include "engine/render/display/QuadBatch.h"
#include "engine/render/utils/SystemUtil.h"
#include "engine/scene/display/DisplayObject.h"
#include "engine/scene/display/Stage.h"
#include "engine/scene/errors/MissingContextError.h"
#include "engine/scene/utils/Color.h"
#include "engine/scene/utils/MatrixUtil.h"
#include "engine/scene/utils/RectangleUtil.h"
#include "platform/gpu/Context3D.h"

namespace engine::core {

using geom::Matrix;
using geom::Matrix3D;
using utils::MatrixUtil;

// Scratch objects shared by every instance, so the clip and projection paths allocate nothing;
// their contents are only meaningful within a single call.
geom::Point RenderSupport::sPoint;
geom::Vector3D RenderSupport::sPoint3D;
geom::Rectangle RenderSupport::sClipRect;
geom::Rectangle RenderSupport::sBufferRect;
geom::Rectangle RenderSupport::sScissorRect;
Matrix3D RenderSupport::sMatrix3D;
// setProjectionMatrix writes only indices 0, 5, 8, 9, 10, 11 and 14, so every other entry stays
// zero from this initialisation.
std::array<double, 16> RenderSupport::sMatrixData{};

RenderSupport::RenderSupport() {
    // The pool starts with one batch so that mQuadBatches[mCurrentQuadBatchID] is valid before the
    // first quad; finishQuadBatch keeps this true by appending whenever the index runs past the
    // end.
    mQuadBatches.push_back(createQuadBatch());
    loadIdentity();
    setProjectionMatrix(0, 0, 400, 300);
}

RenderSupport::~RenderSupport() = default;

void RenderSupport::dispose() {
    // Disposes each pooled batch but keeps them in the vector.
    for (auto& batch : mQuadBatches) batch->dispose();
}

// --- projection ---------------------------------------------------------------

void RenderSupport::setProjectionMatrix(double x, double y, double width, double height,
                                        double stageWidth, double stageHeight,
                                        const geom::Vector3D* cameraPos) {
    // A stage size of zero or less falls back to the viewport size, which is what the
    // four-argument call gets.
    if (stageWidth <= 0) stageWidth = width;
    if (stageHeight <= 0) stageHeight = height;
    if (!cameraPos) {
        // The default camera is centred on the stage at distance stageWidth * 0.5 / tan(0.5),
        // which gives a horizontal field of view of one radian. For example, stageWidth 400 gives
        // about 366.1. The camera is stored in the static sPoint3D.
        sPoint3D =
            geom::Vector3D(stageWidth / 2, stageHeight / 2, stageWidth / std::tan(0.5) * 0.5);
        cameraPos = &sPoint3D;
    }

    // Maps the viewport onto clip space with y flipped. For x=0, width=400: scale 0.005 and offset
    // -1, so 0 maps to -1 and 400 maps to 1. For y=0, height=300: scale -2/300 and offset 1, so 0
    // maps to 1 and 300 maps to -1.
    mProjectionMatrix.setTo(2.0 / width, 0, 0, -2.0 / height, -(2 * x + width) / width,
                            (2 * y + height) / height);

    const double focal = std::abs(cameraPos->z);
    const double offsetX = cameraPos->x - stageWidth / 2;
    const double offsetY = cameraPos->y - stageHeight / 2;
    // The far plane is 20 times the camera distance and the near plane is at 1. With [11]=1
    // copying view z into w, entries [10] and [14] send depth near to 0 and far to 1, since
    // near*far/(far-near) - far*near/(far-near) = 0.
    const double far = focal * 20;
    const double near = 1;
    const double scaleX = stageWidth / width;
    const double scaleY = stageHeight / height;

    sMatrixData[0] = 2 * focal / stageWidth;
    sMatrixData[5] = -2 * focal / stageHeight;
    sMatrixData[10] = far / (far - near);
    sMatrixData[14] = -far * near / (far - near);
    sMatrixData[11] = 1;
    // A viewport smaller than the stage scales the frustum up by the stage/viewport ratio. Entries
    // [8] and [9] shift it for the viewport origin and the camera offset; with scale 1, x=0 and a
    // centred camera, [8] = 1 - 1 - 0 = 0.
    sMatrixData[0] *= scaleX;
    sMatrixData[5] *= scaleY;
    sMatrixData[8] = scaleX - 1 - 2 * scaleX * (x - offsetX) / stageWidth;
    sMatrixData[9] = -scaleY + 1 + 2 * scaleY * (y - offsetY) / stageHeight;

    mProjectionMatrix3D.copyRawDataFrom(sMatrixData);
    // Moves the stage centre plus the camera offset to the origin and pushes z by focal, so the
    // stage plane sits at depth focal in front of the camera.
    mProjectionMatrix3D.prependTranslation(-stageWidth / 2.0 - offsetX,
                                           -stageHeight / 2.0 - offsetY, focal);
    // The scissor is derived from mProjectionMatrix, so it is remapped here; this also flushes
    // quads queued under the old projection.
    applyClipRect();
}

void RenderSupport::setOrthographicProjection(double x, double y, double width, double height) {
    Engine* engine = Engine::current();
    // Without an engine, the stage size falls back to the viewport and the default camera is used.
    if (!engine) {
        setProjectionMatrix(x, y, width, height);
        return;
    }
    display::Stage& stage = engine->stage();
    setProjectionMatrix(x, y, width, height, stage.stageWidth(), stage.stageHeight(),
                        &stage.cameraPosition());
}

// --- 2D matrices ----------------------------------------------------------------

void RenderSupport::loadIdentity() {
    mModelViewMatrix.identity();
    mModelViewMatrix3D.identity();
}

void RenderSupport::translateMatrix(double dx, double dy) {
    MatrixUtil::prependTranslation(mModelViewMatrix, dx, dy);
}

void RenderSupport::rotateMatrix(double angle) {
    MatrixUtil::prependRotation(mModelViewMatrix, angle);
}

void RenderSupport::scaleMatrix(double sx, double sy) {
    MatrixUtil::prependScale(mModelViewMatrix, sx, sy);
}

void RenderSupport::prependMatrix(const Matrix& matrix) {
    MatrixUtil::prependMatrix(mModelViewMatrix, matrix);
}

void RenderSupport::resetMatrix() {
    mMatrixStackSize = 0;
    mMatrixStack3DSize = 0;
    loadIdentity();
}

const Matrix& RenderSupport::mvpMatrix() {
    // concat appends the projection, so points pass through the model-view first. The result
    // overwrites mMvpMatrix on every call.
    mMvpMatrix = mModelViewMatrix;
    mMvpMatrix.concat(mProjectionMatrix);
    return mMvpMatrix;
}

void RenderSupport::projectionMatrix(const Matrix& value) {
    mProjectionMatrix = value;
    applyClipRect();
}

void RenderSupport::transformMatrixForObject(Matrix& matrix, display::DisplayObject& object) {
    MatrixUtil::prependMatrix(matrix, object.transformationMatrix());
}

// --- 3D matrices ----------------------------------------------------------------

void RenderSupport::transformMatrix3D(display::DisplayObject& object) {
    // Folds the accumulated 2D model-view into the 3D one, then prepends the object's 3D
    // transform, and resets the 2D matrix. Later 2D transforms are then relative to the object's
    // 3D space, and mvpMatrix3D applies that 2D part first.
    mModelViewMatrix3D.prepend(*MatrixUtil::convertTo3D(mModelViewMatrix, &sMatrix3D));
    mModelViewMatrix3D.prepend(object.transformationMatrix3D());
    mModelViewMatrix.identity();
}

void RenderSupport::pushMatrix3D() {
    // The vector grows only when the depth exceeds it; popped entries stay allocated and are
    // overwritten by the next push.
    if (static_cast<int32_t>(mMatrixStack3D.size()) < mMatrixStack3DSize + 1)
        mMatrixStack3D.emplace_back();
    mMatrixStack3D[static_cast<std::size_t>(mMatrixStack3DSize++)].copyFrom(mModelViewMatrix3D);
}

void RenderSupport::popMatrix3D() {
    // An unbalanced pop leaves the 3D model-view unchanged.
    if (mMatrixStack3DSize <= 0) return;
    mModelViewMatrix3D.copyFrom(mMatrixStack3D[static_cast<std::size_t>(--mMatrixStack3DSize)]);
}

const Matrix3D& RenderSupport::mvpMatrix3D() {
    // With an empty 3D stack the result is the 2D model-view-projection lifted to 3D, and
    // mProjectionMatrix3D is not used. Otherwise the point passes through the 2D model-view, then
    // the 3D model-view, then the 3D projection.
    if (mMatrixStack3DSize == 0) {
        MatrixUtil::convertTo3D(mvpMatrix(), &mMvpMatrix3D);
    } else {
        mMvpMatrix3D.copyFrom(mProjectionMatrix3D);
        mMvpMatrix3D.prepend(mModelViewMatrix3D);
        mMvpMatrix3D.prepend(*MatrixUtil::convertTo3D(mModelViewMatrix, &sMatrix3D));
    }
    return mMvpMatrix3D;
}

// --- blending -------------------------------------------------------------------

void RenderSupport::changeBlendMode(std::string_view value) {
    mBlendMode.assign(value);
    // Counted even though the blendMode setter filters out "auto" and unchanged values before
    // calling here.
    ++mBlendModeChanges;
}

void RenderSupport::applyBlendMode(bool premultipliedAlpha) {
    setBlendFactors(premultipliedAlpha, mBlendMode);
}

void RenderSupport::setDefaultBlendFactors(bool premultipliedAlpha) {
    setBlendFactors(premultipliedAlpha, "normal");
}

void RenderSupport::setBlendFactors(bool premultipliedAlpha, const std::string& blendMode) {
    // The first two factors from BlendMode are passed to the context for the given mode and alpha
    // kind.
    const auto& factors = display::BlendMode::getBlendFactors(blendMode, premultipliedAlpha);
    Engine::currentContext()->setBlendFactors(factors[0], factors[1]);
}

// --- render target ----------------------------------------------------------------

std::shared_ptr<textures::Texture> RenderSupport::renderTarget() const {
    Engine* engine = Engine::current();
    if (!engine) return nullptr;
    // The target lives in the engine's contextData under RENDER_TARGET_NAME, not in this object.
    // The result is null without an engine, without that entry, or when the stored value is not a
    // Texture pointer.
    auto& data = engine->contextData();
    auto it = data.find(RENDER_TARGET_NAME);
    if (it == data.end()) return nullptr;
    auto* target = std::any_cast<std::shared_ptr<textures::Texture>>(&it->second);
    return target ? *target : nullptr;
}

void RenderSupport::setRenderTarget(const std::shared_ptr<textures::Texture>& target,
                                    int32_t antiAliasing) {
    Engine* engine = Engine::current();
    // Stored before applyClipRect, which sizes the scissor from renderTarget(). The GPU target
    // only switches after that call, so finishQuadBatch inside it still draws pending quads into
    // the previous target.
    if (engine) engine->contextData()[RENDER_TARGET_NAME] = target;
    applyClipRect();
    auto context = Engine::currentContext();
    if (!context) return;
    if (target) {
        context->setRenderToTexture(target->base(), utils::SystemUtil::supportsDepthAndStencil(),
                                    antiAliasing, 0, 0);
        return;
    }
    context->setRenderToBackBuffer();
}

// --- clipping -----------------------------------------------------------------------

geom::Rectangle& RenderSupport::pushClipRect(const geom::Rectangle& rectangle,
                                             bool intersectWithCurrent) {
    // Entries are reused across pushes; the vector grows only at a new maximum depth.
    if (static_cast<int32_t>(mClipRectStack.size()) < mClipRectStackSize + 1)
        mClipRectStack.emplace_back();
    geom::Rectangle& result = mClipRectStack[static_cast<std::size_t>(mClipRectStackSize)];
    result = rectangle;
    // Each entry is intersected with the one below it, which is already intersected, so nested
    // clips only shrink and the result may be empty. A first push, or a push with
    // intersectWithCurrent false, is taken as given.
    if (intersectWithCurrent && mClipRectStackSize > 0)
        utils::RectangleUtil::intersect(
            result, mClipRectStack[static_cast<std::size_t>(mClipRectStackSize - 1)], &result);
    ++mClipRectStackSize;
    applyClipRect();
    return result;
}

void RenderSupport::popClipRect() {
    if (mClipRectStackSize > 0) {
        --mClipRectStackSize;
        applyClipRect();
    }
}

void RenderSupport::applyClipRect() {
    // Pending quads are drawn before the scissor changes, so they use the clip they were batched
    // under.
    finishQuadBatch();
    Engine* engine = Engine::current();
    platform::gpu::Context3D* context = engine ? engine->context().get() : nullptr;
    if (!context) return;
    if (mClipRectStackSize < 1) {
        context->setScissorRectangle(std::nullopt);
        return;
    }

    const geom::Rectangle& rect = mClipRectStack[static_cast<std::size_t>(mClipRectStackSize - 1)];
    // Scissor pixels refer to the back buffer, or to the native size of the target's root texture
    // when rendering to a texture.
    int32_t width = engine->backBufferWidth();
    int32_t height = engine->backBufferHeight();
    if (auto target = renderTarget()) {
        auto root = target->root();
        width = static_cast<int32_t>(root->nativeWidth());
        height = static_cast<int32_t>(root->nativeHeight());
    }

    // Corners go through the 2D projection only, not the model-view, and then from clip space to
    // pixels with y flipped. With a 400×300 projection at 0,0, an 800×600 buffer and rect
    // (100,75,200,150), the top-left gives (-0.5, 0.5) and pixel (200,150); the bottom-right gives
    // (0.5, -0.5) and pixel (600,450). The result is (200,150,400,300).
    MatrixUtil::transformCoords(mProjectionMatrix, rect.x, rect.y, &sPoint);
    sClipRect.x = (0.5 + sPoint.x * 0.5) * width;
    sClipRect.y = (0.5 - sPoint.y * 0.5) * height;
    MatrixUtil::transformCoords(mProjectionMatrix, rect.right(), rect.bottom(), &sPoint);
    sClipRect.width = (0.5 + sPoint.x * 0.5) * width - sClipRect.x;
    sClipRect.height = (0.5 - sPoint.y * 0.5) * height - sClipRect.y;

    sBufferRect.setTo(0, 0, width, height);
    utils::RectangleUtil::intersect(sClipRect, sBufferRect, &sScissorRect);
    // An intersection under one pixel in either size becomes a 1×1 rectangle at the origin, so a
    // fully clipped stack still sets a scissor.
    if (sScissorRect.width < 1 || sScissorRect.height < 1) sScissorRect.setTo(0, 0, 1, 1);
    context->setScissorRectangle(platform::gpu::ScissorRect{
        sScissorRect.x, sScissorRect.y, sScissorRect.width, sScissorRect.height});
}

// --- stencil masks --------------------------------------------------------------------

void RenderSupport::pushMask(display::DisplayObject& mask) {
    mMasks.push_back(&mask);
    // Raised before the context check, so it stays matched with mMasks even when nothing is drawn.
    ++mStencilReferenceValue;
    auto context = Engine::currentContext();
    if (!context) return;
    finishQuadBatch();
    // The context reference still holds the outer value r-1, so mask pixels whose stencil equals
    // r-1 are incremented to r; content then draws only where the stencil equals r. For a first
    // mask: stencil 0 becomes 1 inside the mask and the reference becomes 1. A nested mask raises
    // 1 to 2 inside both masks.
    context->setStencilActions("frontAndBack", "equal", "incrementSaturate", "keep", "keep");
    drawMask(mask);
    context->setStencilReferenceValue(mStencilReferenceValue, 255, 255);
    context->setStencilActions("frontAndBack", "equal", "keep", "keep", "keep");
}

void RenderSupport::popMask() {
    // An unbalanced pop has nothing to erase.
    if (mMasks.empty()) return;
    display::DisplayObject* mask = mMasks.back();
    mMasks.pop_back();
    --mStencilReferenceValue;
    auto context = Engine::currentContext();
    if (!context) return;
    finishQuadBatch();
    // The context reference is still r here, so pixels the mask raised to r drop back to r-1
    // before the reference is lowered to match.
    context->setStencilActions("frontAndBack", "equal", "decrementSaturate", "keep", "keep");
    drawMask(*mask);
    context->setStencilReferenceValue(mStencilReferenceValue, 255, 255);
    // Without masks the stencil is zero wherever it was written: a test
    // that always passes draws the same and leaves the stencil unused, so
    // frames without masks never clear it.
    context->setStencilActions("frontAndBack", mMasks.empty() ? "always" : "equal", "keep", "keep",
                               "keep");
}

void RenderSupport::drawMask(display::DisplayObject& mask) {
    pushMatrix();
    // A mask on the stage uses its full transform to the stage in place of the current model-view;
    // a mask off the stage is placed relative to the current matrix. push and pop restore the
    // caller's matrix either way.
    if (display::Stage* stage = mask.stage())
        mask.getTransformationMatrix(stage, &mModelViewMatrix);
    else
        transformMatrix(mask);
    mask.render(*this, 0.0);
    // Flushed here so the mask's quads draw while the caller's stencil action is active, before it
    // is switched back.
    finishQuadBatch();
    popMatrix();
}

void RenderSupport::stencilReferenceValue(uint32_t value) {
    mStencilReferenceValue = value;
    Engine* engine = Engine::current();
    // The stored value changes even when the context is invalid; the GPU only receives it while
    // the context is valid.
    if (engine && engine->contextValid())
        engine->context()->setStencilReferenceValue(value, 255, 255);
}

// --- batching ---------------------------------------------------------------------------

void RenderSupport::batchQuadBatch(display::QuadBatch& quadBatch, double parentAlpha) {
    display::QuadBatch* batch = mQuadBatches[static_cast<std::size_t>(mCurrentQuadBatchID)].get();
    if (batch->isStateChange(quadBatch.tinted(), parentAlpha, quadBatch.texture().get(),
                             quadBatch.smoothing(), mBlendMode, quadBatch.numQuads())) {
        finishQuadBatch();
        // finishQuadBatch advances to another pooled batch, so the pointer must be reloaded.
        batch = mQuadBatches[static_cast<std::size_t>(mCurrentQuadBatchID)].get();
    }
    batch->addQuadBatch(quadBatch, parentAlpha, &mModelViewMatrix, mBlendMode);
}

void RenderSupport::finishQuadBatch() {
    display::QuadBatch& batch = *mQuadBatches[static_cast<std::size_t>(mCurrentQuadBatchID)];
    // An empty batch draws nothing and keeps its index, so redundant flushes cost only this check.
    if (batch.numQuads() == 0) return;

    // Quads were already transformed by the 2D model-view when added, so only the 3D projection
    // applies here, plus the 3D model-view inside a pushed 3D level.
    if (mMatrixStack3DSize == 0) {
        batch.renderCustom(mProjectionMatrix3D, 1.0);
    } else {
        mMvpMatrix3D.copyFrom(mProjectionMatrix3D);
        mMvpMatrix3D.prepend(mModelViewMatrix3D);
        batch.renderCustom(mMvpMatrix3D, 1.0);
    }
    batch.reset();
    // Each draw moves on to a fresh pooled batch rather than refilling this one.
    ++mCurrentQuadBatchID;
    ++mDrawCount;
    if (static_cast<int32_t>(mQuadBatches.size()) <= mCurrentQuadBatchID)
        mQuadBatches.push_back(createQuadBatch());
}

void RenderSupport::nextFrame() {
    resetMatrix();
    // Must run before the index is reset, because it counts batches used this frame from that
    // index.
    trimQuadBatches();
    mMasks.clear();
    mCurrentQuadBatchID = 0;
    // Goes through the setter, so the change counter only rises if the frame ended in another
    // mode.
    blendMode("normal");
    mDrawCount = 0;
}

void RenderSupport::trimQuadBatches() {
    // For example, 20 pooled batches with index 5 give 6 used; since 20 ≥ 16 and 20 > 12, 14
    // batches are disposed and dropped. Pools under 16 are never trimmed.
    const std::size_t used = static_cast<std::size_t>(mCurrentQuadBatchID) + 1;
    const std::size_t total = mQuadBatches.size();
    if (total >= 16 && total > 2 * used) {
        for (std::size_t i = used; i < total; ++i) mQuadBatches[i]->dispose();
        mQuadBatches.resize(used);
    }
}

std::shared_ptr<display::QuadBatch> RenderSupport::createQuadBatch() {
    auto batch = std::make_shared<display::QuadBatch>();
    batch->directUpload(true);
    Engine* engine = Engine::current();
    const auto& profile = engine ? engine->profile() : std::string();
    // Tint is forced on every profile except the two baseline ones; without an engine the profile
    // is an empty string, so tint is forced.
    batch->forceTinted(profile != "baselineConstrained" && profile != "baseline");
    return batch;
}

// --- statics ------------------------------------------------------------------------------

void RenderSupport::clear(uint32_t rgb, double alpha) {
    // Channels are scaled from 0–255 to 0–1; depth is cleared to 1 and stencil to 0.
    Engine::currentContext()->clear(
        utils::Color::getRed(rgb) / 255.0, utils::Color::getGreen(rgb) / 255.0,
        utils::Color::getBlue(rgb) / 255.0, alpha, 1.0, 0, platform::gpu::Context3DClearMask::ALL);
}

std::string RenderSupport::getTextureLookupFlags(std::string_view format, bool mipMapping,
                                                 bool repeat, std::string_view smoothing) {
    // For example, format "compressedAlpha", mipmaps on, repeat on and smoothing "trilinear" give
    // "<2d,repeat,dxt5,linear,miplinear>". Any smoothing other than "none" or "bilinear" takes the
    // last branch.
    std::string options = "<2d,";
    options += repeat ? "repeat" : "clamp";
    if (format == "compressed")
        options += ",dxt1";
    else if (format == "compressedAlpha")
        options += ",dxt5";
    if (smoothing == "none")
        options += mipMapping ? ",nearest,mipnearest" : ",nearest,mipnone";
    else if (smoothing == "bilinear")
        options += mipMapping ? ",linear,mipnearest" : ",linear,mipnone";
    else
        options += mipMapping ? ",linear,miplinear" : ",linear,mipnone";
    return options + ">";
}

utils::ShaderAssembler& RenderSupport::assembler() {
    // A function-local static, built on first use and shared by every call.
    static utils::ShaderAssembler sAssembler;
    return sAssembler;
}

std::shared_ptr<platform::gpu::Program3D> RenderSupport::assembleAgal(
    const std::string& vertexShader, const std::string& fragmentShader,
    std::shared_ptr<platform::gpu::Program3D> resultProgram) {
    // A program that is passed in is re-uploaded; otherwise one is created from the current
    // context, and MissingContextError is thrown if there is none.
    if (!resultProgram) {
        auto context = Engine::currentContext();
        if (!context) throw errors::MissingContextError();
        resultProgram = context->createProgram();
    }
    auto& sAssembler = assembler();
    const auto vertexCode = sAssembler.assemble("vertex", vertexShader, 1, false);
    const auto fragmentCode = sAssembler.assemble("fragment", fragmentShader, 1, false);
    resultProgram->upload(vertexCode, fragmentCode);
    return resultProgram;
}

}  // namespace engine::core
