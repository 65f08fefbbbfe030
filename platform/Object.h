#pragma once

#include <any>
#include <memory>
#include <string>

namespace platform {

// The common root of every polymorphic object that may travel through an
// untyped value (event data, function arguments, tween targets). It lets a
// Function hand a derived pointer to a callee that declared a more specific
// parameter type (see Function.h).
class Object {
public:
    virtual ~Object() = default;
};

// "package.path::ClassName" for an object's dynamic type, in the runtime's
// notation: C++ namespaces become dotted packages.
std::string getQualifiedClassName(const Object& object);
// The same for whatever an untyped value holds: "String", "Number", "int",
// "uint", "Boolean", "null", an Object's class, else the C++ type name.
std::string getQualifiedClassName(const std::any& value);

// The object of class T an untyped value holds as std::shared_ptr<T> or as
// std::shared_ptr<Object>; null for anything else.
template <class T>
std::shared_ptr<T> sharedFromAny(const std::any& value) {
    if (auto p = std::any_cast<std::shared_ptr<T>>(&value)) return *p;
    if (auto p = std::any_cast<std::shared_ptr<Object>>(&value))
        return std::dynamic_pointer_cast<T>(*p);
    return nullptr;
}

}  // namespace platform
