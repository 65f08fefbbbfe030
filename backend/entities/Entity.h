#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/utils/DateUtil.h"
#include "backend/utils/Json.h"
#include "backend/utils/Records.h"
#include "platform/Function.h"
#include "platform/Object.h"

namespace backend::entities {

class Entity;

// What the client knows of an entity class: how to make one, its qualified
// name, the type name it declares (if any) and whether it is a player class.
struct EntityClass {
    std::string qualifiedName;
    std::string declaredType;
    bool derivesFromPlayer = false;
    std::function<std::shared_ptr<Entity>()> create;
};

// One public property of an entity class, as the records are built from.
struct EntityProperty {
    enum class Type { Text, Integer, Number, Boolean, Date, Array, Object };
    std::string name;
    Type type = Type::Text;
    bool field = false;  // a plain field; otherwise an accessor
    bool writable = true;
    bool nonSerialized = false;
    std::function<utils::Json(const Entity&)> get;
    std::function<void(Entity&, const utils::Json&)> set;
};

// The base of every object the service stores for the game: a type name, an
// id, an owner, a public-access mark and the server's times. An entity turns
// itself into a plain record and back through its class's property table,
// and can be loaded, saved, refreshed and deleted directly or queued.
class Entity : public utils::Record, public std::enable_shared_from_this<Entity> {
public:
    ~Entity() override = default;

    virtual const EntityClass& getClass() const = 0;
    // The public properties: the base's six, then a subclass's own.
    virtual std::vector<EntityProperty> properties() const;

    virtual std::string toString() const;
    virtual void save(const platform::Function& onComplete, const platform::Function& onError);
    virtual void saveQueued();
    virtual void refresh(const platform::Function& onComplete, const platform::Function& onError);
    virtual void destroy(const platform::Function& onComplete, const platform::Function& onError);
    virtual void destroyQueued();
    // A save met a newer version on the server; the base keeps its own data.
    virtual void onConflict(const std::shared_ptr<Entity>& remote);
    virtual utils::Json toObject() const;

    std::string type() const;
    const std::string& id() const { return mId; }
    void setId(const std::string& id);
    const std::optional<std::string>& ownerId() const { return mOwnerId; }
    void setOwnerId(std::optional<std::string> value) { mOwnerId = std::move(value); }
    const std::string& publicAccess() const { return mPublicAccess; }
    virtual void setPublicAccess(const std::string& value);
    utils::Date createdAt() const { return mCreatedAt; }
    void setCreatedAt(utils::Date value) { mCreatedAt = value; }
    utils::Date updatedAt() const { return mUpdatedAt; }
    void setUpdatedAt(utils::Date value) { mUpdatedAt = value; }

    // Class operations.
    static void load(const EntityClass& entityClass, const std::string& id,
                     const platform::Function& onComplete, const platform::Function& onError);
    static void save(const std::shared_ptr<Entity>& entity, const platform::Function& onComplete,
                     const platform::Function& onError);
    static void saveQueued(const std::shared_ptr<Entity>& entity);
    static void refresh(const std::shared_ptr<Entity>& entity, const platform::Function& onComplete,
                        const platform::Function& onError);
    static void destroy(const EntityClass& entityClass, const std::string& id,
                        const platform::Function& onComplete, const platform::Function& onError);
    static void destroyQueued(const EntityClass& entityClass, const std::string& id);
    static std::shared_ptr<Entity> fromObject(const std::string& type, const std::string& id,
                                              const utils::Json& data);
    static std::shared_ptr<Entity> fromCache(const std::string& type, const std::string& id,
                                             const std::optional<std::string>& eTag = std::nullopt);
    static void refreshEntity(Entity& entity, const utils::Json& data);
    static void updateProperty(Entity& entity, const utils::Json& data,
                               const EntityProperty& property);
    static std::string createEntityURL(const std::string& type,
                                       const std::optional<std::string>& id = std::nullopt);
    // The date-time text of a date property's value (null for others).
    static utils::Json filterDate(const EntityProperty& property, const utils::Json& value);
    static std::string getType(const EntityClass& entityClass);

    // Stored in local stores as a typed record (the entity record).
    utils::Json toRecordData() const override;
    void fromRecordData(const utils::Json& data) override;

protected:
    Entity();

private:
    static std::map<std::string, const EntityClass*>& typeCache();

    std::string mId;
    std::optional<std::string> mOwnerId;
    std::string mPublicAccess;
    utils::Date mCreatedAt;
    utils::Date mUpdatedAt;
};

}  // namespace backend::entities
