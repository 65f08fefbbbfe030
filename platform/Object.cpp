#include "platform/Object.h"

#include <cxxabi.h>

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

    const auto last = name.rfind("::");
    if (last == std::string::npos) return name;
    std::string package = name.substr(0, last);
    for (std::size_t pos = 0; (pos = package.find("::", pos)) != std::string::npos;) {
        package.replace(pos, 2, ".");
    }
    return package + "::" + name.substr(last + 2);
}

}  // namespace platform
