/*
 * Logs the game's player in and out, and gives the Player entity its extra rules. Each login
 * method builds an authData object and ends in loginWithAuthData. A guest is made locally at once;
 * any other type is sent to the service's "authenticate" request. On success, finishLogin clears
 * the backend cache, makes the player current and stores an Authentication built from the auth
 * data. On failure, the authentication held before the call is put back. The Player keeps an
 * authType that can be set once, and its public access stays at read.
 */
#include "backend/entities/Player.h"

#include <nlohmann/json.hpp>

#include "backend/Backend.h"
#include "backend/HttpStatus.h"
#include "backend/RestService.h"
#include "backend/entities/Authentication.h"
#include "backend/utils/Callbacks.h"
#include "backend/utils/Values.h"
#include "platform/Errors.h"

namespace backend::entities {

using utils::Json;

// Copies whatever id the new entity has at this point into its owner id, and starts public access
// at read through the base setter.
Player::Player() {
    setOwnerId(id());
    Entity::setPublicAccess(Access::READ);
}

const EntityClass& Player::classInfo() {
    // One class record is shared by all calls; its factory makes a plain Player, and the
    // player-class flag is false.
    static const EntityClass info{"backend.entities::Player", ".player", false,
                                  [] { return std::make_shared<Player>(); }};
    return info;
}

std::vector<EntityProperty> Player::properties() const {
    auto list = Entity::properties();
    // Adds authType after the base's properties, as a text accessor that is writable and
    // serialized.
    list.push_back({"authType", EntityProperty::Type::Text, false, true, false,
                    [](const Entity& e) {
                        const auto& type = static_cast<const Player&>(e).authType();
                        // An unset type reads as JSON null.
                        return type ? Json(*type) : Json();
                    },
                    [](Entity& e, const Json& v) {
                        // Null clears the value and any other JSON goes through toText;
                        // setAuthType still refuses a change once a value is set.
                        static_cast<Player&>(e).setAuthType(
                            v.is_null() ? std::nullopt
                                        : std::optional<std::string>(utils::toText(v)));
                    }});
    return list;
}

void Player::setAuthType(const std::optional<std::string>& value) {
    // Once set, only the same value passes: a guest given "key" throws, and so does going back to
    // unset. An unset type takes any value.
    if (mAuthType && mAuthType != value)
        throw platform::Error("Cannot change the authentication type of a Player entity.");
    mAuthType = value;
}

void Player::setPublicAccess(const std::string& value) {
    // Any value but read throws; read is passed on to the base.
    if (value != Access::READ)
        throw platform::Error("Cannot change access rights of a Player entity.");
    Entity::setPublicAccess(value);
}

std::shared_ptr<Player> Player::current() {
    return Backend::currentPlayer();
}

void Player::login(const std::string& authType, const std::optional<std::string>& authId,
                   const std::optional<std::string>& authToken,
                   const platform::Function& onComplete, const platform::Function& onError) {
    Json data = Json::object();
    data["authType"] = authType;
    // A missing id or token is sent as JSON null rather than left out.
    data["authId"] = authId ? Json(*authId) : Json();
    data["authToken"] = authToken ? Json(*authToken) : Json();
    loginWithAuthData(std::move(data), onComplete, onError);
}

void Player::loginWithKey(const std::string& key, const platform::Function& onComplete,
                          const platform::Function& onError) {
    login(AuthenticationType::KEY, key, std::nullopt, onComplete, onError);
}

void Player::loginWithEmail(const std::string& email, const platform::Function& onComplete,
                            const platform::Function& onError) {
    // The installation id is sent as the token. The wrapped error callback gets a third argument,
    // true only when the status is forbidden.
    login(AuthenticationType::EMAIL, email, Backend::installationID(), onComplete,
          platform::Function([onError](std::string error, int status) {
              utils::execute(onError, error, status, status == HttpStatus::FORBIDDEN);
          }));
}

void Player::loginWithEmailAndPassword(const std::string& email, const std::string& password,
                                       bool loginOnly, const platform::Function& onComplete,
                                       const platform::Function& onError) {
    Json data = Json::object();
    data["authType"] = AuthenticationType::EMAIL_AND_PASSWORD;
    data["authId"] = email;
    data["authToken"] = password;
    data["loginOnly"] = loginOnly;
    loginWithAuthData(
        std::move(data), onComplete, platform::Function([onError](std::string error, int status) {
            utils::execute(onError, error, status, status == HttpStatus::UNAUTHORIZED);
        }));
}

void Player::resetEmailPassword(const std::string& email, const platform::Function& onComplete,
                                const platform::Function& onError) {
    Backend::service()->request(HttpMethod::POST, "resetPassword", Json{{"email", email}},
                                onComplete, onError);
}

void Player::logout() {
    // With the defaults this is a guest login: no request is made, and a fresh local guest
    // replaces the current player.
    login();
}

namespace {

std::optional<std::string> textOf(const Json& data, const char* key) {
    // A missing key and a JSON null both give no value.
    if (!data.contains(key) || data[key].is_null()) return std::nullopt;
    return utils::toText(data[key]);
}

void finishLogin(const std::shared_ptr<Player>& player, const Json& data, bool tokenIsSecret,
                 const platform::Function& onComplete) {
    // Cached data is cleared before the new player becomes current.
    Backend::clearCache();
    Backend::setCurrentPlayer(player);
    auto authentication = std::make_shared<Authentication>(
        player->id(), textOf(data, "authType").value_or(AuthenticationType::GUEST),
        textOf(data, "authId"), textOf(data, "authToken"));
    authentication->tokenIsSecret = tokenIsSecret;
    Backend::setAuthentication(authentication);
    utils::execute(onComplete, player);
}

}  // namespace

void Player::loginWithAuthData(Json authData, const platform::Function& onComplete,
                               const platform::Function& onError) {
    Backend::checkInitialized();
    // Kept so that every failure path can restore it.
    auto previous = Backend::authentication();
    const std::string authType = textOf(authData, "authType").value_or(AuthenticationType::GUEST);

    if (authType == AuthenticationType::GUEST) {
        // A guest needs no server: a new instance of the configured player class is tagged guest
        // and logged in at once, with a non-secret token.
        auto player = std::dynamic_pointer_cast<Player>(Backend::playerClass().create());
        player->setAuthType(std::string(AuthenticationType::GUEST));
        finishLogin(player, authData, false, onComplete);
        return;
    }

    auto current = Backend::currentPlayer();
    // A current guest's id goes along as "id" in the request.
    if (current && current->authType() == std::string(AuthenticationType::GUEST))
        authData["id"] = current->id();
    Backend::service()->request(
        HttpMethod::POST, "authenticate", authData,
        platform::Function([authData, authType, onComplete, onError, previous](Json body) mutable {
            // A password token is secret, but a truthy token in the response replaces the sent one
            // and is not secret. Example: an email-and-password login answered with
            // {"id":"p1","authToken":"t"} stores token "t", not secret.
            bool tokenIsSecret = authType == AuthenticationType::EMAIL_AND_PASSWORD;
            if (body.is_object() && body.contains("authToken") &&
                utils::isTruthy(body["authToken"])) {
                authData["authToken"] = body["authToken"];
                tokenIsSecret = false;
            }
            std::shared_ptr<Player> player;
            try {
                // Without an object body, the id is empty and the entity data is null.
                const std::string id = body.is_object() ? textOf(body, "id").value_or("") : "";
                player = std::dynamic_pointer_cast<Player>(Entity::fromObject(
                    Entity::getType(Backend::playerClass()), id,
                    body.is_object() && body.contains("entity") ? body["entity"] : Json()));
            } catch (const std::exception& e) {
                Backend::setAuthentication(previous);
                // The request itself succeeded, so the error carries status OK.
                utils::execute(onError,
                               std::string("Invalid response from Backend server: ") + e.what(),
                               HttpStatus::OK);
                return;
            }
            // A result that is not a Player is refused as well.
            if (!player) {
                Backend::setAuthentication(previous);
                utils::execute(onError,
                               std::string("Invalid response from Backend server: no player"),
                               HttpStatus::OK);
                return;
            }
            finishLogin(player, authData, tokenIsSecret, onComplete);
        }),
        platform::Function([previous, onError](std::string error, int status) {
            // Transport or server errors restore the previous authentication and pass the error
            // and status on.
            Backend::setAuthentication(previous);
            utils::execute(onError, error, status);
        }));
    // Cleared once the request is issued; the callbacks set either the new authentication or the
    // previous one.
    Backend::setAuthentication(nullptr);
}

}  // namespace backend::entities
