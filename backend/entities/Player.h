/*
 * Declares the Player entity: its class record and alias, an authType that the setter lets change
 * only while unset, and public access fixed at read. It also declares the static login operations
 * that pick the current player and authentication. logout is a guest login with the defaults.
 */
#pragma once

#include <optional>
#include <string>

#include "backend/entities/Entity.h"
#include "backend/utils/Json.h"

namespace backend::entities {

// The person using the installation, as the service knows it. The game
// only ever has a guest, created locally at the first start and kept.
class Player : public Entity {
public:
    // The owner id is taken from the id held at construction, and access starts at read.
    Player();

    static const EntityClass& classInfo();
    const EntityClass& getClass() const override { return classInfo(); }
    std::vector<EntityProperty> properties() const override;
    // Returned as the record alias.
    static constexpr const char* ALIAS = "Player";
    std::string recordAlias() const override { return ALIAS; }

    const std::optional<std::string>& authType() const { return mAuthType; }
    // Throws platform::Error when a value that is already set would change.
    void setAuthType(const std::optional<std::string>& value);
    // Throws platform::Error for any value but read.
    void setPublicAccess(const std::string& value) override;

    // Class operations.
    static std::shared_ptr<Player> current();
    // With every default this is a guest login, made locally without the service.
    static void login(const std::string& authType = "guest",
                      const std::optional<std::string>& authId = std::nullopt,
                      const std::optional<std::string>& authToken = std::nullopt,
                      const platform::Function& onComplete = nullptr,
                      const platform::Function& onError = nullptr);
    static void loginWithKey(const std::string& key, const platform::Function& onComplete,
                             const platform::Function& onError);
    static void loginWithEmail(const std::string& email, const platform::Function& onComplete,
                               const platform::Function& onError);
    static void loginWithEmailAndPassword(const std::string& email, const std::string& password,
                                          bool loginOnly, const platform::Function& onComplete,
                                          const platform::Function& onError);
    static void resetEmailPassword(const std::string& email, const platform::Function& onComplete,
                                   const platform::Function& onError);
    static void logout();
    // Reads authType (guest when missing), authId and authToken; "id" and "loginOnly" are sent
    // along when present.
    static void loginWithAuthData(utils::Json authData, const platform::Function& onComplete,
                                  const platform::Function& onError);

private:
    // Empty until set, and fixed after that.
    std::optional<std::string> mAuthType;
};

}  // namespace backend::entities
