/*
 * Holds the out-of-line parts of Function: the coercion error that fromAny throws, and apply,
 * which fits an argument list to the body's declared length before calling it.
 */
#include "platform/Function.h"

namespace platform {

namespace detail {

void throwCoercion(const std::any& value, const char* target) {
    const char* source = value.has_value() ? value.type().name() : "null";
    throw TypeError(std::string("Type Coercion failed: cannot convert ") + source + " to " + target,
                    1034);
}

}  // namespace detail

std::any Function::apply(Args args) const {
    if (!mImpl) throw TypeError("Cannot call an absent function.", 1006);
    const auto declared = static_cast<std::size_t>(mImpl->length);
    // Variadic bodies and exact counts pass straight through; extra arguments are cut to the
    // declared count.
    if (mImpl->variadic || args.size() == declared) return mImpl->body(args);
    if (args.size() > declared) return mImpl->body(args.first(declared));

    // Missing arguments stay empty anys. For example, declared 3 and given 1 leaves slots 1 and 2
    // absent; up to 16 slots live on the stack and more go to the heap.
    std::any padded[16];
    std::vector<std::any> many;
    std::any* slots = padded;
    if (declared > std::size(padded)) {
        many.resize(declared);
        slots = many.data();
    }
    for (std::size_t i = 0; i < args.size(); ++i) slots[i] = args[i];
    return mImpl->body(Args(slots, declared));
}

}  // namespace platform
