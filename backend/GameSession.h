#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "backend/utils/DateUtil.h"
#include "backend/utils/Utils.h"

namespace backend {

// One stretch of use of the installation: when it started, how many seconds
// the application was active in it, and a log of entries. When a session
// starts, one "logs" record with the previous session's start, duration and
// log goes to the service through the request queue.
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
    void logEvent(const std::string& name, const utils::Json& properties = nullptr);
    void addLogEntry(const std::string& type, utils::Json entry);

    // Without a stored first start, reading it gives the current time.
    utils::Date firstStartTime() const { return mFirstStartTime.value_or(utils::DateUtil::now()); }
    void setFirstStartTime(utils::Date value) { mFirstStartTime = value; }
    utils::Date startTime() const { return mStartTime; }
    void setStartTime(utils::Date value) { mStartTime = value; }
    int32_t duration() const { return mDuration; }
    void setDuration(int32_t value) { mDuration = value; }
    const utils::Json& log() const { return mLog; }
    void setLog(utils::Json value) { mLog = std::move(value); }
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
    utils::Json mLog = utils::Json::array();
    int32_t mNumErrors = 0;
    uint32_t mTimerID = 0;
};

}  // namespace backend
