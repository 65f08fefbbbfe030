#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gpu/Context3D.h"
#include "platform/gpu/Stage3D.h"

namespace platform::gpu {

// A context that draws nothing and records every call as a line of text, for
// tests of what a real device can do but OpenGL cannot be made to: profiles
// refused, a software driver, the device lost and re-created.
class FakeContext3D : public Context3D {
public:
    explicit FakeContext3D(std::string profile, std::string driverInfo = "Fake (Hardware)")
        : Context3D(std::move(profile)), mDriverInfo(std::move(driverInfo)) {}

    // A factory for Stage3D::setContextFactory. Profiles outside `accepted`
    // throw at once; a profile in `unavailable` answers "error" 3702 later;
    // `softwareProfiles` get a driver description containing "Software".
    struct Device {
        std::set<std::string> accepted;
        std::set<std::string> unavailable;
        std::set<std::string> softwareProfiles;
        std::vector<std::string> requests;  // "renderMode profile", as asked
        std::vector<std::shared_ptr<FakeContext3D>> created;
    };
    static Stage3D::ContextFactory factory(const std::shared_ptr<Device>& device);

    std::string driverInfo() const override { return isDisposed() ? "Disposed" : mDriverInfo; }
    const std::vector<std::string>& calls() const { return mCalls; }
    void clearCalls() { mCalls.clear(); }
    // The device goes away: the context reads "Disposed" and its surface
    // delivers a new one on a later pass of the main loop.
    void loseDevice() { dispose(true); }

    // Read back what was set, for assertions.
    std::span<const float> vertexConstants() const { return mVertexConstants; }
    std::span<const float> fragmentConstants() const { return mFragmentConstants; }
    const std::vector<float>& vertexData(const VertexBuffer3D& buffer) const;

protected:
    void doDispose() override { record("dispose"); }
    void doConfigureBackBuffer(int width, int height, int antiAlias, bool depthAndStencil,
                               bool wantsBestResolution) override;
    void doSetDepthTest(bool depthMask, const std::string& compare) override;
    void doSetCulling(const std::string& face) override { record("setCulling " + face); }
    void doClear(double r, double g, double b, double a, double depth, uint32_t stencil,
                 uint32_t mask) override;
    void doPresent() override { record("present"); }
    void doSetBlendFactors(const std::string& source, const std::string& destination) override {
        record("setBlendFactors " + source + " " + destination);
    }
    void doSetColorMask(bool r, bool g, bool b, bool a) override;
    void doSetStencilActions(const std::string& face, const std::string& compare,
                             const std::string& pass, const std::string& depthFail,
                             const std::string& stencilFail) override {
        record("setStencilActions " + face + " " + compare + " " + pass + " " + depthFail + " " +
               stencilFail);
    }
    void doSetStencilReferenceValue(uint32_t reference, uint32_t readMask,
                                    uint32_t writeMask) override;
    void doSetScissorRectangle(const std::optional<ScissorRect>& rectangle) override;
    void doSetRenderToTexture(TextureBase* texture, bool depthAndStencil, int antiAlias) override;
    void doSetRenderToBackBuffer() override { record("setRenderToBackBuffer"); }
    void doSetProgram(Program3D* program) override;
    void doDraw(IndexBuffer3D& indexBuffer, int firstIndex, int numTriangles) override;
    void doDrawToBitmapData(RgbaImage& destination) override;

    uint32_t newResource(const char* kind) override;
    void deleteResource(Resource3D& resource) override;
    void doUploadVertices(VertexBuffer3D& buffer, std::span<const float> data, int startVertex,
                          int numVertices) override;
    void doUploadIndices(IndexBuffer3D& buffer, std::span<const uint16_t> data,
                         int startOffset) override;
    void doCreateTexture(TextureBase&) override {}
    void doUploadTexture(TextureBase& texture, std::span<const uint8_t> bgra, uint32_t miplevel,
                         int width, int height) override;
    void doUploadTextureRows(TextureBase& texture, std::span<const uint8_t> bgra, uint32_t miplevel,
                             int width, int height, int firstRow, int rows) override;
    void doUploadProgram(Program3D& program, const std::vector<uint8_t>& vertex,
                         const std::vector<uint8_t>& fragment) override;
    void doUploadCompressed(TextureBase& texture, std::span<const uint8_t> atf,
                            bool async) override {
        record("uploadCompressed " + std::to_string(texture.handle()) + " " +
               std::to_string(atf.size()) + (async ? " async" : ""));
    }

private:
    void record(std::string line) { mCalls.push_back(std::move(line)); }

    std::string mDriverInfo;
    std::vector<std::string> mCalls;
    // The strips of the level being uploaded.
    std::vector<uint8_t> mLevelRows;
    uint32_t mNextId = 1;
    std::map<uint32_t, std::vector<float>> mVertexData;
};

}  // namespace platform::gpu
