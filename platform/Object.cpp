/*
 * Gives the runtime's class names for C++ objects and untyped values. The Object overload
 * demangles the dynamic type's name with abi::__cxa_demangle and turns namespaces into dotted
 * packages. The std::any overload maps the primitive types the runtime knows to its own names,
 * passes a held Object pointer to the first overload, and otherwise returns the demangled C++
 * name.
 */
#include "platform/Object.h"

#include <cxxabi.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace platform {

std::string getQualifiedClassName(const Object& object) {
    const char* mangled = typeid(object).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;

    // Only the separators before the last one become dots: "platform::media::SoundMixer" gives
    // "platform.media::SoundMixer", and a name with no "::" comes back whole.
    const auto last = name.rfind("::");
    if (last == std::string::npos) return name;
    std::string package = name.substr(0, last);
    for (std::size_t pos = 0; (pos = package.find("::", pos)) != std::string::npos;) {
        package.replace(pos, 2, ".");
    }
    return package + "::" + name.substr(last + 2);
}

std::string getQualifiedClassName(const std::any& value) {
    if (!value.has_value()) return "null";
    if (value.type() == typeid(std::string) || value.type() == typeid(const char*)) return "String";
    if (value.type() == typeid(bool)) return "Boolean";
    if (value.type() == typeid(int32_t)) return "int";
    if (value.type() == typeid(uint32_t)) return "uint";
    if (value.type() == typeid(double)) return "Number";
    if (auto object = std::any_cast<std::shared_ptr<Object>>(&value); object && *object)
        return getQualifiedClassName(**object);
    if (auto object = std::any_cast<Object*>(&value); object && *object)
        return getQualifiedClassName(**object);
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(value.type().name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? demangled.get() : value.type().name();
}

}  // namespace platform
