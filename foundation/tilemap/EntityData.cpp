/*
 * Holds one entity placement's type, position and named values, converting a value only when it is
 * read. fromDataArray builds an entity from split text fields, so map-file properties arrive as
 * strings. Every typed getter goes through find and then converts whichever alternative the
 * variant holds.
 */
#include "foundation/tilemap/EntityData.h"

#include <cmath>

#include "engine/scene/utils/Functions.h"
#include "foundation/utils/Numbers.h"
#include "platform/Trace.h"

namespace kel::tilemap {

using engine::utils::toText;

namespace {

// A present property without a value (monostate) reads as empty text.
std::string textOf(const EntityData::Value& value) {
    if (auto s = std::get_if<std::string>(&value)) return *s;
    if (auto d = std::get_if<double>(&value)) return toText(*d);
    if (auto b = std::get_if<bool>(&value)) return *b ? "true" : "false";
    return "";
}

}  // namespace

// The property values are strings, doubles or Booleans, so the copied map shares nothing with this
// one.
std::shared_ptr<EntityData> EntityData::clone() const {
    auto copy = std::make_shared<EntityData>();
    copy->mType = mType;
    copy->position.setTo(position);
    copy->mProperties = mProperties;
    return copy;
}

std::string EntityData::toString() const {
    std::string text = "entity type=" + std::to_string(mType) + " @ (" + toText(position.x()) +
                       ", " + toText(position.y()) + ")";
    for (const auto& [key, value] : mProperties) text += " " + key + "=" + textOf(value);
    return text;
}

// The type is left as it is.
void EntityData::dispose() {
    mProperties.clear();
    position.zero();
}

bool EntityData::hasNamedProperty(const std::string& name) const {
    return mProperties.contains(name);
}

void EntityData::setNamedProperty(const std::string& name, Value value) {
    mProperties[name] = std::move(value);
}

// Shared lookup for the three getters: on a miss it traces and returns null, which each getter
// turns into its default.
const EntityData::Value* EntityData::find(const std::string& name) const {
    const auto it = mProperties.find(name);
    if (it != mProperties.end()) return &it->second;
    platform::trace("EntityData.getNamedProperty(): Property \"" + name + "\" does not exist!");
    return nullptr;
}

int32_t EntityData::getNamedPropertyAsInteger(const std::string& name) const {
    const Value* value = find(name);
    if (!value) return 0;
    if (auto s = std::get_if<std::string>(value)) return utils::textToInt32(*s);
    if (auto d = std::get_if<double>(value)) return utils::toInt32(*d);
    if (auto b = std::get_if<bool>(value)) return *b ? 1 : 0;
    return 0;
}

std::string EntityData::getNamedPropertyAsString(const std::string& name) const {
    const Value* value = find(name);
    return value ? textOf(*value) : std::string();
}

bool EntityData::getNamedPropertyAsBoolean(const std::string& name) const {
    const Value* value = find(name);
    if (!value) return false;
    // Any non-empty text is true, including the stored text "false". A double is true unless it is
    // 0 or NaN.
    if (auto s = std::get_if<std::string>(value)) return !s->empty();
    if (auto d = std::get_if<double>(value)) return *d != 0.0 && !std::isnan(*d);
    if (auto b = std::get_if<bool>(value)) return *b;
    return false;
}

// Missing fields default to type 0 and x or y 0.0. Example: {"10","240","480","linkID:3"} gives
// type 10 at (240, 480), with linkID held as the string "3".
std::shared_ptr<EntityData> EntityData::fromDataArray(const std::vector<std::string>& fields) {
    auto entity = std::make_shared<EntityData>();
    if (!fields.empty()) entity->mType = utils::textToUint32(fields[0]);
    const double x = fields.size() > 1 ? utils::parseNumber(fields[1]) : 0.0;
    const double y = fields.size() > 2 ? utils::parseNumber(fields[2]) : 0.0;
    entity->position.setXY(x, y);
    for (std::size_t i = 3; i < fields.size(); ++i) {
        const auto pieces = utils::split(fields[i], ":");
        // Without a colon the key is stored with an empty variant, so hasNamedProperty is true but
        // the getters give 0, "" or false.
        if (pieces.size() > 1)
            entity->setNamedProperty(pieces[0], Value(pieces[1]));
        else
            entity->setNamedProperty(pieces[0], Value());
    }
    return entity;
}

}  // namespace kel::tilemap
