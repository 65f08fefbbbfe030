#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/utils/VertexData.h"
#include "engine/scene/display/DisplayObject.h"
#include "platform/Function.h"

namespace platform::gpu {
class IndexBuffer3D;
class Program3D;
class Stage3D;
class VertexBuffer3D;
}  // namespace platform::gpu
namespace engine::textures {
class Texture;
}
namespace engine::core {
class RenderSupport;
}

namespace engine::display {

class Image;
class Quad;

// Many quads of one render state (texture base, repeat, smoothing, tint,
// blend mode) in one vertex array, drawn with one draw call through one of a
// small family of generated programs. Capacity grows by doubling from 16 up
// to MAX_NUM_QUADS; the GPU buffers follow the capacity and are rebuilt
// after a device loss.
class QuadBatch : public DisplayObject {
public:
    static constexpr int32_t MAX_NUM_QUADS = 16383;

    // Needs a current engine: the batch follows its surface's context.
    QuadBatch();
    ~QuadBatch() override;

    using DisplayObject::getBounds;
    void dispose() override;
    geom::Rectangle* getBounds(DisplayObject* targetSpace, geom::Rectangle* resultRect) override;
    void render(core::RenderSupport& support, double parentAlpha) override;

    std::shared_ptr<QuadBatch> clone() const;
    void reset();
    void renderCustom(const geom::Matrix3D& mvpMatrix, double parentAlpha = 1.0,
                      std::string_view blendMode = {});

    // A null matrix takes the object's own transformation; an empty blend
    // mode the object's own.
    void addImage(Image& image, double parentAlpha = 1.0,
                  const geom::Matrix* modelViewMatrix = nullptr, std::string_view blendMode = {});
    void addQuad(Quad& quad, double parentAlpha = 1.0,
                 const std::shared_ptr<textures::Texture>& texture = nullptr,
                 std::string_view smoothing = {}, const geom::Matrix* modelViewMatrix = nullptr,
                 std::string_view blendMode = {});
    void addQuadBatch(QuadBatch& quadBatch, double parentAlpha = 1.0,
                      const geom::Matrix* modelViewMatrix = nullptr,
                      std::string_view blendMode = {});
    // Inline for the common case, a quad of the batch's own texture object:
    // the render support asks this for every quad it batches.
    bool isStateChange(bool tinted, double parentAlpha, const textures::Texture* texture,
                       std::string_view smoothing, std::string_view blendMode,
                       int32_t numQuads = 1) const {
        if (mNumQuads == 0) return false;
        if (mNumQuads + numQuads > MAX_NUM_QUADS) return true;
        if (!texture || texture != mTexture.get())
            return isTextureStateChange(tinted, parentAlpha, texture, smoothing, blendMode);
        if (mTinted != (mForceTinted || tinted || parentAlpha != 1.0)) return true;
        return !sameName(mSmoothing, smoothing) || !sameName(this->blendMode(), blendMode);
    }

    void transformQuad(int32_t quadID, const geom::Matrix& matrix);
    uint32_t getVertexColor(int32_t quadID, int32_t vertexID) const;
    void setVertexColor(int32_t quadID, int32_t vertexID, uint32_t color);
    double getVertexAlpha(int32_t quadID, int32_t vertexID) const;
    void setVertexAlpha(int32_t quadID, int32_t vertexID, double alpha);
    uint32_t getQuadColor(int32_t quadID) const;
    void setQuadColor(int32_t quadID, uint32_t color);
    double getQuadAlpha(int32_t quadID) const;
    void setQuadAlpha(int32_t quadID, double alpha);
    void setQuad(double quadID, Quad& quad);
    geom::Rectangle* getQuadBounds(int32_t quadID, const geom::Matrix* transformationMatrix,
                                   geom::Rectangle* resultRect) const;

    int32_t numQuads() const { return mNumQuads; }
    bool tinted() const { return mTinted || mForceTinted; }
    const std::shared_ptr<textures::Texture>& texture() const { return mTexture; }
    const std::string& smoothing() const { return mSmoothing; }
    bool premultipliedAlpha() const { return mVertexData.premultipliedAlpha(); }
    bool batchable() const { return mBatchable; }
    void batchable(bool value) { mBatchable = value; }
    bool forceTinted() const { return mForceTinted; }
    void forceTinted(bool value) { mForceTinted = value; }
    bool ownsTexture() const { return mOwnsTexture; }
    void ownsTexture(bool value) { mOwnsTexture = value; }
    int32_t capacity() const {
        return mDirectUpload ? mDirectCapacity : mVertexData.numVertices() / 4;
    }
    void capacity(int32_t value);

    // Flattening: fills the list with batches holding the object's whole
    // subtree in the object's own coordinates, reusing the batches (and
    // their buffers) already in it and disposing the surplus.
    static void compile(DisplayObject& object,
                        std::vector<std::shared_ptr<QuadBatch>>& quadBatches);
    // Merges batches of equal state regardless of their order.
    static void optimize(std::vector<std::shared_ptr<QuadBatch>>& quadBatches);

    // For tests: the index list and the vertex array.
    const std::vector<uint32_t>& indexData() const { return mIndexData; }
    const utils::VertexData& vertexData() const { return mVertexData; }
    static std::string getImageProgramName(bool tinted, bool mipMap = true, bool repeat = false,
                                           std::string_view format = "bgra",
                                           std::string_view smoothing = "bilinear");

protected:
    virtual void onVertexDataChanged() { mSyncRequired = true; }

    utils::VertexData mVertexData{0, true};

private:
    friend class core::RenderSupport;

    // Equality of two short names (smoothing, blend mode) without a call to
    // memcmp: one or two overlapping word loads from each.
    static bool sameName(std::string_view a, std::string_view b) {
        const std::size_t n = a.size();
        if (n != b.size()) return false;
        if (n >= 8 && n <= 16)
            return word<uint64_t>(a.data()) == word<uint64_t>(b.data()) &&
                   word<uint64_t>(a.data() + n - 8) == word<uint64_t>(b.data() + n - 8);
        if (n >= 4 && n < 8)
            return word<uint32_t>(a.data()) == word<uint32_t>(b.data()) &&
                   word<uint32_t>(a.data() + n - 4) == word<uint32_t>(b.data() + n - 4);
        return a == b;
    }
    template <class T>
    static T word(const char* p) {
        T w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    // isStateChange for a quad of another texture object, or none.
    bool isTextureStateChange(bool tinted, double parentAlpha, const textures::Texture* texture,
                              std::string_view smoothing, std::string_view blendMode) const;

    // The render support's pooled batches are filled, drawn and reset within
    // one render pass and never read back: they write their quads straight
    // into the floats of the upload, with no double-precision vertex array.
    void directUpload(bool value);
    void onContextCreated();
    void expand();
    void createBuffers();
    void destroyBuffers();
    void syncBuffers();
    // Direct upload: from now on colours are written; the quads before have
    // white at full alpha.
    void useColors();
    std::shared_ptr<platform::gpu::Program3D> getProgram(bool tinted);
    static int32_t compileObject(DisplayObject& object,
                                 std::vector<std::shared_ptr<QuadBatch>>& quadBatches,
                                 int32_t quadBatchID, const geom::Matrix& transformationMatrix,
                                 double alpha, const std::string& blendMode,
                                 bool ignoreCurrentFilter);

    int32_t mNumQuads = 0;
    bool mSyncRequired = false;
    bool mBatchable = false;
    bool mForceTinted = false;
    bool mOwnsTexture = false;
    bool mTinted = false;
    std::shared_ptr<textures::Texture> mTexture;
    std::string mSmoothing;
    std::shared_ptr<platform::gpu::VertexBuffer3D> mVertexBuffer;
    std::vector<uint32_t> mIndexData;
    std::shared_ptr<platform::gpu::IndexBuffer3D> mIndexBuffer;
    // 32-bit copy of the used vertices for the upload, kept to avoid
    // allocating per frame.
    std::vector<float> mUploadData;
    // Direct upload: the quads go straight into two float streams, each with
    // its own GPU buffer: geometry (x, y, u, v per vertex) always, colours
    // (r, g, b, a) only once some quad has colours other than white at full
    // alpha: until then the batch draws with a program that reads none.
    bool mDirectUpload = false;
    bool mColorsUsed = false;
    std::vector<float> mGeometry;
    std::vector<float> mColors;
    std::shared_ptr<platform::gpu::VertexBuffer3D> mColorBuffer;
    int32_t mDirectCapacity = 0;
    // The surface whose "context3DCreate" rebuilds the buffers; the listener
    // does not keep the batch alive and is removed by dispose and destructor.
    std::weak_ptr<platform::gpu::Stage3D> mStage3D;
    platform::Function mContextListener;
    // Expires with the batch; the listener checks it.
    std::shared_ptr<void> mAlive = std::make_shared<char>(0);

    static geom::Matrix sHelperMatrix;
    static std::array<double, 4> sRenderAlpha;
    static std::unordered_map<uint32_t, std::string> sProgramNameCache;
};

}  // namespace engine::display
