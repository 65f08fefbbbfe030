#include "backend/GameSession.h"

#include "backend/Backend.h"
#include "backend/HttpStatus.h"
#include "backend/RestService.h"
#include "platform/Capabilities.h"
#include "platform/Timers.h"

namespace backend {

using utils::Json;

GameSession::GameSession(const std::shared_ptr<GameSession>& lastSession)
    : mStartTime(utils::DateUtil::now()) {
    mFirstStartTime = lastSession ? lastSession->firstStartTime() : mStartTime;
}

GameSession::~GameSession() {
    pause();
}

std::shared_ptr<GameSession> GameSession::start(const std::string& /*gameID*/,
                                                const std::string& gameVersion,
                                                const std::string& installationID,
                                                bool reportAnalytics,
                                                const std::shared_ptr<GameSession>& lastSession) {
    auto session = std::make_shared<GameSession>(lastSession);
    Json record = Json::object();
    record["installationId"] = installationID;
    record["startTime"] = utils::DateUtil::toString(session->startTime());
    record["gameVersion"] = gameVersion;
    record["languageCode"] = Backend::languageCode();
    record["deviceInfo"] =
        Json{{"resolution", std::to_string(platform::Capabilities::screenResolutionX()) + "x" +
                                std::to_string(platform::Capabilities::screenResolutionY())},
             {"os", platform::Capabilities::os()},
             {"flashPlayerType", platform::Capabilities::playerType()},
             {"flashPlayerVersion", platform::Capabilities::version()}};
    if (lastSession) {
        lastSession->pause();
        record["firstStartTime"] = utils::DateUtil::toString(lastSession->firstStartTime());
        record["lastStartTime"] = utils::DateUtil::toString(lastSession->startTime());
        record["lastDuration"] = lastSession->duration();
        record["lastLog"] = lastSession->log();
    }
    if (reportAnalytics) Backend::service()->requestQueued(HttpMethod::POST, "logs", record);
    session->start();
    return session;
}

void GameSession::start() {
    if (mTimerID != 0) return;
    mTimerID = platform::setInterval([this] { ++mDuration; }, 1000);
}

void GameSession::pause() {
    if (mTimerID == 0) return;
    platform::clearInterval(mTimerID);
    mTimerID = 0;
}

void GameSession::logInfo(const std::string& message) {
    addLogEntry("info", Json{{"message", message}});
}

void GameSession::logWarning(const std::string& message) {
    addLogEntry("warning", Json{{"message", message}});
}

void GameSession::logError(const std::string& name, const std::optional<std::string>& message,
                           const std::optional<std::string>& stacktrace) {
    addLogEntry("error", Json{{"name", name},
                              {"message", message ? Json(*message) : Json()},
                              {"stacktrace", stacktrace ? Json(*stacktrace) : Json()}});
    ++mNumErrors;
}

void GameSession::logEvent(const std::string& name, const Json& properties) {
    Json entry{{"name", name}};
    if (!properties.is_null()) entry["properties"] = properties;
    addLogEntry("event", std::move(entry));
}

void GameSession::addLogEntry(const std::string& type, Json entry) {
    entry["type"] = type;
    entry["time"] = utils::DateUtil::toString(utils::DateUtil::now());
    mLog.push_back(std::move(entry));
}

Json GameSession::toRecordData() const {
    return Json{{"firstStartTime", mFirstStartTime ? Json(*mFirstStartTime) : Json()},
                {"startTime", mStartTime},
                {"duration", mDuration},
                {"log", mLog},
                {"numErrors", mNumErrors}};
}

void GameSession::fromRecordData(const Json& data) {
    if (data.contains("firstStartTime") && data["firstStartTime"].is_number())
        mFirstStartTime = data["firstStartTime"].get<double>();
    else
        mFirstStartTime.reset();
    mStartTime = data.value("startTime", utils::DateUtil::now());
    mDuration = data.value("duration", 0);
    mLog = data.contains("log") && data["log"].is_array() ? data["log"] : Json::array();
    mNumErrors = data.value("numErrors", 0);
}

}  // namespace backend
