/*
 * Collects quads into one draw call per render state and turns a display subtree into a list of
 * such batches. In the normal mode, quads are stored transformed in a double-precision VertexData
 * array and converted to floats when synced. In direct-upload mode they go straight into two float
 * streams, one for geometry and one for colours. Any capacity change rebuilds the index list and
 * drops the GPU buffers, and syncBuffers recreates them lazily before the next draw. renderCustom
 * picks a program, generating it on first use, from texture state and tint, then binds the streams
 * and draws. compile and compileObject walk the tree, starting a new batch whenever isStateChange
 * reports a difference, and optimize merges batches of equal state.
 */
#include "engine/render/display/QuadBatch.h"

#include <algorithm>
#include <cstdio>

#include "engine/assets/textures/Texture.h"
#include "engine/render/core/Engine.h"
#include "engine/render/core/RenderSupport.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/Quad.h"
#include "engine/render/filters/FragmentFilter.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/display/Sprite3D.h"
#include "engine/scene/errors/MissingContextError.h"
#include "platform/Errors.h"
#include "platform/Trace.h"
#include "platform/gpu/Context3D.h"
#include "platform/gpu/Stage3D.h"

namespace engine::display {

using utils::VertexData;

// Scratch matrix shared by every batch; getBounds overwrites it on each call before reading it.
geom::Matrix QuadBatch::sHelperMatrix;
// Vertex constant vc0 (r, g, b, a multipliers), rewritten by renderCustom before each draw.
std::array<double, 4> QuadBatch::sRenderAlpha{1.0, 1.0, 1.0, 1.0};
// Maps the bit field built in getImageProgramName to its program name, so each combination's
// string is built once.
std::unordered_map<uint32_t, std::string> QuadBatch::sProgramNameCache;

namespace {

// Program name for untextured batches; textured ones are named "QB_i." followed by the hex bit
// field.
constexpr const char* QUAD_PROGRAM_NAME = "QB_q";

// Raised with code 1009 when no engine is current.
[[noreturn]] void throwNullReference() {
    throw platform::TypeError("Cannot access a property or method of a null object reference.",
                              1009);
}

core::Engine& currentEngine() {
    core::Engine* engine = core::Engine::current();
    if (!engine) throwNullReference();
    return *engine;
}

}  // namespace

// A current engine is required, since the listener is registered on that engine's surface at
// priority 0.
QuadBatch::QuadBatch() {
    core::Engine& engine = currentEngine();
    mStage3D = engine.stage3D();
    // The surface calls the listeners it had when the event began: one of
    // them may destroy this batch before its own turn comes.
    mContextListener = platform::Function([this, alive = std::weak_ptr<void>(mAlive)] {
        // The weak pointer expires together with mAlive when the batch is destroyed, so a listener
        // call queued before that does nothing.
        if (!alive.expired()) onContextCreated();
    });
    engine.stage3D()->addEventListener("context3DCreate", mContextListener, 0);
}

// The listener is removed only while the surface still exists; if the surface is gone, nothing is
// left to call it.
QuadBatch::~QuadBatch() {
    if (auto stage3D = mStage3D.lock())
        stage3D->removeEventListener("context3DCreate", mContextListener);
}

// Leaves the batch with capacity() equal to 0 and no GPU buffers; the texture is disposed only
// when the batch owns it, which compile sets for a fresh filter output.
void QuadBatch::dispose() {
    if (auto stage3D = mStage3D.lock())
        stage3D->removeEventListener("context3DCreate", mContextListener);
    destroyBuffers();
    mVertexData.setNumVertices(0);
    mIndexData.clear();
    mUploadData.clear();
    mGeometry.clear();
    mColors.clear();
    mDirectCapacity = 0;
    mNumQuads = 0;
    if (mTexture && mOwnsTexture) mTexture->dispose();
    DisplayObject::dispose();
}

// Device loss: a new context needs new buffers, refilled from the CPU-side arrays.
void QuadBatch::onContextCreated() {
    createBuffers();
}

// --- capacity and buffers ---------------------------------------------------------

void QuadBatch::capacity(int32_t value) {
    // Setting the current value returns at once, so setting 0 on an empty batch does not throw.
    const int32_t oldCapacity = capacity();
    if (value == oldCapacity) return;
    if (value <= 0) throw platform::Error("Capacity must be > 0");
    // Larger requests are clamped, and quads beyond the new capacity are dropped by lowering
    // mNumQuads.
    if (value > MAX_NUM_QUADS) value = MAX_NUM_QUADS;
    if (mNumQuads > value) mNumQuads = value;

    // Direct upload keeps four vertices per quad in each float stream; the normal mode resizes the
    // VertexData array instead.
    if (mDirectUpload) {
        mDirectCapacity = value;
        mGeometry.resize(static_cast<std::size_t>(value) * 4 * VertexData::GEOMETRY_PER_VERTEX);
        mColors.resize(static_cast<std::size_t>(value) * 4 * VertexData::COLORS_PER_VERTEX);
    } else {
        mVertexData.setNumVertices(value * 4);
    }
    mIndexData.resize(static_cast<std::size_t>(value) * 6);
    // Only the new quads' indices are written, since the earlier ones are unchanged. Each quad
    // gets two triangles, (v, v+1, v+2) and (v+1, v+3, v+2); for quad 2, v is 8, giving 8, 9, 10,
    // 9, 11, 10.
    for (int32_t i = oldCapacity; i < value; ++i) {
        const uint32_t v = static_cast<uint32_t>(i) * 4;
        uint32_t* idx = mIndexData.data() + static_cast<std::size_t>(i) * 6;
        idx[0] = v;
        idx[1] = v + 1;
        idx[2] = v + 2;
        idx[3] = v + 1;
        idx[4] = v + 3;
        idx[5] = v + 2;
    }
    // The buffers no longer match the capacity; with mVertexBuffer null, the next syncBuffers
    // calls createBuffers.
    destroyBuffers();
    mSyncRequired = true;
}

// Growth: 0 or 4 becomes 16, 16 becomes 32, and 10000 asks for 20000, which capacity clamps to
// 16383. At the maximum it throws instead.
void QuadBatch::expand() {
    const int32_t c = capacity();
    if (c >= MAX_NUM_QUADS) throw platform::Error("Exceeded maximum number of quads!");
    capacity(c < 8 ? 16 : c * 2);
}

// Switching mode discards every quad; the old capacity is read before the switch and then rebuilt
// from zero in the new layout, index list included.
void QuadBatch::directUpload(bool value) {
    if (value == mDirectUpload) return;
    const int32_t oldCapacity = capacity();
    mDirectUpload = value;
    mDirectCapacity = 0;
    mNumQuads = 0;
    mColorsUsed = false;
    mVertexData.setNumVertices(0);
    mIndexData.clear();
    mUploadData.clear();
    mGeometry.clear();
    mColors.clear();
    if (oldCapacity > 0) capacity(oldCapacity);
}

// Does nothing while capacity is zero. The direct streams are created as dynamicDraw because they
// are refilled every pass; the interleaved buffer is created as staticDraw.
void QuadBatch::createBuffers() {
    destroyBuffers();
    const int32_t numVertices = mDirectUpload ? mDirectCapacity * 4 : mVertexData.numVertices();
    const int32_t numIndices = static_cast<int32_t>(mIndexData.size());
    if (numVertices == 0) return;
    auto context = core::Engine::currentContext();
    if (!context) throw errors::MissingContextError();

    if (mDirectUpload) {
        mVertexBuffer = context->createVertexBuffer(numVertices, VertexData::GEOMETRY_PER_VERTEX,
                                                    "dynamicDraw");
        mColorBuffer =
            context->createVertexBuffer(numVertices, VertexData::COLORS_PER_VERTEX, "dynamicDraw");
    } else {
        mVertexBuffer =
            context->createVertexBuffer(numVertices, VertexData::ELEMENTS_PER_VERTEX, "staticDraw");
    }
    mIndexBuffer = context->createIndexBuffer(numIndices, "staticDraw");
    // The full index list for the capacity is uploaded once here; capacity changes destroy the
    // buffers, so it is never uploaded again.
    mIndexBuffer->uploadFromVector(mIndexData, 0, numIndices);
    // Forces the upload of the vertices in use into the fresh buffers.
    mSyncRequired = true;
    syncBuffers();
}

void QuadBatch::destroyBuffers() {
    if (mVertexBuffer) mVertexBuffer->dispose();
    if (mColorBuffer) mColorBuffer->dispose();
    if (mIndexBuffer) mIndexBuffer->dispose();
    mVertexBuffer.reset();
    mColorBuffer.reset();
    mIndexBuffer.reset();
}

// createBuffers already ends with its own syncBuffers call, so returning here avoids a second
// upload. If capacity is zero, no buffer is made and mSyncRequired stays set.
void QuadBatch::syncBuffers() {
    if (!mVertexBuffer) {
        createBuffers();
        return;
    }
    // Only the vertices in use are converted and sent: the others are never
    // drawn, and a batch refilled every frame would otherwise pay for its
    // whole capacity.
    const int32_t numVertices = mNumQuads * 4;
    // The colour stream is sent only once colours are in use; until then the chosen program does
    // not read it.
    if (numVertices > 0 && mDirectUpload) {
        mVertexBuffer->uploadFromFloats(
            std::span<const float>(mGeometry.data(), static_cast<std::size_t>(numVertices) *
                                                         VertexData::GEOMETRY_PER_VERTEX),
            0, numVertices);
        if (mColorsUsed)
            mColorBuffer->uploadFromFloats(
                std::span<const float>(mColors.data(), static_cast<std::size_t>(numVertices) *
                                                           VertexData::COLORS_PER_VERTEX),
                0, numVertices);
    } else if (numVertices > 0) {
        // The double-precision vertices in use are narrowed to floats in the reused scratch array,
        // which only ever grows.
        const std::size_t count =
            static_cast<std::size_t>(numVertices) * VertexData::ELEMENTS_PER_VERTEX;
        if (mUploadData.size() < count) mUploadData.resize(count);
        const double* source = mVertexData.rawData().data();
        float* target = mUploadData.data();
        for (std::size_t i = 0; i < count; ++i) target[i] = static_cast<float>(source[i]);
        mVertexBuffer->uploadFromFloats(std::span<const float>(mUploadData.data(), count), 0,
                                        numVertices);
    }
    mSyncRequired = false;
}

// Quads added before this point wrote no colours, so their part of the stream is filled with 1.0,
// white at full alpha. They then draw the same under the colour-reading program.
void QuadBatch::useColors() {
    if (mColorsUsed) return;
    mColorsUsed = true;
    std::fill_n(mColors.begin(),
                static_cast<std::size_t>(mNumQuads) * 4 * VertexData::COLORS_PER_VERTEX, 1.0f);
    mSyncRequired = true;
}

// --- adding -------------------------------------------------------------------------

void QuadBatch::addImage(Image& image, double parentAlpha, const geom::Matrix* modelViewMatrix,
                         std::string_view blendMode) {
    // The image supplies its own texture and smoothing.
    addQuad(image, parentAlpha, image.texture(), image.smoothing(), modelViewMatrix, blendMode);
}

void QuadBatch::addQuad(Quad& quad, double parentAlpha,
                        const std::shared_ptr<textures::Texture>& texture,
                        std::string_view smoothing, const geom::Matrix* modelViewMatrix,
                        std::string_view blendMode) {
    if (!modelViewMatrix) modelViewMatrix = &quad.transformationMatrix();
    const double alpha = parentAlpha * quad.alpha();
    // The first free vertex is computed before expand, which never lowers mNumQuads when growing.
    const int32_t vertexID = mNumQuads * 4;

    if (mNumQuads + 1 > capacity()) expand();
    // The first quad fixes the batch's state. Callers check isStateChange before later quads, so
    // those are not compared here. Tint also counts a parentAlpha other than 1, because alpha
    // reaches the pixels only through vertex colours.
    if (mNumQuads == 0) {
        this->blendMode(blendMode.empty() ? std::string_view(quad.blendMode()) : blendMode);
        mTexture = texture;
        mTinted = mForceTinted || quad.tinted() || parentAlpha != 1.0;
        mSmoothing.assign(smoothing);
        mVertexData.setPremultipliedAlpha(quad.premultipliedAlpha());
    }

    if (mDirectUpload) {
        // Four corners moved by the matrix, then the colours when the batch
        // needs them (an untextured quad always does).
        const Quad::Corners& corners = quad.drawnCorners();
        const geom::Matrix& m = *modelViewMatrix;
        float* g = mGeometry.data() +
                   static_cast<std::ptrdiff_t>(vertexID) * VertexData::GEOMETRY_PER_VERTEX;
        // Each corner becomes x' = a·x + c·y + tx and y' = b·x + d·y + ty, with u and v copied.
        // With a = d = 2, tx = 10 and the rest 0, corner (5, 3) becomes (20, 6).
        for (int v = 0; v < 4; ++v, g += VertexData::GEOMETRY_PER_VERTEX) {
            const double x = corners.x[v], y = corners.y[v];
            g[0] = static_cast<float>(m.a * x + m.c * y + m.tx);
            g[1] = static_cast<float>(m.b * x + m.d * y + m.ty);
            g[2] = corners.u[v];
            g[3] = corners.v[v];
        }
        // The switch to colours happens on the first quad with alpha, tint or no texture; quads
        // added earlier are filled with white by useColors.
        if (!mColorsUsed && (alpha != 1.0 || quad.tinted() || !texture)) useColors();
        // A quad's drawn colours are its own (a texture maps positions and
        // texture coordinates only).
        if (mColorsUsed)
            quad.mVertexData.writeColors(mColors.data() + static_cast<std::ptrdiff_t>(vertexID) *
                                                              VertexData::COLORS_PER_VERTEX,
                                         alpha, mVertexData.premultipliedAlpha(), 0, 4);
    } else {
        // Normal mode: the four vertices are copied already transformed, and the combined alpha is
        // multiplied into their colours.
        quad.copyVertexDataTransformedTo(mVertexData, vertexID, modelViewMatrix);
        if (alpha != 1.0) mVertexData.scaleAlpha(vertexID, alpha, 4);
    }

    mSyncRequired = true;
    ++mNumQuads;
}

// Grows to exactly the size needed rather than doubling; the first free vertex was read before
// that.
void QuadBatch::addQuadBatch(QuadBatch& quadBatch, double parentAlpha,
                             const geom::Matrix* modelViewMatrix, std::string_view blendMode) {
    if (!modelViewMatrix) modelViewMatrix = &quadBatch.transformationMatrix();
    const double alpha = parentAlpha * quadBatch.alpha();
    const int32_t vertexID = mNumQuads * 4;
    const int32_t numQuads = quadBatch.numQuads();

    if (mNumQuads + numQuads > capacity()) capacity(mNumQuads + numQuads);
    if (mNumQuads == 0) {
        this->blendMode(blendMode.empty() ? std::string_view(quadBatch.blendMode()) : blendMode);
        mTexture = quadBatch.mTexture;
        mTinted = mForceTinted || quadBatch.mTinted || parentAlpha != 1.0;
        mSmoothing = quadBatch.mSmoothing;
        mVertexData.setPremultipliedAlpha(quadBatch.mVertexData.premultipliedAlpha(), false);
    }

    if (mDirectUpload) {
        // All of the source's vertices are transformed straight into this batch's geometry stream.
        quadBatch.mVertexData.writeGeometry(
            mGeometry.data() +
                static_cast<std::ptrdiff_t>(vertexID) * VertexData::GEOMETRY_PER_VERTEX,
            modelViewMatrix, 0, numQuads * 4);
        // The test uses this batch's texture, since the first merge copied it from the source.
        if (!mColorsUsed && (alpha != 1.0 || quadBatch.mTinted || !mTexture)) useColors();
        if (mColorsUsed)
            quadBatch.mVertexData.writeColors(
                mColors.data() +
                    static_cast<std::ptrdiff_t>(vertexID) * VertexData::COLORS_PER_VERTEX,
                alpha, mVertexData.premultipliedAlpha(), 0, numQuads * 4);
    } else {
        quadBatch.mVertexData.copyTransformedTo(mVertexData, vertexID, modelViewMatrix, 0,
                                                numQuads * 4);
        if (alpha != 1.0) mVertexData.scaleAlpha(vertexID, alpha, numQuads * 4);
    }

    mSyncRequired = true;
    mNumQuads += numQuads;
}

// Both untextured: only the blend mode can differ. Exactly one textured: always a change.
bool QuadBatch::isTextureStateChange(bool tinted, double parentAlpha,
                                     const textures::Texture* texture, std::string_view smoothing,
                                     std::string_view blendMode) const {
    const textures::Texture* current = mTexture.get();
    if (!current && !texture) return !sameName(this->blendMode(), blendMode);
    if (!current || !texture) return true;
    // Tint compares the same way as in isStateChange.
    if (mTinted != (mForceTinted || tinted || parentAlpha != 1.0)) return true;
    // Another texture object on the same base joins the batch; asking for
    // the base costs a reference count, so the same object skips it.
    if (texture->base() != current->base() || texture->repeat() != current->repeat()) return true;
    return !sameName(mSmoothing, smoothing) || !sameName(this->blendMode(), blendMode);
}

// Keeps capacity, buffers and blend mode; the next first quad sets the state again. An owned
// texture is disposed before it is released.
void QuadBatch::reset() {
    if (mTexture && mOwnsTexture) mTexture->dispose();
    mNumQuads = 0;
    mColorsUsed = false;
    mTexture.reset();
    mSmoothing.clear();
    mSyncRequired = true;
}

// --- drawing --------------------------------------------------------------------------

void QuadBatch::render(core::RenderSupport& support, double parentAlpha) {
    // A batchable batch is handed to the render support to merge with its neighbours. Otherwise
    // the pending batch is flushed first so draw order is kept, and this one draws alone with the
    // support's matrix and blend mode.
    if (mNumQuads == 0) return;
    if (mBatchable) {
        support.batchQuadBatch(*this, parentAlpha);
    } else {
        support.finishQuadBatch();
        support.raiseDrawCount();
        renderCustom(support.mvpMatrix3D(), alpha() * parentAlpha, support.blendMode());
    }
}

void QuadBatch::renderCustom(const geom::Matrix3D& mvpMatrix, double parentAlpha,
                             std::string_view blendMode) {
    if (mNumQuads == 0) return;

    const bool pma = mVertexData.premultipliedAlpha();
    auto context = core::Engine::currentContext();
    if (!context) throw errors::MissingContextError();
    // A pooled batch is tinted for batching's sake (forceTinted), but draws
    // with the program that reads vertex colours only when a quad needs them:
    // the others' colours are all one, so the pixels are the same.
    const bool tinted = (mDirectUpload ? mColorsUsed : mTinted) || parentAlpha != 1.0;
    // The program chosen here reads attribute 1, so in direct mode the colour stream must exist
    // and be filled.
    if (mDirectUpload && (tinted || !mTexture)) useColors();
    if (mSyncRequired) syncBuffers();

    // With premultiplied alpha the colour channels are also scaled. For parentAlpha 0.5 that gives
    // (0.5, 0.5, 0.5, 0.5); without premultiplied alpha it gives (1, 1, 1, 0.5).
    const double m = pma ? parentAlpha : 1.0;
    sRenderAlpha = {m, m, m, parentAlpha};

    // An empty blend mode means the batch's own.
    core::RenderSupport::setBlendFactors(
        pma, blendMode.empty() ? this->blendMode() : std::string(blendMode));
    context->setProgram(getProgram(tinted));
    // vc0 holds the alpha multipliers; the matrix fills vc1 to vc4, the four registers read by
    // m44.
    context->setProgramConstantsFromVector("vertex", 0, sRenderAlpha, 1);
    context->setProgramConstantsFromMatrix("vertex", 1, mvpMatrix.rawData(), true);
    // va0 is position, va1 colour and va2 texture coordinates. In direct mode u and v sit at
    // offset 2 of each (x, y, u, v) vertex.
    context->setVertexBufferAt(0, mVertexBuffer, VertexData::POSITION_OFFSET, "float2");
    if (tinted || !mTexture) {
        if (mDirectUpload)
            context->setVertexBufferAt(1, mColorBuffer, 0, "float4");
        else
            context->setVertexBufferAt(1, mVertexBuffer, VertexData::COLOR_OFFSET, "float4");
    }
    if (mTexture) {
        context->setTextureAt(0, mTexture->base());
        context->setVertexBufferAt(2, mVertexBuffer,
                                   mDirectUpload ? 2 : VertexData::TEXCOORD_OFFSET, "float2");
    }

    // Two triangles per quad, starting from index 0.
    context->drawTriangles(mIndexBuffer, 0, mNumQuads * 2);

    // Unbinds what this draw set, so the next draw starts with only its own streams and texture.
    if (mTexture) {
        context->setTextureAt(0, nullptr);
        context->setVertexBufferAt(2, nullptr);
    }
    context->setVertexBufferAt(1, nullptr);
    context->setVertexBufferAt(0, nullptr);
}

// Names encode every shader variant, so a program the engine already holds is reused without
// recompiling.
std::shared_ptr<platform::gpu::Program3D> QuadBatch::getProgram(bool tinted) {
    core::Engine& engine = currentEngine();
    std::string name = QUAD_PROGRAM_NAME;
    if (mTexture)
        name = getImageProgramName(tinted, mTexture->mipMapping(), mTexture->repeat(),
                                   mTexture->format(), mSmoothing);
    if (auto program = engine.getProgram(name)) return program;

    std::string vertexShader, fragmentShader;
    // Untextured: vertex colour times vc0. Tinted textured: texture sample times that colour.
    // Untinted textured: the sample alone, with no colour or alpha.
    if (!mTexture) {
        vertexShader = "m44 op, va0, vc1 \nmul v0, va1, vc0 \n";
        fragmentShader = "mov oc, v0       \n";
    } else {
        const std::string flags = core::RenderSupport::getTextureLookupFlags(
            mTexture->format(), mTexture->mipMapping(), mTexture->repeat(), mSmoothing);
        if (tinted) {
            vertexShader = "m44 op, va0, vc1 \nmul v0, va1, vc0 \nmov v1, va2      \n";
            fragmentShader = "tex ft1,  v1, fs0 " + flags + " \nmul  oc, ft1,  v0       \n";
        } else {
            vertexShader = "m44 op, va0, vc1 \nmov v1, va2      \n";
            fragmentShader = "tex  oc,  v1, fs0 " + flags + " \n";
        }
    }
    return engine.registerProgramFromSource(name, vertexShader, fragmentShader);
}

// Each option sets one bit. For example, tinted with mip maps, no repeat, "bilinear" and "bgra"
// gives 1|2 = 3, named "QB_i.3"; untinted with repeat and "none" gives 4|8 = 12, named "QB_i.c".
std::string QuadBatch::getImageProgramName(bool tinted, bool mipMap, bool repeat,
                                           std::string_view format, std::string_view smoothing) {
    uint32_t bitField = 0;
    if (tinted) bitField |= 1;
    if (mipMap) bitField |= 1 << 1;
    if (repeat) bitField |= 1 << 2;
    if (smoothing == "none")
        bitField |= 1 << 3;
    else if (smoothing == "trilinear")
        bitField |= 1 << 4;
    if (format == "compressed")
        bitField |= 1 << 5;
    else if (format == "compressedAlpha")
        bitField |= 1 << 6;

    auto it = sProgramNameCache.find(bitField);
    if (it != sProgramNameCache.end()) return it->second;
    // Sixteen chars hold the at most eight hex digits of a 32-bit value plus the terminator.
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", bitField);
    return sProgramNameCache.emplace(bitField, std::string("QB_i.") + hex).first->second;
}

// --- per-quad access -------------------------------------------------------------------

void QuadBatch::transformQuad(int32_t quadID, const geom::Matrix& matrix) {
    // Quad n starts at vertex n·4, so quad 3 vertex 1 is vertex 13. These accessors work on
    // mVertexData and mark the buffers for re-upload.
    mVertexData.transformVertex(quadID * 4, matrix, 4);
    mSyncRequired = true;
}

uint32_t QuadBatch::getVertexColor(int32_t quadID, int32_t vertexID) const {
    return mVertexData.getColor(quadID * 4 + vertexID);
}

void QuadBatch::setVertexColor(int32_t quadID, int32_t vertexID, uint32_t color) {
    mVertexData.setColor(quadID * 4 + vertexID, color);
    mSyncRequired = true;
}

double QuadBatch::getVertexAlpha(int32_t quadID, int32_t vertexID) const {
    return mVertexData.getAlpha(quadID * 4 + vertexID);
}

void QuadBatch::setVertexAlpha(int32_t quadID, int32_t vertexID, double alpha) {
    mVertexData.setAlpha(quadID * 4 + vertexID, alpha);
    mSyncRequired = true;
}

// A quad's colour and alpha are read from its first vertex.
uint32_t QuadBatch::getQuadColor(int32_t quadID) const {
    return mVertexData.getColor(quadID * 4);
}

void QuadBatch::setQuadColor(int32_t quadID, uint32_t color) {
    for (int32_t i = 0; i < 4; ++i) mVertexData.setColor(quadID * 4 + i, color);
    mSyncRequired = true;
}

double QuadBatch::getQuadAlpha(int32_t quadID) const {
    return mVertexData.getAlpha(quadID * 4);
}

void QuadBatch::setQuadAlpha(int32_t quadID, double alpha) {
    for (int32_t i = 0; i < 4; ++i) mVertexData.setAlpha(quadID * 4 + i, alpha);
    mSyncRequired = true;
}

// The double is multiplied before truncation, so 2.0 gives vertex 8. The quad's own transformation
// and alpha are applied, the same as addQuad without a parent.
void QuadBatch::setQuad(double quadID, Quad& quad) {
    const int32_t vertexID = static_cast<int32_t>(quadID * 4);
    quad.copyVertexDataTransformedTo(mVertexData, vertexID, &quad.transformationMatrix());
    if (quad.alpha() != 1.0) mVertexData.scaleAlpha(vertexID, quad.alpha(), 4);
    mSyncRequired = true;
}

geom::Rectangle* QuadBatch::getQuadBounds(int32_t quadID, const geom::Matrix* transformationMatrix,
                                          geom::Rectangle* resultRect) const {
    return mVertexData.getBounds(transformationMatrix, quadID * 4, 4, resultRect);
}

geom::Rectangle* QuadBatch::getBounds(DisplayObject* targetSpace, geom::Rectangle* resultRect) {
    // In its own space the vertices need no transformation; otherwise the shared helper matrix
    // maps them into the target space.
    if (targetSpace == this) return mVertexData.getBounds(nullptr, 0, mNumQuads * 4, resultRect);
    getTransformationMatrix(targetSpace, &sHelperMatrix);
    return mVertexData.getBounds(&sHelperMatrix, 0, mNumQuads * 4, resultRect);
}

// Copies only the quads in use and their indices. ownsTexture, batchable and forceTinted keep
// their defaults, so the clone shares the texture without disposing it. It also needs a current
// engine.
std::shared_ptr<QuadBatch> QuadBatch::clone() const {
    auto clone = std::make_shared<QuadBatch>();
    clone->mVertexData.setPremultipliedAlpha(mVertexData.premultipliedAlpha(), false);
    clone->mVertexData.setNumVertices(mNumQuads * 4);
    mVertexData.copyTo(clone->mVertexData, 0, 0, mNumQuads * 4);
    clone->mIndexData.assign(mIndexData.begin(),
                             mIndexData.begin() + static_cast<std::ptrdiff_t>(mNumQuads) * 6);
    clone->mNumQuads = mNumQuads;
    clone->mTinted = mTinted;
    clone->mTexture = mTexture;
    clone->mSmoothing = mSmoothing;
    clone->mSyncRequired = true;
    clone->blendMode(blendMode());
    clone->alpha(alpha());
    return clone;
}

// --- flattening -----------------------------------------------------------------------

void QuadBatch::compile(DisplayObject& object,
                        std::vector<std::shared_ptr<QuadBatch>>& quadBatches) {
    // Root call: -1 marks the root, starting from the identity matrix and full alpha.
    compileObject(object, quadBatches, -1, geom::Matrix(), 1.0, {}, false);
}

// Alpha accumulates over the objects strictly between the compiled object
// and each quad (whose own alpha addQuad applies); transformations from the
// compiled object (its own excluded) down to and including the quad's.
int32_t QuadBatch::compileObject(DisplayObject& object,
                                 std::vector<std::shared_ptr<QuadBatch>>& quadBatches,
                                 int32_t quadBatchID, const geom::Matrix& transformationMatrix,
                                 double alpha, const std::string& blendMode,
                                 bool ignoreCurrentFilter) {
    // Any Sprite3D in the subtree stops the whole compile.
    if (dynamic_cast<Sprite3D*>(&object))
        throw platform::IllegalOperationError("Sprite3D objects cannot be flattened");

    const bool isRootObject = quadBatchID == -1;
    double objectAlpha = object.alpha();
    auto* container = dynamic_cast<DisplayObjectContainer*>(&object);
    auto* quad = dynamic_cast<Quad*>(&object);
    auto* batch = dynamic_cast<QuadBatch*>(&object);
    filters::FragmentFilter* filter = object.filter().get();
    std::string mode = blendMode;

    if (isRootObject) {
        // The root's own alpha, blend mode and filter are left to whoever draws the list.
        quadBatchID = 0;
        objectAlpha = 1.0;
        mode = object.blendMode();
        ignoreCurrentFilter = true;
        // The first batch is reused after a reset; reset disposes a texture it owned from an
        // earlier compile.
        if (quadBatches.empty()) {
            quadBatches.push_back(std::make_shared<QuadBatch>());
        } else {
            quadBatches[0]->reset();
            quadBatches[0]->ownsTexture(false);
        }
    } else {
        if (object.mask())
            platform::trace("[Engine] Masks are ignored on children of a flattened sprite.");
        if (auto* sprite = dynamic_cast<Sprite*>(&object); sprite && sprite->clipRect())
            platform::trace("[Engine] ClipRects are ignored on children of a flattened sprite.");
    }

    // "above" compiles the object without its filter first, so the output lands on top; "below"
    // adds the object after the output. The recursive calls set ignoreCurrentFilter so the
    // object's filter is not applied again.
    if (filter && !ignoreCurrentFilter) {
        if (filter->mode() == "above")
            quadBatchID = compileObject(object, quadBatches, quadBatchID, transformationMatrix,
                                        alpha, mode, true);
        // A cached output stays the filter's: only a fresh one hands its
        // texture over to the flattened batch.
        const bool fromCache = filter->mCache != nullptr;
        auto output = filter->compile(object);
        quadBatchID = compileObject(*output, quadBatches, quadBatchID, transformationMatrix, alpha,
                                    mode, false);
        // The batch holding the last of the output's quads takes over disposing its texture, and
        // the output stops disposing it.
        if (!fromCache) {
            quadBatches[static_cast<std::size_t>(quadBatchID)]->ownsTexture(true);
            output->ownsTexture(false);
        }
        if (filter->mode() == "below")
            quadBatchID = compileObject(object, quadBatches, quadBatchID, transformationMatrix,
                                        alpha, mode, true);
    } else if (container) {
        // Children with no visible area are skipped. "auto" inherits the parent's blend mode, each
        // child's matrix is the parent's followed by the child's own transform, and alpha gathers
        // this object's alpha, which is 1 for the root.
        geom::Matrix childMatrix;
        const int32_t numChildren = container->numChildren();
        for (int32_t i = 0; i < numChildren; ++i) {
            const std::shared_ptr<DisplayObject> child = container->getChildAt(i);
            if (!child->hasVisibleArea()) continue;
            const std::string& childMode = child->blendMode() == "auto" ? mode : child->blendMode();
            childMatrix.copyFrom(transformationMatrix);
            core::RenderSupport::transformMatrixForObject(childMatrix, *child);
            quadBatchID = compileObject(*child, quadBatches, quadBatchID, childMatrix,
                                        alpha * objectAlpha, childMode, false);
        }
    } else if (quad || batch) {
        // A plain Quad has no texture; a batch contributes all of its quads, so the capacity limit
        // is checked for that count.
        std::shared_ptr<textures::Texture> texture;
        std::string smoothing;
        bool tinted = false;
        int32_t count = 1;
        if (quad) {
            if (auto* image = dynamic_cast<Image*>(quad)) {
                texture = image->texture();
                smoothing = image->smoothing();
            }
            tinted = quad->tinted();
        } else {
            texture = batch->mTexture;
            smoothing = batch->mSmoothing;
            tinted = batch->mTinted;
            count = batch->mNumQuads;
        }

        // On a state change the next slot is reused after a reset, or appended when the list is
        // too short.
        if (quadBatches[static_cast<std::size_t>(quadBatchID)]->isStateChange(
                tinted, alpha * objectAlpha, texture.get(), smoothing, mode, count)) {
            ++quadBatchID;
            if (static_cast<int32_t>(quadBatches.size()) <= quadBatchID)
                quadBatches.push_back(std::make_shared<QuadBatch>());
            quadBatches[static_cast<std::size_t>(quadBatchID)]->reset();
            quadBatches[static_cast<std::size_t>(quadBatchID)]->ownsTexture(false);
        }

        // The object's own alpha is left to addQuad and addQuadBatch; only the accumulated parent
        // alpha is passed.
        QuadBatch& target = *quadBatches[static_cast<std::size_t>(quadBatchID)];
        if (quad)
            target.addQuad(*quad, alpha, texture, smoothing, &transformationMatrix, mode);
        else
            target.addQuadBatch(*batch, alpha, &transformationMatrix, mode);
    } else {
        throw platform::Error("Unsupported display object: " +
                              platform::getQualifiedClassName(object));
    }

    if (isRootObject) {
        // Batches beyond the last one filled by this compile are disposed and removed.
        while (static_cast<int32_t>(quadBatches.size()) > quadBatchID + 1) {
            quadBatches.back()->dispose();
            quadBatches.pop_back();
        }
    }
    return quadBatchID;
}

void QuadBatch::optimize(std::vector<std::shared_ptr<QuadBatch>>& quadBatches) {
    for (std::size_t i = 0; i < quadBatches.size(); ++i) {
        QuadBatch& a = *quadBatches[i];
        // j stays put after an erase, because the next batch has moved into its slot. A merged
        // batch's quads are drawn with a, ahead of any batches that lay between them.
        for (std::size_t j = i + 1; j < quadBatches.size();) {
            QuadBatch& b = *quadBatches[j];
            // Compared at alpha 1, using b's tinted(), which includes forceTinted.
            if (!a.isStateChange(b.tinted(), 1.0, b.texture().get(), b.smoothing(), b.blendMode(),
                                 b.numQuads())) {
                a.addQuadBatch(b);
                b.dispose();
                quadBatches.erase(quadBatches.begin() + static_cast<std::ptrdiff_t>(j));
            } else {
                ++j;
            }
        }
    }
}

}  // namespace engine::display
