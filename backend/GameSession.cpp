/*
 * Keeps one play session for analytics: start times, a duration counted by a one-second interval
 * timer, an error count and a bounded log of info, warning, error and event entries. The static
 * `start` builds the session, pauses the previous one and, when analytics are on, queues a "logs"
 * record describing the device and the previous session. It then starts the timer. Entries are
 * trimmed as they are added. `toRecordData` and `fromRecordData` move the session into and out of
 * the client store, and the same limits apply when reading back.
 */
#include "backend/GameSession.h"

#include <nlohmann/json.hpp>

#include <deque>

#include "backend/Backend.h"
#include "backend/HttpStatus.h"
#include "backend/RestService.h"
#include "backend/utils/Json.h"
#include "backend/utils/JsonNumbers.h"
#include "platform/Capabilities.h"
#include "platform/Errors.h"
#include "platform/Timers.h"
#include "platform/store/OutsideJson.h"

namespace backend {

using utils::Json;

// The entries with their JSON text lengths, so that the oldest can be
// dropped without measuring anything again.
struct GameSession::Log {
    std::deque<Json> entries;
    std::deque<std::size_t> sizes;
    // Always equals the sum of `sizes`.
    std::size_t bytes = 0;

    // Drops the oldest entries until both limits hold, but never the last entry left, so one entry
    // above MAX_LOG_BYTES is kept. Example, with limits of 10 entries and 100 bytes: entries of 30
    // and 30 bytes plus a new 50 make 110, so one 30 is dropped, leaving 80 bytes.
    void add(Json entry) {
        const std::size_t size = entry.dump().size();
        entries.push_back(std::move(entry));
        sizes.push_back(size);
        bytes += size;
        while (entries.size() > MAX_LOG_ENTRIES || (bytes > MAX_LOG_BYTES && entries.size() > 1)) {
            bytes -= sizes.front();
            entries.pop_front();
            sizes.pop_front();
        }
    }
    void clear() {
        entries.clear();
        sizes.clear();
        bytes = 0;
    }
};

namespace {

// Cuts a text to at most `limit` bytes without splitting a UTF-8 sequence.
void cutText(Json& entry, const char* key) {
    auto found = entry.find(key);
    if (found == entry.end() || !found->is_string()) return;
    auto& text = found->get_ref<std::string&>();
    if (text.size() <= GameSession::MAX_TEXT_BYTES) return;
    // Backs up over continuation bytes (10xxxxxx) so the cut lands before a lead byte. When a
    // three-byte character starts one byte before the limit, `end` moves back one and the whole
    // character is dropped.
    std::size_t end = GameSession::MAX_TEXT_BYTES;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
}

}  // namespace

GameSession::GameSession(const std::shared_ptr<GameSession>& lastSession)
    : mStartTime(utils::DateUtil::now()), mLog(std::make_unique<Log>()) {
    // The first start time passes from session to session, so it stays that of the earliest
    // session in the chain.
    mFirstStartTime = lastSession ? lastSession->firstStartTime() : mStartTime;
}

GameSession::~GameSession() {
    // Stops the interval, whose callback captures `this`, before the object goes.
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
        // Pausing fixes the old session's duration before it is reported.
        lastSession->pause();
        record["firstStartTime"] = utils::DateUtil::toString(lastSession->firstStartTime());
        record["lastStartTime"] = utils::DateUtil::toString(lastSession->startTime());
        record["lastDuration"] = lastSession->duration();
        record["lastLog"] = lastSession->log();
    }
    // With analytics off nothing is sent, but the session still starts. `Backend::service` throws
    // unless Backend is initialised.
    if (reportAnalytics) Backend::service()->requestQueued(HttpMethod::POST, "logs", record);
    session->start();
    return session;
}

void GameSession::start() {
    // A running timer is kept, so repeated starts do not double the counting. The duration counts
    // seconds only while the timer runs.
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
    // Counts every error logged, including entries later trimmed from the log.
    ++mNumErrors;
}

void GameSession::logEvent(const std::string& name) {
    logEvent(name, Json());
}

void GameSession::logEvent(const std::string& name, const Json& properties) {
    Json entry{{"name", name}};
    // Null properties are left out of the entry.
    if (!properties.is_null()) entry["properties"] = properties;
    addLogEntry("event", std::move(entry));
}

void GameSession::addLogEntry(const std::string& type, Json entry) {
    entry["type"] = type;
    entry["time"] = utils::DateUtil::toString(utils::DateUtil::now());
    for (const char* key : {"message", "name", "stacktrace"}) cutText(entry, key);
    // Oversized or too deeply nested properties are removed, but the entry keeps its name, type
    // and time.
    if (auto properties = entry.find("properties"); properties != entry.end()) {
        const std::string text = properties->dump();
        // Too large, or nested so deeply that the stored session could not
        // be read back.
        if (text.size() > MAX_PROPERTIES_BYTES ||
            platform::jsonNestingDepth(text) > MAX_PROPERTIES_DEPTH)
            entry.erase(properties);
    }
    mLog->add(std::move(entry));
}

Json GameSession::log() const {
    Json array = Json::array();
    for (const auto& entry : mLog->entries) array.push_back(entry);
    return array;
}

std::size_t GameSession::logSize() const {
    return mLog->entries.size();
}

std::size_t GameSession::logBytes() const {
    return mLog->bytes;
}

void GameSession::setLog(const Json& value) {
    mLog->clear();
    // A non-array value leaves the log empty.
    if (!value.is_array()) return;
    // Only the newest entries can stay: skip the older ones unmeasured.
    const std::size_t skip = value.size() > MAX_LOG_ENTRIES ? value.size() - MAX_LOG_ENTRIES : 0;
    for (std::size_t i = skip; i < value.size(); ++i) mLog->add(value[i]);
}

Json GameSession::toRecordData() const {
    return Json{{"firstStartTime", mFirstStartTime ? Json(*mFirstStartTime) : Json()},
                {"startTime", mStartTime},
                {"duration", mDuration},
                {"log", log()},
                {"numErrors", mNumErrors}};
}

void GameSession::fromRecordData(const Json& data) {
    // A stored session with numbers out of their range is unreadable.
    auto time = [&](const char* key) -> std::optional<utils::Date> {
        // A missing or null time reads as none; any other unreadable time throws.
        if (!data.contains(key) || data[key].is_null()) return std::nullopt;
        if (auto value = utils::jsonTime(data[key])) return value;
        throw platform::Error(std::string("Invalid session ") + key);
    };
    auto count = [&](const char* key) -> int32_t {
        if (!data.contains(key) || data[key].is_null()) return 0;
        auto value = utils::jsonInt32(data[key]);
        // Negative or non-32-bit counts throw; missing ones read as 0.
        if (!value || *value < 0) throw platform::Error(std::string("Invalid session ") + key);
        return *value;
    };
    mFirstStartTime = time("firstStartTime");
    // A missing start time becomes now.
    mStartTime = time("startTime").value_or(utils::DateUtil::now());
    mDuration = count("duration");
    mNumErrors = count("numErrors");
    setLog(data.contains("log") ? data["log"] : Json());
}

}  // namespace backend
