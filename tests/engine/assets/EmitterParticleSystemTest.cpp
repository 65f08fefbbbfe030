/*
 * Tests EmitterParticleSystem, which builds a particle emitter from an XML config document and a
 * texture. The tests cover reading every setting, with degrees turned into radians and blend
 * numbers turned into factor names, plus the emission rate and capacity derived from them,
 * alternative element names and missing values, the order and count of random draws when a
 * particle is born, and gravity and radial motion. They also load the shipped .pex files through
 * an AssetManager. EmitterTest builds a fake engine and an 8×8 texture; pinRandom swaps the
 * platform random source for a counting one, and TearDown passes nullptr to restore the default
 * source. EmitterPixelTest renders a real burst and checks pixels, and ColorArgb packing is tested
 * alongside.
 */
#include "engine/assets/particles/EmitterParticleSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/assets/AssetManager.h"
#include "engine/assets/particles/ColorArgb.h"
#include "engine/assets/particles/EmitterParticle.h"
#include "engine/assets/textures/Texture.h"
#include "platform/Errors.h"
#include "platform/Random.h"
#include "platform/XmlFile.h"
#include "tests/engine/render/RenderFixtures.h"

namespace {

using engine::extensions::ColorArgb;
using engine::extensions::EmitterParticle;
using engine::extensions::EmitterParticleSystem;
using engine::textures::Texture;
// Used to check angle settings, which the config gives in degrees and the system reports in
// radians.
constexpr double PI = std::numbers::pi;

// Every element of the format, each with a value of its own.
std::string fullConfig(const std::string& extra = "", const std::string& blendSource = "770",
                       const std::string& maxParticles = "500") {
    // Every value differs so that a misread field shows up. The elements use the capitalised
    // FinishParticleSizeVariance plus particleLifeSpan and particleLifespanVariance, and these are
    // the names expected to win. extra is inserted just before the closing tag so tests can append
    // duplicate elements after the originals; blendSource and maxParticles are parameters so the
    // blend error and the capacity cap can be tried.
    return "<particleEmitterConfig>"
           "<sourcePositionVariance x='3' y='4'/><gravity x='5' y='-6'/>"
           "<emitterType value='1'/><maxParticles value='" +
           maxParticles +
           "'/>"
           "<particleLifeSpan value='2'/><particleLifespanVariance value='0.5'/>"
           "<startParticleSize value='16'/><startParticleSizeVariance value='2'/>"
           "<finishParticleSize value='4'/><FinishParticleSizeVariance value='1'/>"
           "<angle value='90'/><angleVariance value='180'/>"
           "<rotationStart value='45'/><rotationStartVariance value='30'/>"
           "<rotationEnd value='-90'/><rotationEndVariance value='60'/>"
           "<speed value='100'/><speedVariance value='10'/>"
           "<radialAcceleration value='7'/><radialAccelVariance value='8'/>"
           "<tangentialAcceleration value='9'/><tangentialAccelVariance value='11'/>"
           "<maxRadius value='120'/><maxRadiusVariance value='12'/>"
           "<minRadius value='13'/><minRadiusVariance value='14'/>"
           "<rotatePerSecond value='360'/><rotatePerSecondVariance value='18'/>"
           "<startColor red='1' green='0.5' blue='0.25' alpha='1'/>"
           "<startColorVariance red='0.1' green='0' blue='0' alpha='0.2'/>"
           "<finishColor red='0' green='0' blue='1' alpha='0'/>"
           "<finishColorVariance red='0' green='0' blue='0' alpha='0'/>"
           "<blendFuncSource value='" +
           blendSource + "'/><blendFuncDestination value='771'/>" + extra +
           "</particleEmitterConfig>";
}

class EmitterTest : public rendertest::FakeEngineTest {
protected:
    void SetUp() override {
        FakeEngineTest::SetUp();
        makeEngine();
        // The texture is only created once the fake context is valid.
        ASSERT_TRUE(rendertest::pumpUntil([&] { return mEngine->contextValid(); }));
        // Width 8 matters: a particle's scale is its size divided by this width, see the birth
        // test.
        mTexture = Texture::empty(8, 8, true, false, false, 1);
    }
    void TearDown() override {
        // Restores the default generator so a pinned source cannot leak into later tests.
        platform::setMathRandomSource(nullptr);
        FakeEngineTest::TearDown();
    }
    std::shared_ptr<EmitterParticleSystem> make(const std::string& xml) {
        auto document = platform::parseXml(xml, "test.pex");
        return std::make_shared<EmitterParticleSystem>(*document, mTexture);
    }
    // Pins the generator to r = 0.5 (no spread) and counts the draws.
    int* pinRandom() {
        // The counter lives in a shared_ptr because the lambda outlives this call; mDraws keeps it
        // alive for the test, which gets a raw pointer to it.
        auto draws = std::make_shared<int>(0);
        platform::setMathRandomSource([draws] {
            ++*draws;
            return 0.5;
        });
        mDraws = draws;
        return draws.get();
    }
    std::shared_ptr<Texture> mTexture;
    std::shared_ptr<int> mDraws;
};

TEST_F(EmitterTest, ReadsEverySettingWithItsUnit) {
    auto s = make(fullConfig());
    EXPECT_EQ(s->emitterXVariance(), 3);
    EXPECT_EQ(s->emitterYVariance(), 4);
    EXPECT_EQ(s->gravityX(), 5);
    EXPECT_EQ(s->gravityY(), -6);
    EXPECT_EQ(s->emitterType(), EmitterParticleSystem::EMITTER_TYPE_RADIAL);
    EXPECT_EQ(s->maxNumParticles(), 500);
    EXPECT_EQ(s->lifespan(), 2);
    EXPECT_EQ(s->lifespanVariance(), 0.5);
    EXPECT_EQ(s->startSize(), 16);
    EXPECT_EQ(s->startSizeVariance(), 2);
    EXPECT_EQ(s->endSize(), 4);
    EXPECT_EQ(s->endSizeVariance(), 1);
    // 90°, 180°, 45°, 30°, -90° and 60° become π/2, π, π/4, π/6, -π/2 and π/3.
    EXPECT_DOUBLE_EQ(s->emitAngle(), PI / 2);
    EXPECT_DOUBLE_EQ(s->emitAngleVariance(), PI);
    EXPECT_DOUBLE_EQ(s->startRotation(), PI / 4);
    EXPECT_DOUBLE_EQ(s->startRotationVariance(), PI / 6);
    EXPECT_DOUBLE_EQ(s->endRotation(), -PI / 2);
    EXPECT_DOUBLE_EQ(s->endRotationVariance(), PI / 3);
    EXPECT_EQ(s->speed(), 100);
    EXPECT_EQ(s->speedVariance(), 10);
    EXPECT_EQ(s->radialAcceleration(), 7);
    EXPECT_EQ(s->radialAccelerationVariance(), 8);
    EXPECT_EQ(s->tangentialAcceleration(), 9);
    EXPECT_EQ(s->tangentialAccelerationVariance(), 11);
    EXPECT_EQ(s->maxRadius(), 120);
    EXPECT_EQ(s->maxRadiusVariance(), 12);
    EXPECT_EQ(s->minRadius(), 13);
    EXPECT_EQ(s->minRadiusVariance(), 14);
    // 360°/s becomes 2π and 18°/s becomes π/10.
    EXPECT_DOUBLE_EQ(s->rotatePerSecond(), 2 * PI);
    EXPECT_DOUBLE_EQ(s->rotatePerSecondVariance(), PI / 10);
    EXPECT_EQ(s->startColor()->green, 0.5);
    EXPECT_EQ(s->startColorVariance()->alpha, 0.2);
    EXPECT_EQ(s->endColor()->blue, 1);
    EXPECT_EQ(s->endColorVariance()->red, 0);
    // The config's 770 and 771 come back as named factors.
    EXPECT_EQ(s->blendFactorSource(), "sourceAlpha");
    EXPECT_EQ(s->blendFactorDestination(), "oneMinusSourceAlpha");
    // Derived as maxParticles / lifespan: 500 / 2 = 250 per second.
    EXPECT_EQ(s->emissionRate(), 250);
    EXPECT_EQ(s->capacity(), 500);
    EXPECT_EQ(s->maxCapacity(), 500);

    auto big = make(fullConfig("", "770", "20000"));
    big->lifespan(1);
    // maxCapacity is capped at 16383, while maxNumParticles keeps the requested 20000 and the rate
    // uses it: 20000 / 1.
    EXPECT_EQ(big->maxCapacity(), 16383);
    EXPECT_EQ(big->maxNumParticles(), 20000);
    EXPECT_EQ(big->emissionRate(), 20000);
    // A lifespan below 0.01 is raised to 0.01.
    big->lifespan(0.005);
    EXPECT_EQ(big->lifespan(), 0.01);
    // Setting maxNumParticles above the cap stores 16383, and the rate follows: 16383 / 0.01.
    big->maxNumParticles(30000);
    EXPECT_EQ(big->maxNumParticles(), 16383);
    EXPECT_DOUBLE_EQ(big->emissionRate(), 16383 / 0.01);
}

TEST_F(EmitterTest, AlternativeElementNamesAndMissingValues) {
    auto s = make(
        "<c><maxParticles value='10'/><particleLifespan value='0.005'/>"
        "<particleLifeSpanVariance value='0.3'/><finishParticleSizeVariance value='6'/>"
        "<blendFuncSource value='1'/><blendFuncDestination value='772'/></c>");
    // particleLifespan (small s) is accepted as well, and its 0.005 is raised to the 0.01 floor.
    EXPECT_EQ(s->lifespan(), 0.01);
    EXPECT_EQ(s->lifespanVariance(), 0.3);
    EXPECT_EQ(s->endSizeVariance(), 6);
    // Defaults differ per field: a missing minRadiusVariance reads 0, while a missing
    // maxRadiusVariance or speed reads NaN.
    EXPECT_EQ(s->minRadiusVariance(), 0);
    EXPECT_TRUE(std::isnan(s->maxRadiusVariance()));
    EXPECT_TRUE(std::isnan(s->speed()));
    EXPECT_EQ(s->emitterType(), 0);
    // Source 1 maps to "one" and destination 772 to "destinationAlpha".
    EXPECT_EQ(s->blendFactorSource(), "one");
    EXPECT_EQ(s->blendFactorDestination(), "destinationAlpha");

    // The capitalised and the first-listed names win when both are there.
    auto both =
        make(fullConfig("<finishParticleSizeVariance value='99'/><particleLifespan value='9'/>"
                        "<particleLifeSpanVariance value='9'/>"));
    // The appended 99 and 9s lose: the capitalised FinishParticleSizeVariance gives 1,
    // particleLifeSpan gives 2 and particleLifespanVariance gives 0.5.
    EXPECT_EQ(both->endSizeVariance(), 1);
    EXPECT_EQ(both->lifespan(), 2);
    EXPECT_EQ(both->lifespanVariance(), 0.5);

    // A document lacking the values draws without failing.
    auto bare = make("<c><maxParticles value='4'/><particleLifeSpan value='1'/></c>");
    // Most values are missing here, some of them NaN, yet start, advanceTime and render must not
    // throw.
    bare->start();
    bare->advanceTime(1.0);
    bare->render(mEngine->support(), 1.0);
    auto empty = make("<c/>");  // capacity 0, never emits, blends "zero"
    EXPECT_EQ(empty->capacity(), 0);
    EXPECT_EQ(empty->blendFactorSource(), "zero");
    empty->start();
    empty->advanceTime(1.0);
    EXPECT_EQ(empty->numParticles(), 0);
}

TEST_F(EmitterTest, BlendNumbersBecomeFactorNames) {
    const std::pair<int, const char*> table[] = {
        {0, "zero"},
        {1, "one"},
        {0x300, "sourceColor"},
        {0x301, "oneMinusSourceColor"},
        {0x302, "sourceAlpha"},
        {0x303, "oneMinusSourceAlpha"},
        {0x304, "destinationAlpha"},
        {0x305, "oneMinusDestinationAlpha"},
        {0x306, "destinationColor"},
        {0x307, "oneMinusDestinationColor"},
    };
    for (const auto& [number, name] : table)
        EXPECT_EQ(EmitterParticleSystem::getBlendFunc(number), name);
    // Blend number 2 is not in the table, so construction throws ArgumentError and names the
    // number.
    try {
        make(fullConfig("", "2"));
        FAIL() << "no error";
    } catch (const platform::ArgumentError& e) {
        EXPECT_STREQ(e.what(), "unsupported blending function: 2");
    }
}

TEST_F(EmitterTest, BirthDrawsInOrderAndGravityMotion) {
    int* draws = pinRandom();
    auto s = make(fullConfig());
    // Gravity mode with zero gravity and zero accelerations, so the particle flies in a straight
    // line at its speed.
    s->emitterType(EmitterParticleSystem::EMITTER_TYPE_GRAVITY);
    s->gravityX(0);
    s->gravityY(0);
    s->radialAcceleration(0);
    s->tangentialAcceleration(0);
    s->emitterX(50);
    *draws = 0;
    s->populate(1);
    // 15 draws plus the two non-zero colour spreads, plus populate's own.
    EXPECT_EQ(*draws, 15 + 2 + 1);
    auto& p = static_cast<EmitterParticle&>(s->particleAt(0));
    // With no spread, the life is exactly the configured 2 s.
    EXPECT_DOUBLE_EQ(p.totalTime, 2);
    EXPECT_DOUBLE_EQ(p.currentTime, 1);  // spread over its life: half of it
    // After 1 s at speed 100 along 90°, x stays at emitterX 50 and y reaches 100.
    EXPECT_NEAR(p.x, 50, 1e-9);          // angle 90°: flies along +y
    EXPECT_NEAR(p.y, 100, 1e-9);
    // The size is halfway between 16 and 4, giving 10, divided by the texture width 8: 1.25.
    EXPECT_NEAR(p.scale, (16 + (4 - 16) / 2.0) / 8, 1e-12);
    // Halfway from 0.25 to 1 is 0.625; likewise red goes 1 → 0.5 and green 0.5 → 0.25, which gives
    // the packed colour checked below.
    EXPECT_NEAR(p.colorArgb.blue, 0.625, 1e-12);
    EXPECT_EQ(p.color, ColorArgb(0.5, 0.25, 0.625).toRgb());

    // A life drawn at 0 or below costs one draw and emits nothing.
    s->lifespanVariance(4);
    platform::setMathRandomSource([draws] {
        ++*draws;
        return 0.0;
    });
    *draws = 0;
    s->clear();
    s->start();
    // At 250 per second, a 1/250 s step makes exactly one birth attempt.
    s->advanceTime(1.0 / 250);
    // Only the lifespan draw happens: once the life is rejected, no other property is drawn.
    EXPECT_EQ(*draws, 1);
    EXPECT_EQ(s->numParticles(), 0);
}

TEST_F(EmitterTest, RadialModeCirclesTheCurrentEmitterAndLivesNoLonger) {
    pinRandom();
    auto s = make(
        "<c><emitterType value='1'/><maxParticles value='10'/><particleLifeSpan value='1'/>"
        "<particleLifespanVariance value='0'/>"
        "<maxRadius value='100'/><minRadius value='0'/><maxRadiusVariance value='0'/>"
        "<rotatePerSecond value='0'/><rotatePerSecondVariance value='0'/>"
        "<angle value='0'/><angleVariance value='0'/>"
        "<startParticleSize value='8'/><finishParticleSize value='8'/>"
        "<blendFuncSource value='1'/><blendFuncDestination value='771'/></c>");
    s->emitterX(200);
    s->emitterY(300);
    // Half its life has passed, so the radius has gone halfway from maxRadius 100 to minRadius 0,
    // giving 50; at angle 0 that offset lies on x, placing the particle at 150.
    s->populate(1);
    auto& p = static_cast<EmitterParticle&>(s->particleAt(0));
    EXPECT_NEAR(p.x, 200 - 50, 1e-9);  // halfway along the straight line in
    EXPECT_NEAR(p.y, 300, 1e-9);
    s->emitterX(210);  // the circle follows the emitter
    // A 5 s step ages the particle past its 1 s life, but currentTime is clamped to totalTime; at
    // radius 0 the particle then sits on the new emitterX, 210.
    s->advanceTime(5.0);
    EXPECT_EQ(p.currentTime, p.totalTime);
    EXPECT_NEAR(p.x, 210, 1e-9);
    // The next step removes the particle, which has reached the end of its life.
    s->advanceTime(0.1);
    EXPECT_EQ(s->numParticles(), 0);
}

// The game's own emitter files, loaded by the asset queue as the game does.
TEST_F(EmitterTest, ShippedEmitterFilesComeThroughTheQueueAndEmit) {
    engine::utils::AssetManager queue;
    queue.verbose(false);
    const auto assets = testsupport::binaryDir() / "assets";
    queue.enqueue(std::filesystem::path(assets / "explosion.pex"),
                  std::filesystem::path(assets / "debris2.pex"));
    bool done = false;
    // The progress callback reports 1.0 when the queue is finished; pumpUntil drives the loop
    // until then.
    queue.loadQueue([&](double p) { done = p == 1.0; });
    ASSERT_TRUE(rendertest::pumpUntil([&] { return done; }));
    for (const char* name : {"explosion", "debris2"}) {
        // Files are looked up by base name, without the .pex extension.
        auto xml = queue.getXml(name);
        ASSERT_NE(xml, nullptr) << name;
        auto system = std::make_shared<EmitterParticleSystem>(*xml, mTexture);
        EXPECT_EQ(system->blendFactorDestination(), "one") << name;
        EXPECT_GT(system->emissionRate(), 0) << name;
        // Emits for 0.2 s; the 20 frames at 1/60 s cover about 0.33 s, so particles are alive and
        // some have moved.
        system->start(0.2);
        for (int frame = 0; frame < 20; ++frame) system->advanceTime(1.0 / 60);
        ASSERT_GT(system->numParticles(), 0) << name;
        for (int i = 0; i < system->numParticles(); ++i) {
            const auto& p = system->particleAt(i);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.scale)) << name;
        }
    }
}

TEST(ColorArgbTest, PacksClampsAndUnpacks) {
    // Channels are scaled by 255 and dropped to whole numbers, so 0.5 becomes 0x7F; the order is
    // alpha, red, green, blue.
    EXPECT_EQ(ColorArgb(0.5, 1, 0, 1).toArgb(), 0xFF7FFF00u);
    // Out-of-range channels clamp: -0.2 becomes 0 and 1.3 becomes 0xFF.
    EXPECT_EQ(ColorArgb(-0.2, 1.3, 0, 0).toRgb(), 0x00FF00u);
    // A NaN channel packs as 0.
    EXPECT_EQ(ColorArgb(std::nan(""), 0, 0, 0).toRgb(), 0u);
    const ColorArgb c = ColorArgb::makeFromArgb(0x80FF0000u);
    EXPECT_DOUBLE_EQ(c.alpha, 128 / 255.0);
    EXPECT_EQ(c.red, 1);
    EXPECT_EQ(c.green, 0);
    // makeFromRgb ignores the top byte, leaving alpha 0.
    EXPECT_EQ(ColorArgb::makeFromRgb(0xFFFFFFFFu).alpha, 0);
    ColorArgb copy;
    copy.copyFrom(c);
    EXPECT_EQ(copy.toArgb(), c.toArgb());
}

// A small burst drawn through OpenGL: red squares on the stage's background.
class EmitterPixelTest : public rendertest::GlEngineTest {};

TEST_F(EmitterPixelTest, ABurstDrawsItsParticles) {
    auto white = std::make_shared<platform::BitmapData>(8, 8, true, 0xFFFFFFFF);
    // A white texture, so the drawn colour comes only from the red particle colour.
    auto texture = Texture::fromBitmapData(white, false, false, 1);
    auto config = platform::parseXml(
        "<c><maxParticles value='80'/><particleLifeSpan value='10'/><speed value='0'/>"
        "<speedVariance value='0'/><gravity x='0' y='0'/><sourcePositionVariance x='0' y='0'/>"
        "<radialAcceleration value='0'/><radialAccelVariance value='0'/>"
        "<tangentialAcceleration value='0'/><tangentialAccelVariance value='0'/>"
        "<startParticleSize value='8'/><startParticleSizeVariance value='0'/>"
        "<finishParticleSize value='8'/><FinishParticleSizeVariance value='0'/>"
        "<rotationStart value='0'/><rotationStartVariance value='0'/>"
        "<rotationEnd value='0'/><rotationEndVariance value='0'/>"
        "<angle value='0'/><angleVariance value='0'/><particleLifespanVariance value='0'/>"
        "<startColor red='1' green='0' blue='0' alpha='1'/>"
        "<startColorVariance red='0' green='0' blue='0' alpha='0'/>"
        "<finishColor red='1' green='0' blue='0' alpha='1'/>"
        "<finishColorVariance red='0' green='0' blue='0' alpha='0'/>"
        "<maxRadius value='0'/><minRadius value='0'/><rotatePerSecond value='0'/>"
        "<blendFuncSource value='1'/><blendFuncDestination value='771'/></c>",
        "burst.pex");
    auto burst = std::make_shared<EmitterParticleSystem>(*config, texture);
    burst->emitterX(20);
    burst->emitterY(24);
    stage().addChild(burst);
    // The rate is 80 / 10 = 8 per second, so emitting for 0.5 s over a 0.5 s step gives 4 still
    // particles at the emitter.
    burst->start(0.5);
    burst->advanceTime(0.5);
    ASSERT_EQ(burst->numParticles(), 4);

    const auto image = renderFrame();
    EXPECT_TRUE(rendertest::near(rendertest::pixel(image, 20, 24), {255, 0, 0, 255}));
    // (17, 21) lies inside the 8×8 square centred on (20, 24), while (25, 24) lies just outside it
    // and shows the background.
    EXPECT_TRUE(rendertest::near(rendertest::pixel(image, 17, 21), {255, 0, 0, 255}));
    EXPECT_TRUE(rendertest::near(rendertest::pixel(image, 50, 50), {0x10, 0x20, 0x30, 255}));
    EXPECT_TRUE(rendertest::near(rendertest::pixel(image, 25, 24), {0x10, 0x20, 0x30, 255}));
}

}  // namespace
