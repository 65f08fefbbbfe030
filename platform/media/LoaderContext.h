#pragma once

#include <string>

namespace platform {

// When an image load decodes its pixels.
struct ImageDecodingPolicy {
    // While loading: the load completes with the pixels ready.
    static constexpr const char* ON_LOAD = "onLoad";
    // When first used (drawn, uploaded or read): the load reads the file and
    // completes; the pixels are decoded on the first request for them.
    static constexpr const char* ON_DEMAND = "onDemand";
};

// What an image load is given.
struct LoaderContext {
    std::string imageDecodingPolicy = ImageDecodingPolicy::ON_LOAD;
};

}  // namespace platform
