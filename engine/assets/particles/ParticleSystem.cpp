/*
 * Runs a pool of reusable particle slots, each with a matching quad of four vertices in
 * mVertexData and six indices in mIndices; the first mNumParticles slots are the living ones.
 * advanceTime ages the living particles, removes dead ones by swapping, emits new ones at
 * mEmissionRate, and then rewrites their positions and colours in updateVertices. render uploads
 * only the living part of the data to the GPU buffers and draws two triangles per particle.
 * raiseCapacity rebuilds the GPU buffers from the CPU-side data whenever the pool grows or a new
 * GPU context is announced. Subclasses change the particle behaviour through createParticle,
 * initParticle and advanceParticle.
 */
#include "engine/assets/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/textures/Texture.h"
#include "engine/render/core/Engine.h"
#include "engine/render/core/RenderSupport.h"
#include "engine/render/utils/ShaderAssembler.h"
#include "engine/scene/errors/MissingContextError.h"
#include "engine/scene/utils/MatrixUtil.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "platform/Random.h"
#include "platform/gpu/Context3D.h"
#include "platform/gpu/Stage3D.h"

namespace engine::extensions {

// These scratch objects are shared by every instance. getBounds overwrites the matrix and point on
// each call, and render refills sRenderAlpha before each draw.
geom::Matrix ParticleSystem::sHelperMatrix;
geom::Point ParticleSystem::sHelperPoint;
std::array<double, 4> ParticleSystem::sRenderAlpha = {1.0, 1.0, 1.0, 1.0};

namespace {

// The stage dispatches this event when a new GPU context exists; onContextCreated then rebuilds
// the program and the buffers.
constexpr const char* CONTEXT3D_CREATE = "context3DCreate";

// Throws MissingContextError when no engine is current, so both construction and createProgram
// need a current engine.
core::Engine& currentEngine() {
    auto* engine = core::Engine::current();
    if (!engine) throw errors::MissingContextError();
    return *engine;
}

}  // namespace

// All setup is done in initialize.
ParticleSystem::ParticleSystem(std::shared_ptr<textures::Texture> texture, double emissionRate,
                               int32_t initialCapacity, int32_t maxCapacity,
                               const std::string& blendFactorSource,
                               const std::string& blendFactorDest) {
    initialize(std::move(texture), emissionRate, initialCapacity, maxCapacity, blendFactorSource,
               blendFactorDest);
}

void ParticleSystem::initialize(std::shared_ptr<textures::Texture> texture, double emissionRate,
                                int32_t initialCapacity, int32_t maxCapacity,
                                const std::string& blendFactorSource,
                                const std::string& blendFactorDest) {
    // A null texture is rejected before any state is touched.
    if (!texture) throw platform::ArgumentError("texture must not be null");
    mTexture = std::move(texture);
    mEmissionRate = emissionRate;
    // A request above MAX_NUM_PARTICLES is cut down to it. initialCapacity is not clamped here;
    // raiseCapacity bounds it to this limit.
    mMaxCapacity = std::min(MAX_NUM_PARTICLES, maxCapacity);
    // An empty name falls back to the default pair, which is the only pair
    // updatePremultipliedAlpha adapts to the texture.
    mBlendFactorSource = blendFactorSource.empty() ? "one" : blendFactorSource;
    mBlendFactorDestination = blendFactorDest.empty() ? "oneMinusSourceAlpha" : blendFactorDest;
    // createProgram and updatePremultipliedAlpha both read mTexture, so they run after it is
    // assigned. raiseCapacity also needs a current GPU context, or it throws.
    createProgram();
    updatePremultipliedAlpha();
    raiseCapacity(initialCapacity);

    mStage3D = currentEngine().stage3D();
    // The listener captures this. The destructor and dispose remove it, so the stage keeps no call
    // into a destroyed system.
    mContextCreatedListener = platform::Function([this] { onContextCreated(); });
    // With no stage, no listener is added, and the program and buffers are not rebuilt when a new
    // context arrives.
    if (mStage3D) mStage3D->addEventListener(CONTEXT3D_CREATE, mContextCreatedListener, 0);
}

ParticleSystem::~ParticleSystem() {
    if (mStage3D) mStage3D->removeEventListener(CONTEXT3D_CREATE, mContextCreatedListener);
}

// Clearing mStage3D makes the destructor skip a second removal. The buffers are released here, and
// the CPU-side vertices and slots are kept.
void ParticleSystem::dispose() {
    if (mStage3D) mStage3D->removeEventListener(CONTEXT3D_CREATE, mContextCreatedListener);
    mStage3D = nullptr;
    if (mVertexBuffer) mVertexBuffer->dispose();
    if (mIndexBuffer) mIndexBuffer->dispose();
    mVertexBuffer = nullptr;
    mIndexBuffer = nullptr;
    DisplayObject::dispose();
}

// A new context needs a new program and new buffers. raiseCapacity(0) keeps the current capacity
// but recreates both buffers and uploads all the data from the CPU-side copy.
void ParticleSystem::onContextCreated() {
    createProgram();
    raiseCapacity(0);
}

// Only the default blend pair follows the texture. A premultiplied texture keeps "one" as the
// source factor, and a straight-alpha texture switches it to "sourceAlpha". After that switch the
// pair no longer matches, so later calls take the other branch and set premultiplied alpha to
// false.
void ParticleSystem::updatePremultipliedAlpha() {
    if (mBlendFactorSource == "one" && mBlendFactorDestination == "oneMinusSourceAlpha") {
        const bool pma = mTexture->premultipliedAlpha();
        mVertexData.setPremultipliedAlpha(pma);
        if (!pma) mBlendFactorSource = "sourceAlpha";
    } else {
        mVertexData.setPremultipliedAlpha(false);
    }
}

// Returns a plain Particle. Slots are created once and then reused through initParticle.
std::unique_ptr<Particle> ParticleSystem::createParticle() {
    return std::make_unique<Particle>();
}

// Default start: at the emitter position, with a one-second life and a random RGB colour.
void ParticleSystem::initParticle(Particle& particle) {
    particle.x = mEmitterX;
    particle.y = mEmitterY;
    particle.currentTime = 0;
    particle.totalTime = 1;
    particle.color = static_cast<uint32_t>(platform::mathRandom() * 16777215.0);
}

// Default motion: the particle falls 250 units per second. Alpha is computed from the age before
// it is incremented; for example, currentTime 0.25 of 1 gives alpha 0.75 and scale 0.25.
void ParticleSystem::advanceParticle(Particle& particle, double passedTime) {
    particle.y += passedTime * 250;
    particle.alpha = 1.0 - particle.currentTime / particle.totalTime;
    particle.scale = 1.0 - particle.alpha;
    particle.currentTime += passedTime;
}

void ParticleSystem::raiseCapacity(int32_t byAmount) {
    const int32_t oldCapacity = capacity();
    // The old capacity plus byAmount, held to the range 0 to mMaxCapacity. For example, old 8,
    // byAmount 8 and max 10 give 10.
    const int32_t newCapacity = std::max(0, std::min(mMaxCapacity, oldCapacity + byAmount));
    auto context = core::Engine::currentContext();
    if (!context) throw errors::MissingContextError();

    // A template quad with its corners in the order top-left, top-right, bottom-left,
    // bottom-right, and texture coordinates adjusted by the texture. Every new slot gets a copy of
    // it.
    utils::VertexData baseVertexData(4);
    baseVertexData.setTexCoords(0, 0.0, 0.0);
    baseVertexData.setTexCoords(1, 1.0, 0.0);
    baseVertexData.setTexCoords(2, 0.0, 1.0);
    baseVertexData.setTexCoords(3, 1.0, 1.0);
    mTexture->adjustVertexData(baseVertexData, 0, 4);

    mParticles.reserve(static_cast<std::size_t>(std::max(newCapacity, 0)));
    // Each new slot i gets vertices 4i to 4i+3 and the triangles (0,1,2) and (1,3,2) relative to
    // them. For slot 2 the indices are 8,9,10,9,11,10.
    for (int32_t i = oldCapacity; i < newCapacity; ++i) {
        const auto first = static_cast<uint32_t>(i * 4);
        mParticles.push_back(createParticle());
        mVertexData.append(baseVertexData);
        mIndices.insert(mIndices.end(),
                        {first, first + 1, first + 2, first + 1, first + 3, first + 2});
    }
    if (newCapacity < oldCapacity) {
        // Only after maxCapacity was lowered and a new context came: the
        // vertices, the store and the living count follow the cut.
        mParticles.resize(static_cast<std::size_t>(newCapacity));
        mIndices.resize(static_cast<std::size_t>(newCapacity) * 6);
        mVertexData.setNumVertices(newCapacity * 4);
        mNumParticles = std::min(mNumParticles, newCapacity);
    }

    // Both buffers are always recreated at the new size and filled from the CPU-side data, even
    // when the capacity is unchanged; onContextCreated relies on this. At capacity 0 they stay
    // null and render draws nothing.
    if (mVertexBuffer) mVertexBuffer->dispose();
    if (mIndexBuffer) mIndexBuffer->dispose();
    mVertexBuffer = nullptr;
    mIndexBuffer = nullptr;
    if (newCapacity > 0) {
        mVertexBuffer = context->createVertexBuffer(newCapacity * 4, 8, "staticDraw");
        mVertexBuffer->uploadFromVector(mVertexData.rawData(), 0, newCapacity * 4);
        mIndexBuffer = context->createIndexBuffer(newCapacity * 6, "staticDraw");
        mIndexBuffer->uploadFromVector(mIndices, 0, newCapacity * 6);
    }
}

// With a rate of 0, emission does not start. Passing FOREVER as the duration keeps emitting,
// because advanceTime never counts that value down.
void ParticleSystem::start(double duration) {
    if (mEmissionRate != 0) mEmissionTime = duration;
}

// Emission stops, and the living particles keep ageing unless clearParticles is set.
void ParticleSystem::stop(bool clearParticles) {
    mEmissionTime = 0.0;
    if (clearParticles) clear();
}

// Only the living count is reset; the slots and vertices stay for reuse.
void ParticleSystem::clear() {
    mNumParticles = 0;
}

void ParticleSystem::advanceTime(double passedTime) {
    // Ageing: a dead particle swaps places with the last living one, which is
    // then aged in this same pass.
    int32_t particleIndex = 0;
    while (particleIndex < mNumParticles) {
        auto& slot = mParticles[static_cast<std::size_t>(particleIndex)];
        if (slot->currentTime < slot->totalTime) {
            advanceParticle(*slot, passedTime);
            ++particleIndex;
        } else {
            if (particleIndex != mNumParticles - 1)
                std::swap(slot, mParticles[static_cast<std::size_t>(mNumParticles - 1)]);
            --mNumParticles;
            // With emission over, "complete" fires when the last living particle dies.
            if (mNumParticles == 0 && mEmissionTime == 0) dispatchEventWith("complete");
        }
    }

    if (mEmissionTime > 0) {
        // Example: at rate 10 the gap is 0.1 s. With mFrameTime at 0 and passedTime 0.25, the loop
        // emits at 0.25, 0.15 and 0.05, which makes three particles, and carries -0.05 into the
        // next frame. Each new particle is first advanced by the mFrameTime left at its turn, so
        // the ones born earlier in the frame start older.
        const double timeBetweenParticles = 1.0 / mEmissionRate;
        // A rate of 0 or below (a broken emitter file) would never use the
        // time up: it emits nothing.
        if (mEmissionRate > 0) mFrameTime += passedTime;
        while (mFrameTime > 0 && mEmissionRate > 0) {
            // At full capacity the time is still used up, so no burst of particles follows later.
            if (mNumParticles < mMaxCapacity) {
                // A store of capacity 0 grows by one slot: doubling nothing
                // would never make room.
                if (mNumParticles == capacity()) raiseCapacity(std::max(1, capacity()));
                if (mNumParticles < capacity()) {
                    Particle& particle = *mParticles[static_cast<std::size_t>(mNumParticles)];
                    initParticle(particle);
                    // A particle whose life is 0 or less is not counted, and its slot is reused by
                    // the next emission.
                    if (particle.totalTime > 0) {
                        advanceParticle(particle, mFrameTime);
                        ++mNumParticles;
                    }
                }
            }
            mFrameTime -= timeBetweenParticles;
        }
        // A finite emission time counts down and stops at 0; FOREVER is never reduced.
        if (mEmissionTime != FOREVER) mEmissionTime = std::max(0.0, mEmissionTime - passedTime);
        if (mNumParticles == 0 && mEmissionTime == 0) dispatchEventWith("complete");
    }

    // Vertices are written only while particles are alive, and render also returns early when none
    // are.
    if (mNumParticles > 0) updateVertices();
}

void ParticleSystem::updateVertices() {
    const double textureWidth = mTexture->width();
    const double textureHeight = mTexture->height();
    const bool pma = mVertexData.premultipliedAlpha();
    // Every living slot lies inside the vertex data, so the per-frame writes
    // go straight into it: colour and position only, texture coordinates stay.
    double* raw = mVertexData.rawData().data();
    constexpr int stride = utils::VertexData::ELEMENTS_PER_VERTEX;
    for (int32_t i = 0; i < mNumParticles; ++i) {
        const Particle& particle = *mParticles[static_cast<std::size_t>(i)];
        double* vertex = raw + static_cast<std::size_t>(i) * 4 * stride;

        // The vertex colour rule: alpha held to 0.001 .. 1, channels
        // multiplied by it when the data is premultiplied.
        double alpha = particle.alpha;
        if (alpha < 0.001)
            alpha = 0.001;
        else if (alpha > 1.0)
            alpha = 1.0;
        // Example: alpha 0.5 and colour 0xFF8000 with premultiplied data give red 0.5, green
        // 0.5×128/255 ≈ 0.251 and blue 0.
        const double m = pma ? alpha : 1.0;
        const double red = m * (((particle.color >> 16) & 0xFF) / 255.0);
        const double green = m * (((particle.color >> 8) & 0xFF) / 255.0);
        const double blue = m * ((particle.color & 0xFF) / 255.0);

        const double x = particle.x;
        const double y = particle.y;
        const double rotation = particle.rotation;
        // The scaled size is made an integer and halved by the shift. For example, width 32 at
        // scale 1.5 gives 48 and then 24; a width of 33 at scale 1 gives 16.
        const double xOffset = platform::toInt32(textureWidth * particle.scale) >> 1;
        const double yOffset = platform::toInt32(textureHeight * particle.scale) >> 1;
        double corners[4][2];
        // A rotation of NaN is drawn like a rotation of 0.
        if (rotation != 0 && !std::isnan(rotation)) {
            const double cos = std::cos(rotation);
            const double sin = std::sin(rotation);
            const double cosX = cos * xOffset;
            const double cosY = cos * yOffset;
            const double sinX = sin * xOffset;
            const double sinY = sin * yOffset;
            // Each corner's offset (±xOffset, ±yOffset) is rotated by the angle and added to the
            // centre, in the same corner order as the texture coordinates set in raiseCapacity.
            corners[0][0] = x - cosX + sinY;
            corners[0][1] = y - sinX - cosY;
            corners[1][0] = x + cosX + sinY;
            corners[1][1] = y + sinX - cosY;
            corners[2][0] = x - cosX - sinY;
            corners[2][1] = y - sinX + cosY;
            corners[3][0] = x + cosX - sinY;
            corners[3][1] = y + sinX + cosY;
        } else {
            corners[0][0] = x - xOffset;
            corners[0][1] = y - yOffset;
            corners[1][0] = x + xOffset;
            corners[1][1] = y - yOffset;
            corners[2][0] = x - xOffset;
            corners[2][1] = y + yOffset;
            corners[3][0] = x + xOffset;
            corners[3][1] = y + yOffset;
        }
        for (int corner = 0; corner < 4; ++corner, vertex += stride) {
            vertex[utils::VertexData::POSITION_OFFSET] = corners[corner][0];
            vertex[utils::VertexData::POSITION_OFFSET + 1] = corners[corner][1];
            vertex[utils::VertexData::COLOR_OFFSET] = red;
            vertex[utils::VertexData::COLOR_OFFSET + 1] = green;
            vertex[utils::VertexData::COLOR_OFFSET + 2] = blue;
            vertex[utils::VertexData::COLOR_OFFSET + 3] = alpha;
        }
    }
}

void ParticleSystem::populate(int32_t count) {
    // A negative count would lower the living count: nothing to add.
    count = std::min(count, mMaxCapacity - mNumParticles);
    if (count <= 0) return;
    // The store grows by exactly the shortfall. For example, 3 living, capacity 4 and count 5
    // raise the store by 4 to 8. The earlier cut to mMaxCapacity means it fits.
    if (mNumParticles + count > capacity()) raiseCapacity(mNumParticles + count - capacity());
    for (int32_t i = 0; i < count; ++i) {
        Particle& particle = *mParticles[static_cast<std::size_t>(mNumParticles + i)];
        initParticle(particle);
        // A random share of each particle's life is applied at once, so the new particles show up
        // part-way through their lives. These particles skip the totalTime check that emission
        // uses.
        advanceParticle(particle, platform::mathRandom() * particle.totalTime);
    }
    mNumParticles += count;
}

void ParticleSystem::render(core::RenderSupport& support, double parentAlpha) {
    if (mNumParticles == 0) return;

    // Pending batched quads are drawn first, so they stay underneath the particles.
    support.finishQuadBatch();
    support.raiseDrawCount();

    const double alpha = parentAlpha * this->alpha();
    // vc4 multiplies each vertex colour. For a premultiplied texture the colour channels are
    // scaled by the alpha as well.
    const double m = mTexture->premultipliedAlpha() ? alpha : 1.0;
    sRenderAlpha = {m, m, m, alpha};

    auto context = core::Engine::currentContext();
    if (!context) throw errors::MissingContextError();
    if (!mVertexBuffer || !mIndexBuffer) return;  // disposed: nothing to draw with

    // Only the living part of the data is uploaded each frame.
    mVertexBuffer->uploadFromVector(mVertexData.rawData(), 0, mNumParticles * 4);
    mIndexBuffer->uploadFromVector(mIndices, 0, mNumParticles * 6);

    // Each vertex holds 8 values: position at 0, colour at 2 and texture coordinates at 6,
    // matching the 8-value vertices the buffer is created with in raiseCapacity. Each particle
    // draws as two triangles.
    context->setBlendFactors(mBlendFactorSource, mBlendFactorDestination);
    context->setTextureAt(0, mTexture->base());
    context->setProgram(mProgram);
    context->setProgramConstantsFromMatrix("vertex", 0, support.mvpMatrix3D().rawData(), true);
    context->setProgramConstantsFromVector("vertex", 4, sRenderAlpha, 1);
    context->setVertexBufferAt(0, mVertexBuffer, 0, "float2");
    context->setVertexBufferAt(1, mVertexBuffer, 2, "float4");
    context->setVertexBufferAt(2, mVertexBuffer, 6, "float2");
    context->drawTriangles(mIndexBuffer, 0, mNumParticles * 2);

    // The texture and the vertex streams are unbound afterwards, so later draws do not inherit
    // them.
    context->setTextureAt(0, nullptr);
    context->setVertexBufferAt(0, nullptr);
    context->setVertexBufferAt(1, nullptr);
    context->setVertexBufferAt(2, nullptr);
}

// Returns a zero-size rectangle at the system's origin in targetSpace, not the particles' extent.
// With a null resultRect it returns a function-static rectangle that the next such call
// overwrites.
geom::Rectangle* ParticleSystem::getBounds(DisplayObject* targetSpace,
                                           geom::Rectangle* resultRect) {
    static geom::Rectangle sResult;
    if (!resultRect) resultRect = &sResult;
    getTransformationMatrix(targetSpace, &sHelperMatrix);
    utils::MatrixUtil::transformCoords(sHelperMatrix, 0, 0, &sHelperPoint);
    resultRect->x = sHelperPoint.x;
    resultRect->y = sHelperPoint.y;
    resultRect->width = 0;
    resultRect->height = 0;
    return resultRect;
}

void ParticleSystem::maxCapacity(int32_t value) {
    // The new limit is only clamped here. The store and the living count shrink to it only when
    // raiseCapacity next runs, for example on a new context.
    mMaxCapacity = std::min(MAX_NUM_PARTICLES, value);
}

// Both blend setters rerun the premultiplied-alpha rule. Setting the default pair again makes the
// rule follow the texture once more.
void ParticleSystem::blendFactorSource(const std::string& value) {
    mBlendFactorSource = value;
    updatePremultipliedAlpha();
}

void ParticleSystem::blendFactorDestination(const std::string& value) {
    mBlendFactorDestination = value;
    updatePremultipliedAlpha();
}

// The program is looked up again, because its name depends on the texture's format and mipmapping.
// Every slot's texture coordinates are reset and adjusted, going from the last quad down. The GPU
// buffers get this data at the next render's upload.
void ParticleSystem::texture(const std::shared_ptr<textures::Texture>& value) {
    if (!value) throw platform::ArgumentError("Texture cannot be null");
    mTexture = value;
    createProgram();
    updatePremultipliedAlpha();
    for (int32_t vertexID = mVertexData.numVertices() - 4; vertexID >= 0; vertexID -= 4) {
        mVertexData.setTexCoords(vertexID, 0.0, 0.0);
        mVertexData.setTexCoords(vertexID + 1, 1.0, 0.0);
        mVertexData.setTexCoords(vertexID + 2, 0.0, 1.0);
        mVertexData.setTexCoords(vertexID + 3, 1.0, 1.0);
        mTexture->adjustVertexData(mVertexData, vertexID, 4);
    }
}

void ParticleSystem::createProgram() {
    const bool mipmap = mTexture->mipMapping();
    const std::string textureFormat = mTexture->format();
    // The cache key for the program. For example, format "bgra", smoothing "bilinear" and
    // mipmapping give "ext.ParticleSystem.bgra/b+mm". Systems with the same key share one
    // registered program.
    std::string programName = "ext.ParticleSystem." + textureFormat + "/" +
                              mSmoothing.substr(0, 1) + (mipmap ? "+mm" : "");
    mProgramName = programName;
    core::Engine& engine = currentEngine();
    mProgram = engine.getProgram(programName);
    if (mProgram) return;

    const std::string flags =
        core::RenderSupport::getTextureLookupFlags(textureFormat, mipmap, false, mSmoothing);
    // The vertex stage transforms the position by the matrix in vc0 to vc3, multiplies the colour
    // by vc4 into v0 and passes the texture coordinates in v1. The fragment stage samples the
    // texture and multiplies the sample by that colour.
    const std::string vertexProgramCode =
        "m44 op, va0, vc0 \n"
        "mul v0, va1, vc4 \n"
        "mov v1, va2      \n";
    const std::string fragmentProgramCode = "tex ft1, v1, fs0 " + flags + "\nmul oc, ft1, v0";

    utils::ShaderAssembler assembler;
    const auto vertexBytes = assembler.assemble("vertex", vertexProgramCode, 1, false);
    const auto fragmentBytes = assembler.assemble("fragment", fragmentProgramCode, 1, false);
    engine.registerProgram(programName, vertexBytes, fragmentBytes);
    mProgram = engine.getProgram(programName);
}

}  // namespace engine::extensions
