#pragma once

#include <array>

#include <map>
#include <memory>

#include "platform/gpu/AgalTranslator.h"
#include "platform/gpu/Context3D.h"

namespace platform {
class NativeStage;
}

namespace platform::gpu {

// The GPU context over the native stage's OpenGL 3.3 core context. Programs
// arrive as AGAL bytecode and are translated to GLSL once, on upload.
class GlContext3D : public Context3D {
public:
    static std::shared_ptr<GlContext3D> create(NativeStage& stage, const std::string& profile);
    ~GlContext3D() override;

    std::string driverInfo() const override;

protected:
    void doDispose() override;
    void doConfigureBackBuffer(int width, int height, int antiAlias, bool depthAndStencil,
                               bool wantsBestResolution) override;
    void doSetDepthTest(bool depthMask, const std::string& compare) override;
    void doSetCulling(const std::string& face) override;
    void doClear(double r, double g, double b, double a, double depth, uint32_t stencil,
                 uint32_t mask) override;
    void doPresent() override;
    void doSetBlendFactors(const std::string& source, const std::string& destination) override;
    void doSetColorMask(bool r, bool g, bool b, bool a) override;
    void doSetStencilActions(const std::string& face, const std::string& compare,
                             const std::string& pass, const std::string& depthFail,
                             const std::string& stencilFail) override;
    void doSetStencilReferenceValue(uint32_t reference, uint32_t readMask,
                                    uint32_t writeMask) override;
    void doSetScissorRectangle(const std::optional<ScissorRect>& rectangle) override;
    void doSetRenderToTexture(TextureBase* texture, bool depthAndStencil, int antiAlias) override;
    void doSetRenderToBackBuffer() override;
    void doSetProgram(Program3D* program) override;
    void doDraw(IndexBuffer3D& indexBuffer, int firstIndex, int numTriangles) override;
    void doDrawToBitmapData(RgbaImage& destination) override;

    uint32_t newResource(const char* kind) override;
    void deleteResource(Resource3D& resource) override;
    void doUploadVertices(VertexBuffer3D& buffer, std::span<const float> data, int startVertex,
                          int numVertices) override;
    void doUploadIndices(IndexBuffer3D& buffer, std::span<const uint16_t> data,
                         int startOffset) override;
    void doCreateTexture(TextureBase& texture) override;
    void doUploadTexture(TextureBase& texture, std::span<const uint8_t> bgra, uint32_t miplevel,
                         int width, int height) override;
    void doUploadTextureRows(TextureBase& texture, std::span<const uint8_t> bgra, uint32_t miplevel,
                             int width, int height, int firstRow, int rows) override;
    void doUploadProgram(Program3D& program, const std::vector<uint8_t>& vertex,
                         const std::vector<uint8_t>& fragment) override;

private:
    GlContext3D(NativeStage& stage, std::string profile);
    // Depth and stencil clears wait until a draw reads or writes that
    // buffer: a frame that draws no mask never clears the stencil.
    struct PendingClear {
        bool depth = false, stencil = false;
        double depthValue = 1.0;
        uint32_t stencilValue = 0;
    };
    struct TextureState {
        uint32_t texture = 0, framebuffer = 0, depthStencil = 0;
        uint32_t levels = 0;  // bit n: level n uploaded
        PendingClear pending;
    };
    struct BufferState {
        uint32_t name = 0;
        std::ptrdiff_t size = 0;  // bytes allocated in the driver, 0 before the first upload
    };
    struct ProgramState {
        uint32_t program = 0;
        GlslProgram glsl;
        int vcLocation = -1, fcLocation = -1, yFlipLocation = -1;
        uint64_t constantsVersion = 0;
    };

    bool glUsable() const;
    void bindTarget();
    // The back buffer's place in the window's drawable, GL's way (x, y from
    // the bottom left, width, height), and mScaleX/mScaleY to go with it.
    std::array<int, 4> backBufferArea();
    void clearAroundBackBuffer();
    // Records an uploaded level of the bound texture and lets sampling reach
    // every level uploaded without a gap.
    static void markLevelUploaded(TextureState& t, uint32_t miplevel);
    void applyScissor();
    void applyStencilFunc();
    PendingClear& targetPending();
    void flushPendingClears();
    // Clears `bits` of the whole target, whatever the scissor and write masks.
    void clearWholeTarget(uint32_t bits);
    uint32_t samplerFor(uint32_t word);
    void checkErrors(const char* what);

    NativeStage* mStage;
    void* mGlContext;
    std::string mDriverInfo;
    uint32_t mVertexArray = 0;
    uint32_t mNextId = 1;
    std::map<uint32_t, BufferState> mBuffers;
    std::map<uint32_t, TextureState> mTextureStates;
    std::map<uint32_t, ProgramState> mPrograms;
    std::map<uint32_t, uint32_t> mSamplers;
    std::optional<ScissorRect> mScissor;
    std::string mStencilCompare[2] = {"always", "always"};  // front, back
    bool mStencilKeeps[2] = {true, true};                   // front, back: every action is "keep"
    bool mStencilTest = false;  // GL_STENCIL_TEST: on while the stencil is read or written
    uint32_t mStencilReference = 0, mStencilReadMask = 255, mStencilWriteMask = 255;
    // GL state mirrored here, so that nothing is read back from the driver.
    int mViewport[4] = {0, 0, 0, 0};
    bool mColorMask[4] = {true, true, true, true};
    bool mDepthMask = true;
    bool mDepthTest = false;
    PendingClear mBackBufferPending;
    // Window pixels per back-buffer pixel, across and down: the stage's scale
    // in the window, times the screen's density when the best resolution is
    // wanted.
    double mScaleX = 1.0, mScaleY = 1.0;
    bool mWantsBestResolution = false;
};

}  // namespace platform::gpu
