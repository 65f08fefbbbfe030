/*
 * Declares a ParticleSystem subclass that is built from an XML node and a texture. It replaces the
 * base's three per-particle hooks, so the base's ageing and emission loop in advanceTime and its
 * populate both run through this class's particle code. Each emission parameter is a plain field
 * with a getter and setter pair. The numeric parameters start as NaN, and the four colours start
 * as separate default ColorArgb objects held by shared pointer. The static getBlendFunc turns a
 * blend number into a factor name.
 */
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "engine/assets/particles/ColorArgb.h"
#include "engine/assets/particles/ParticleSystem.h"

namespace engine::extensions {

// A particle system configured by a particle-emitter XML document: where
// particles are born, how long they live, how they fly (gravity mode, with
// radial and tangential accelerations, or radial mode, circling the emitter)
// and how size, rotation and colour change over their lives, each with a
// random spread. Angles are radians here; the document gives degrees.
class EmitterParticleSystem : public ParticleSystem {
public:
    // Values for mEmitterType. The field's default of 0 is the gravity mode.
    static constexpr int32_t EMITTER_TYPE_GRAVITY = 0;
    static constexpr int32_t EMITTER_TYPE_RADIAL = 1;
    // Marks a numeric parameter that has no value yet, and any arithmetic on it gives NaN again.
    // The base's vertex writer draws a particle whose rotation is NaN as unrotated.
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

    // `config`: the document or its root element. A blend number the format
    // does not know throws ArgumentError "unsupported blending function: N".
    EmitterParticleSystem(const pugi::xml_node& config, std::shared_ptr<textures::Texture> texture);

    virtual void updateEmissionRate();
    virtual void parseConfig(const pugi::xml_node& config);

    int32_t maxNumParticles() const { return mMaxNumParticles; }
    void maxNumParticles(int32_t value);
    double lifespan() const { return mLifespan; }
    void lifespan(double value);
    int32_t emitterType() const { return mEmitterType; }
    void emitterType(int32_t value) { mEmitterType = value; }
    double emitterXVariance() const { return mEmitterXVariance; }
    void emitterXVariance(double value) { mEmitterXVariance = value; }
    double emitterYVariance() const { return mEmitterYVariance; }
    void emitterYVariance(double value) { mEmitterYVariance = value; }
    double lifespanVariance() const { return mLifespanVariance; }
    void lifespanVariance(double value) { mLifespanVariance = value; }
    double startSize() const { return mStartSize; }
    void startSize(double value) { mStartSize = value; }
    double startSizeVariance() const { return mStartSizeVariance; }
    void startSizeVariance(double value) { mStartSizeVariance = value; }
    double endSize() const { return mEndSize; }
    void endSize(double value) { mEndSize = value; }
    double endSizeVariance() const { return mEndSizeVariance; }
    void endSizeVariance(double value) { mEndSizeVariance = value; }
    double emitAngle() const { return mEmitAngle; }
    void emitAngle(double value) { mEmitAngle = value; }
    double emitAngleVariance() const { return mEmitAngleVariance; }
    void emitAngleVariance(double value) { mEmitAngleVariance = value; }
    double startRotation() const { return mStartRotation; }
    void startRotation(double value) { mStartRotation = value; }
    double startRotationVariance() const { return mStartRotationVariance; }
    void startRotationVariance(double value) { mStartRotationVariance = value; }
    double endRotation() const { return mEndRotation; }
    void endRotation(double value) { mEndRotation = value; }
    double endRotationVariance() const { return mEndRotationVariance; }
    void endRotationVariance(double value) { mEndRotationVariance = value; }
    double speed() const { return mSpeed; }
    void speed(double value) { mSpeed = value; }
    double speedVariance() const { return mSpeedVariance; }
    void speedVariance(double value) { mSpeedVariance = value; }
    double gravityX() const { return mGravityX; }
    void gravityX(double value) { mGravityX = value; }
    double gravityY() const { return mGravityY; }
    void gravityY(double value) { mGravityY = value; }
    double radialAcceleration() const { return mRadialAcceleration; }
    void radialAcceleration(double value) { mRadialAcceleration = value; }
    double radialAccelerationVariance() const { return mRadialAccelerationVariance; }
    void radialAccelerationVariance(double value) { mRadialAccelerationVariance = value; }
    double tangentialAcceleration() const { return mTangentialAcceleration; }
    void tangentialAcceleration(double value) { mTangentialAcceleration = value; }
    double tangentialAccelerationVariance() const { return mTangentialAccelerationVariance; }
    void tangentialAccelerationVariance(double value) { mTangentialAccelerationVariance = value; }
    double maxRadius() const { return mMaxRadius; }
    void maxRadius(double value) { mMaxRadius = value; }
    double maxRadiusVariance() const { return mMaxRadiusVariance; }
    void maxRadiusVariance(double value) { mMaxRadiusVariance = value; }
    double minRadius() const { return mMinRadius; }
    void minRadius(double value) { mMinRadius = value; }
    double minRadiusVariance() const { return mMinRadiusVariance; }
    void minRadiusVariance(double value) { mMinRadiusVariance = value; }
    double rotatePerSecond() const { return mRotatePerSecond; }
    void rotatePerSecond(double value) { mRotatePerSecond = value; }
    double rotatePerSecondVariance() const { return mRotatePerSecondVariance; }
    void rotatePerSecondVariance(double value) { mRotatePerSecondVariance = value; }
    // The getters hand out the shared colour object itself, so changing its channels through a
    // getter changes this system's colour. The setters store the given pointer, so the object is
    // shared with the caller rather than copied.
    const std::shared_ptr<ColorArgb>& startColor() const { return mStartColor; }
    void startColor(std::shared_ptr<ColorArgb> value) { mStartColor = std::move(value); }
    const std::shared_ptr<ColorArgb>& startColorVariance() const { return mStartColorVariance; }
    void startColorVariance(std::shared_ptr<ColorArgb> value) {
        mStartColorVariance = std::move(value);
    }
    const std::shared_ptr<ColorArgb>& endColor() const { return mEndColor; }
    void endColor(std::shared_ptr<ColorArgb> value) { mEndColor = std::move(value); }
    const std::shared_ptr<ColorArgb>& endColorVariance() const { return mEndColorVariance; }
    void endColorVariance(std::shared_ptr<ColorArgb> value) {
        mEndColorVariance = std::move(value);
    }

    // The factor name of an OpenGL blend number.
    static std::string getBlendFunc(int32_t value);

protected:
    // The base calls createParticle once for each new slot in raiseCapacity. It calls initParticle
    // for every particle emitted in advanceTime or placed by populate, and advanceParticle for
    // each living particle on every frame.
    std::unique_ptr<Particle> createParticle() override;
    // If initParticle leaves totalTime at 0 or below, the base's emission loop skips the particle
    // without counting it, and the slot is used again for the next emission.
    void initParticle(Particle& particle) override;
    void advanceParticle(Particle& particle, double passedTime) override;

private:
    // Defaults to EMITTER_TYPE_GRAVITY.
    int32_t mEmitterType = 0;
    // This count is separate from the base's maxCapacity, which the base clamps to
    // MAX_NUM_PARTICLES.
    int32_t mMaxNumParticles = 0;
    double mLifespan = NaN;
    double mEmitterXVariance = NaN;
    double mEmitterYVariance = NaN;
    double mLifespanVariance = NaN;
    double mStartSize = NaN;
    double mStartSizeVariance = NaN;
    double mEndSize = NaN;
    double mEndSizeVariance = NaN;
    double mEmitAngle = NaN;
    double mEmitAngleVariance = NaN;
    double mStartRotation = NaN;
    double mStartRotationVariance = NaN;
    double mEndRotation = NaN;
    double mEndRotationVariance = NaN;
    double mSpeed = NaN;
    double mSpeedVariance = NaN;
    double mGravityX = NaN;
    double mGravityY = NaN;
    double mRadialAcceleration = NaN;
    double mRadialAccelerationVariance = NaN;
    double mTangentialAcceleration = NaN;
    double mTangentialAccelerationVariance = NaN;
    double mMaxRadius = NaN;
    double mMaxRadiusVariance = NaN;
    double mMinRadius = NaN;
    double mMinRadiusVariance = NaN;
    double mRotatePerSecond = NaN;
    double mRotatePerSecondVariance = NaN;
    // Each of the four colours starts as its own object, so none of them aliases another until a
    // setter hands in a shared pointer.
    std::shared_ptr<ColorArgb> mStartColor = std::make_shared<ColorArgb>();
    std::shared_ptr<ColorArgb> mStartColorVariance = std::make_shared<ColorArgb>();
    std::shared_ptr<ColorArgb> mEndColor = std::make_shared<ColorArgb>();
    std::shared_ptr<ColorArgb> mEndColorVariance = std::make_shared<ColorArgb>();
    std::string mBlendFactorSourceName;
    std::string mBlendFactorDestinationName;
};

}  // namespace engine::extensions
