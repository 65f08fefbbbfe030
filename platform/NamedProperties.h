#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/Errors.h"

namespace platform {

// Numeric properties read and written by their name ("x", "alpha",
// "scaleX"...), as tweens and a few other places need them. Colours travel as
// doubles holding the 32-bit RGB value.
class NamedProperties {
public:
    virtual ~NamedProperties() = default;

    virtual bool hasProperty(std::string_view name) const = 0;
    // Both throw ReferenceError for names the object does not have.
    virtual double getProperty(std::string_view name) const = 0;
    virtual void setProperty(std::string_view name, double value) = 0;
};

// A name → accessor table for a class's numeric properties, so each class
// lists its properties once:
//
//   static const PropertyTable<Quad> table{
//       {"x", {[](const Quad& q) { return q.x(); }, [](Quad& q, double v) { q.x(v); }}}};
//
// Subclasses chain to their base's table through `fallback`.
template <class T>
class PropertyTable {
public:
    struct Accessor {
        double (*get)(const T&);
        void (*set)(T&, double);
    };

    PropertyTable(std::initializer_list<std::pair<const std::string_view, Accessor>> entries)
        : mEntries(entries) {}

    const Accessor* find(std::string_view name) const {
        auto it = mEntries.find(name);
        return it == mEntries.end() ? nullptr : &it->second;
    }

private:
    std::unordered_map<std::string_view, Accessor> mEntries;
};

[[noreturn]] inline void throwUnknownProperty(std::string_view name) {
    throw ReferenceError("Property " + std::string(name) + " not found", 1069);
}

}  // namespace platform
