/*
 * Writes the two particle emitter files as XML. Emitter carries one field per element. write
 * prints every field, in a fixed order, into a single document. writeParticles fills one Emitter
 * for the explosion and one for the debris, then writes each. A field left unset there is written
 * as 0, because both emitters are value-initialised.
 */
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/assetgen/Generator.h"

namespace assetgen {

namespace {

// Every element the emitter reader knows, variances included: a missing float
// would read as NaN and a missing int as 0.
struct Emitter {
    double posVarX, posVarY, gravityX, gravityY;
    int type, maxParticles;
    double life, lifeVar, startSize, startSizeVar, endSize, endSizeVar;
    double angle, angleVar, rotStart, rotStartVar, rotEnd, rotEndVar;
    double speed, speedVar, radialAccel, radialAccelVar, tangentialAccel, tangentialAccelVar;
    double maxRadius, maxRadiusVar, minRadius, minRadiusVar, rotatePerSecond, rotatePerSecondVar;
    double start[4], startVar[4], finish[4], finishVar[4];
    int blendSource, blendDestination;
};

// Default stream formatting, six significant digits: 0.85 prints as "0.85" and 120 as "120".
std::string num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// The whole document is built in memory and written once, then the stream is checked.
void write(const std::filesystem::path& path, const Emitter& e) {
    std::ostringstream x;
    auto value = [&](const char* name, double v) {
        x << "  <" << name << " value=\"" << num(v) << "\"/>\n";
    };
    auto color = [&](const char* name, const double* c) {
        x << "  <" << name << " red=\"" << num(c[0]) << "\" green=\"" << num(c[1]) << "\" blue=\""
          << num(c[2]) << "\" alpha=\"" << num(c[3]) << "\"/>\n";
    };
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<emitterConfig>\n";
    x << "  <sourcePositionVariance x=\"" << num(e.posVarX) << "\" y=\"" << num(e.posVarY)
      << "\"/>\n";
    x << "  <gravity x=\"" << num(e.gravityX) << "\" y=\"" << num(e.gravityY) << "\"/>\n";
    // Integer fields pass through the double parameter and still print without a decimal point.
    value("emitterType", e.type);
    value("maxParticles", e.maxParticles);
    value("particleLifeSpan", e.life);
    value("particleLifespanVariance", e.lifeVar);
    value("startParticleSize", e.startSize);
    value("startParticleSizeVariance", e.startSizeVar);
    value("finishParticleSize", e.endSize);
    value("FinishParticleSizeVariance", e.endSizeVar);
    value("angle", e.angle);
    value("angleVariance", e.angleVar);
    value("rotationStart", e.rotStart);
    value("rotationStartVariance", e.rotStartVar);
    value("rotationEnd", e.rotEnd);
    value("rotationEndVariance", e.rotEndVar);
    value("speed", e.speed);
    value("speedVariance", e.speedVar);
    value("radialAcceleration", e.radialAccel);
    value("radialAccelVariance", e.radialAccelVar);
    value("tangentialAcceleration", e.tangentialAccel);
    value("tangentialAccelVariance", e.tangentialAccelVar);
    value("maxRadius", e.maxRadius);
    value("maxRadiusVariance", e.maxRadiusVar);
    value("minRadius", e.minRadius);
    value("minRadiusVariance", e.minRadiusVar);
    value("rotatePerSecond", e.rotatePerSecond);
    value("rotatePerSecondVariance", e.rotatePerSecondVar);
    color("startColor", e.start);
    color("startColorVariance", e.startVar);
    color("finishColor", e.finish);
    color("finishColorVariance", e.finishVar);
    value("blendFuncSource", e.blendSource);
    value("blendFuncDestination", e.blendDestination);
    x << "</emitterConfig>\n";
    std::ofstream out(path, std::ios::binary);
    out << x.str();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void writeParticles(const std::filesystem::path& assets) {
    // The ship's explosion: a hot ball of fire that swells, cools to red and rises.
    Emitter explosion{};
    explosion.posVarX = 6, explosion.posVarY = 6;
    explosion.gravityX = 0, explosion.gravityY = -40;
    explosion.type = 0, explosion.maxParticles = 120;
    explosion.life = 0.9, explosion.lifeVar = 0.35;
    explosion.startSize = 22, explosion.startSizeVar = 8, explosion.endSize = 6,
    explosion.endSizeVar = 3;
    // A spread of ±180 degrees around 270 covers the full circle, so particles leave in every
    // direction.
    explosion.angle = 270, explosion.angleVar = 180;
    explosion.rotStart = 0, explosion.rotStartVar = 180, explosion.rotEnd = 0,
    explosion.rotEndVar = 180;
    explosion.speed = 70, explosion.speedVar = 40;
    explosion.radialAccel = -30, explosion.radialAccelVar = 10;
    explosion.tangentialAccel = 0, explosion.tangentialAccelVar = 20;
    // Colours are red, green, blue and alpha. The finishing alpha of 0 makes each particle fade
    // out by the end of its life.
    const double fireStart[4] = {1, 0.85, 0.4, 1}, fireStartVar[4] = {0, 0.1, 0.15, 0};
    // The finishing colour varies only in red and green, by 0.1 and 0.05.
    const double fireEnd[4] = {0.9, 0.15, 0.05, 0}, fireEndVar[4] = {0.1, 0.05, 0, 0};
    std::copy(fireStart, fireStart + 4, explosion.start);
    std::copy(fireStartVar, fireStartVar + 4, explosion.startVar);
    std::copy(fireEnd, fireEnd + 4, explosion.finish);
    std::copy(fireEndVar, fireEndVar + 4, explosion.finishVar);
    explosion.blendSource = 1, explosion.blendDestination = 1;  // additive: fire brightens the cave
    write(assets / "explosion.pex", explosion);

    // Debris: bright sparks thrown out in every direction, falling back down.
    Emitter debris{};
    debris.posVarX = 4, debris.posVarY = 4;
    // The positive y gravity acts opposite to the explosion's -40.
    debris.gravityX = 0, debris.gravityY = 220;
    debris.type = 0, debris.maxParticles = 80;
    debris.life = 1.1, debris.lifeVar = 0.4;
    debris.startSize = 8, debris.startSizeVar = 3, debris.endSize = 3, debris.endSizeVar = 1;
    debris.angle = 270, debris.angleVar = 180;
    // Rotation runs from 0 to 360 with ±180 at each end, so each spark spins by a random amount.
    debris.rotStart = 0, debris.rotStartVar = 180, debris.rotEnd = 360, debris.rotEndVar = 180;
    debris.speed = 170, debris.speedVar = 80;
    debris.radialAccel = 0, debris.radialAccelVar = 0, debris.tangentialAccel = 0,
    debris.tangentialAccelVar = 0;
    const double sparkStart[4] = {1, 0.95, 0.7, 1}, sparkStartVar[4] = {0, 0.05, 0.2, 0};
    const double sparkEnd[4] = {1, 0.45, 0.1, 0}, sparkEndVar[4] = {0, 0.1, 0.05, 0};
    std::copy(sparkStart, sparkStart + 4, debris.start);
    std::copy(sparkStartVar, sparkStartVar + 4, debris.startVar);
    std::copy(sparkEnd, sparkEnd + 4, debris.finish);
    std::copy(sparkEndVar, sparkEndVar + 4, debris.finishVar);
    // The same additive blend as the explosion.
    debris.blendSource = 1, debris.blendDestination = 1;
    write(assets / "debris2.pex", debris);
}

}  // namespace assetgen
