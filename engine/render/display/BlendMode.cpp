/*
 * Keeps two lookup tables from a blend-mode name to a pair of GPU factor names, one for straight
 * colours and one for premultiplied colours. getBlendFactors picks the table by the premultiplied
 * flag and returns a reference to the stored entry. registerMode adds or replaces entries at run
 * time.
 */
#include "engine/render/display/BlendMode.h"

#include "platform/Errors.h"

namespace engine::display {

std::array<std::map<std::string, BlendMode::Factors>, 2>& BlendMode::sBlendFactors() {
    // A function-local static is built on its first call, so lookups made from other static
    // initialisers find it ready. The two tables differ only in NORMAL, ADD and SCREEN.
    static std::array<std::map<std::string, Factors>, 2> tables = {
        std::map<std::string, Factors>{
            {NONE, {"one", "zero"}},
            {NORMAL, {"sourceAlpha", "oneMinusSourceAlpha"}},
            {ADD, {"sourceAlpha", "destinationAlpha"}},
            {MULTIPLY, {"destinationColor", "oneMinusSourceAlpha"}},
            {SCREEN, {"sourceAlpha", "one"}},
            {ERASE, {"zero", "oneMinusSourceAlpha"}},
            {MASK, {"zero", "sourceAlpha"}},
            {BELOW, {"oneMinusDestinationAlpha", "destinationAlpha"}},
        },
        std::map<std::string, Factors>{
            {NONE, {"one", "zero"}},
            {NORMAL, {"one", "oneMinusSourceAlpha"}},
            {ADD, {"one", "one"}},
            {MULTIPLY, {"destinationColor", "oneMinusSourceAlpha"}},
            {SCREEN, {"one", "oneMinusSourceColor"}},
            {ERASE, {"zero", "oneMinusSourceAlpha"}},
            {MASK, {"zero", "sourceAlpha"}},
            {BELOW, {"oneMinusDestinationAlpha", "destinationAlpha"}},
        }};
    return tables;
}

const BlendMode::Factors& BlendMode::getBlendFactors(const std::string& mode,
                                                     bool premultipliedAlpha) {
    auto& table = sBlendFactors()[premultipliedAlpha ? 1 : 0];
    auto found = table.find(mode);
    // AUTO has no entry, so asking for it throws as well, unless it has been registered.
    if (found == table.end()) throw platform::ArgumentError("Invalid blend mode");
    // The reference points into the map, so a later registerMode for the same name changes the
    // factors that it shows.
    return found->second;
}

void BlendMode::registerMode(const std::string& name, const std::string& sourceFactor,
                             const std::string& destFactor, bool premultipliedAlpha) {
    sBlendFactors()[premultipliedAlpha ? 1 : 0][name] = {sourceFactor, destFactor};
    auto& other = sBlendFactors()[premultipliedAlpha ? 0 : 1];
    // The other table gets the same pair only if it lacks the name, so a registration never
    // overwrites a mode that is already defined there. Example: registering a new name as
    // premultiplied fills both tables, but registering "normal" as premultiplied leaves the
    // straight entry alone.
    if (!other.contains(name)) other[name] = {sourceFactor, destFactor};
}

}  // namespace engine::display
