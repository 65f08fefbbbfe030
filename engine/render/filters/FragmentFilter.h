#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/utils/VertexData.h"
#include "engine/scene/geom/Matrix.h"
#include "engine/scene/geom/Matrix3D.h"
#include "engine/scene/geom/Rectangle.h"
#include "platform/Function.h"
#include "platform/Object.h"

namespace platform::gpu {
class Context3D;
class IndexBuffer3D;
class Program3D;
class Stage3D;
class VertexBuffer3D;
}  // namespace platform::gpu
namespace engine::core {
class RenderSupport;
}
namespace engine::display {
class DisplayObject;
class QuadBatch;
}  // namespace engine::display
namespace engine::textures {
class Texture;
}

namespace engine::filters {

// The base of pixel filters: the object is drawn into an off-screen texture,
// one or more fragment-shader passes run over it (each reading the previous
// pass's output), and the last pass draws to the real target, below, instead
// of or above the object (the mode). The output can be cached as one
// textured quad.
//
// A subclass supplies createPrograms and activate (and may use deactivate),
// passes its pass count and resolution to this constructor and sets margins
// for output that spreads beyond the object's bounds.
//
// Programs are created at the first render on a context and again after
// every context re-creation: a base-class constructor cannot reach the
// subclass's createPrograms.
//
// Whatever goes wrong inside a render (a failing pass, a failing object),
// the render support's target, matrices, clipping, blend mode and stencil
// value are as they were before it when the error leaves.
class FragmentFilter : public platform::Object {
public:
    static constexpr int32_t MIN_TEXTURE_SIZE = 64;
    static constexpr bool PMA = true;
    static constexpr const char* STD_VERTEX_SHADER = "m44 op, va0, vc0 \nmov v0, va1      \n";
    static constexpr const char* STD_FRAGMENT_SHADER =
        "tex oc, v0, fs0 <2d, clamp, linear, mipnone>";

    ~FragmentFilter() override;
    FragmentFilter(const FragmentFilter&) = delete;
    FragmentFilter& operator=(const FragmentFilter&) = delete;

    virtual void dispose();
    virtual void render(display::DisplayObject& object, core::RenderSupport& support,
                        double parentAlpha);

    // Caching takes effect at the next render.
    virtual void cache();
    virtual void clearCache();
    // The cache when there is one, else the filtered object drawn once into
    // a new batch that belongs to the caller.
    virtual std::shared_ptr<display::QuadBatch> compile(display::DisplayObject& object);
    bool isCached() const { return mCache || mCacheRequested; }

    double resolution() const { return mResolution; }
    void resolution(double value);
    const std::string& mode() const { return mMode; }
    void mode(const std::string& value) { mMode = value; }
    double offsetX() const { return mOffsetX; }
    void offsetX(double value) { mOffsetX = value; }
    double offsetY() const { return mOffsetY; }
    void offsetY(double value) { mOffsetY = value; }
    double marginX() const { return mMarginX; }
    void marginX(double value) { mMarginX = value; }
    double marginY() const { return mMarginY; }
    void marginY(double value) { mMarginY = value; }
    int32_t numPasses() const { return mNumPasses; }
    // At least one: fewer would leave the output nowhere.
    void numPasses(int32_t value);
    int32_t vertexPosAtID() const { return mVertexPosAtID; }
    void vertexPosAtID(int32_t value) { mVertexPosAtID = value; }
    int32_t texCoordsAtID() const { return mTexCoordsAtID; }
    void texCoordsAtID(int32_t value) { mTexCoordsAtID = value; }
    int32_t baseTextureID() const { return mBaseTextureID; }
    void baseTextureID(int32_t value) { mBaseTextureID = value; }
    int32_t mvpConstantID() const { return mMvpConstantID; }
    void mvpConstantID(int32_t value) { mMvpConstantID = value; }

    // For tests: the pass textures in use.
    const std::vector<std::shared_ptr<textures::Texture>>& passTextures() const {
        return mPassTextures;
    }

protected:
    explicit FragmentFilter(int32_t numPasses = 1, double resolution = 1.0);

    // What a subclass supplies. The base versions of createPrograms and
    // activate throw "Method has to be implemented in subclass!".
    virtual void createPrograms();
    virtual void activate(int32_t pass, platform::gpu::Context3D& context,
                          const std::shared_ptr<textures::Texture>& texture);
    virtual void deactivate(int32_t pass, platform::gpu::Context3D& context,
                            const std::shared_ptr<textures::Texture>& texture);
    // Absent shaders (empty strings) are the standard ones.
    std::shared_ptr<platform::gpu::Program3D> assembleAgal(const std::string& fragmentShader = {},
                                                           const std::string& vertexShader = {});

    virtual std::shared_ptr<display::QuadBatch> renderPasses(display::DisplayObject& object,
                                                             core::RenderSupport& support,
                                                             double parentAlpha,
                                                             bool intoCache = false);

    int32_t mVertexPosAtID = 0;
    int32_t mTexCoordsAtID = 1;
    int32_t mBaseTextureID = 0;
    int32_t mMvpConstantID = 0;
    int32_t mNumPasses;
    double mMarginX = 0.0;
    double mMarginY = 0.0;
    double mOffsetX = 0.0;
    double mOffsetY = 0.0;

private:
    void onContextCreated();
    void ensurePrograms();
    void updateBuffers(platform::gpu::Context3D& context, const geom::Rectangle& rect);
    void updatePassTextures(double width, double height, double scale);
    const std::shared_ptr<textures::Texture>& getPassTexture(int32_t pass) const;
    void calculateBounds(display::DisplayObject& object, display::DisplayObject* targetSpace,
                         double scale, bool intersectWithStage, geom::Rectangle& bounds,
                         geom::Rectangle& potBounds) const;
    void disposePassTextures();
    void disposeCache();

    std::vector<std::shared_ptr<textures::Texture>> mPassTextures;
    std::string mMode = "replace";
    double mResolution;
    utils::VertexData mVertexData{4, false};
    std::shared_ptr<platform::gpu::VertexBuffer3D> mVertexBuffer;
    std::array<uint32_t, 6> mIndexData{0, 1, 2, 1, 3, 2};
    std::shared_ptr<platform::gpu::IndexBuffer3D> mIndexBuffer;
    std::vector<float> mUploadData;
    bool mCacheRequested = false;
    std::shared_ptr<display::QuadBatch> mCache;
    geom::Matrix mHelperMatrix;
    geom::Matrix3D mHelperMatrix3D;
    geom::Rectangle mHelperRect;
    geom::Rectangle mHelperRect2;
    // The context the programs were made for: programs are made anew when
    // it changes.
    const platform::gpu::Context3D* mProgramsContext = nullptr;
    // The surface whose "context3DCreate" resets the GPU objects; the
    // listener does not keep the filter alive and is removed by dispose and
    // the destructor.
    std::weak_ptr<platform::gpu::Stage3D> mStage3D;
    platform::Function mContextListener;

    // Flattening asks whether a compiled output is this filter's own cache.
    friend class display::QuadBatch;

    static geom::Rectangle sStageBounds;
    static geom::Matrix sTransformationMatrix;
};

}  // namespace engine::filters
