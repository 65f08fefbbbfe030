/*
 * Extends the base particle with the motion, radius, rotation, scale and colour state an emitter
 * gives it at birth, with each delta applied per unit of the time passed when advancing it. Fields
 * stay not-a-number until the emitter sets them.
 */
#pragma once

#include <limits>

#include "engine/assets/particles/ColorArgb.h"
#include "engine/assets/particles/Particle.h"

namespace engine::extensions {

// A particle with the individual values an emitter gives it at birth.
class EmitterParticle : public Particle {
public:
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

    // The current colour, moved by colorArgbDelta on each advance.
    ColorArgb colorArgb;
    ColorArgb colorArgbDelta;
    double startX = NaN;
    double startY = NaN;
    double velocityX = NaN;
    double velocityY = NaN;
    double radialAcceleration = NaN;
    double tangentialAcceleration = NaN;
    double emitRadius = NaN;
    double emitRadiusDelta = NaN;
    double emitRotation = NaN;
    double emitRotationDelta = NaN;
    double rotationDelta = NaN;
    double scaleDelta = NaN;
};

}  // namespace engine::extensions
