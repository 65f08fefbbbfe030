#pragma once

#include <memory>
#include <optional>
#include <string>

#include "backend/utils/Json.h"
#include "backend/utils/Records.h"

namespace backend::entities {

// The authentication types a login can use. Constants only.
class AuthenticationType {
public:
    AuthenticationType();  // always throws: "This class cannot be instantiated."
    static constexpr const char* GUEST = "guest";
    static constexpr const char* KEY = "key";
    static constexpr const char* EMAIL = "email";
    static constexpr const char* EMAIL_AND_PASSWORD = "emailPwd";
};

// What other players may do with an entity. Constants only.
class Access {
public:
    Access();  // always throws: "This class cannot be instantiated."
    static constexpr const char* NONE = "";
    static constexpr const char* READ = "r";
    static constexpr const char* READ_WRITE = "rw";
};

// The credentials every request carries for the current player.
class Authentication : public utils::Record {
public:
    Authentication(std::string playerId = "unknown", std::string type = AuthenticationType::GUEST,
                   std::optional<std::string> id = std::nullopt,
                   std::optional<std::string> token = std::nullopt);

    std::string playerId;
    std::string type;
    std::optional<std::string> id;
    std::optional<std::string> token;
    // The token is the user's password (an e-mail-and-password login the
    // service answered without a token of its own). Such a token is kept in
    // memory only: it is never written to a local store.
    bool tokenIsSecret = false;

    std::shared_ptr<Authentication> clone() const;

    static constexpr const char* ALIAS = "Authentication";
    std::string recordAlias() const override { return ALIAS; }
    utils::Json toRecordData() const override;
    void fromRecordData(const utils::Json& data) override;
};

}  // namespace backend::entities
