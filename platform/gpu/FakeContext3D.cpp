/*
 * Stands in for a GPU context by turning each device call into one line of text in a call log, so
 * tests can compare the log against the calls they expect. Context3D's public calls validate their
 * arguments and then reach the overrides here. The factory hands out these contexts to a Stage3D
 * according to the profiles a Device accepts. Vertex uploads are also kept as float arrays keyed
 * by handle, so tests can read them back. Texture strips are gathered into one buffer until a
 * level is complete.
 */
#include "platform/gpu/FakeContext3D.h"

#include <algorithm>
#include <sstream>

#include "platform/gpu/AgalTranslator.h"

namespace platform::gpu {

namespace {
std::string number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}
}  // namespace

// The lambda holds the Device by shared_ptr, so the Device lives as long as the factory does. Each
// request is logged before any check, so refused profiles also appear in `requests`. A profile not
// in `accepted` throws. An unavailable profile gets no context. Any other profile gets a new
// context that is added to `created`.
Stage3D::ContextFactory FakeContext3D::factory(const std::shared_ptr<Device>& device) {
    return [device](const std::string& renderMode,
                    const std::string& profile) -> std::shared_ptr<Context3D> {
        device->requests.push_back(renderMode + " " + profile);
        if (!device->accepted.contains(profile))
            throw Error(
                "Error #3709: The profile \"" + profile + "\" is not supported on this device.",
                3709);
        if (device->unavailable.contains(profile)) return nullptr;
        // Either a "software" render mode or a profile listed in softwareProfiles gives the
        // "Software" driver text.
        const bool software =
            renderMode == "software" || device->softwareProfiles.contains(profile);
        auto context = std::make_shared<FakeContext3D>(
            profile, software ? "Fake (Software)" : "Fake (Hardware)");
        device->created.push_back(context);
        return context;
    };
}

// at() throws std::out_of_range for a buffer that was never uploaded or has been deleted.
const std::vector<float>& FakeContext3D::vertexData(const VertexBuffer3D& buffer) const {
    return mVertexData.at(buffer.handle());
}

void FakeContext3D::doConfigureBackBuffer(int width, int height, int antiAlias,
                                          bool depthAndStencil, bool wantsBestResolution) {
    record("configureBackBuffer " + std::to_string(width) + " " + std::to_string(height) + " " +
           std::to_string(antiAlias) + " " + (depthAndStencil ? "true" : "false") + " " +
           (wantsBestResolution ? "true" : "false"));
}

void FakeContext3D::doSetDepthTest(bool depthMask, const std::string& compare) {
    record(std::string("setDepthTest ") + (depthMask ? "true" : "false") + " " + compare);
}

void FakeContext3D::doClear(double r, double g, double b, double a, double depth, uint32_t stencil,
                            uint32_t mask) {
    record("clear " + number(r) + " " + number(g) + " " + number(b) + " " + number(a) + " " +
           number(depth) + " " + std::to_string(stencil) + " " + std::to_string(mask));
}

void FakeContext3D::doSetColorMask(bool r, bool g, bool b, bool a) {
    record(std::string("setColorMask ") + (r ? "1" : "0") + (g ? "1" : "0") + (b ? "1" : "0") +
           (a ? "1" : "0"));
}

void FakeContext3D::doSetStencilReferenceValue(uint32_t reference, uint32_t readMask,
                                               uint32_t writeMask) {
    record("setStencilReferenceValue " + std::to_string(reference) + " " +
           std::to_string(readMask) + " " + std::to_string(writeMask));
}

void FakeContext3D::doSetScissorRectangle(const std::optional<ScissorRect>& r) {
    record(r ? "setScissorRectangle " + number(r->x) + " " + number(r->y) + " " + number(r->width) +
                   " " + number(r->height)
             : std::string("setScissorRectangle none"));
}

void FakeContext3D::doSetRenderToTexture(TextureBase* texture, bool depthAndStencil,
                                         int antiAlias) {
    record("setRenderToTexture " + std::to_string(texture->handle()) + " " +
           (depthAndStencil ? "true" : "false") + " " + std::to_string(antiAlias));
}

void FakeContext3D::doSetProgram(Program3D* program) {
    record("setProgram " + (program ? std::to_string(program->handle()) : std::string("none")));
}

void FakeContext3D::doDraw(IndexBuffer3D& indexBuffer, int firstIndex, int numTriangles) {
    record("drawTriangles " + std::to_string(indexBuffer.handle()) + " " +
           std::to_string(firstIndex) + " " + std::to_string(numTriangles));
}

void FakeContext3D::doDrawToBitmapData(RgbaImage& destination) {
    record("drawToBitmapData");
    // Only an empty image is filled, with zero bytes sized to the back buffer: 4×3 gives 48 bytes.
    // An image that already has pixels is left untouched.
    if (destination.pixels.empty()) {
        destination.width = mBackBufferWidth;
        destination.height = mBackBufferHeight;
        destination.pixels.assign(
            static_cast<std::size_t>(mBackBufferWidth) * mBackBufferHeight * 4, 0);
    }
}

uint32_t FakeContext3D::newResource(const char* kind) {
    // Ids start at 1 and are shared by every kind of resource. They only increase, so a deleted
    // handle is never given out again by this context.
    const uint32_t id = mNextId++;
    record(std::string("create ") + kind + " " + std::to_string(id));
    return id;
}

void FakeContext3D::deleteResource(Resource3D& resource) {
    // Only vertex buffers have entries in this map. For any other handle the erase does nothing.
    mVertexData.erase(resource.handle());
    record("delete " + std::to_string(resource.handle()));
}

void FakeContext3D::doUploadVertices(VertexBuffer3D& buffer, std::span<const float> data,
                                     int startVertex, int numVertices) {
    // Every upload resizes the buffer to its full size, so the first upload zero-fills the
    // vertices it does not cover and later uploads keep earlier data. With data32PerVertex 3 and
    // startVertex 2, copying starts at float 6.
    auto& stored = mVertexData[buffer.handle()];
    stored.resize(static_cast<std::size_t>(buffer.numVertices()) * buffer.data32PerVertex());
    std::copy(data.begin(), data.end(),
              stored.begin() + static_cast<std::ptrdiff_t>(startVertex) * buffer.data32PerVertex());
    record("uploadVertices " + std::to_string(buffer.handle()) + " " + std::to_string(startVertex) +
           " " + std::to_string(numVertices));
}

void FakeContext3D::doUploadIndices(IndexBuffer3D& buffer, std::span<const uint16_t> data,
                                    int startOffset) {
    record("uploadIndices " + std::to_string(buffer.handle()) + " " + std::to_string(startOffset) +
           " " + std::to_string(data.size()));
}

void FakeContext3D::doUploadTexture(TextureBase& texture, std::span<const uint8_t>,
                                    uint32_t miplevel, int width, int height) {
    record("uploadTexture " + std::to_string(texture.handle()) + " " + std::to_string(miplevel) +
           " " + std::to_string(width) + "x" + std::to_string(height));
}

void FakeContext3D::doUploadTextureRows(TextureBase& texture, std::span<const uint8_t> bgra,
                                        uint32_t miplevel, int width, int height, int firstRow,
                                        int rows) {
    // Strips are gathered into the whole level, which arrives as one upload.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // A strip at row 0 starts a new level, so strips must come top first. With width 4 and height
    // 8, rowBytes is 16 and a 4-row strip fills 64 bytes. The second strip goes from byte 64, and
    // because 4 + 4 == 8 it completes the level.
    if (firstRow == 0) mLevelRows.assign(rowBytes * height, 0);
    // The copy is capped at `rows` rows, even when the span holds more bytes.
    std::copy_n(bgra.begin(), std::min(bgra.size(), rowBytes * rows),
                mLevelRows.begin() + static_cast<std::ptrdiff_t>(rowBytes * firstRow));
    if (firstRow + rows == height) {
        doUploadTexture(texture, mLevelRows, miplevel, width, height);
        mLevelRows.clear();
    }
}

void FakeContext3D::doUploadProgram(Program3D& program, const std::vector<uint8_t>& vertex,
                                    const std::vector<uint8_t>& fragment) {
    // The same checks as a real device, so malformed bytecode fails here too.
    translateAgal(vertex, fragment);
    record("uploadProgram " + std::to_string(program.handle()));
}

}  // namespace platform::gpu
