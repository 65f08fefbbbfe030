#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/particles/Particle.h"
#include "engine/render/utils/VertexData.h"
#include "engine/scene/animation/IAnimatable.h"
#include "engine/scene/display/DisplayObject.h"
#include "engine/scene/geom/Matrix.h"
#include "engine/scene/geom/Point.h"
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

namespace engine::extensions {

// A display object that emits, ages and draws textured particles: each
// advance ages the living particles, drops the dead ones, emits new ones at a
// steady rate from the emitter point and writes one quad per particle; each
// render draws them all in one call, with the system's own buffers, program
// and blend factors. Subclasses give particles their own record and motion by
// replacing createParticle, initParticle and advanceParticle. Make systems
// with std::make_shared; they need the engine's GPU context.
class ParticleSystem : public display::DisplayObject, public animation::IAnimatable {
public:
    static constexpr int32_t MAX_NUM_PARTICLES = 16383;
    static constexpr double FOREVER = std::numeric_limits<double>::max();

    ParticleSystem(std::shared_ptr<textures::Texture> texture, double emissionRate,
                   int32_t initialCapacity = 128, int32_t maxCapacity = MAX_NUM_PARTICLES,
                   const std::string& blendFactorSource = "",
                   const std::string& blendFactorDest = "");
    ~ParticleSystem() override;

    void dispose() override;
    using DisplayObject::getBounds;
    geom::Rectangle* getBounds(DisplayObject* targetSpace, geom::Rectangle* resultRect) override;
    void render(core::RenderSupport& support, double parentAlpha) override;

    virtual void start(double duration = FOREVER);
    virtual void stop(bool clearParticles = false);
    virtual void clear();
    void advanceTime(double passedTime) override;
    virtual void populate(int32_t count);

    bool isEmitting() const { return mEmissionTime > 0 && mEmissionRate > 0; }
    int32_t capacity() const { return mVertexData.numVertices() / 4; }
    int32_t numParticles() const { return mNumParticles; }
    int32_t maxCapacity() const { return mMaxCapacity; }
    virtual void maxCapacity(int32_t value);
    double emissionRate() const { return mEmissionRate; }
    void emissionRate(double value) { mEmissionRate = value; }
    double emitterX() const { return mEmitterX; }
    void emitterX(double value) { mEmitterX = value; }
    double emitterY() const { return mEmitterY; }
    void emitterY(double value) { mEmitterY = value; }
    const std::string& blendFactorSource() const { return mBlendFactorSource; }
    void blendFactorSource(const std::string& value);
    const std::string& blendFactorDestination() const { return mBlendFactorDestination; }
    void blendFactorDestination(const std::string& value);
    const std::shared_ptr<textures::Texture>& texture() const { return mTexture; }
    void texture(const std::shared_ptr<textures::Texture>& value);
    const std::string& smoothing() const { return mSmoothing; }
    void smoothing(const std::string& value) { mSmoothing = value; }

    // Inspection (tests, statistics).
    Particle& particleAt(int32_t index) { return *mParticles[static_cast<std::size_t>(index)]; }
    const utils::VertexData& vertexData() const { return mVertexData; }
    double frameTime() const { return mFrameTime; }
    const std::string& programName() const { return mProgramName; }

protected:
    // For subclasses that must be complete before the store is filled (its
    // records come from their createParticle): they construct the base
    // empty and call initialize() with the constructor's arguments last.
    ParticleSystem() = default;
    void initialize(std::shared_ptr<textures::Texture> texture, double emissionRate,
                    int32_t initialCapacity, int32_t maxCapacity,
                    const std::string& blendFactorSource, const std::string& blendFactorDest);

    virtual void onContextCreated();
    virtual void updatePremultipliedAlpha();
    virtual std::unique_ptr<Particle> createParticle();
    virtual void initParticle(Particle& particle);
    virtual void advanceParticle(Particle& particle, double passedTime);
    virtual void raiseCapacity(int32_t byAmount);
    virtual void createProgram();

    double mEmissionRate = 0;

private:
    void updateVertices();

    std::shared_ptr<textures::Texture> mTexture;
    std::vector<std::unique_ptr<Particle>> mParticles;
    int32_t mNumParticles = 0;
    int32_t mMaxCapacity = MAX_NUM_PARTICLES;
    utils::VertexData mVertexData{0, false};
    std::vector<uint32_t> mIndices;
    std::shared_ptr<platform::gpu::VertexBuffer3D> mVertexBuffer;
    std::shared_ptr<platform::gpu::IndexBuffer3D> mIndexBuffer;
    std::shared_ptr<platform::gpu::Program3D> mProgram;
    std::string mProgramName;
    double mEmissionTime = 0;
    double mFrameTime = 0;
    double mEmitterX = 0;
    double mEmitterY = 0;
    std::string mBlendFactorSource;
    std::string mBlendFactorDestination;
    std::string mSmoothing = "bilinear";
    // Our "context3DCreate" listener on the engine's surface; it does not
    // keep the system alive and is removed by dispose and the destructor.
    platform::Function mContextCreatedListener;
    std::shared_ptr<platform::gpu::Stage3D> mStage3D;

    static geom::Matrix sHelperMatrix;
    static geom::Point sHelperPoint;
    static std::array<double, 4> sRenderAlpha;
};

}  // namespace engine::extensions
