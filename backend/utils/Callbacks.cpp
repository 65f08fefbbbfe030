/*
 * Wraps the platform timer so a fired timeout clears its id, then runs the closure.
 */
#include "backend/utils/Callbacks.h"

#include <memory>

#include "platform/Timers.h"

namespace backend::utils {

uint32_t setTimeout(std::function<void()> closure, double delayMilliseconds) {
    // Shared, so the callback reads the id assigned after creation.
    auto id = std::make_shared<uint32_t>(0);
    *id = platform::setTimeout(
        [id, closure = std::move(closure)] {
            platform::clearTimeout(*id);
            closure();
        },
        delayMilliseconds);
    return *id;
}

}  // namespace backend::utils
