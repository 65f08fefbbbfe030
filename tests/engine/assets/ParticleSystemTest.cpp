/*
 * Tests the base ParticleSystem. The checks cover emission at a set rate with the leftover time
 * carried between steps, timed start and stop with a single "complete" event, growth of the
 * particle store by doubling up to its limit, removal of dead particles by swapping, and quad
 * vertex positions. They also cover the blend factors chosen from the texture's premultiplied
 * alpha, program naming and sharing, one draw call per render, and rebuilding after device loss.
 * Some tests use the default particles; StillSystem overrides initParticle and advanceParticle so
 * that particles only age and stay where its public fields put them.
 */
#include "engine/assets/particles/ParticleSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/assets/textures/Texture.h"
#include "platform/Errors.h"
#include "platform/Random.h"
#include "platform/display/BitmapData.h"
#include "tests/engine/render/RenderFixtures.h"

namespace {

using engine::extensions::Particle;
using engine::extensions::ParticleSystem;
using engine::textures::Texture;

// A system whose particles stand still where the test puts them.
class StillSystem : public ParticleSystem {
public:
    using ParticleSystem::ParticleSystem;
    // Tests set these before populate or advanceTime to place and turn the particles born next.
    double x = 10, y = 20, rotation = 0, scale = 1;

protected:
    void initParticle(Particle& p) override {
        p.x = x;
        p.y = y;
        p.rotation = rotation;
        p.scale = scale;
        p.color = 0x336699;
        p.alpha = 0.5;
        p.currentTime = 0;
        // With a life of 1 s, a particle dies once it has aged 1 s.
        p.totalTime = 1;
    }
    // Only ages the particle, so positions stay as they were set at birth.
    void advanceParticle(Particle& p, double passedTime) override { p.currentTime += passedTime; }
};

class ParticleSystemTest : public rendertest::FakeEngineTest {
protected:
    void SetUp() override {
        FakeEngineTest::SetUp();
        makeEngine();
        ASSERT_TRUE(rendertest::pumpUntil([&] { return mEngine->contextValid(); }));
        // The odd 7×5 size shows how half extents are dropped to whole numbers.
        mTexture = Texture::empty(7, 5, true, false, false, 1);
    }
    std::shared_ptr<Texture> mTexture;
};

TEST_F(ParticleSystemTest, EmitsAtItsRateAndCarriesTheRemainder) {
    // At 4 per second, a 0.5 s step gives 2 births.
    auto system = std::make_shared<ParticleSystem>(mTexture, 4.0);
    system->start();
    system->advanceTime(0.5);
    ASSERT_EQ(system->numParticles(), 2);
    // Born 0.5 s and 0.25 s before the end of the step.
    EXPECT_DOUBLE_EQ(system->particleAt(0).y, 0.5 * 250);
    EXPECT_DOUBLE_EQ(system->particleAt(1).y, 0.25 * 250);
    // Two births at 0.25 s apart use up the whole 0.5 s, so no leftover time is carried.
    EXPECT_EQ(system->frameTime(), 0.0);
    system->advanceTime(0.5);
    EXPECT_EQ(system->numParticles(), 4);
    EXPECT_TRUE(system->isEmitting());
}

TEST_F(ParticleSystemTest, EmissionEndsAndCompletesOnce) {
    auto system = std::make_shared<ParticleSystem>(mTexture, 4.0);
    int completes = 0;
    system->addEventListener("complete", platform::Function([&] { ++completes; }));
    system->advanceTime(1.0);  // never started: nothing, no event
    EXPECT_EQ(completes, 0);

    // Emits for 2 s; after four 0.5 s steps emission has stopped but particles remain, and the
    // event waits until the last one dies.
    system->start(2.0);
    for (int i = 0; i < 4; ++i) system->advanceTime(0.5);
    EXPECT_FALSE(system->isEmitting());
    EXPECT_GT(system->numParticles(), 0);
    EXPECT_EQ(completes, 0);
    for (int i = 0; i < 4; ++i) system->advanceTime(0.5);
    EXPECT_EQ(system->numParticles(), 0);
    EXPECT_EQ(completes, 1);

    // With 0.1 s left a whole 0.5 s step still emits.
    system->start(0.1);
    system->advanceTime(0.5);
    EXPECT_EQ(system->numParticles(), 2);
    // Stopping with true and then advancing raises no second complete event.
    system->stop(true);
    system->advanceTime(0.5);
    EXPECT_EQ(completes, 1);

    // A rate of 0 never counts as emitting, even after start.
    auto idle = std::make_shared<ParticleSystem>(mTexture, 0.0);
    idle->start();
    EXPECT_FALSE(idle->isEmitting());
}

TEST_F(ParticleSystemTest, StoreDoublesUpToItsLimitAndDropsBeyond) {
    // Rate 1000, initial capacity 128, limit 300. The 0.129 s step makes 129 births, one more than
    // 128, so the store doubles to 256; the next step would need far more, so it stops at 300 and
    // further births are dropped.
    auto system = std::make_shared<ParticleSystem>(mTexture, 1000.0, 128, 300);
    EXPECT_EQ(system->capacity(), 128);
    system->start();
    system->advanceTime(0.129);
    EXPECT_EQ(system->capacity(), 256);
    system->advanceTime(0.5);
    EXPECT_EQ(system->capacity(), 300);
    EXPECT_EQ(system->numParticles(), 300);
    system->maxCapacity(20000);
    // Requests above the system-wide limit are clamped to MAX_NUM_PARTICLES.
    EXPECT_EQ(system->maxCapacity(), ParticleSystem::MAX_NUM_PARTICLES);
    system->maxCapacity(100);  // neither shrinks nor kills
    EXPECT_EQ(system->capacity(), 300);

    // Starting from capacity 0, the store still grows up to the limit of 5.
    auto empty = std::make_shared<ParticleSystem>(mTexture, 10.0, 0, 5);
    empty->start();
    empty->advanceTime(1.0);
    EXPECT_EQ(empty->numParticles(), 5);
    EXPECT_LE(empty->numParticles(), empty->capacity());
}

TEST_F(ParticleSystemTest, ADeadParticleSwapsWithTheLastLivingOne) {
    auto system = std::make_shared<StillSystem>(mTexture, 4.0);
    system->start();
    system->advanceTime(0.75);
    // Stopping keeps the next step from adding births, so only the removal is seen.
    system->stop();
    ASSERT_EQ(system->numParticles(), 3);
    Particle* first = &system->particleAt(0);
    Particle* last = &system->particleAt(2);
    const double lastTime = last->currentTime;
    // Marks the first particle as having reached the end of its life.
    first->currentTime = first->totalTime;
    system->advanceTime(0.1);
    EXPECT_EQ(system->numParticles(), 2);
    // The last living particle moves into the freed slot, and the dead object is kept at slot 2
    // for reuse instead of being freed.
    EXPECT_EQ(&system->particleAt(0), last);
    EXPECT_DOUBLE_EQ(last->currentTime, lastTime + 0.1);  // aged in the same pass
    EXPECT_EQ(&system->particleAt(2), first);
}

TEST_F(ParticleSystemTest, QuadsUseWholeHalfExtentsAndRotateAboutTheCentre) {
    auto system = std::make_shared<StillSystem>(mTexture, 1.0);
    system->populate(1);
    // A zero step writes vertex data without ageing the particle.
    system->advanceTime(0);
    engine::geom::Point p;
    const auto& data = system->vertexData();
    // Half extents 3.5 and 2.5 are dropped to 3 and 2 around (10, 20).
    const double expected[4][2] = {{7, 18}, {13, 18}, {7, 22}, {13, 22}};  // 7 × 5 → 6 × 4
    for (int v = 0; v < 4; ++v) {
        data.getPosition(v, p);
        EXPECT_DOUBLE_EQ(p.x, expected[v][0]);
        EXPECT_DOUBLE_EQ(p.y, expected[v][1]);
    }
    // Colour and alpha are written into every vertex.
    EXPECT_EQ(data.getColor(0), 0x336699u);
    EXPECT_NEAR(data.getAlpha(3), 0.5, 1e-9);

    system->clear();
    system->rotation = std::numbers::pi / 2;
    system->populate(1);
    system->advanceTime(0);
    // The offset (-3, -2) turned by +90° becomes (2, -3), putting the corner at (12, 17).
    data.getPosition(0, p);  // top-left corner turned a quarter about (10, 20)
    EXPECT_NEAR(p.x, 12, 1e-9);
    EXPECT_NEAR(p.y, 17, 1e-9);
}

TEST_F(ParticleSystemTest, BlendFactorsFollowThePremultipliedAlphaRule) {
    auto straight = Texture::empty(4, 4, false, false);
    auto system = std::make_shared<ParticleSystem>(straight, 1.0);
    // A texture without premultiplied alpha gets the sourceAlpha / oneMinusSourceAlpha pair.
    EXPECT_EQ(system->blendFactorSource(), "sourceAlpha");
    EXPECT_EQ(system->blendFactorDestination(), "oneMinusSourceAlpha");
    EXPECT_FALSE(system->vertexData().premultipliedAlpha());
    // Changing the texture later keeps the factors already chosen.
    system->texture(mTexture);  // premultiplied now, but the pair no longer matches
    EXPECT_EQ(system->blendFactorSource(), "sourceAlpha");

    auto pma = std::make_shared<ParticleSystem>(mTexture, 1.0);
    // A premultiplied texture gets "one" as source, and the vertex data is premultiplied.
    EXPECT_EQ(pma->blendFactorSource(), "one");
    EXPECT_TRUE(pma->vertexData().premultipliedAlpha());
    pma->blendFactorDestination("one");
    // Once the destination is changed, the pair no longer matches, so the vertex data is switched
    // off premultiplied alpha.
    EXPECT_FALSE(pma->vertexData().premultipliedAlpha());

    // A null texture is rejected both by the setter and by the constructor.
    EXPECT_THROW(pma->texture(nullptr), platform::ArgumentError);
    try {
        ParticleSystem broken(nullptr, 1.0);
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_STREQ(e.what(), "texture must not be null");
    }
}

TEST_F(ParticleSystemTest, ProgramsAreNamedAndSharedByTextureAndSmoothing) {
    auto system = std::make_shared<ParticleSystem>(mTexture, 1.0);
    // The name is built from the texture format and the sampling: "b" for the default, "t+mm" for
    // trilinear with mipmaps; the program is registered with the engine on construction.
    EXPECT_EQ(system->programName(), "ext.ParticleSystem.bgra/b");
    EXPECT_TRUE(mEngine->hasProgram("ext.ParticleSystem.bgra/b"));
    system->smoothing("trilinear");
    system->texture(Texture::empty(4, 4, true, true));
    EXPECT_EQ(system->programName(), "ext.ParticleSystem.bgra/t+mm");
    const int uploads = countCalls("uploadProgram");
    auto second = std::make_shared<ParticleSystem>(mTexture, 1.0);
    // A second system with the same texture and smoothing reuses the registered program, so
    // nothing is uploaded again.
    EXPECT_EQ(countCalls("uploadProgram"), uploads);
}

TEST_F(ParticleSystemTest, DrawsAllParticlesInOneCallAndOnlyWhenThereAreAny) {
    auto system = std::make_shared<ParticleSystem>(mTexture, 1000.0);
    auto& support = mEngine->support();
    fake().clearCalls();
    system->render(support, 1.0);
    // With no particles, render makes no GPU calls at all.
    EXPECT_TRUE(fake().calls().empty());
    const int32_t drawsBefore = support.drawCount();

    system->start();
    system->advanceTime(0.5);
    // At 1000 per second, 0.5 s gives 500 particles, all drawn in a single drawTriangles call.
    ASSERT_EQ(system->numParticles(), 500);
    system->render(support, 1.0);
    EXPECT_EQ(countCalls("drawTriangles"), 1);
    EXPECT_EQ(support.drawCount(), drawsBefore + 1);
    // The premultiplied texture's factors are set once for the draw.
    EXPECT_EQ(countCalls("setBlendFactors one oneMinusSourceAlpha"), 1);

    system->x(100);
    system->y(50);
    const auto bounds = system->getBounds(nullptr);
    // Bounds collapse to a zero-size rectangle at the system's position, whatever particles exist.
    EXPECT_EQ(bounds, engine::geom::Rectangle(100, 50, 0, 0));
}

TEST_F(ParticleSystemTest, ANewContextRebuildsBuffersAndProgram) {
    auto system = std::make_shared<ParticleSystem>(mTexture, 100.0);
    system->start();
    system->advanceTime(0.5);
    // After the device is lost and a new context is ready, render must rebuild its buffers and
    // program before drawing once.
    fake().loseDevice();
    ASSERT_TRUE(rendertest::pumpUntil([&] { return mEngine->contextValid(); }));
    fake().clearCalls();
    system->render(mEngine->support(), 1.0);
    EXPECT_EQ(countCalls("drawTriangles"), 1);
    EXPECT_TRUE(mEngine->hasProgram("ext.ParticleSystem.bgra/b"));
}

}  // namespace
