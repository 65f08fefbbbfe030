/*
 * Implements the checked front end of a Stage3D-style GPU context. Each public call checks that
 * the context is alive and that its arguments are valid, then hands off to a do-prefixed method.
 * Resources hold a weak pointer to their context, and the context holds weak pointers to what it
 * created, so either side can be dropped first. Disposing the context frees every live resource
 * and marks it disposed. Bitmap uploads are premultiplied and reordered to BGRA in row strips
 * through one shared staging buffer. Constants are kept as float arrays inside the context.
 */
#include "platform/gpu/Context3D.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/gpu/Stage3D.h"
#include "platform/gpu/TextureLimits.h"

namespace platform::gpu {

namespace {

// Exact, case-sensitive match against the list. The error quotes the rejected value, for example:
// Invalid blend factor: "One".
void requireName(const std::string& value, std::initializer_list<const char*> names,
                 const char* what) {
    for (const char* name : names)
        if (value == name) return;
    throw ArgumentError(std::string("Invalid ") + what + ": \"" + value + "\"");
}

const std::initializer_list<const char*> kBlendFactors = {"one",
                                                          "zero",
                                                          "sourceAlpha",
                                                          "oneMinusSourceAlpha",
                                                          "destinationAlpha",
                                                          "oneMinusDestinationAlpha",
                                                          "sourceColor",
                                                          "oneMinusSourceColor",
                                                          "destinationColor",
                                                          "oneMinusDestinationColor"};
const std::initializer_list<const char*> kCompareModes = {
    "always", "never", "equal", "notEqual", "less", "lessEqual", "greater", "greaterEqual"};
const std::initializer_list<const char*> kStencilActions = {
    "keep",          "zero",         "set", "invert", "incrementSaturate", "decrementSaturate",
    "incrementWrap", "decrementWrap"};
const std::initializer_list<const char*> kFaces = {"none", "front", "back", "frontAndBack"};

// The number of 32-bit words one vertex attribute of the format takes. bytes4 packs four bytes
// into one word, so it counts as 1.
int components(const std::string& format) {
    if (format == "float1") return 1;
    if (format == "float2") return 2;
    if (format == "float3") return 3;
    if (format == "float4") return 4;
    if (format == "bytes4") return 1;
    throw ArgumentError("Invalid vertex buffer format: \"" + format + "\"");
}

}  // namespace

// ---- resources --------------------------------------------------------------

Resource3D::~Resource3D() {
    // Destructors never reach a context that is gone; a live one frees the
    // object it still holds.
    if (!mDisposed)
        if (auto c = mContext.lock(); c && !c->mDisposed) c->deleteResource(*this);
}

// Idempotent: a second call returns at once. The flag is set before the free, so the destructor
// will not free the resource again.
void Resource3D::dispose() {
    if (mDisposed) return;
    mDisposed = true;
    if (auto c = mContext.lock(); c && !c->mDisposed) c->deleteResource(*this);
}

// Checked in this order: a lost or disposed context is reported before a disposed resource.
Context3D& Resource3D::context() const {
    auto c = mContext.lock();
    if (!c || c->mDisposed) throw IllegalOperationError("The GPU context of this resource is lost");
    if (mDisposed) throw IllegalOperationError("The resource is disposed");
    return *c;
}

void VertexBuffer3D::uploadFromVector(std::span<const double> data, int startVertex,
                                      int numVertices) {
    // Each double is narrowed to a float before the shared upload path.
    std::vector<float> floats(data.begin(), data.end());
    uploadFromFloats(floats, startVertex, numVertices);
}

void VertexBuffer3D::uploadFromFloats(std::span<const float> data, int startVertex,
                                      int numVertices) {
    Context3D& c = context();
    // Example: a 100-vertex buffer with startVertex 90 and numVertices 20 throws, because 110 >
    // 100.
    if (startVertex < 0 || numVertices < 0 || startVertex + numVertices > mNumVertices)
        throw RangeError("Vertex upload out of range");
    // Floats needed: with 5 words per vertex, 10 vertices need 50. Any extra data is cut off by
    // first(count).
    const std::size_t count = static_cast<std::size_t>(numVertices) * mData32PerVertex;
    if (data.size() < count) throw RangeError("Not enough vertex data");
    c.doUploadVertices(*this, data.first(count), startVertex, numVertices);
}

void IndexBuffer3D::uploadFromVector(std::span<const uint32_t> data, int startOffset, int count) {
    Context3D& c = context();
    // Checks the range before the data length, as the vertex path does.
    if (startOffset < 0 || count < 0 || startOffset + count > mNumIndices)
        throw RangeError("Index upload out of range");
    if (data.size() < static_cast<std::size_t>(count)) throw RangeError("Not enough index data");
    std::vector<uint16_t> shorts(static_cast<std::size_t>(count));
    // Each index keeps only its low 16 bits, so 65536 is stored as 0.
    for (int i = 0; i < count; ++i) shorts[i] = static_cast<uint16_t>(data[i]);
    c.doUploadIndices(*this, shorts, startOffset);
}

// Each level halves both sides and never drops below 1. Example: a 256x64 texture gives 4x1 at
// level 6 and 1x1 at level 8. Level 9 throws, because both sides would shift to 0. Rectangle
// textures accept only level 0.
void TextureBase::checkLevel(uint32_t miplevel, int& width, int& height) const {
    if (mRectangle && miplevel != 0) throw ArgumentError("Rectangle textures have no mip levels");
    width = std::max(1, mWidth >> miplevel);
    height = std::max(1, mHeight >> miplevel);
    if (miplevel > 0 && (mWidth >> miplevel) == 0 && (mHeight >> miplevel) == 0)
        throw ArgumentError("Mip level " + std::to_string(miplevel) + " is out of range");
}

namespace {

// Premultiplies straight RGBA pixels into BGRA bytes.
void premultiplyInto(const uint8_t* rgba, uint8_t* bgra, std::size_t pixels) {
    // Swaps R and B while scaling each colour by alpha/255 with rounding. For example, 255 at
    // alpha 128 gives (32640+127)/255 = 128.
    for (std::size_t i = 0; i < pixels; ++i, rgba += 4, bgra += 4) {
        const uint32_t a = rgba[3];
        // Fully opaque pixels skip the arithmetic, and the result equals the swapped copy.
        if (a == 255) {
            bgra[0] = rgba[2];
            bgra[1] = rgba[1];
            bgra[2] = rgba[0];
        } else {
            bgra[0] = static_cast<uint8_t>((rgba[2] * a + 127) / 255);
            bgra[1] = static_cast<uint8_t>((rgba[1] * a + 127) / 255);
            bgra[2] = static_cast<uint8_t>((rgba[0] * a + 127) / 255);
        }
        bgra[3] = static_cast<uint8_t>(a);
    }
}

// Bytes converted at a time: a strip small enough to stay in the cache, so
// that no upload takes (and faults in) a buffer of its own.
constexpr std::size_t kStagingBytes = 256 * 1024;

// A function-local static shared by every upload. It only ever grows, to the largest strip
// requested so far.
std::vector<uint8_t>& stagingBuffer() {
    static std::vector<uint8_t> buffer;
    return buffer;
}

}  // namespace

// Requires the bitmap to match the level size exactly. The padded path then does the conversion.
void TextureBase::uploadFromBitmapData(const RgbaImage& source, uint32_t miplevel) {
    int width = 0, height = 0;
    checkLevel(miplevel, width, height);
    if (source.width != width || source.height != height)
        throw ArgumentError("Bitmap size " + std::to_string(source.width) + "x" +
                            std::to_string(source.height) + " does not match the texture level (" +
                            std::to_string(width) + "x" + std::to_string(height) + ")");
    uploadFromBitmapDataPadded(source, miplevel);
}

void TextureBase::uploadFromBitmapDataPadded(const RgbaImage& source, uint32_t miplevel) {
    Context3D& c = context();
    int width = 0, height = 0;
    checkLevel(miplevel, width, height);
    if (source.width < 0 || source.height < 0 ||
        source.pixels.size() < static_cast<std::size_t>(source.width) * source.height * 4)
        throw ArgumentError("Bitmap data does not hold " + std::to_string(source.width) + "x" +
                            std::to_string(source.height) + " pixels");
    // A bitmap smaller than the level fills its top-left corner, and the remaining columns and
    // rows are zeroed.
    const int columns = std::min(source.width, width);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // Rows per strip: width 1024 gives 4096 bytes per row and 64 rows per strip. A height of 256
    // then takes four uploads. The clamp keeps at least one row even when a single row is larger
    // than the staging size.
    const int stripRows = static_cast<int>(
        std::clamp<std::size_t>(kStagingBytes / rowBytes, 1, static_cast<std::size_t>(height)));
    std::vector<uint8_t>& staging = stagingBuffer();
    if (staging.size() < rowBytes * stripRows) staging.resize(rowBytes * stripRows);
    for (int first = 0; first < height; first += stripRows) {
        const int rows = std::min(stripRows, height - first);
        for (int r = 0; r < rows; ++r) {
            // The source row stride is source.width*4 and the staging stride is the level width*4.
            uint8_t* out = staging.data() + r * rowBytes;
            const int y = first + r;
            const int filled = y < source.height ? columns : 0;
            if (filled > 0)
                premultiplyInto(
                    source.pixels.data() + static_cast<std::size_t>(y) * source.width * 4, out,
                    static_cast<std::size_t>(filled));
            // Pads each row to the full level width with transparent black. A row past the
            // bitmap's height is entirely zero.
            std::memset(out + filled * 4, 0, rowBytes - static_cast<std::size_t>(filled) * 4);
        }
        // Hands over one strip at a time, with its first row and row count.
        c.doUploadTextureRows(*this, std::span(staging.data(), rowBytes * rows), miplevel, width,
                              height, first, rows);
    }
}

void TextureBase::uploadFromByteArray(std::span<const uint8_t> data, uint32_t byteArrayOffset,
                                      uint32_t miplevel) {
    Context3D& c = context();
    int width = 0, height = 0;
    checkLevel(miplevel, width, height);
    const std::size_t needed = static_cast<std::size_t>(width) * height * 4;
    // The offset is checked before the subtraction so that the unsigned difference cannot wrap. A
    // 4x4 level needs 64 bytes after the offset.
    if (byteArrayOffset > data.size() || data.size() - byteArrayOffset < needed)
        throw RangeError("Not enough texture data");
    c.doUploadTexture(*this, data.subspan(byteArrayOffset, needed), miplevel, width, height);
}

void TextureBase::uploadCompressedTextureFromByteArray(std::span<const uint8_t> data,
                                                       uint32_t byteArrayOffset, bool async) {
    Context3D& c = context();
    if (byteArrayOffset > data.size()) throw RangeError("Not enough texture data");
    // Passes everything after the offset. Context3D's own doUploadCompressed rejects all
    // compressed data.
    c.doUploadCompressed(*this, data.subspan(byteArrayOffset), async);
}

void Context3D::doUploadTextureRows(TextureBase& texture, std::span<const uint8_t> bgra,
                                    uint32_t miplevel, int width, int height, int firstRow,
                                    int rows) {
    // Context3D's own version takes a level only as a single strip that covers every row. That
    // happens when the whole level fits in the staging size.
    if (firstRow != 0 || rows != height)
        throw Error("This GPU context takes whole texture levels only");
    doUploadTexture(texture, bgra, miplevel, width, height);
}

void Context3D::doUploadCompressed(TextureBase&, std::span<const uint8_t>, bool) {
    throw Error("Compressed (ATF) texture data cannot be decoded by this GPU context");
}

void Program3D::upload(const std::vector<uint8_t>& vertexProgram,
                       const std::vector<uint8_t>& fragmentProgram) {
    Context3D& c = context();
    // Cleared before the checks, so a failed upload leaves the program unusable by drawTriangles
    // until a later upload succeeds.
    mUploaded = false;
    if (vertexProgram.empty() || fragmentProgram.empty())
        throw ArgumentError("Program3D.upload: empty bytecode (the shader failed to assemble)");
    c.doUploadProgram(*this, vertexProgram, fragmentProgram);
    mUploaded = true;
}

// ---- context ----------------------------------------------------------------

void Context3D::checkAlive() const {
    if (mDisposed) throw IllegalOperationError("The GPU context is disposed");
}

// The one path for creating resources: it checks the context, builds the resource with a weak
// pointer back to this context, and tracks it. Expired entries are pruned on each creation, so the
// list grows only with live resources.
template <class T, class... Args>
std::shared_ptr<T> Context3D::make(const char* kind, Args&&... args) {
    checkAlive();
    auto resource =
        std::make_shared<T>(weak_from_this(), newResource(kind), std::forward<Args>(args)...);
    std::erase_if(mResources, [](const std::weak_ptr<Resource3D>& r) { return r.expired(); });
    mResources.push_back(resource);
    return resource;
}

// Idempotent. Each live resource is freed and flagged first, so its own dispose or destructor will
// not call back into this context. Then bindings and state are dropped, the hook runs, and the
// owning stage is told last, with the recreate flag.
void Context3D::dispose(bool recreate) {
    if (mDisposed) return;
    for (auto& weak : mResources)
        if (auto r = weak.lock(); r && !r->mDisposed) {
            deleteResource(*r);
            r->mDisposed = true;
        }
    mResources.clear();
    mProgram.reset();
    mRenderTarget.reset();
    for (auto& binding : mVertexBindings) binding = {};
    for (auto& texture : mTextures) texture.reset();
    doDispose();
    mDisposed = true;
    if (mStage3D) mStage3D->contextDisposed(this, recreate);
}

void Context3D::configureBackBuffer(int width, int height, int antiAlias,
                                    bool enableDepthAndStencil, bool wantsBestResolution) {
    checkAlive();
    // Sizes below 1x1 are rejected before anything is stored or forwarded.
    if (width < 1 || height < 1) throw ArgumentError("Back buffer size must be at least 1x1");
    mBackBufferWidth = width;
    mBackBufferHeight = height;
    doConfigureBackBuffer(width, height, antiAlias, enableDepthAndStencil, wantsBestResolution);
}

void Context3D::setDepthTest(bool depthMask, const std::string& passCompareMode) {
    checkAlive();
    requireName(passCompareMode, kCompareModes, "compare mode");
    doSetDepthTest(depthMask, passCompareMode);
}

void Context3D::setCulling(const std::string& triangleFaceToCull) {
    checkAlive();
    requireName(triangleFaceToCull, kFaces, "triangle face");
    doSetCulling(triangleFaceToCull);
}

void Context3D::clear(double red, double green, double blue, double alpha, double depth,
                      uint32_t stencil, uint32_t mask) {
    checkAlive();
    doClear(red, green, blue, alpha, depth, stencil, mask);
}

void Context3D::present() {
    checkAlive();
    // Presenting is refused while a texture is the render target. setRenderToBackBuffer clears the
    // target.
    if (mRenderTarget) throw IllegalOperationError("Cannot present while rendering to a texture");
    doPresent();
}

void Context3D::setBlendFactors(const std::string& sourceFactor,
                                const std::string& destinationFactor) {
    checkAlive();
    requireName(sourceFactor, kBlendFactors, "blend factor");
    requireName(destinationFactor, kBlendFactors, "blend factor");
    doSetBlendFactors(sourceFactor, destinationFactor);
}

void Context3D::setColorMask(bool red, bool green, bool blue, bool alpha) {
    checkAlive();
    doSetColorMask(red, green, blue, alpha);
}

void Context3D::setStencilActions(const std::string& triangleFace, const std::string& compareMode,
                                  const std::string& actionOnBothPass,
                                  const std::string& actionOnDepthFail,
                                  const std::string& actionOnDepthPassStencilFail) {
    checkAlive();
    requireName(triangleFace, kFaces, "triangle face");
    requireName(compareMode, kCompareModes, "compare mode");
    requireName(actionOnBothPass, kStencilActions, "stencil action");
    requireName(actionOnDepthFail, kStencilActions, "stencil action");
    requireName(actionOnDepthPassStencilFail, kStencilActions, "stencil action");
    doSetStencilActions(triangleFace, compareMode, actionOnBothPass, actionOnDepthFail,
                        actionOnDepthPassStencilFail);
}

void Context3D::setStencilReferenceValue(uint32_t referenceValue, uint32_t readMask,
                                         uint32_t writeMask) {
    checkAlive();
    // Only the low 8 bits of each value are passed on, so 0x1ff becomes 0xff.
    doSetStencilReferenceValue(referenceValue & 0xff, readMask & 0xff, writeMask & 0xff);
}

void Context3D::setScissorRectangle(const std::optional<ScissorRect>& rectangle) {
    checkAlive();
    doSetScissorRectangle(rectangle);
}

void Context3D::setRenderToTexture(const std::shared_ptr<TextureBase>& texture,
                                   bool enableDepthAndStencil, int antiAlias, int, int) {
    checkAlive();
    // Keeps a strong reference to the target, which present() checks. The last two parameters are
    // ignored.
    if (!texture || texture->disposed()) throw ArgumentError("setRenderToTexture needs a texture");
    // Render-to-texture optimisation is only a hint: every texture can be a
    // target (textures clear themselves by rendering into it).
    mRenderTarget = texture;
    mRenderTargetDepthAndStencil = enableDepthAndStencil;
    doSetRenderToTexture(texture.get(), enableDepthAndStencil, antiAlias);
}

void Context3D::setRenderToBackBuffer() {
    checkAlive();
    mRenderTarget.reset();
    doSetRenderToBackBuffer();
}

std::shared_ptr<Program3D> Context3D::createProgram() {
    return make<Program3D>("program");
}

void Context3D::setProgram(const std::shared_ptr<Program3D>& program) {
    checkAlive();
    // A null program is accepted here. drawTriangles is the call that rejects a missing program or
    // one that has not been uploaded.
    mProgram = program;
    doSetProgram(program.get());
}

void Context3D::setProgramConstantsFromVector(const std::string& programType, int firstRegister,
                                              std::span<const double> data, int numRegisters) {
    checkAlive();
    const bool vertex = programType == Context3DProgramType::VERTEX;
    if (!vertex && programType != Context3DProgramType::FRAGMENT)
        throw ArgumentError("Invalid program type: \"" + programType + "\"");
    // A negative count means as many whole registers as the data holds. 10 doubles give 2
    // registers, and the last 2 values are ignored.
    if (numRegisters < 0) numRegisters = static_cast<int>(data.size() / 4);
    const int limit = vertex ? MAX_VERTEX_CONSTANTS : MAX_FRAGMENT_CONSTANTS;
    if (firstRegister < 0 || firstRegister + numRegisters > limit)
        throw RangeError("Constant registers out of range");
    if (data.size() < static_cast<std::size_t>(numRegisters) * 4)
        throw RangeError("Not enough constant data");
    // Four floats per register, so register 3 starts at float 12.
    float* target =
        (vertex ? mVertexConstants.data() : mFragmentConstants.data()) + firstRegister * 4;
    for (int i = 0; i < numRegisters * 4; ++i) target[i] = static_cast<float>(data[i]);
    // Incremented on every successful write of constants.
    ++mConstantsVersion;
}

void Context3D::setProgramConstantsFromMatrix(const std::string& programType, int firstRegister,
                                              const std::array<double, 16>& rawData,
                                              bool transposedMatrix) {
    std::array<double, 16> values{};
    // With transposedMatrix set, element (r, k) comes from rawData[k*4 + r], so rows and columns
    // swap. The matrix always fills four registers starting at firstRegister.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            values[r * 4 + k] = transposedMatrix ? rawData[k * 4 + r] : rawData[r * 4 + k];
    setProgramConstantsFromVector(programType, firstRegister, values, 4);
}

std::shared_ptr<VertexBuffer3D> Context3D::createVertexBuffer(int numVertices, int data32PerVertex,
                                                              const std::string&) {
    checkAlive();
    // Accepts 1-65535 vertices of 1-64 words each. The usage string is ignored.
    if (numVertices < 1 || numVertices > 65535 || data32PerVertex < 1 || data32PerVertex > 64)
        throw ArgumentError("Invalid vertex buffer size");
    return make<VertexBuffer3D>("vertexBuffer", numVertices, data32PerVertex);
}

std::shared_ptr<IndexBuffer3D> Context3D::createIndexBuffer(int numIndices, const std::string&) {
    checkAlive();
    // Accepts 1-524287 indices. The usage string is ignored.
    if (numIndices < 1 || numIndices > 524287) throw ArgumentError("Invalid index buffer size");
    return make<IndexBuffer3D>("indexBuffer", numIndices);
}

namespace {
// Only the "bgra" format passes. The compressed formats get their own message, separate from
// unknown names.
void checkTextureRequest(int width, int height, const std::string& format) {
    if (format == "compressed" || format == "compressedAlpha")
        throw ArgumentError("Texture format \"" + format + "\" is not supported by this GPU layer");
    if (format != "bgra") throw ArgumentError("Invalid texture format: \"" + format + "\"");
    if (width < 1 || height < 1 || width > MAX_TEXTURE_SIZE || height > MAX_TEXTURE_SIZE)
        throw ArgumentError("Invalid texture size " + std::to_string(width) + "x" +
                            std::to_string(height));
}
}  // namespace

std::shared_ptr<Texture> Context3D::createTexture(int width, int height, const std::string& format,
                                                  bool optimizeForRenderToTexture, int) {
    checkAlive();
    checkTextureRequest(width, height, format);
    // The texture is registered with the context before the hook creates its GPU storage. The last
    // parameter is ignored.
    auto texture = make<Texture>("texture", width, height, format, optimizeForRenderToTexture);
    doCreateTexture(*texture);
    return texture;
}

std::shared_ptr<RectangleTexture> Context3D::createRectangleTexture(
    int width, int height, const std::string& format, bool optimizeForRenderToTexture) {
    checkAlive();
    checkTextureRequest(width, height, format);
    auto texture = make<RectangleTexture>("rectangleTexture", width, height, format,
                                          optimizeForRenderToTexture);
    doCreateTexture(*texture);
    return texture;
}

void Context3D::setVertexBufferAt(int index, const std::shared_ptr<VertexBuffer3D>& buffer,
                                  int bufferOffset, const std::string& format) {
    checkAlive();
    if (index < 0 || index >= MAX_ATTRIBUTES) throw RangeError("Invalid vertex attribute index");
    if (buffer) {
        const int n = components(format);
        // The attribute must fit inside one vertex. With 5 words per vertex, float3 at offset 3
        // throws because 3 + 3 > 5.
        if (bufferOffset < 0 || bufferOffset + n > buffer->data32PerVertex())
            throw RangeError("Vertex buffer offset out of range");
        mVertexBindings[index] = {buffer, bufferOffset, format};
    } else {
        // A null buffer clears the binding for that attribute.
        mVertexBindings[index] = {};
    }
}

void Context3D::setTextureAt(int sampler, const std::shared_ptr<TextureBase>& texture) {
    checkAlive();
    if (sampler < 0 || sampler >= MAX_SAMPLERS) throw RangeError("Invalid sampler index");
    // Stores the texture as given, and a null pointer clears the unit.
    mTextures[sampler] = texture;
}

void Context3D::drawTriangles(const std::shared_ptr<IndexBuffer3D>& indexBuffer, int firstIndex,
                              int numTriangles) {
    checkAlive();
    if (!indexBuffer || indexBuffer->disposed())
        throw ArgumentError("drawTriangles needs an index buffer");
    if (!mProgram || !mProgram->uploaded() || mProgram->disposed())
        throw IllegalOperationError("drawTriangles needs a program with uploaded bytecode");
    // A negative count draws every whole triangle that remains. With 300 indices and firstIndex 6,
    // that is 294/3 = 98.
    if (numTriangles < 0) numTriangles = (indexBuffer->numIndices() - firstIndex) / 3;
    if (firstIndex < 0 || firstIndex + numTriangles * 3 > indexBuffer->numIndices())
        throw RangeError("drawTriangles reads past the index buffer");
    // An empty draw returns only after all the checks above have passed.
    if (numTriangles == 0) return;
    doDraw(*indexBuffer, firstIndex, numTriangles);
}

void Context3D::drawToBitmapData(RgbaImage& destination) {
    checkAlive();
    // Only the liveness check happens here. The hook reads the pixels into destination.
    doDrawToBitmapData(destination);
}

}  // namespace platform::gpu
