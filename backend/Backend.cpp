/*
 * Implements the static client of the scores and analytics service. `initWithBaseURL` opens or
 * reuses a transport and a client store for each game, and reads the stored player, authentication
 * and session records back from that store. It then hooks the native activate and deactivate
 * events and starts a fresh game session that carries the previous session's log. Log calls go to
 * the trace and into the live session, whose writes the store batches. Deactivation pauses the
 * session and flushes; reactivation resumes or restarts it depending on how long the app was away.
 */
#include "backend/Backend.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "backend/GameSession.h"
#include "backend/HttpStatus.h"
#include "backend/RestService.h"
#include "backend/SharedObjectPool.h"
#include "backend/StoreUpkeep.h"
#include "backend/entities/Authentication.h"
#include "backend/entities/Player.h"
#include "backend/utils/Callbacks.h"
#include "backend/utils/Format.h"
#include "backend/utils/Records.h"
#include "backend/utils/Uid.h"
#include "backend/utils/Url.h"
#include "backend/utils/Values.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/NativeStage.h"
#include "platform/Trace.h"
#include "platform/store/OutsideJson.h"

namespace backend {

using entities::Authentication;
using entities::Player;
using Json = Backend::Json;

bool Backend::sInitialized = false;
std::optional<std::string> Backend::sGameID, Backend::sGameKey, Backend::sGameVersion;
std::shared_ptr<RestService> Backend::sRestService;
std::shared_ptr<platform::SharedObject> Backend::sPersistentData;
// Clock time in milliseconds of the last deactivation (`onActivate` divides the difference by
// 1000). It is 0 until the first deactivation, so an activation before any deactivation counts as
// a long absence.
double Backend::sDeactivatedAt = 0;
bool Backend::sTraceLogs = true;
bool Backend::sReportAnalytics = true;
const entities::EntityClass* Backend::sPlayerClass = nullptr;
std::shared_ptr<GameSession> Backend::sSession;
std::shared_ptr<Player> Backend::sCurrentPlayer;
std::shared_ptr<Authentication> Backend::sAuthentication;
// Listener tokens, valid only on the stage kept in `sActivationStage`; both are cleared together
// when monitoring is switched off.
std::vector<int> Backend::sActivationTokens;
platform::NativeStage* Backend::sActivationStage = nullptr;

namespace {

// Lets the record reader rebuild stored sessions, authentications and players by their aliases. It
// runs on every initialisation, before any stored record is read.
void registerRecordClasses() {
    utils::registerClassAlias(GameSession::ALIAS, [] { return std::make_shared<GameSession>(); });
    utils::registerClassAlias(Authentication::ALIAS,
                              [] { return std::make_shared<Authentication>(); });
    utils::registerClassAlias(Player::ALIAS, [] { return std::make_shared<Player>(); });
}

}  // namespace

Backend::Backend() {
    throw platform::Error("This class cannot be instantiated.");
}

void Backend::init(const std::string& gameID, const std::string& gameKey,
                   const std::string& gameVersion) {
    // The service address is looked up each time, from the environment, the settings file or the
    // loopback default.
    initWithBaseURL(gameID, gameKey, gameVersion, BackendSettings::baseURL());
}

void Backend::initWithBaseURL(const std::string& gameID, const std::string& gameKey,
                              const std::string& gameVersion, const std::string& baseURL) {
    // A second init without `shutdown` in between throws; after `shutdown` a new init is allowed.
    if (sInitialized) throw platform::Error("Backend is already initialized!");
    if (gameID.empty() || gameKey.empty() || gameVersion.empty() || baseURL.empty())
        throw platform::ArgumentError("All arguments must have a value");
    platform::SharedObject::preventBackup = true;
    registerRecordClasses();

    // The transport and the client store first: if either cannot be opened
    // the client stays uninitialised, and later calls fail with its message
    // rather than reach a missing transport.
    if (!(sRestService && sRestService->url() == baseURL && sRestService->gameID() == gameID &&
          sRestService->gameKey() == gameKey && sPersistentData)) {
        // The old transport and store are reused only when the address, id and key all match and a
        // store is still open. That holds after `shutdown` but not after `resetForRestart`; on
        // reuse the live player, authentication and session are kept rather than read back.
        auto service = std::make_shared<RestService>(baseURL, gameID, gameKey);
        // The store is named after the game, e.g. "Backend.mygame". Both objects are built before
        // either static is replaced.
        auto store = platform::SharedObject::getLocal("Backend." + gameID);
        sRestService = std::move(service);
        sPersistentData = std::move(store);
        // Log calls change the session often: its writes are batched, and the
        // live session is put into the store just before each write.
        sPersistentData->setWriteDelay(CLIENT_STORE_WRITE_DELAY);
        // The hook serialises whichever session is live at write time, so `storeSession` only
        // marks the store changed. With no live session the hook leaves the stored value as it is.
        sPersistentData->setBeforeWrite([store = sPersistentData.get()] {
            if (sSession) store->set("session", utils::writeRecord(*sSession));
        });
        sCurrentPlayer = readStored<Player>("currentPlayer");
        sAuthentication = readStored<Authentication>("authentication");
        // The replaced session is paused so its one-second timer stops counting.
        if (sSession) sSession->pause();
        sSession = readStored<GameSession>("session");
    }
    // Listeners are added on each initialisation and removed again in `shutdown`.
    monitorNativeApplicationEvents(true);
    SharedObjectPool::startAutoCleanup(20);
    // Must be set before `startNewGameSession`, which reads `installationID` and, with analytics
    // on, `Backend::service`; both throw while uninitialised.
    sInitialized = true;
    sGameID = gameID;
    sGameKey = gameKey;
    sGameVersion = gameVersion;
    // A login starts when either the player or the authentication is missing.
    if (!sCurrentPlayer || !sAuthentication) Player::login();
    sRestService->setAlwaysFail(false);
    // The stored session, if any, becomes the previous session: its times, duration and log go
    // into the new session's start record.
    startNewGameSession();
    // Logged after the new session exists, so the message lands in its log.
    logInfo("Game started");
}

// Keeps the transport and client store open. A later init with the same address and keys reuses
// them, and `session`, `currentPlayer` and `authentication` stay readable meanwhile.
void Backend::shutdown() {
    if (!sInitialized) return;
    monitorNativeApplicationEvents(false);
    if (sSession) sSession->pause();
    // Flushes while still initialised; once `sInitialized` is false, `flushLocalData` would only
    // log a warning.
    flushLocalData(0);
    sGameID.reset();
    sGameKey.reset();
    sGameVersion.reset();
    sInitialized = false;
}

// Shuts down first, so the batched store contents are written before the objects are dropped.
void Backend::resetForRestart() {
    if (sInitialized) shutdown();
    if (sSession) sSession->pause();
    sRestService.reset();
    sPersistentData.reset();
    sSession.reset();
    sCurrentPlayer.reset();
    sAuthentication.reset();
    sDeactivatedAt = 0;
    SharedObjectPool::stopAutoCleanup();
    SharedObjectPool::purgePool();
}

// A missing key gives null with no side effects. A value that does not parse as T is copied aside
// and its key cleared, so the next start does not meet it again.
template <class T>
std::shared_ptr<T> Backend::readStored(const std::string& key) {
    const Json stored = sPersistentData->get(key);
    if (stored.is_null()) return nullptr;
    auto record = utils::readRecordAs<T>(stored);
    if (!record) {
        StoreUpkeep::setAsideBroken(sPersistentData->name(), key, stored, "unreadable record");
        sPersistentData->set(key, nullptr);
    }
    return record;
}

// The current session is handed over as the previous one; on a first run `installationID` creates
// and flushes a new id here.
void Backend::startNewGameSession() {
    sSession =
        GameSession::start(*sGameID, *sGameVersion, installationID(), sReportAnalytics, sSession);
    storeSession();
}

void Backend::storeSession() {
    if (!sPersistentData) return;
    // With a session, the write delay applies. Without one, the stored value is set to null.
    if (sSession)
        sPersistentData->markChanged();
    else
        sPersistentData->set("session", Json());
}

void Backend::monitorNativeApplicationEvents(bool enable) {
    auto* stage = platform::NativeStage::current();
    if (!enable) {
        // Tokens belong to the stage they were added to.
        if (stage && stage == sActivationStage)
            for (int token : sActivationTokens) stage->removeEventListener(token);
        // When the current stage is not the one that got the listeners, the tokens are dropped
        // without removal.
        sActivationTokens.clear();
        sActivationStage = nullptr;
        return;
    }
    // Without a native application there is no activation handling.
    if (!stage) return;
    sActivationStage = stage;
    sActivationTokens.push_back(stage->addEventListener(
        platform::NativeEventType::ACTIVATE, [](const platform::NativeEvent&) { onActivate(); }));
    sActivationTokens.push_back(
        stage->addEventListener(platform::NativeEventType::DEACTIVATE,
                                [](const platform::NativeEvent&) { onDeactivate(); }));
}

void Backend::onDeactivate() {
    logInfo("Game deactivated");
    // Recorded for `onActivate` to measure the absence.
    sDeactivatedAt = platform::Clock::now();
    if (sSession) sSession->pause();
    // The zero-size flush writes the batched store and the transport now rather than after the
    // write delay.
    flushLocalData(0);
}

void Backend::onActivate() {
    // Example: away 20 minutes gives 1,200,000 ms, which is 1200 s, above 900, so a new session
    // starts. Away 5 minutes gives 300 s, so the queue is retried and the old session resumes.
    const double secondsAway = (platform::Clock::now() - sDeactivatedAt) / 1000;
    if (secondsAway > MAX_SESSION_INTERRUPTION_TIME) {
        startNewGameSession();
        logInfo("Game activated (long interruption - starting new Backend session)");
    } else {
        sRestService->processQueue();
        if (sSession) sSession->start();
        logInfo("Game activated (short interruption - continuing Backend session)");
    }
}

void Backend::log(const std::vector<std::string>& pieces) {
    if (!sTraceLogs) return;
    std::string line;
    // Joins with single spaces: {"[Info]", "Game started"} traces "[Info] Game started".
    for (const auto& piece : pieces) line += (line.empty() ? "" : " ") + piece;
    platform::trace(line);
}

void Backend::logInfo(const std::string& message, const std::vector<std::string>& args) {
    const std::string text = utils::formatString(message, args);
    log({"[Info]", text});
    // Before init or after `shutdown`, messages reach only the trace.
    if (sInitialized && sSession) {
        sSession->logInfo(text);
        storeSession();
    }
}

void Backend::logWarning(const std::string& message, const std::vector<std::string>& args) {
    const std::string text = utils::formatString(message, args);
    log({"[Warning]", text});
    if (sInitialized && sSession) {
        sSession->logWarning(text);
        storeSession();
    }
}

void Backend::logError(const platform::Error& error, const std::optional<std::string>& message,
                       const std::vector<std::string>& args) {
    // Only a missing message falls back to the error's own message. A given one, even an empty
    // one, is kept, and only a non-empty one is formatted.
    std::optional<std::string> text = message;
    if (text && !text->empty()) text = utils::formatString(*text, args);
    if (!text) text = error.message();
    log({"[Error]", error.name() + ":", *text});
    if (sInitialized && sSession) {
        // No stack traces are kept for C++ exceptions.
        sSession->logError(error.name(), text, std::nullopt);
        storeSession();
    }
}

void Backend::logError(const std::string& error, const std::optional<std::string>& message,
                       const std::vector<std::string>& args) {
    std::optional<std::string> text = message;
    if (text && !text->empty()) text = utils::formatString(*text, args);
    // The trace reads "name: text", or just the name when the message is missing or empty.
    log({"[Error]", text && !text->empty() ? error + ": " + *text : error});
    if (sInitialized && sSession) {
        sSession->logError(error, text, std::nullopt);
        storeSession();
    }
}

void Backend::logEvent(const std::string& name) {
    logEvent(name, Json());
}

void Backend::logEvent(const std::string& name, const Json& properties) {
    // Unlike the other log calls, events are recorded whenever a store and a session exist, even
    // after `shutdown`.
    if (sPersistentData && sSession) {
        sSession->logEvent(name, properties);
        storeSession();
    }
    // e.g. name "level" with {"n":3} traces `[Event] level: {"n":3}`.
    log({"[Event]", properties.is_null() ? name : name + ": " + properties.dump()});
}

void Backend::postScore(const std::string& leaderboardID, int32_t score,
                        const std::string& playerName) {
    checkInitialized();
    const std::string path = utils::createURL({"leaderboards", leaderboardID});
    // Queued, so the score waits on the device until the service accepts it.
    sRestService->requestQueued(HttpMethod::POST, path,
                                Json{{"playerName", playerName}, {"value", score}});
}

std::optional<std::vector<Score>> Backend::scoreList(const Json& raw) {
    // A non-array gives no list. An array with no usable elements gives an empty list, which
    // callers can tell apart from none.
    if (!raw.is_array()) return std::nullopt;
    std::vector<Score> scores;
    for (const auto& element : raw) {
        // An element without a date cannot be a score; the service always
        // sends one, so such an element is skipped.
        if (!element.is_object() || !element.contains("createdAt") ||
            element["createdAt"].is_null())
            continue;
        scores.push_back(Score::fromObject(element));
    }
    return scores;
}

void Backend::loadScores(const std::string& leaderboardID, const Json& scope,
                         const platform::Function& onComplete, const platform::Function& onError) {
    checkInitialized();
    const std::string path = utils::createURL({"leaderboards", leaderboardID});
    Json query = Json::object();
    // A text scope becomes the "t" parameter and an array of ids becomes "p"; any other value
    // throws before a request is sent.
    if (scope.is_string())
        query["t"] = scope;
    else if (scope.is_array())
        query["p"] = scope;
    else
        throw platform::ArgumentError(std::string("Invalid scope: must be 'TimeScope' String or ") +
                                      "Array of PlayerIDs");
    sRestService->request(HttpMethod::GET, path, query, platform::Function([onComplete](Json body) {
                              utils::execute(onComplete, scoreList(body));
                          }),
                          platform::Function([onError](std::string error, int, Json cached) {
                              std::optional<std::vector<Score>> scores;
                              // An exception while reading the cached body leaves `scores` empty,
                              // and `onError` still runs.
                              try {
                                  scores = scoreList(cached);
                              } catch (const std::exception&) {
                                  // A broken cached answer is no list.
                              }
                              utils::execute(onError, error, scores);
                          }));
}

void Backend::getTime(const platform::Function& onComplete, const platform::Function& onError) {
    checkInitialized();
    sRestService->request(
        HttpMethod::GET, "time", nullptr, platform::Function([onComplete](Json body) {
            // A body without "time" hands a null value's text to the date parse.
            const Json time = body.is_object() && body.contains("time") ? body["time"] : Json();
            utils::execute(onComplete, utils::DateUtil::parse(utils::toText(time)));
        }),
        onError);
}

void Backend::processQueue() {
    checkInitialized();
    sRestService->processQueue();
}

void Backend::clearQueue() {
    checkInitialized();
    sRestService->clearQueue();
}

void Backend::clearCache() {
    checkInitialized();
    sRestService->clearCache();
}

void Backend::flushLocalData(int minDiskSpace) {
    // Steps run in order (client store, transport, pool). A failure at any step, including not
    // being initialised, skips the rest and becomes a warning instead of an exception.
    try {
        checkInitialized();
        // The store puts the live session's current state in as it writes.
        if (!sPersistentData->flush(minDiskSpace))
            throw platform::IOError("Error #2130: Unable to flush");
        sRestService->flush();
        SharedObjectPool::flush();
    } catch (const std::exception& e) {
        logWarning("Could not flush shared objects (" + std::string(e.what()) + ")");
    }
}

void Backend::addEventListener(const std::string& type, const platform::Function& listener,
                               int priority, bool useWeakReference) {
    checkInitialized();
    sRestService->addEventListener(type, listener, priority, useWeakReference);
}

void Backend::removeEventListener(const std::string& type, const platform::Function& listener) {
    // Needs no init; without a transport it does nothing.
    if (sRestService) sRestService->removeEventListener(type, listener);
}

// A stored text id is returned as is. A stored non-text value is set aside. A missing id is
// replaced by `createUID(16)`, written and flushed at once, so the id stays the same across runs.
std::string Backend::installationID() {
    checkInitialized();
    const Json stored = sPersistentData->get("installationID");
    if (stored.is_string()) return stored.get<std::string>();
    if (!stored.is_null())
        StoreUpkeep::setAsideBroken(sPersistentData->name(), "installationID", stored, "not an id");
    const std::string id = utils::createUID(16);
    sPersistentData->set("installationID", id);
    sPersistentData->flush();
    return id;
}

void Backend::resetInstallationID() {
    checkInitialized();
    // Clearing the key makes the next `installationID` call create a new id.
    sPersistentData->set("installationID", nullptr);
    sPersistentData->flush();
}

const entities::EntityClass& Backend::playerClass() {
    // Without `setPlayerClass` the base Player class is used.
    return sPlayerClass ? *sPlayerClass : Player::classInfo();
}

void Backend::setPlayerClass(const entities::EntityClass* playerClass) {
    // Must run before init; a null class or one not derived from Player throws.
    if (sInitialized)
        throw platform::Error("The Player class needs to be set BEFORE calling 'Backend.init'.");
    if (!playerClass) throw platform::Error("The Player class must not be 'null'");
    if (!playerClass->derivesFromPlayer)
        throw platform::Error("The Player class must extend '" + Player::classInfo().qualifiedName +
                              "'");
    sPlayerClass = playerClass;
    // Records stored under this class's qualified name are rebuilt through its factory, cast to a
    // Record.
    utils::registerClassAlias(playerClass->qualifiedName, [playerClass] {
        return std::dynamic_pointer_cast<utils::Record>(playerClass->create());
    });
}

bool Backend::useSecureConnection() {
    // Throws before init, because `service()` checks.
    return service()->useSecureConnection();
}

void Backend::setUseSecureConnection(bool value) {
    service()->setUseSecureConnection(value);
}

void Backend::checkInitialized() {
    if (!sInitialized)
        throw platform::Error("Call 'Backend.init()' before using any other method.");
}

std::shared_ptr<RestService> Backend::service() {
    checkInitialized();
    return sRestService;
}

std::shared_ptr<GameSession> Backend::session() {
    // Null until an init has opened a store. After `shutdown` the last session stays reachable,
    // because the store is kept.
    return sPersistentData ? sSession : nullptr;
}

std::shared_ptr<Player> Backend::currentPlayer() {
    return sPersistentData ? sCurrentPlayer : nullptr;
}

void Backend::setCurrentPlayer(const std::shared_ptr<Player>& player) {
    // Needs only an open store, not `sInitialized`; a null player is stored as null.
    if (!sPersistentData)
        throw platform::Error("Call 'Backend.init()' before using any other method.");
    sCurrentPlayer = player;
    sPersistentData->set("currentPlayer", player ? utils::writeRecord(*player) : Json());
    // Rare and not to be lost: written at once, unlike the session.
    sPersistentData->flush();
}

std::shared_ptr<Authentication> Backend::authentication() {
    return sPersistentData ? sAuthentication : nullptr;
}

void Backend::setAuthentication(const std::shared_ptr<Authentication>& authentication) {
    if (!sPersistentData)
        throw platform::Error("Call 'Backend.init()' before using any other method.");
    sAuthentication = authentication;
    sPersistentData->set("authentication",
                         authentication ? utils::writeRecord(*authentication) : Json());
    sPersistentData->flush();
}

std::string Backend::languageCode() {
    // The first non-empty variable wins and is cut at '_', '.' or '@': LANG=de_DE.UTF-8 gives
    // "de".
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string code(value);
        code = code.substr(0, code.find_first_of("_.@"));
        // A "C" or "POSIX" value ends the search: with LC_ALL=C and LANG=fr_FR the result is "en",
        // not "fr".
        if (code == "C" || code == "POSIX" || code.empty()) break;
        return code;
    }
    return "en";
}

namespace {

// A non-empty text setting of "backend.json"; none when the file is missing
// or unreadable.
std::optional<std::string> settingsFileText(const char* key) {
    // The file is read and parsed again on each call, so `baseURL` and `gameKey` each read it
    // separately.
    auto text =
        platform::Files::readText(platform::Files::storageDirectory() / BackendSettings::FILE_NAME);
    if (!text) return std::nullopt;
    Json settings;
    try {
        settings = platform::parseOutsideJson(*text);
    } catch (const platform::Error&) {
        return std::nullopt;
    }
    if (!settings.is_object() || !settings.contains(key) || !settings[key].is_string() ||
        settings[key].get<std::string>().empty())
        return std::nullopt;
    return settings[key].get<std::string>();
}

}  // namespace

std::string BackendSettings::baseURL() {
    // A non-empty environment variable wins over the file's setting, which wins over the loopback
    // default.
    if (const char* url = std::getenv("DELVAROON_BACKEND_URL"); url && *url) return url;
    return settingsFileText("baseURL").value_or(Backend::BASE_URL);
}

std::string BackendSettings::gameKey() {
    // Same order for the key, ending with the placeholder key.
    if (const char* key = std::getenv("DELVAROON_GAME_KEY"); key && *key) return key;
    return settingsFileText("gameKey").value_or(DEFAULT_GAME_KEY);
}

}  // namespace backend
