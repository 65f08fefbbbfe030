/*
 * Forms the base of stored entities. A property table gives each member a name, a type, flags and
 * optional getter and setter. That table drives conversion to JSON in toObject and back in
 * refreshEntity. getType names each class once and records it in a type cache, which fromObject
 * searches to create an instance from a type name. Network operations build the URL
 * entities/<type>/<id> and send through the service, either directly or queued. A direct save that
 * meets a newer server version reloads, calls onConflict and writes again.
 */
#include "backend/entities/Entity.h"

#include <nlohmann/json.hpp>

#include <regex>

#include "backend/Backend.h"
#include "backend/HttpStatus.h"
#include "backend/QueueEvent.h"
#include "backend/RestService.h"
#include "backend/entities/Player.h"
#include "backend/utils/Callbacks.h"
#include "backend/utils/Format.h"
#include "backend/utils/Uid.h"
#include "backend/utils/Url.h"
#include "backend/utils/Values.h"
#include "platform/Errors.h"

namespace backend::entities {

using utils::Json;
using Type = EntityProperty::Type;

namespace {

Json optionalText(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json();
}

std::optional<std::string> readText(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return utils::toText(value);
}

utils::Date readDate(const Json& value) {
    return utils::DateUtil::parse(value.is_string() ? value.get<std::string>()
                                                    : utils::toText(value));
}

}  // namespace

// A new entity gets a fresh id and equal creation and update times. The current player, when there
// is one, becomes its owner; otherwise mOwnerId keeps its initial value.
Entity::Entity()
    : mId(utils::createUID()), mCreatedAt(utils::DateUtil::now()), mUpdatedAt(mCreatedAt) {
    // The entity clears, wipes or stores its game's contents when its dates and owner are passed
    // and stay as they are at the moment the id is created.
    if (auto player = Backend::currentPlayer()) mOwnerId = player->id();
}

std::map<std::string, const EntityClass*>& Entity::typeCache() {
    static std::map<std::string, const EntityClass*> cache;
    return cache;
}

// Order matters: toObject and refreshEntity both walk this list in order within each pass, so
// subclasses appending their own entries come after these.
std::vector<EntityProperty> Entity::properties() const {
    std::vector<EntityProperty> list;
    list.push_back(
        {"id", Type::Text, false, true, false, [](const Entity& e) { return Json(e.id()); },
         [](Entity& e, const Json& v) { e.setId(v.is_null() ? "" : utils::toText(v)); }});
    list.push_back({"ownerId", Type::Text, false, true, false,
                    [](const Entity& e) { return optionalText(e.ownerId()); },
                    [](Entity& e, const Json& v) { e.setOwnerId(readText(v)); }});
    list.push_back(
        {"publicAccess", Type::Text, false, true, false,
         [](const Entity& e) { return Json(e.publicAccess()); },
         [](Entity& e, const Json& v) { e.setPublicAccess(v.is_null() ? "" : utils::toText(v)); }});
    list.push_back({"createdAt", Type::Date, false, true, false,
                    [](const Entity& e) { return Json(e.createdAt()); },
                    [](Entity& e, const Json& v) { e.setCreatedAt(v.get<double>()); }});
    list.push_back({"updatedAt", Type::Date, false, true, false,
                    [](const Entity& e) { return Json(e.updatedAt()); },
                    [](Entity& e, const Json& v) { e.setUpdatedAt(v.get<double>()); }});
    list.push_back({"type", Type::Text, false, false, true,
                    [](const Entity& e) { return Json(e.type()); }, nullptr});
    return list;
}

std::string Entity::type() const {
    return getType(getClass());
}

void Entity::setId(const std::string& id) {
    // The pattern also accepts the empty string, so an empty id passes.
    static const std::regex allowed("[a-zA-Z0-9_-]*");
    if (!std::regex_match(id, allowed))
        throw platform::Error("Invalid id: use only alphanumeric characters, '-', and '_'.");
    mId = id;
}

void Entity::setPublicAccess(const std::string& value) {
    mPublicAccess = value;
}

std::string Entity::toString() const {
    return utils::formatString(
        "[Entity type=\"{0}\" id=\"{1}\" createdAt=\"{2}\" updatedAt=\"{3}\" ownerId=\"{4}\"]",
        std::vector<std::string>{type(), mId, utils::DateUtil::toString(mCreatedAt),
                                 utils::DateUtil::toString(mUpdatedAt), mOwnerId.value_or("null")});
}

Json Entity::filterDate(const EntityProperty& property, const Json& value) {
    // A null answer means no conversion, and toObject then keeps the raw value.
    if (property.type != Type::Date || !value.is_number()) return nullptr;
    return utils::DateUtil::toString(value.get<double>());
}

Json Entity::toObject() const {
    // Plain fields first, then accessors, each in declaration order.
    Json record = Json::object();
    const auto list = properties();
    for (bool fields : {true, false}) {
        for (const auto& property : list) {
            // Properties without a getter are skipped along with non-serialized ones.
            if (property.field != fields || property.nonSerialized || !property.get) continue;
            Json value = property.get(*this);
            Json filtered = filterDate(property, value);
            // A numeric Date value is written as DateUtil text; every other value is written
            // unchanged.
            record[property.name] = filtered.is_null() ? value : filtered;
        }
    }
    return record;
}

Json Entity::toRecordData() const {
    return toObject();
}

void Entity::fromRecordData(const Json& data) {
    refreshEntity(*this, data);
}

std::string Entity::getType(const EntityClass& entityClass) {
    auto& cache = typeCache();
    // Searches by class address, so a class seen before gets its cached name without working it
    // out again.
    for (const auto& [name, known] : cache)
        if (known == &entityClass) return name;
    std::string name = entityClass.declaredType;
    // A class derived from the player without a declared type is named ".player".
    if (name.empty() && entityClass.derivesFromPlayer) name = ".player";
    if (name.empty()) {
        // Otherwise the last segment of the qualified name is used: "game::Monster" gives
        // "Monster".
        const auto at = entityClass.qualifiedName.rfind("::");
        name = at == std::string::npos ? entityClass.qualifiedName
                                       : entityClass.qualifiedName.substr(at + 2);
    }
    // A name already mapped to another class now points to this one, and fromObject will create
    // this class for it.
    cache[name] = &entityClass;
    return name;
}

std::string Entity::createEntityURL(const std::string& type, const std::optional<std::string>& id) {
    return utils::createURL({"entities", type, id.value_or("")});
}

std::shared_ptr<Entity> Entity::fromObject(const std::string& type, const std::string& id,
                                           const Json& data) {
    // Null data, such as no cached copy, gives nullptr rather than an error.
    if (data.is_null()) return nullptr;
    auto found = typeCache().find(type);
    if (found == typeCache().end()) throw platform::Error("Entity type not recognized: " + type);
    auto entity = found->second->create();
    // The id argument is applied before the data, so an invalid id throws before any property is
    // touched.
    entity->setId(id);
    refreshEntity(*entity, data);
    return entity;
}

std::shared_ptr<Entity> Entity::fromCache(const std::string& type, const std::string& id,
                                          const std::optional<std::string>& eTag) {
    // The lookup is given null data and the optional entity tag; a null answer means no usable
    // cached copy.
    const Json cached = Backend::service()->getFromCache(createEntityURL(type, id), nullptr, eTag);
    if (cached.is_null()) return nullptr;
    return fromObject(type, id, cached);
}

void Entity::refreshEntity(Entity& entity, const Json& data) {
    // Anything other than an object is ignored, so a null body leaves the entity unchanged.
    if (!data.is_object()) return;
    const auto list = entity.properties();
    for (bool fields : {true, false})
        for (const auto& property : list)
            if (property.field == fields && property.writable && property.set)
                updateProperty(entity, data, property);
}

void Entity::updateProperty(Entity& entity, const Json& data, const EntityProperty& property) {
    // A key absent from the data leaves the property as it is, while a present null still reaches
    // the setter or readDate.
    if (!data.contains(property.name)) return;
    const Json& value = data[property.name];
    if (property.type == Type::Date)
        property.set(entity, Json(readDate(value)));
    else
        property.set(entity, value);
}

void Entity::load(const EntityClass& entityClass, const std::string& id,
                  const platform::Function& onComplete, const platform::Function& onError) {
    const std::string type = getType(entityClass);
    Backend::service()->request(
        HttpMethod::GET, createEntityURL(type, id), nullptr,
        platform::Function([type, id, onComplete](Json body, int status) {
            // fromObject gives nullptr for a null body. The flag tells whether the server answered
            // Not Modified.
            utils::execute(onComplete, fromObject(type, id, body),
                           status == HttpStatus::NOT_MODIFIED);
        }),
        platform::Function([type, id, onError](std::string error, int status, Json cached) {
            std::shared_ptr<Entity> entity;
            try {
                // The error callback gets the cached body as an entity when one exists and parses.
                entity = fromObject(type, id, cached);
            } catch (const std::exception&) {
                // A broken cached copy is no copy.
            }
            utils::execute(onError, error, status, entity);
        }));
}

void Entity::save(const platform::Function& onComplete, const platform::Function& onError) {
    save(shared_from_this(), onComplete, onError);
}

void Entity::save(const std::shared_ptr<Entity>& entity, const platform::Function& onComplete,
                  const platform::Function& onError) {
    const std::string path = createEntityURL(entity->type(), entity->id());
    Backend::service()->request(
        HttpMethod::PUT, path, entity->toObject(),
        platform::Function([entity, onComplete](Json body) {
            // After a successful write the server's timestamps replace the local ones. readDate
            // throws on a malformed timestamp before onComplete runs.
            entity->setCreatedAt(readDate(body["createdAt"]));
            entity->setUpdatedAt(readDate(body["updatedAt"]));
            utils::execute(onComplete, entity);
        }),
        platform::Function([entity, onComplete, onError](std::string error, int status,
                                                         Json cached) {
            if (status != HttpStatus::PRECONDITION_FAILED) {
                // Every other error reaches onError with the raw cached body, not an entity.
                utils::execute(onError, error, status, cached);
                return;
            }
            // The server holds a newer version: merge it and write again.
            load(entity->getClass(), entity->id(),
                 platform::Function([entity, onComplete, onError](std::shared_ptr<Entity> remote) {
                     // By default onConflict changes nothing, so the same local data is sent again
                     // after the reload.
                     entity->onConflict(remote);
                     save(entity, onComplete, onError);
                 }),
                 platform::Function(
                     [onError](std::string loadError, int loadStatus, std::shared_ptr<Entity> e) {
                         // A failed reload reports the reload's error and status, not the original
                         // conflict.
                         utils::execute(onError, loadError, loadStatus, e);
                     }));
        }));
}

void Entity::saveQueued() {
    saveQueued(shared_from_this());
}

void Entity::saveQueued(const std::shared_ptr<Entity>& entity) {
    auto service = Backend::service();
    const std::string path = createEntityURL(entity->type(), entity->id());
    // The listener sits in a shared slot so it can remove itself. Listeners are known by identity,
    // so the very Function that was added must be passed to removeEventListener.
    auto holder = std::make_shared<platform::Function>();
    *holder = platform::Function([service, holder, entity, path] {
        // Runs once, on the first queueProcessed event heard after the listener is added.
        service->removeEventListener(QueueEvent::QUEUE_PROCESSED, *holder);
        *holder = platform::Function();
        const Json cached = service->getFromCache(path);
        // Timestamps are taken from the cache only when both keys are present. Errors are
        // swallowed, so createdAt may change even when updatedAt then fails.
        if (cached.is_object() && cached.contains("createdAt") && cached.contains("updatedAt")) {
            try {
                entity->setCreatedAt(readDate(cached["createdAt"]));
                entity->setUpdatedAt(readDate(cached["updatedAt"]));
            } catch (const std::exception&) {
            }
        }
    });
    service->requestQueued(HttpMethod::PUT, path, entity->toObject());
    service->addEventListener(QueueEvent::QUEUE_PROCESSED, *holder);
}

void Entity::refresh(const platform::Function& onComplete, const platform::Function& onError) {
    refresh(shared_from_this(), onComplete, onError);
}

void Entity::refresh(const std::shared_ptr<Entity>& entity, const platform::Function& onComplete,
                     const platform::Function& onError) {
    Backend::service()->request(
        HttpMethod::GET, createEntityURL(entity->type(), entity->id()), nullptr,
        platform::Function([entity, onComplete](Json body, int status) {
            // Unlike load, updates this same instance in place and hands it back.
            refreshEntity(*entity, body);
            utils::execute(onComplete, entity, status == HttpStatus::NOT_MODIFIED);
        }),
        onError);
}

void Entity::destroy(const platform::Function& onComplete, const platform::Function& onError) {
    auto self = shared_from_this();
    // Wraps onComplete so it receives this entity, kept alive by self until the answer arrives.
    destroy(getClass(), mId,
            platform::Function([self, onComplete] { utils::execute(onComplete, self); }), onError);
}

void Entity::destroy(const EntityClass& entityClass, const std::string& id,
                     const platform::Function& onComplete, const platform::Function& onError) {
    Backend::service()->request(
        HttpMethod::DELETE, createEntityURL(getType(entityClass), id), nullptr,
        platform::Function([onComplete] { utils::execute(onComplete); }), onError);
}

void Entity::destroyQueued() {
    destroyQueued(getClass(), mId);
}

void Entity::destroyQueued(const EntityClass& entityClass, const std::string& id) {
    // Only queues the delete; nothing here reports its outcome.
    Backend::service()->requestQueued(HttpMethod::DELETE,
                                      createEntityURL(getType(entityClass), id));
}

// By default the remote copy is ignored and the local values stand.
void Entity::onConflict(const std::shared_ptr<Entity>& /*remote*/) {}

}  // namespace backend::entities
