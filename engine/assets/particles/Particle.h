#pragma once

#include <cstdint>

namespace engine::extensions {

// One particle of a particle system: a textured quad centred on (x, y), alive
// while currentTime < totalTime. Systems keep their records for reuse.
class Particle {
public:
    virtual ~Particle() = default;

    double x = 0;
    double y = 0;
    double scale = 1;
    double rotation = 0;
    uint32_t color = 0xFFFFFF;
    double alpha = 1;
    double currentTime = 0;
    double totalTime = 1;
};

}  // namespace engine::extensions
