#pragma once

namespace engine::filters {

// Where a filter's output is drawn relative to the filtered object.
class FragmentFilterMode {
public:
    FragmentFilterMode();  // static members only: always throws AbstractClassError

    static constexpr const char* BELOW = "below";
    static constexpr const char* REPLACE = "replace";
    static constexpr const char* ABOVE = "above";
};

}  // namespace engine::filters
