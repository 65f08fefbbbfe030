#pragma once

#include <cstddef>

namespace testsupport {

// Watches the heap of the whole process, every library's allocations
// included, and tells the most it held above what it held when the meter
// started. Linked into the test executables that need it (it takes over the
// process's malloc, or hooks the sanitizer's allocator in sanitized builds).
class AllocationMeter {
public:
    AllocationMeter();
    // The most the heap held, at any moment since the meter started, above
    // what it held then.
    std::size_t peakBytes() const;

private:
    long long mStart;
};

}  // namespace testsupport
