#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::services {

// One achievement as the service describes it.
struct Achievement {
    std::string identifier;
    std::string title;
    std::string achievedDescription;
};

// What the service reports back: "playerAuthenticated", "submitScoreSucceeded",
// "achievementsLoaded" (with the list), …
struct GameServicesEvent {
    std::string type;
    std::vector<Achievement> achievements;
};

// The device's game-services extension (achievements, a leaderboard, the
// player's alias). Results arrive as events on the main thread.
class GameServicesController {
public:
    using Listener = std::function<void(const GameServicesEvent&)>;

    virtual ~GameServicesController() = default;

    virtual bool isSupported() const = 0;
    virtual bool authenticated() const = 0;
    // The signed-in local player's alias; empty when there is none.
    virtual std::optional<std::string> localPlayerAlias() const = 0;
    virtual void authenticate() = 0;
    virtual void requestAchievements() = 0;
    virtual void submitScore(int32_t score, const std::string& category, int32_t context) = 0;
    virtual void submitAchievement(const std::string& identifier, double percent) = 0;
    virtual void resetAchievements() = 0;
    virtual void showAchievementsView() = 0;
    virtual void showLeaderboardView(const std::string& category) = 0;

    // One listener per event type; a later one replaces it.
    void addEventListener(const std::string& type, Listener listener) {
        mListeners[type] = std::move(listener);
    }
    void removeEventListener(const std::string& type) { mListeners.erase(type); }

protected:
    void dispatch(const GameServicesEvent& event) const {
        const auto it = mListeners.find(event.type);
        if (it == mListeners.end()) return;
        // A copy: the listener may replace itself.
        const Listener listener = it->second;
        listener(event);
    }

private:
    std::map<std::string, Listener> mListeners;
};

}  // namespace platform::services
