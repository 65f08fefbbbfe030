#pragma once

#include <any>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Errors.h"
#include "platform/Object.h"

namespace platform {

// ---------------------------------------------------------------------------
// Untyped values passed to and from Functions.
//
// An absent value is an empty std::any. Pointers and shared pointers to
// classes derived from Object travel as Object* / shared_ptr<Object>, so that
// a callee declaring `TouchEvent*` receives the Event* a dispatcher passed.
// String literals travel as std::string.
// ---------------------------------------------------------------------------
namespace detail {

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
    using Element = T;
};

template <class T>
constexpr bool kIsObjectPointer =
    std::is_pointer_v<T>&& std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>>;

template <class T>
constexpr bool kIsObjectShared = [] {
    if constexpr (IsSharedPtr<T>::value)
        return std::is_base_of_v<Object, std::remove_cv_t<typename IsSharedPtr<T>::Element>>;
    else
        return false;
}();

template <class T>
bool readNumber(const std::any& value, T& out) {
    if (auto p = std::any_cast<double>(&value)) return out = static_cast<T>(*p), true;
    if (auto p = std::any_cast<int32_t>(&value)) return out = static_cast<T>(*p), true;
    if (auto p = std::any_cast<uint32_t>(&value)) return out = static_cast<T>(*p), true;
    if (auto p = std::any_cast<int64_t>(&value)) return out = static_cast<T>(*p), true;
    if (auto p = std::any_cast<uint64_t>(&value)) return out = static_cast<T>(*p), true;
    if (auto p = std::any_cast<float>(&value)) return out = static_cast<T>(*p), true;
    if (auto p = std::any_cast<bool>(&value)) return out = static_cast<T>(*p), true;
    return false;
}

[[noreturn]] void throwCoercion(const std::any& value, const char* target);

}  // namespace detail

// Wraps a value as the untyped form Functions pass around.
template <class T>
std::any toAny(T&& value) {
    using V = std::decay_t<T>;
    if constexpr (std::is_same_v<V, std::any>) {
        return std::forward<T>(value);
    } else if constexpr (std::is_same_v<V, std::nullptr_t>) {
        return std::any();
    } else if constexpr (detail::kIsObjectPointer<V>) {
        if (value == nullptr) return std::any(static_cast<Object*>(nullptr));
        return std::any(const_cast<Object*>(static_cast<const Object*>(value)));
    } else if constexpr (detail::kIsObjectShared<V>) {
        return std::any(
            std::const_pointer_cast<Object>(std::static_pointer_cast<const Object>(value)));
    } else if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*>) {
        const char* text = value;
        return std::any(std::string(text ? text : ""));
    } else {
        return std::any(std::forward<T>(value));
    }
}

// Reads an untyped value as T. An absent value reads as T's empty value
// (null pointer, 0, false, ""). Numbers convert between numeric types.
template <class T>
T fromAny(const std::any& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, std::any>) {
        return value;
    } else {
        if (!value.has_value()) {
            if constexpr (std::is_default_constructible_v<V>) return V{};
            detail::throwCoercion(value, typeid(V).name());
        }
        if (auto exact = std::any_cast<V>(&value)) return *exact;
        if constexpr (detail::kIsObjectPointer<V>) {
            if (auto object = std::any_cast<Object*>(&value)) {
                if (*object == nullptr) return nullptr;
                // The common case, an object of exactly the declared class,
                // needs no search of the class hierarchy.
                using E = std::remove_cv_t<std::remove_pointer_t<V>>;
                if constexpr (requires { static_cast<V>(*object); })
                    if (typeid(**object) == typeid(E)) return static_cast<V>(*object);
                if (auto cast = dynamic_cast<V>(*object)) return cast;
            }
            if (auto shared = std::any_cast<std::shared_ptr<Object>>(&value)) {
                if (!*shared) return nullptr;
                if (auto cast = dynamic_cast<V>(shared->get())) return cast;
            }
        } else if constexpr (detail::kIsObjectShared<V>) {
            using E = typename detail::IsSharedPtr<V>::Element;
            if (auto shared = std::any_cast<std::shared_ptr<Object>>(&value)) {
                if (!*shared) return nullptr;
                if (auto cast = std::dynamic_pointer_cast<E>(*shared)) return cast;
            }
        } else if constexpr (std::is_arithmetic_v<V>) {
            V number{};
            if (detail::readNumber(value, number)) return number;
        } else if constexpr (std::is_same_v<V, std::string>) {
            if (auto text = std::any_cast<const char*>(&value)) return std::string(*text);
        }
        detail::throwCoercion(value, typeid(V).name());
    }
}

// ---------------------------------------------------------------------------
// Function: a function value of the runtime.
//
// - Identity: copies compare equal; two Functions made from separate lambdas
//   never do, even if the lambdas are alike. Usable as a hash key.
// - length(): the number of parameters the wrapped callable declares.
// - Calls pass untyped values; a call with fewer arguments than declared
//   fills the rest with absent values, extra arguments are dropped (that is
//   "called with as many arguments as it declares").
// - Variadic functions (Function::variadic) receive every argument given;
//   their length is the count of named parameters they report.
// ---------------------------------------------------------------------------
class Function {
public:
    using Args = std::span<const std::any>;
    using Body = std::function<std::any(Args)>;

    Function() = default;
    Function(std::nullptr_t) {}

    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Function> &&
             !std::is_same_v<std::decay_t<F>, std::nullptr_t>) Function(F&& callable)
        : mImpl(makeImpl(std::forward<F>(callable))) {}

    // A function that takes any number of arguments; `length` is what it
    // reports as its declared parameter count.
    static Function variadic(int length, Body body) {
        Function f;
        f.mImpl = std::make_shared<Impl>(Impl{length, true, std::move(body)});
        return f;
    }

    explicit operator bool() const { return static_cast<bool>(mImpl); }
    int length() const { return mImpl ? mImpl->length : 0; }
    const void* identity() const { return mImpl.get(); }

    friend bool operator==(const Function& a, const Function& b) { return a.mImpl == b.mImpl; }
    friend bool operator==(const Function& a, std::nullptr_t) { return !a.mImpl; }

    // Calls with untyped arguments; throws TypeError when called absent.
    std::any apply(Args args) const;

    template <class... A>
    std::any operator()(A&&... args) const {
        std::array<std::any, sizeof...(A)> values{toAny(std::forward<A>(args))...};
        return apply(Args(values.data(), values.size()));
    }

private:
    struct Impl {
        int length;
        bool variadic;
        Body body;
    };

    template <class T>
    struct Traits : Traits<decltype(&T::operator())> {};
    template <class R, class... A>
    struct Traits<R (*)(A...)> {
        using Result = R;
        using Params = std::tuple<A...>;
    };
    template <class R, class... A>
    struct Traits<R (&)(A...)> : Traits<R (*)(A...)> {};
    template <class R, class... A>
    struct Traits<R(A...)> : Traits<R (*)(A...)> {};
    template <class R, class C, class... A>
    struct Traits<R (C::*)(A...)> : Traits<R (*)(A...)> {};
    template <class R, class C, class... A>
    struct Traits<R (C::*)(A...) const> : Traits<R (*)(A...)> {};
    template <class R, class C, class... A>
    struct Traits<R (C::*)(A...) noexcept> : Traits<R (*)(A...)> {};
    template <class R, class C, class... A>
    struct Traits<R (C::*)(A...) const noexcept> : Traits<R (*)(A...)> {};

    template <class F>
    static std::shared_ptr<Impl> makeImpl(F&& callable) {
        using D = std::decay_t<F>;
        using T = Traits<std::conditional_t<std::is_pointer_v<D>, D, std::remove_reference_t<D>>>;
        using Params = typename T::Params;
        constexpr std::size_t n = std::tuple_size_v<Params>;
        Body body = [f = D(std::forward<F>(callable))](Args args) mutable -> std::any {
            return invoke(f, args, std::make_index_sequence<n>{}, static_cast<Params*>(nullptr));
        };
        return std::make_shared<Impl>(Impl{static_cast<int>(n), false, std::move(body)});
    }

    template <class F, std::size_t... I, class... P>
    static std::any invoke(F& f, Args args, std::index_sequence<I...>, std::tuple<P...>*) {
        using R = std::invoke_result_t<F&, P...>;
        if constexpr (std::is_void_v<R>) {
            f(argument<P>(args[I])...);
            return std::any();
        } else {
            return toAny(f(argument<P>(args[I])...));
        }
    }

    // Parameters declared as references to an Object type receive the
    // pointed-to object; everything else is read with fromAny.
    template <class P>
    static decltype(auto) argument(const std::any& value) {
        using V = std::remove_cvref_t<P>;
        if constexpr (std::is_reference_v<P> && std::is_base_of_v<Object, V>) {
            auto pointer = fromAny<V*>(value);
            if (!pointer)
                throw TypeError("Cannot access a property or method of a null object reference.",
                                1009);
            return static_cast<P>(*pointer);
        } else {
            return fromAny<V>(value);
        }
    }

    std::shared_ptr<Impl> mImpl;
};

}  // namespace platform

template <>
struct std::hash<platform::Function> {
    std::size_t operator()(const platform::Function& f) const noexcept {
        return std::hash<const void*>()(f.identity());
    }
};
