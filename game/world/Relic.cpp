/*
 * Constructs a relic from its id, names and part count, with no completions and no new flag, and
 * formats it as a trace line in which "*" follows the count of a new relic.
 */
#include "game/world/Relic.h"

#include <utility>

namespace delvaroon {

Relic::Relic(uint32_t id, std::string name, std::string partName, uint32_t numParts)
    : mID(id), mNumParts(numParts), mName(std::move(name)), mPartName(std::move(partName)) {}

std::string Relic::toString() const {
    return "Relic ID=" + std::to_string(mID) + ": " + mName + " (" + std::to_string(mNumParts) +
           " parts): " + std::to_string(mFoundCount) + (mIsNew ? "*" : "");
}

}  // namespace delvaroon
