/*
 * Holds constant-only classes that refuse construction, plus the player credentials record and its
 * conversion to and from stored data. toRecordData writes an absent id or token as null. It also
 * writes null for a token marked secret, so a password stays in memory. fromRecordData reads back
 * only string values, falls back to "unknown" and the guest type, and always clears the secret
 * flag.
 */
#include "backend/entities/Authentication.h"

#include <nlohmann/json.hpp>

#include "backend/utils/Json.h"
#include "platform/Errors.h"

namespace backend::entities {

AuthenticationType::AuthenticationType() {
    throw platform::Error("This class cannot be instantiated.");
}

Access::Access() {
    throw platform::Error("This class cannot be instantiated.");
}

Authentication::Authentication(std::string playerId, std::string type,
                               std::optional<std::string> id, std::optional<std::string> token)
    : playerId(std::move(playerId)),
      type(std::move(type)),
      id(std::move(id)),
      token(std::move(token)) {}

std::shared_ptr<Authentication> Authentication::clone() const {
    // Copies every member, tokenIsSecret included, so a clone of a password login also keeps its
    // token out of storage.
    return std::make_shared<Authentication>(*this);
}

namespace {
utils::Json optionalText(const std::optional<std::string>& text) {
    return text ? utils::Json(*text) : utils::Json();
}
std::optional<std::string> readOptional(const utils::Json& data, const char* key) {
    // A key holding a non-string value, such as a number, reads as absent just like a missing key.
    if (!data.contains(key) || !data[key].is_string()) return std::nullopt;
    return data[key].get<std::string>();
}
}  // namespace

utils::Json Authentication::toRecordData() const {
    return utils::Json{{"playerId", playerId},
                       {"type", type},
                       {"id", optionalText(id)},
                       {"token", tokenIsSecret ? utils::Json() : optionalText(token)}};
}

void Authentication::fromRecordData(const utils::Json& data) {
    // The defaults match the constructor's, so an empty record gives the same credentials as a
    // default Authentication.
    playerId = readOptional(data, "playerId").value_or("unknown");
    type = readOptional(data, "type").value_or(AuthenticationType::GUEST);
    id = readOptional(data, "id");
    token = readOptional(data, "token");
    // A token read back came from storage, so it is never treated as the password.
    tokenIsSecret = false;
}

}  // namespace backend::entities
