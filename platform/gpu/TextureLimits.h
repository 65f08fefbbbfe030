#pragma once

#include <cstdint>

namespace platform::gpu {

// The largest texture side, in pixels, that the GPU layer creates. Image
// decoding refuses larger pictures before it decodes them: they could never
// become a texture.
inline constexpr int32_t MAX_TEXTURE_SIZE = 4096;

}  // namespace platform::gpu
