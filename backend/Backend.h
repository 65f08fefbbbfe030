#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/Score.h"
#include "backend/entities/Entity.h"
#include "backend/utils/Json.h"
#include "platform/Errors.h"
#include "platform/Function.h"
#include "platform/NativeStage.h"
#include "platform/store/SharedObject.h"

namespace backend {

class RestService;
class GameSession;
namespace entities {
class Authentication;
class Player;
}  // namespace entities

// The one door through which the game reaches the online scores and
// analytics service. Static members only.
//
// The game calls `init` once at start-up, logs events and uncaught errors,
// posts scores with `postScore` and loads leaderboards with `loadScores`.
// Requests that must not be lost (scores, analytics) wait in a queue on the
// device until the service has taken them.
class Backend {
public:
    Backend();  // always throws: "This class cannot be instantiated."

    // Passing JSON values (event properties, a scope) needs
    // <nlohmann/json.hpp>; this header only declares the type.
    using Json = utils::Json;

    static constexpr const char* VERSION = "1.3";
    // The loopback default used when no address is configured (see
    // BackendSettings): it finds no server, so requests wait in the queue.
    static constexpr const char* BASE_URL = "https://127.0.0.1:1/api";
    static constexpr double MAX_SESSION_INTERRUPTION_TIME = 900;
    // The client store is written at most once per this many milliseconds
    // (and at deactivation, shut-down and exit), however often it changes.
    static constexpr double CLIENT_STORE_WRITE_DELAY = 2000;

    static void init(const std::string& gameID, const std::string& gameKey,
                     const std::string& gameVersion = "1.0");
    static void initWithBaseURL(const std::string& gameID, const std::string& gameKey,
                                const std::string& gameVersion, const std::string& baseURL);
    static void shutdown();

    // Logging: "{0}", "{1}"… in the message are replaced by the arguments.
    static void logInfo(const std::string& message, const std::vector<std::string>& args = {});
    static void logWarning(const std::string& message, const std::vector<std::string>& args = {});
    static void logError(const platform::Error& error,
                         const std::optional<std::string>& message = std::nullopt,
                         const std::vector<std::string>& args = {});
    // Any other value as the error: its text is used as the name.
    static void logError(const std::string& error,
                         const std::optional<std::string>& message = std::nullopt,
                         const std::vector<std::string>& args = {});
    static void logEvent(const std::string& name);
    static void logEvent(const std::string& name, const Json& properties);

    static void postScore(const std::string& leaderboardID, int32_t score,
                          const std::string& playerName);
    // `scope`: a TimeScope text or an array of player ids. onComplete(scores)
    // and onError(error, scores from the cache) receive a
    // std::optional<std::vector<Score>> (empty when there is no list).
    static void loadScores(const std::string& leaderboardID, const Json& scope,
                           const platform::Function& onComplete, const platform::Function& onError);
    // onComplete(time as a Date); onError(error, status, cached body).
    static void getTime(const platform::Function& onComplete, const platform::Function& onError);

    static void processQueue();
    static void clearQueue();
    static void clearCache();
    static void flushLocalData(int minDiskSpace = 0);

    static void addEventListener(const std::string& type, const platform::Function& listener,
                                 int priority = 0, bool useWeakReference = false);
    static void removeEventListener(const std::string& type, const platform::Function& listener);

    static const std::optional<std::string>& gameID() { return sGameID; }
    static const std::optional<std::string>& gameKey() { return sGameKey; }
    static const std::optional<std::string>& gameVersion() { return sGameVersion; }
    static bool traceLogs() { return sTraceLogs; }
    static void setTraceLogs(bool value) { sTraceLogs = value; }
    static bool reportAnalytics() { return sReportAnalytics; }
    static void setReportAnalytics(bool value) { sReportAnalytics = value; }
    static std::string installationID();
    static void resetInstallationID();
    static const entities::EntityClass& playerClass();
    static void setPlayerClass(const entities::EntityClass* playerClass);
    static bool useSecureConnection();
    static void setUseSecureConnection(bool value);
    static void checkInitialized();
    static bool isInitialized() { return sInitialized; }
    static std::shared_ptr<RestService> service();
    static std::shared_ptr<GameSession> session();
    static std::shared_ptr<entities::Player> currentPlayer();
    static void setCurrentPlayer(const std::shared_ptr<entities::Player>& player);
    static std::shared_ptr<entities::Authentication> authentication();
    static void setAuthentication(const std::shared_ptr<entities::Authentication>& authentication);

    // The user-interface language ("en"), from the environment's locale.
    static std::string languageCode();

    // Drops the transport and the open client store, so that the next
    // initialisation reads everything back from disk (tests: a restart).
    static void resetForRestart();

private:
    static void startNewGameSession();
    static void monitorNativeApplicationEvents(bool enable);
    static void onActivate();
    static void onDeactivate();
    static void log(const std::vector<std::string>& pieces);
    // Marks the client store changed: the session goes in with the next write.
    static void storeSession();
    // A record of the client store; an unreadable one is set aside (null).
    template <class T>
    static std::shared_ptr<T> readStored(const std::string& key);
    static std::optional<std::vector<Score>> scoreList(const Json& raw);

    static bool sInitialized;
    static std::optional<std::string> sGameID, sGameKey, sGameVersion;
    static std::shared_ptr<RestService> sRestService;
    static std::shared_ptr<platform::SharedObject> sPersistentData;
    static double sDeactivatedAt;
    static bool sTraceLogs;
    static bool sReportAnalytics;
    static const entities::EntityClass* sPlayerClass;
    // The live objects of the client store, written back on every change.
    static std::shared_ptr<GameSession> sSession;
    static std::shared_ptr<entities::Player> sCurrentPlayer;
    static std::shared_ptr<entities::Authentication> sAuthentication;
    static std::vector<int> sActivationTokens;
    static platform::NativeStage* sActivationStage;
};

// Where the client finds the service and its key: settings, never source.
// Read from the environment (DELVAROON_BACKEND_URL, DELVAROON_GAME_KEY) or
// from "backend.json" ({"baseURL": …, "gameKey": …}) in the storage
// directory; without them, the loopback default and a placeholder key.
class BackendSettings {
public:
    static std::string baseURL();
    static std::string gameKey();
    static constexpr const char* FILE_NAME = "backend.json";
    static constexpr const char* DEFAULT_GAME_KEY = "00000000-0000-0000-0000-000000000000";
};

}  // namespace backend
