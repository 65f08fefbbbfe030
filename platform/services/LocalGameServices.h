#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/services/GameServicesController.h"

namespace platform::services {

// Game services on a desktop, where no such service exists: the local player
// is the game's player name (a rename shows in the alias at once), and achievement progress and
// submitted scores are kept in one JSON file (written atomically). Every operation answers with the
// event a device would send, at once; the views are written to the log.
class LocalGameServices : public GameServicesController {
public:
    static constexpr size_t MAX_SCORES = 100;
    // The file holds a few hundred entries at most: a larger one is not ours.
    static constexpr std::uintmax_t MAX_FILE_BYTES = 1 << 20;

    // How often a sign-in that found no player name is tried again.
    static constexpr double RETRY_MS = 1000;

    // playerName is asked at sign-in. Without a name "playerNotAuthenticated"
    // answers, and the sign-in is tried again every second (from the timers
    // of the main loop) until a name exists: then "playerAuthenticated".
    LocalGameServices(std::filesystem::path file, std::function<std::string()> playerName,
                      std::vector<Achievement> achievements);
    ~LocalGameServices() override;

    bool isSupported() const override { return true; }
    bool authenticated() const override { return mAuthenticated; }
    std::optional<std::string> localPlayerAlias() const override;
    void authenticate() override;
    void requestAchievements() override;
    void submitScore(int32_t score, const std::string& category, int32_t context) override;
    void submitAchievement(const std::string& identifier, double percent) override;
    void resetAchievements() override;
    void showAchievementsView() override;
    void showLeaderboardView(const std::string& category) override;

    const std::map<std::string, double>& progress() const { return mProgress; }
    const std::vector<int32_t>& scores() const { return mScores; }

private:
    bool signIn();
    std::string currentAlias() const;
    void load();
    bool save() const;

    std::filesystem::path mFile;
    std::function<std::string()> mPlayerName;
    std::vector<Achievement> mAchievements;
    bool mAuthenticated = false;
    mutable std::string mAlias;
    uint32_t mRetryTimer = 0;
    std::map<std::string, double> mProgress;
    std::vector<int32_t> mScores;
};

}  // namespace platform::services
