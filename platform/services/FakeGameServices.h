#pragma once

#include <string>
#include <vector>

#include "platform/services/GameServicesController.h"

namespace platform::services {

// Records every call as a line of text; the test decides what the service
// says (supported, signed in, alias) and sends its events with `deliver`.
class FakeGameServices : public GameServicesController {
public:
    bool supported = true;
    bool signedIn = false;
    std::optional<std::string> alias;
    std::vector<std::string> calls;

    bool isSupported() const override { return supported; }
    bool authenticated() const override { return signedIn; }
    std::optional<std::string> localPlayerAlias() const override { return alias; }
    void authenticate() override;
    void requestAchievements() override;
    void submitScore(int32_t score, const std::string& category, int32_t context) override;
    void submitAchievement(const std::string& identifier, double percent) override;
    void resetAchievements() override;
    void showAchievementsView() override;
    void showLeaderboardView(const std::string& category) override;

    // Sends an event as the service would.
    void deliver(const GameServicesEvent& event) const { dispatch(event); }
    // Signs the player in and sends "playerAuthenticated".
    void signIn(const std::string& playerAlias);
};

}  // namespace platform::services
