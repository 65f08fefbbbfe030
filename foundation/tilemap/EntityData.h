#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "foundation/utils/Vector2D.h"

namespace kel::tilemap {

// One entity placement of a map: a type code, a position and named
// properties. Values stay as stored (the map file stores texts, the game
// numbers and Booleans) and are converted only when read.
class EntityData {
public:
    // A property written without ":" is present but holds no value.
    using Value = std::variant<std::monostate, std::string, double, bool>;

    EntityData() = default;

    uint32_t type() const { return mType; }
    void setType(uint32_t value) { mType = value; }

    std::shared_ptr<EntityData> clone() const;
    // "entity type=10 @ (240, 480) linkID=3".
    std::string toString() const;
    void dispose();

    bool hasNamedProperty(const std::string& name) const;
    void setNamedProperty(const std::string& name, Value value);
    void setNamedProperty(const std::string& name, const char* value) {
        setNamedProperty(name, Value(std::string(value)));
    }
    void setNamedProperty(const std::string& name, int value) {
        setNamedProperty(name, Value(static_cast<double>(value)));
    }
    // Absent names trace a line and give 0, "" or false.
    int32_t getNamedPropertyAsInteger(const std::string& name) const;
    std::string getNamedPropertyAsString(const std::string& name) const;
    bool getNamedPropertyAsBoolean(const std::string& name) const;

    // Type, x, y, then "key:value" properties.
    static std::shared_ptr<EntityData> fromDataArray(
        const std::vector<std::string>& entityProperties);

    utils::Vector2D position;

private:
    const Value* find(const std::string& name) const;

    uint32_t mType = 0;
    std::map<std::string, Value> mProperties;
};

}  // namespace kel::tilemap
