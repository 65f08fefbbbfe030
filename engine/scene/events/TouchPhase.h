#pragma once

namespace engine::events {

// The phases a touch passes through: hover (pointer devices only), began,
// then moved or stationary in any mix, then ended.
class TouchPhase {
public:
    static constexpr const char* HOVER = "hover";
    static constexpr const char* BEGAN = "began";
    static constexpr const char* MOVED = "moved";
    static constexpr const char* STATIONARY = "stationary";
    static constexpr const char* ENDED = "ended";

    TouchPhase();  // static members only: always throws AbstractClassError
};

}  // namespace engine::events
