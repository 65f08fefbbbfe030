/*
 * Keeps a process-wide count of heap bytes held and the highest count reached. In sanitized builds
 * the sanitizer's malloc and free hooks feed it; otherwise the C allocation functions are replaced
 * by wrappers around glibc's own entry points. Each allocation adds its size and each free
 * subtracts it, and the peak only ever rises. AllocationMeter reads the held count when it is
 * built and resets the shared peak to it, so peakBytes measures from the newest meter, and
 * building another meter restarts every meter's window.
 */
#include "tests/support/AllocationMeter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DELV_SANITIZED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DELV_SANITIZED_HEAP 1
#endif

namespace {

// Signed: memory taken before the meter was linked in (or past it, by a
// library's private allocator) may be handed back through it.
std::atomic<long long> gHeld{0};
std::atomic<long long> gPeak{0};

void taken(std::size_t bytes) {
    const long long now =
        gHeld.fetch_add(static_cast<long long>(bytes)) + static_cast<long long>(bytes);
    long long peak = gPeak.load(std::memory_order_relaxed);
    // compare_exchange_weak reloads peak when it fails, so the loop ends once the peak is at least
    // now. If another thread raised it to 900 while now is 800, the loop stops without writing.
    while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void given(std::size_t bytes) {
    gHeld.fetch_sub(static_cast<long long>(bytes));
}

}  // namespace

#ifdef DELV_SANITIZED_HEAP

// The sanitizer owns malloc: it tells us of each allocation instead.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                              void (*)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void*);
}

namespace {

void onMalloc(const volatile void*, std::size_t size) {
    taken(size);
}
void onFree(const volatile void* p) {
    // The free hook gives no size, so the block's size is asked of the allocator; it matches what
    // the malloc hook counted for that block.
    given(__sanitizer_get_allocated_size(p));
}

// Runs during static initialization, so allocations from then on are counted; the result is kept
// only so the call is made.
[[maybe_unused]] const bool gHooked =
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;

}  // namespace

#else

// glibc's own entry points, which the allocation functions below wrap: every
// library in the process allocates through these wrappers.
extern "C" {
void* __libc_malloc(std::size_t);
void __libc_free(void*);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);

namespace {
// The usable size is counted, not the size asked for, so free can subtract exactly the same
// amount. A failed allocation adds nothing.
void* counted(void* p) {
    if (p) taken(malloc_usable_size(p));
    return p;
}
}  // namespace

void* malloc(std::size_t size) noexcept {
    return counted(__libc_malloc(size));
}
void free(void* p) noexcept {
    if (p) given(malloc_usable_size(p));
    __libc_free(p);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    return counted(__libc_calloc(count, size));
}
void* realloc(void* p, std::size_t size) noexcept {
    const std::size_t before = p ? malloc_usable_size(p) : 0;
    void* moved = __libc_realloc(p, size);
    // If realloc fails with a nonzero size, the old block stays live and stays counted. With size
    // zero, glibc frees the block, so its size is given back even when null is returned.
    if (moved || size == 0) given(before);
    return counted(moved);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return counted(__libc_memalign(alignment, size));
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    // The alignment must be a power of two and a multiple of the pointer size: 24 passes the first
    // test but fails the second, because 24 & 23 is 16.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
    void* p = counted(__libc_memalign(alignment, size));
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void* valloc(std::size_t size) noexcept {
    return counted(__libc_valloc(size));
}
void* pvalloc(std::size_t size) noexcept {
    return counted(__libc_pvalloc(size));
}
}

#endif

namespace testsupport {

AllocationMeter::AllocationMeter() : mStart(gHeld.load()) {
    gPeak.store(mStart);
}

std::size_t AllocationMeter::peakBytes() const {
    // Clamped so the result stays unsigned if the shared peak ever sits below this meter's start.
    const long long above = gPeak.load() - mStart;
    return above > 0 ? static_cast<std::size_t>(above) : 0;
}

}  // namespace testsupport
