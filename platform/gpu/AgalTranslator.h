#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::gpu {

// A sampler as a program's `tex` instructions address it.
struct SamplerUse {
    int unit = 0;
    uint32_t word = 5;  // filter, mipmap, wrapping, dimension and format fields
};

// A pair of AGAL programs translated into GLSL 3.30.
struct GlslProgram {
    std::string vertexSource;
    std::string fragmentSource;
    std::vector<SamplerUse> samplers;
    int vertexConstants = 0;    // size of the uniform array vc
    int fragmentConstants = 0;  // size of the uniform array fc
};

// Translates assembled bytecode (versions 1 and 2). Throws ArgumentError
// with a clear message for bytecode that is empty, truncated or malformed.
//
// The vertex shader declares `uniform float yFlip`: 1 when drawing into the
// back buffer, -1 into a texture, so that textures rendered into are stored
// with their top row first, like uploaded ones.
GlslProgram translateAgal(const std::vector<uint8_t>& vertexProgram,
                          const std::vector<uint8_t>& fragmentProgram);

}  // namespace platform::gpu
