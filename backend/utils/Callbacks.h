#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/Function.h"

namespace backend::utils {

// Calls a callback that may be empty, with as many arguments as it declares.
template <class... A>
void execute(const platform::Function& func, A&&... args) {
    if (!func) return;
    func(std::forward<A>(args)...);
}

// A one-shot timer that clears itself before it calls the closure.
uint32_t setTimeout(std::function<void()> closure, double delayMilliseconds);

}  // namespace backend::utils
