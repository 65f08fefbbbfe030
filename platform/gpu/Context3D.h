#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Object.h"
#include "platform/Png.h"

namespace platform::gpu {

class Context3D;
class Stage3D;

// Names the context accepts, as the runtime spells them.
namespace Context3DProgramType {
inline constexpr const char* VERTEX = "vertex";
inline constexpr const char* FRAGMENT = "fragment";
}  // namespace Context3DProgramType

namespace Context3DClearMask {
inline constexpr uint32_t COLOR = 1, DEPTH = 2, STENCIL = 4, ALL = 0xffffffff;
}

// A rectangle in render-target pixels, origin top left.
struct ScissorRect {
    double x = 0, y = 0, width = 0, height = 0;
};

// Common part of everything a context creates. A resource outlives its
// context safely: once the context is gone or lost, using it throws and
// disposing it does nothing.
class Resource3D : public Object {
public:
    ~Resource3D() override;
    Resource3D(const Resource3D&) = delete;
    Resource3D& operator=(const Resource3D&) = delete;

    void dispose();
    bool disposed() const { return mDisposed; }
    // The context's name for the resource (a GL object name, or a fake id).
    uint32_t handle() const { return mHandle; }

protected:
    Resource3D(std::weak_ptr<Context3D> context, uint32_t handle)
        : mContext(std::move(context)), mHandle(handle) {}
    // The owning context, alive and not lost; throws otherwise.
    Context3D& context() const;

private:
    friend class Context3D;
    std::weak_ptr<Context3D> mContext;
    uint32_t mHandle = 0;
    bool mDisposed = false;
};

class VertexBuffer3D : public Resource3D {
public:
    VertexBuffer3D(std::weak_ptr<Context3D> c, uint32_t h, int numVertices, int data32PerVertex)
        : Resource3D(std::move(c), h),
          mNumVertices(numVertices),
          mData32PerVertex(data32PerVertex) {}
    // Values are converted to 32-bit floats.
    void uploadFromVector(std::span<const double> data, int startVertex, int numVertices);
    void uploadFromFloats(std::span<const float> data, int startVertex, int numVertices);
    int numVertices() const { return mNumVertices; }
    int data32PerVertex() const { return mData32PerVertex; }

private:
    int mNumVertices;
    int mData32PerVertex;
};

class IndexBuffer3D : public Resource3D {
public:
    IndexBuffer3D(std::weak_ptr<Context3D> c, uint32_t h, int numIndices)
        : Resource3D(std::move(c), h), mNumIndices(numIndices) {}
    // Indices are stored as 16-bit numbers.
    void uploadFromVector(std::span<const uint32_t> data, int startOffset, int count);
    int numIndices() const { return mNumIndices; }

private:
    int mNumIndices;
};

// A texture: "bgra" pixels, sampled with v = 0 at the top row.
class TextureBase : public Resource3D {
public:
    TextureBase(std::weak_ptr<Context3D> c, uint32_t h, int width, int height, std::string format,
                bool optimizeForRenderToTexture, bool rectangle)
        : Resource3D(std::move(c), h),
          mWidth(width),
          mHeight(height),
          mFormat(std::move(format)),
          mOptimizeForRenderToTexture(optimizeForRenderToTexture),
          mRectangle(rectangle) {}
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    const std::string& format() const { return mFormat; }
    bool optimizeForRenderToTexture() const { return mOptimizeForRenderToTexture; }
    bool isRectangle() const { return mRectangle; }

    // Straight-alpha pixels; stored premultiplied, as the runtime's bitmaps are.
    void uploadFromBitmapData(const RgbaImage& source, uint32_t miplevel = 0);
    // The same for pixels of any size, in the level's top-left corner: the
    // part that fits is uploaded and the rest of the level becomes
    // transparent.
    void uploadFromBitmapDataPadded(const RgbaImage& source, uint32_t miplevel = 0);
    // Bytes in memory order blue, green, red, alpha, stored as they are.
    void uploadFromByteArray(std::span<const uint8_t> data, uint32_t byteArrayOffset,
                             uint32_t miplevel = 0);
    // A whole ATF file from the offset on. Only contexts that can decode the
    // file's compressed blocks take it; the others throw an Error naming
    // what they cannot do.
    void uploadCompressedTextureFromByteArray(std::span<const uint8_t> data,
                                              uint32_t byteArrayOffset, bool async = false);

protected:
    void checkLevel(uint32_t miplevel, int& width, int& height) const;

private:
    int mWidth, mHeight;
    std::string mFormat;
    bool mOptimizeForRenderToTexture;
    bool mRectangle;
};

class Texture : public TextureBase {
public:
    Texture(std::weak_ptr<Context3D> c, uint32_t h, int width, int height, std::string format,
            bool optimizeForRenderToTexture)
        : TextureBase(std::move(c), h, width, height, std::move(format), optimizeForRenderToTexture,
                      false) {}
};

// A texture of any size without mip levels.
class RectangleTexture : public TextureBase {
public:
    RectangleTexture(std::weak_ptr<Context3D> c, uint32_t h, int width, int height,
                     std::string format, bool optimizeForRenderToTexture)
        : TextureBase(std::move(c), h, width, height, std::move(format), optimizeForRenderToTexture,
                      true) {}
};

class Program3D : public Resource3D {
public:
    Program3D(std::weak_ptr<Context3D> c, uint32_t h) : Resource3D(std::move(c), h) {}
    // Takes assembled AGAL bytecode; empty or malformed bytecode throws an
    // ArgumentError and leaves the program unusable.
    void upload(const std::vector<uint8_t>& vertexProgram,
                const std::vector<uint8_t>& fragmentProgram);
    bool uploaded() const { return mUploaded; }

private:
    friend class Context3D;
    bool mUploaded = false;
};

// The GPU context of a Stage3D surface: the drawing interface the engine uses.
// GlContext3D draws through OpenGL; FakeContext3D records calls for tests of
// what a real device cannot be made to do.
class Context3D : public Object, public std::enable_shared_from_this<Context3D> {
public:
    ~Context3D() override = default;

    // Contains "Software" for a software renderer; "Disposed" once lost.
    virtual std::string driverInfo() const = 0;
    const std::string& profile() const { return mProfile; }
    bool enableErrorChecking() const { return mEnableErrorChecking; }
    void setEnableErrorChecking(bool value) { mEnableErrorChecking = value; }
    static bool supportsVideoTexture() { return false; }
    // Releases every GPU resource. With `recreate` the surface delivers a
    // fresh context later, as after a device loss.
    void dispose(bool recreate = true);
    bool isDisposed() const { return mDisposed; }

    void configureBackBuffer(int width, int height, int antiAlias,
                             bool enableDepthAndStencil = true, bool wantsBestResolution = false);
    int backBufferWidth() const { return mBackBufferWidth; }
    int backBufferHeight() const { return mBackBufferHeight; }

    void setDepthTest(bool depthMask, const std::string& passCompareMode);
    void setCulling(const std::string& triangleFaceToCull);
    void clear(double red = 0, double green = 0, double blue = 0, double alpha = 1,
               double depth = 1, uint32_t stencil = 0, uint32_t mask = Context3DClearMask::ALL);
    void present();

    void setBlendFactors(const std::string& sourceFactor, const std::string& destinationFactor);
    void setColorMask(bool red, bool green, bool blue, bool alpha);
    void setStencilActions(const std::string& triangleFace = "frontAndBack",
                           const std::string& compareMode = "always",
                           const std::string& actionOnBothPass = "keep",
                           const std::string& actionOnDepthFail = "keep",
                           const std::string& actionOnDepthPassStencilFail = "keep");
    void setStencilReferenceValue(uint32_t referenceValue, uint32_t readMask = 255,
                                  uint32_t writeMask = 255);
    // Absent: scissoring off. Fractional edges snap to the nearest pixel.
    void setScissorRectangle(const std::optional<ScissorRect>& rectangle);

    void setRenderToTexture(const std::shared_ptr<TextureBase>& texture,
                            bool enableDepthAndStencil = false, int antiAlias = 0,
                            int surfaceSelector = 0, int colorOutputIndex = 0);
    void setRenderToBackBuffer();

    std::shared_ptr<Program3D> createProgram();
    void setProgram(const std::shared_ptr<Program3D>& program);
    void setProgramConstantsFromVector(const std::string& programType, int firstRegister,
                                       std::span<const double> data, int numRegisters = -1);
    // A 4×4 matrix with raw data column by column; `transposedMatrix` puts
    // its rows into the four registers.
    void setProgramConstantsFromMatrix(const std::string& programType, int firstRegister,
                                       const std::array<double, 16>& rawData,
                                       bool transposedMatrix = false);

    std::shared_ptr<VertexBuffer3D> createVertexBuffer(
        int numVertices, int data32PerVertex, const std::string& bufferUsage = "staticDraw");
    std::shared_ptr<IndexBuffer3D> createIndexBuffer(int numIndices,
                                                     const std::string& bufferUsage = "staticDraw");
    std::shared_ptr<Texture> createTexture(int width, int height, const std::string& format,
                                           bool optimizeForRenderToTexture,
                                           int streamingLevels = 0);
    std::shared_ptr<RectangleTexture> createRectangleTexture(int width, int height,
                                                             const std::string& format,
                                                             bool optimizeForRenderToTexture);

    // Formats "float1" to "float4" and "bytes4"; offset in 32-bit values.
    void setVertexBufferAt(int index, const std::shared_ptr<VertexBuffer3D>& buffer,
                           int bufferOffset = 0, const std::string& format = "float4");
    void setTextureAt(int sampler, const std::shared_ptr<TextureBase>& texture);
    void drawTriangles(const std::shared_ptr<IndexBuffer3D>& indexBuffer, int firstIndex = 0,
                       int numTriangles = -1);
    // Copies the back buffer (rows top to bottom, straight alpha); an empty
    // image is sized to the back buffer.
    void drawToBitmapData(RgbaImage& destination);

    Stage3D* stage3D() const { return mStage3D; }

    // Limits of the registers the programs address.
    static constexpr int MAX_VERTEX_CONSTANTS = 250;
    static constexpr int MAX_FRAGMENT_CONSTANTS = 200;
    static constexpr int MAX_ATTRIBUTES = 8;
    static constexpr int MAX_SAMPLERS = 8;

protected:
    explicit Context3D(std::string profile) : mProfile(std::move(profile)) {}

    // What a device does; the public calls validate and then delegate here.
    virtual void doDispose() = 0;
    virtual void doConfigureBackBuffer(int width, int height, int antiAlias, bool depthAndStencil,
                                       bool wantsBestResolution) = 0;
    virtual void doSetDepthTest(bool depthMask, const std::string& compare) = 0;
    virtual void doSetCulling(const std::string& face) = 0;
    virtual void doClear(double r, double g, double b, double a, double depth, uint32_t stencil,
                         uint32_t mask) = 0;
    virtual void doPresent() = 0;
    virtual void doSetBlendFactors(const std::string& source, const std::string& destination) = 0;
    virtual void doSetColorMask(bool r, bool g, bool b, bool a) = 0;
    virtual void doSetStencilActions(const std::string& face, const std::string& compare,
                                     const std::string& pass, const std::string& depthFail,
                                     const std::string& stencilFail) = 0;
    virtual void doSetStencilReferenceValue(uint32_t reference, uint32_t readMask,
                                            uint32_t writeMask) = 0;
    virtual void doSetScissorRectangle(const std::optional<ScissorRect>& rectangle) = 0;
    virtual void doSetRenderToTexture(TextureBase* texture, bool depthAndStencil,
                                      int antiAlias) = 0;
    virtual void doSetRenderToBackBuffer() = 0;
    virtual void doSetProgram(Program3D* program) = 0;
    virtual void doDraw(IndexBuffer3D& indexBuffer, int firstIndex, int numTriangles) = 0;
    virtual void doDrawToBitmapData(RgbaImage& destination) = 0;

    virtual uint32_t newResource(const char* kind) = 0;
    virtual void deleteResource(Resource3D& resource) = 0;
    virtual void doUploadVertices(VertexBuffer3D& buffer, std::span<const float> data,
                                  int startVertex, int numVertices) = 0;
    virtual void doUploadIndices(IndexBuffer3D& buffer, std::span<const uint16_t> data,
                                 int startOffset) = 0;
    virtual void doCreateTexture(TextureBase& texture) = 0;
    // Pixels as blue, green, red, alpha bytes, premultiplied, rows top down.
    virtual void doUploadTexture(TextureBase& texture, std::span<const uint8_t> bgra,
                                 uint32_t miplevel, int width, int height) = 0;
    // The same for `rows` rows of a level of width × height from `firstRow`
    // on: a level arrives as strips, top first. The default takes a whole
    // level only.
    virtual void doUploadTextureRows(TextureBase& texture, std::span<const uint8_t> bgra,
                                     uint32_t miplevel, int width, int height, int firstRow,
                                     int rows);
    virtual void doUploadProgram(Program3D& program, const std::vector<uint8_t>& vertex,
                                 const std::vector<uint8_t>& fragment) = 0;
    virtual void doUploadCompressed(TextureBase& texture, std::span<const uint8_t> atf, bool async);

    struct VertexBinding {
        std::shared_ptr<VertexBuffer3D> buffer;
        int offset = 0;
        std::string format;
    };
    // State read by the device at draw time.
    std::array<float, MAX_VERTEX_CONSTANTS * 4> mVertexConstants{};
    std::array<float, MAX_FRAGMENT_CONSTANTS * 4> mFragmentConstants{};
    uint64_t mConstantsVersion = 1;
    std::array<VertexBinding, MAX_ATTRIBUTES> mVertexBindings{};
    // Bound resources stay alive while bound, as the runtime keeps them.
    std::array<std::shared_ptr<TextureBase>, MAX_SAMPLERS> mTextures{};
    std::shared_ptr<Program3D> mProgram;
    std::shared_ptr<TextureBase> mRenderTarget;
    bool mRenderTargetDepthAndStencil = false;
    int mBackBufferWidth = 0;
    int mBackBufferHeight = 0;

private:
    friend class Resource3D;
    friend class VertexBuffer3D;
    friend class IndexBuffer3D;
    friend class TextureBase;
    friend class Program3D;
    friend class Stage3D;

    void checkAlive() const;
    template <class T, class... Args>
    std::shared_ptr<T> make(const char* kind, Args&&... args);

    std::string mProfile;
    bool mEnableErrorChecking = false;
    bool mDisposed = false;
    Stage3D* mStage3D = nullptr;
    std::vector<std::weak_ptr<Resource3D>> mResources;
};

}  // namespace platform::gpu
