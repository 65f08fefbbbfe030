/*
 * Builds a particle emitter from an XML configuration and simulates each particle's motion, size,
 * rotation and colour. The constructor parses each setting into members, converting angles to
 * radians, and then initializes the base system with an emission rate of maxParticles divided by
 * lifespan and a capacity of maxParticles. initParticle draws a particle's start values and
 * per-time rates from each setting spread by its variance. advanceParticle then either moves the
 * particle around the emitter (radial type) or moves it under gravity, radial and tangential
 * acceleration, and applies the rates. The lifespan and particle-count setters recompute the
 * emission rate.
 */
#include "engine/assets/particles/EmitterParticleSystem.h"

#include <cmath>

#include "engine/assets/particles/EmitterParticle.h"
#include "engine/assets/textures/Texture.h"
#include "engine/scene/utils/MathUtil.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "platform/Random.h"

namespace engine::extensions {

namespace {

// Reads a numeric attribute of a child element. A missing element or attribute gives not-a-number,
// which the fallbacks in parseConfig test for.
double floatOf(const pugi::xml_node& config, const char* element, const char* attribute = "value") {
    const pugi::xml_node node = config.child(element);
    if (!node) return std::numeric_limits<double>::quiet_NaN();
    const pugi::xml_attribute value = node.attribute(attribute);
    return value ? platform::parseFloat(value.value()) : std::numeric_limits<double>::quiet_NaN();
}

int32_t intOf(const pugi::xml_node& config, const char* element) {
    // A missing or non-numeric value is 0.
    return platform::toInt32(platform::parseInt(config.child(element).attribute("value").value()));
}

// The configuration gives angles in degrees, and the members hold radians; a missing value stays
// not-a-number.
double degrees(const pugi::xml_node& config, const char* element) {
    return utils::deg2rad(floatOf(config, element));
}

// At least 0.01 seconds; not-a-number stays not-a-number.
double atLeastMinimumLife(double value) {
    // E.g. a lifespan of 0 becomes 0.01, so maxParticles / lifespan stays finite: 100 particles
    // give a rate of 10000.
    return std::isnan(value) ? value : std::max(0.01, value);
}

// Each channel comes from its own attribute of the same element, and a missing element gives all
// four channels not-a-number.
std::shared_ptr<ColorArgb> colorOf(const pugi::xml_node& config, const char* element) {
    return std::make_shared<ColorArgb>(
        floatOf(config, element, "red"), floatOf(config, element, "green"),
        floatOf(config, element, "blue"), floatOf(config, element, "alpha"));
}

// A value spread evenly over ± variance.
double spread(double value, double variance) {
    // E.g. value 10 with variance 2 gives a result between 8 and 12, a variance of 0 returns the
    // value unchanged, and a not-a-number variance gives not-a-number.
    return value + variance * (platform::mathRandom() * 2.0 - 1.0);
}

}  // namespace

// parseConfig must run first, because initialize takes the emission rate, the capacities and the
// blend names from the members it fills. E.g. 500 particles with a lifespan of 2 give a rate of
// 250.
EmitterParticleSystem::EmitterParticleSystem(const pugi::xml_node& config,
                                             std::shared_ptr<textures::Texture> texture) {
    parseConfig(config);
    initialize(std::move(texture), mMaxNumParticles / mLifespan, mMaxNumParticles, mMaxNumParticles,
               mBlendFactorSourceName, mBlendFactorDestinationName);
}

// Maps the configuration's numeric blend-factor codes to the names the base system takes, and any
// other code throws. A missing blendFunc element reads as 0 and so becomes "zero".
std::string EmitterParticleSystem::getBlendFunc(int32_t value) {
    switch (value) {
        case 0:
            return "zero";
        case 1:
            return "one";
        case 0x300:
            return "sourceColor";
        case 0x301:
            return "oneMinusSourceColor";
        case 0x302:
            return "sourceAlpha";
        case 0x303:
            return "oneMinusSourceAlpha";
        case 0x304:
            return "destinationAlpha";
        case 0x305:
            return "oneMinusDestinationAlpha";
        case 0x306:
            return "destinationColor";
        case 0x307:
            return "oneMinusDestinationColor";
        default:
            throw platform::ArgumentError("unsupported blending function: " +
                                          std::to_string(value));
    }
}

// Accepts either a document or its element; for a document, the first element child is taken as
// the configuration root.
void EmitterParticleSystem::parseConfig(const pugi::xml_node& document) {
    pugi::xml_node config = document;
    if (document.type() == pugi::node_document)
        for (config = document.first_child(); config && config.type() != pugi::node_element;)
            config = config.next_sibling();
    // Reached when a document has no element child or the given node is null.
    if (!config) throw platform::ArgumentError("The particle emitter configuration is missing");

    mEmitterXVariance = floatOf(config, "sourcePositionVariance", "x");
    mEmitterYVariance = floatOf(config, "sourcePositionVariance", "y");
    mGravityX = floatOf(config, "gravity", "x");
    mGravityY = floatOf(config, "gravity", "y");
    mEmitterType = intOf(config, "emitterType");
    mMaxNumParticles = intOf(config, "maxParticles");
    mLifespan = atLeastMinimumLife(floatOf(config, "particleLifeSpan"));
    mLifespanVariance = floatOf(config, "particleLifespanVariance");
    mStartSize = floatOf(config, "startParticleSize");
    mStartSizeVariance = floatOf(config, "startParticleSizeVariance");
    mEndSize = floatOf(config, "finishParticleSize");
    // This one is read with a capital F, and the lowercase spelling is tried as a fallback below.
    mEndSizeVariance = floatOf(config, "FinishParticleSizeVariance");
    mEmitAngle = degrees(config, "angle");
    mEmitAngleVariance = degrees(config, "angleVariance");
    mStartRotation = degrees(config, "rotationStart");
    mStartRotationVariance = degrees(config, "rotationStartVariance");
    mEndRotation = degrees(config, "rotationEnd");
    mEndRotationVariance = degrees(config, "rotationEndVariance");
    mSpeed = floatOf(config, "speed");
    mSpeedVariance = floatOf(config, "speedVariance");
    mRadialAcceleration = floatOf(config, "radialAcceleration");
    mRadialAccelerationVariance = floatOf(config, "radialAccelVariance");
    mTangentialAcceleration = floatOf(config, "tangentialAcceleration");
    mTangentialAccelerationVariance = floatOf(config, "tangentialAccelVariance");
    mMaxRadius = floatOf(config, "maxRadius");
    mMaxRadiusVariance = floatOf(config, "maxRadiusVariance");
    mMinRadius = floatOf(config, "minRadius");
    mMinRadiusVariance = floatOf(config, "minRadiusVariance");
    mRotatePerSecond = degrees(config, "rotatePerSecond");
    mRotatePerSecondVariance = degrees(config, "rotatePerSecondVariance");
    mStartColor = colorOf(config, "startColor");
    mStartColorVariance = colorOf(config, "startColorVariance");
    mEndColor = colorOf(config, "finishColor");
    mEndColorVariance = colorOf(config, "finishColorVariance");
    // An unknown code throws here, so construction fails.
    mBlendFactorSourceName = getBlendFunc(intOf(config, "blendFuncSource"));
    mBlendFactorDestinationName = getBlendFunc(intOf(config, "blendFuncDestination"));

    // Names that other writers of the format use.
    if (std::isnan(mEndSizeVariance))
        mEndSizeVariance = floatOf(config, "finishParticleSizeVariance");
    // Only used when the first spelling was missing, since atLeastMinimumLife leaves not-a-number
    // unchanged.
    if (std::isnan(mLifespan)) mLifespan = atLeastMinimumLife(floatOf(config, "particleLifespan"));
    if (std::isnan(mLifespanVariance))
        mLifespanVariance = floatOf(config, "particleLifeSpanVariance");
    // A missing min-radius variance means no spread; without this, spread would give every radial
    // particle a not-a-number end radius.
    if (std::isnan(mMinRadiusVariance)) mMinRadiusVariance = 0.0;
}

// The rate is the particle count divided by the lifespan, e.g. 200 particles over 4 give 50.
void EmitterParticleSystem::updateEmissionRate() {
    emissionRate(mMaxNumParticles / mLifespan);
}

void EmitterParticleSystem::lifespan(double value) {
    mLifespan = atLeastMinimumLife(value);
    updateEmissionRate();
}

// The member is read back from maxCapacity(), so both hold the value the base class stored.
void EmitterParticleSystem::maxNumParticles(int32_t value) {
    maxCapacity(value);
    mMaxNumParticles = maxCapacity();
    updateEmissionRate();
}

std::unique_ptr<Particle> EmitterParticleSystem::createParticle() {
    return std::make_unique<EmitterParticle>();
}

// The downcast assumes the particle was made by createParticle.
void EmitterParticleSystem::initParticle(Particle& base) {
    auto& particle = static_cast<EmitterParticle&>(base);

    // A lifespan of zero or less gives totalTime 0 and returns before any other value is set.
    // Otherwise the positive lifespan is the divisor for every rate below.
    const double lifespan = spread(mLifespan, mLifespanVariance);
    particle.currentTime = 0.0;
    particle.totalTime = lifespan > 0.0 ? lifespan : 0.0;
    if (lifespan <= 0.0) return;

    // The position is spread around the emitter, but startX and startY record the emitter itself,
    // which is the origin for radial and tangential acceleration.
    particle.x = spread(emitterX(), mEmitterXVariance);
    particle.y = spread(emitterY(), mEmitterYVariance);
    particle.startX = emitterX();
    particle.startY = emitterY();

    // Angles are in radians; e.g. angle π/2 with speed 100 gives a velocity of about (0, 100).
    const double angle = spread(mEmitAngle, mEmitAngleVariance);
    const double speed = spread(mSpeed, mSpeedVariance);
    particle.velocityX = speed * std::cos(angle);
    particle.velocityY = speed * std::sin(angle);

    // For radial emitters, the radius moves from the max radius at birth to the min radius at
    // death; e.g. 100 to 20 over a lifespan of 2 gives a delta of -40.
    const double startRadius = spread(mMaxRadius, mMaxRadiusVariance);
    const double endRadius = spread(mMinRadius, mMinRadiusVariance);
    particle.emitRadius = startRadius;
    particle.emitRadiusDelta = (endRadius - startRadius) / lifespan;
    // The emission angle is drawn again, independently of the velocity angle, as the starting
    // angle around the emitter.
    particle.emitRotation = spread(mEmitAngle, mEmitAngleVariance);
    particle.emitRotationDelta = spread(mRotatePerSecond, mRotatePerSecondVariance);
    particle.radialAcceleration = spread(mRadialAcceleration, mRadialAccelerationVariance);
    particle.tangentialAcceleration =
        spread(mTangentialAcceleration, mTangentialAccelerationVariance);

    double startSize = spread(mStartSize, mStartSizeVariance);
    double endSize = spread(mEndSize, mEndSizeVariance);
    // Sizes below 0.1 are raised to 0.1, so neither end of the size range is zero or negative.
    if (startSize < 0.1) startSize = 0.1;
    if (endSize < 0.1) endSize = 0.1;
    // Size is in pixels, and scale is relative to the texture width; e.g. a 32-wide texture with
    // sizes 64 to 16 over a lifespan of 2 gives scale 2 and a delta of -0.75.
    const double textureWidth = texture()->width();
    particle.scale = startSize / textureWidth;
    particle.scaleDelta = ((endSize - startSize) / lifespan) / textureWidth;

    // A channel's spread is drawn only where it has one.
    auto channels = [](ColorArgb& target, const ColorArgb& value, const ColorArgb& variance) {
        target.red = variance.red != 0 ? spread(value.red, variance.red) : value.red;
        target.green = variance.green != 0 ? spread(value.green, variance.green) : value.green;
        target.blue = variance.blue != 0 ? spread(value.blue, variance.blue) : value.blue;
        target.alpha = variance.alpha != 0 ? spread(value.alpha, variance.alpha) : value.alpha;
    };
    ColorArgb& startColor = particle.colorArgb;
    channels(startColor, *mStartColor, *mStartColorVariance);
    // The end colour is needed only to derive the per-time delta, so it stays local.
    ColorArgb endColor;
    channels(endColor, *mEndColor, *mEndColorVariance);
    ColorArgb& delta = particle.colorArgbDelta;
    delta.red = (endColor.red - startColor.red) / lifespan;
    delta.green = (endColor.green - startColor.green) / lifespan;
    delta.blue = (endColor.blue - startColor.blue) / lifespan;
    delta.alpha = (endColor.alpha - startColor.alpha) / lifespan;

    const double startRotation = spread(mStartRotation, mStartRotationVariance);
    const double endRotation = spread(mEndRotation, mEndRotationVariance);
    particle.rotation = startRotation;
    particle.rotationDelta = (endRotation - startRotation) / lifespan;
}

// passedTime is cut to the time the particle has left, so the last step lands exactly on the end
// values; e.g. totalTime 2, currentTime 1.9 and passedTime 0.5 advance by 0.1.
void EmitterParticleSystem::advanceParticle(Particle& base, double passedTime) {
    auto& particle = static_cast<EmitterParticle&>(base);

    const double restTime = particle.totalTime - particle.currentTime;
    passedTime = restTime > passedTime ? passedTime : restTime;
    particle.currentTime += passedTime;

    // Radial particles orbit the emitter's current position, so they follow the emitter when it
    // moves.
    if (mEmitterType == EMITTER_TYPE_RADIAL) {
        particle.emitRotation += particle.emitRotationDelta * passedTime;
        particle.emitRadius += particle.emitRadiusDelta * passedTime;
        particle.x = emitterX() - std::cos(particle.emitRotation) * particle.emitRadius;
        particle.y = emitterY() - std::sin(particle.emitRotation) * particle.emitRadius;
    } else {
        // The direction is measured from the particle's birth point, not from the emitter's
        // current position.
        const double distanceX = particle.x - particle.startX;
        const double distanceY = particle.y - particle.startY;
        double distanceScalar = std::sqrt(distanceX * distanceX + distanceY * distanceY);
        // Flooring at 0.01 avoids a division by zero, so a particle still at its origin gets zero
        // radial and tangential acceleration.
        if (distanceScalar < 0.01) distanceScalar = 0.01;

        const double radialX = distanceX / distanceScalar * particle.radialAcceleration;
        const double radialY = distanceY / distanceScalar * particle.radialAcceleration;
        // The tangential direction is the radial one turned a quarter turn: (x, y) becomes (-y,
        // x).
        const double tangentialX = -distanceY / distanceScalar * particle.tangentialAcceleration;
        const double tangentialY = distanceX / distanceScalar * particle.tangentialAcceleration;

        // Velocity is updated before position, so each step moves with the new velocity.
        particle.velocityX += passedTime * (mGravityX + radialX + tangentialX);
        particle.velocityY += passedTime * (mGravityY + radialY + tangentialY);
        particle.x += particle.velocityX * passedTime;
        particle.y += particle.velocityY * passedTime;
    }

    particle.scale += particle.scaleDelta * passedTime;
    particle.rotation += particle.rotationDelta * passedTime;

    ColorArgb& color = particle.colorArgb;
    const ColorArgb& delta = particle.colorArgbDelta;
    color.red += delta.red * passedTime;
    color.green += delta.green * passedTime;
    color.blue += delta.blue * passedTime;
    color.alpha += delta.alpha * passedTime;

    // Only the packed RGB and the unclamped alpha reach the base particle. The double channels
    // keep accumulating, and clamping happens only in the packing.
    particle.color = color.toRgb();
    particle.alpha = color.alpha;
}

}  // namespace engine::extensions
