#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/display/Quad.h"
#include "engine/render/display/QuadBatch.h"
#include "engine/render/utils/ShaderAssembler.h"
#include "engine/scene/display/DisplayObject.h"
#include "engine/scene/geom/Matrix.h"
#include "engine/scene/geom/Matrix3D.h"
#include "engine/scene/geom/Point.h"
#include "engine/scene/geom/Rectangle.h"
#include "engine/scene/geom/Vector3D.h"
#include "engine/scene/utils/MatrixUtil.h"
#include "platform/Object.h"

namespace platform::gpu {
class Program3D;
}
namespace engine::textures {
class Texture;
}

namespace engine::core {

// The render state while the display tree draws itself: model-view matrices
// and their stacks, the projections, the blend mode, the render target, the
// clip-rectangle and stencil-mask stacks, and a pool of quad batches that
// collects quads until a change of state forces a draw call.
//
// Nothing here allocates in the steady state: stack entries, scratch objects
// and pooled batches are made once and reused frame after frame.
class RenderSupport : public platform::Object {
public:
    static constexpr const char* RENDER_TARGET_NAME = "Engine.renderTarget";

    RenderSupport();
    ~RenderSupport() override;
    RenderSupport(const RenderSupport&) = delete;
    RenderSupport& operator=(const RenderSupport&) = delete;

    void dispose();

    // --- projection ---
    void setProjectionMatrix(double x, double y, double width, double height, double stageWidth = 0,
                             double stageHeight = 0, const geom::Vector3D* cameraPos = nullptr);
    void setOrthographicProjection(double x, double y, double width, double height);

    // --- 2D matrices ---
    void loadIdentity();
    void translateMatrix(double dx, double dy);
    void rotateMatrix(double angle);
    void scaleMatrix(double sx, double sy);
    void prependMatrix(const geom::Matrix& matrix);
    void transformMatrix(display::DisplayObject& object) {
        utils::MatrixUtil::prependMatrix(mModelViewMatrix, object.transformationMatrix());
    }
    // Inline, with the next two: every drawn object pushes, transforms and pops.
    void pushMatrix() {
        if (static_cast<int32_t>(mMatrixStack.size()) < mMatrixStackSize + 1)
            mMatrixStack.emplace_back();
        mMatrixStack[static_cast<std::size_t>(mMatrixStackSize++)] = mModelViewMatrix;
    }
    void popMatrix() {
        // An unbalanced pop keeps the current matrix rather than read below the stack.
        if (mMatrixStackSize <= 0) return;
        mModelViewMatrix = mMatrixStack[static_cast<std::size_t>(--mMatrixStackSize)];
    }
    void resetMatrix();
    // The same object every call.
    const geom::Matrix& mvpMatrix();
    geom::Matrix& modelViewMatrix() { return mModelViewMatrix; }
    const geom::Matrix& projectionMatrix() const { return mProjectionMatrix; }
    void projectionMatrix(const geom::Matrix& value);
    static void transformMatrixForObject(geom::Matrix& matrix, display::DisplayObject& object);
    // Depths of the two matrix stacks, for code that must unwind to a known state.
    int32_t matrixStackSize() const { return mMatrixStackSize; }
    int32_t matrixStack3DSize() const { return mMatrixStack3DSize; }

    // --- 3D matrices ---
    void transformMatrix3D(display::DisplayObject& object);
    void pushMatrix3D();
    void popMatrix3D();
    const geom::Matrix3D& mvpMatrix3D();
    const geom::Matrix3D& projectionMatrix3D() const { return mProjectionMatrix3D; }
    void projectionMatrix3D(const geom::Matrix3D& value) { mProjectionMatrix3D.copyFrom(value); }

    // --- blending ---
    void applyBlendMode(bool premultipliedAlpha);
    const std::string& blendMode() const { return mBlendMode; }
    // "auto" leaves the current mode.
    void blendMode(std::string_view value) {
        if (value == std::string_view("auto", 4) || value == mBlendMode) return;
        changeBlendMode(value);
    }
    // Counts the changes of the blend mode: a container that finds it
    // unchanged after a child has nothing to restore.
    uint32_t blendModeChanges() const { return mBlendModeChanges; }

    // --- render target ---
    std::shared_ptr<textures::Texture> renderTarget() const;
    void renderTarget(const std::shared_ptr<textures::Texture>& target) {
        setRenderTarget(target, 0);
    }
    void setRenderTarget(const std::shared_ptr<textures::Texture>& target,
                         int32_t antiAliasing = 0);

    // --- clipping and masks ---
    // The stack's own rectangle, valid until popped; may be empty.
    geom::Rectangle& pushClipRect(const geom::Rectangle& rectangle,
                                  bool intersectWithCurrent = true);
    void popClipRect();
    void applyClipRect();
    int32_t clipRectStackSize() const { return mClipRectStackSize; }

    void pushMask(display::DisplayObject& mask);
    void popMask();
    void drawMask(display::DisplayObject& mask);
    uint32_t stencilReferenceValue() const { return mStencilReferenceValue; }
    void stencilReferenceValue(uint32_t value);

    // --- batching ---
    // Inline: every drawn quad comes through here.
    void batchQuad(display::Quad& quad, double parentAlpha,
                   const std::shared_ptr<textures::Texture>& texture = nullptr,
                   std::string_view smoothing = {}) {
        display::QuadBatch* batch =
            mQuadBatches[static_cast<std::size_t>(mCurrentQuadBatchID)].get();
        if (batch->isStateChange(quad.tinted(), parentAlpha, texture.get(), smoothing, mBlendMode,
                                 1)) {
            finishQuadBatch();
            batch = mQuadBatches[static_cast<std::size_t>(mCurrentQuadBatchID)].get();
        }
        batch->addQuad(quad, parentAlpha, texture, smoothing, &mModelViewMatrix, mBlendMode);
    }
    void batchQuadBatch(display::QuadBatch& quadBatch, double parentAlpha);
    void finishQuadBatch();
    void nextFrame();
    void raiseDrawCount(uint32_t value = 1) { mDrawCount += static_cast<int32_t>(value); }
    int32_t drawCount() const { return mDrawCount; }
    // For tests and statistics: the pool of batches.
    std::size_t numPooledQuadBatches() const { return mQuadBatches.size(); }
    int32_t currentQuadBatchID() const { return mCurrentQuadBatchID; }

    // --- static helpers ---
    static void setDefaultBlendFactors(bool premultipliedAlpha);
    static void setBlendFactors(bool premultipliedAlpha, const std::string& blendMode = "normal");
    // Clears colour, depth and stencil of the current target.
    static void clear(uint32_t rgb = 0, double alpha = 0.0);
    static std::string getTextureLookupFlags(std::string_view format, bool mipMapping,
                                             bool repeat = false,
                                             std::string_view smoothing = "bilinear");
    static std::shared_ptr<platform::gpu::Program3D> assembleAgal(
        const std::string& vertexShader, const std::string& fragmentShader,
        std::shared_ptr<platform::gpu::Program3D> resultProgram = nullptr);
    // The assembler every assembleAgal uses (its error() tells of faulty text).
    static utils::ShaderAssembler& assembler();

private:
    void changeBlendMode(std::string_view value);
    void trimQuadBatches();
    std::shared_ptr<display::QuadBatch> createQuadBatch();

    geom::Matrix mProjectionMatrix;
    geom::Matrix mModelViewMatrix;
    geom::Matrix mMvpMatrix;
    std::vector<geom::Matrix> mMatrixStack;
    int32_t mMatrixStackSize = 0;

    geom::Matrix3D mProjectionMatrix3D;
    geom::Matrix3D mModelViewMatrix3D;
    geom::Matrix3D mMvpMatrix3D;
    std::vector<geom::Matrix3D> mMatrixStack3D;
    int32_t mMatrixStack3DSize = 0;

    int32_t mDrawCount = 0;
    std::string mBlendMode = "normal";
    uint32_t mBlendModeChanges = 0;

    std::vector<geom::Rectangle> mClipRectStack;
    int32_t mClipRectStackSize = 0;

    std::vector<std::shared_ptr<display::QuadBatch>> mQuadBatches;
    int32_t mCurrentQuadBatchID = 0;

    std::vector<display::DisplayObject*> mMasks;
    uint32_t mStencilReferenceValue = 0;

    static geom::Point sPoint;
    static geom::Vector3D sPoint3D;
    static geom::Rectangle sClipRect;
    static geom::Rectangle sBufferRect;
    static geom::Rectangle sScissorRect;
    static geom::Matrix3D sMatrix3D;
    static std::array<double, 16> sMatrixData;
};

}  // namespace engine::core
