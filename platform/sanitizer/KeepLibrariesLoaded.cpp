// Under AddressSanitizer, every library opened at run time stays loaded until
// the process ends. The GL driver and SDL unload theirs when they shut down,
// and the leak check runs after that: their own leaks would be reported with
// stacks in unknown modules, which no suppression can name. Kept loaded, the
// stacks resolve and the suppression file can name the driver's libraries.
#if defined(__SANITIZE_ADDRESS__)

#include <dlfcn.h>

extern "C" void* dlopen(const char* file, int mode) noexcept {
    using Open = void* (*)(const char*, int);
    static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    return next(file, mode | RTLD_NODELETE);
}

#endif
