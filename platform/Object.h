#pragma once

#include <any>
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

}  // namespace platform
