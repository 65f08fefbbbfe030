#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "backend/utils/DateUtil.h"
#include "backend/utils/Json.h"
#include "backend/utils/Records.h"

namespace backend {

// One stretch of use of the installation: when it started, how many seconds
// the application was active in it, and a log of entries. When a session
// starts, one "logs" record with the previous session's start, duration and
// log goes to the service through the request queue.
//
// The log is bounded: it keeps the newest entries, at most MAX_LOG_ENTRIES
// of them and MAX_LOG_BYTES of JSON text. Texts in an entry are cut to
// MAX_TEXT_BYTES, and an event's properties are left out when their JSON
// text is longer than MAX_PROPERTIES_BYTES or nests deeper than
// MAX_PROPERTIES_DEPTH. Adding an entry costs the same
// whatever the log's history.
class GameSession : public utils::Record {
public:
    explicit GameSession(const std::shared_ptr<GameSession>& lastSession = nullptr);
    ~GameSession() override;
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    static std::shared_ptr<GameSession> start(
        const std::string& gameID, const std::string& gameVersion,
        const std::string& installationID, bool reportAnalytics,
        const std::shared_ptr<GameSession>& lastSession = nullptr);

    void start();
    void pause();
    bool isRunning() const { return mTimerID != 0; }

    void logInfo(const std::string& message);
    void logWarning(const std::string& message);
    void logError(const std::string& name, const std::optional<std::string>& message = std::nullopt,
                  const std::optional<std::string>& stacktrace = std::nullopt);
    void logEvent(const std::string& name);
    void logEvent(const std::string& name, const utils::Json& properties);
    void addLogEntry(const std::string& type, utils::Json entry);

    static constexpr std::size_t MAX_LOG_ENTRIES = 500;
    static constexpr std::size_t MAX_LOG_BYTES = 128 * 1024;
    static constexpr std::size_t MAX_TEXT_BYTES = 2048;
    static constexpr std::size_t MAX_PROPERTIES_BYTES = 8192;
    static constexpr int MAX_PROPERTIES_DEPTH = 16;

    // Without a stored first start, reading it gives the current time.
    utils::Date firstStartTime() const { return mFirstStartTime.value_or(utils::DateUtil::now()); }
    void setFirstStartTime(utils::Date value) { mFirstStartTime = value; }
    utils::Date startTime() const { return mStartTime; }
    void setStartTime(utils::Date value) { mStartTime = value; }
    int32_t duration() const { return mDuration; }
    void setDuration(int32_t value) { mDuration = value; }
    // The entries, oldest first, as a JSON array.
    utils::Json log() const;
    std::size_t logSize() const;
    // The JSON text length of the log's entries.
    std::size_t logBytes() const;
    // Replaces the log (bounded as above); anything but an array empties it.
    void setLog(const utils::Json& value);
    int32_t numErrors() const { return mNumErrors; }
    void setNumErrors(int32_t value) { mNumErrors = value; }

    static constexpr const char* ALIAS = "GameSession";
    std::string recordAlias() const override { return ALIAS; }
    utils::Json toRecordData() const override;
    void fromRecordData(const utils::Json& data) override;

private:
    std::optional<utils::Date> mFirstStartTime;
    utils::Date mStartTime;
    int32_t mDuration = 0;
    struct Log;
    std::unique_ptr<Log> mLog;
    int32_t mNumErrors = 0;
    uint32_t mTimerID = 0;
};

}  // namespace backend
