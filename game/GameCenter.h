#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::core {
class Engine;
}
namespace engine::utils {
class AssetManager;
}
namespace platform::services {
class GameServicesController;
struct GameServicesEvent;
}  // namespace platform::services

namespace delvaroon {

// The one way the game talks to the device's game services: signs the
// local player in, keeps the achievements' titles and descriptions, reports
// progress and scores, opens the service's views and shows a banner when an
// achievement is completed. While the service is not supported, not signed
// in or not enabled every call does nothing, so callers never check; reports
// made while a sign-in may still come are kept and sent once it does.
class GameCenter {
public:
    struct Info {
        std::string title;
        std::string description;
    };
    // Reports kept while waiting for the sign-in; older ones go first.
    static constexpr size_t MAX_PENDING = 32;

    static GameCenter& getInstance();
    // Throws when the single instance exists already.
    GameCenter();
    ~GameCenter();
    GameCenter(const GameCenter&) = delete;
    GameCenter& operator=(const GameCenter&) = delete;

    // Answers the asset queue banners are drawn from (null while loading).
    using AssetsProvider = std::function<engine::utils::AssetManager*()>;

    // The controller of the device's extension (null: not supported), and
    // the engine and asset queue that banners are shown with (no banners
    // without them).
    void setupGameCenter(std::unique_ptr<platform::services::GameServicesController> controller,
                         engine::core::Engine* engine = nullptr, AssetsProvider assets = {});
    // Back to the state before set-up (at exit, and between tests).
    void reset();

    void postScore(int32_t score);
    void submitAchievement(const std::string& achievement, double percent);
    void showAchievements();
    void showLeaderboard();
    void resetAchievements();
    std::optional<std::string> playerAlias() const;

    bool available() const;
    bool enabled() const { return mEnabled; }
    const std::optional<std::map<std::string, Info>>& achievements() const { return mAchievements; }
    size_t pendingReports() const { return mPending.size(); }

private:
    struct Report {
        std::string achievement;  // empty: a score
        double value;
    };

    void authHandler();
    void achievementsLoaded(const platform::services::GameServicesEvent& event);
    void keep(Report report);
    void sendPending();

    static GameCenter* sInstance;

    bool mEnabled = false;
    std::unique_ptr<platform::services::GameServicesController> mGCController;
    std::optional<std::map<std::string, Info>> mAchievements;
    std::vector<Report> mPending;
    engine::core::Engine* mEngine = nullptr;
    AssetsProvider mAssets;
};

}  // namespace delvaroon
