/*
 * Test double that turns each service call into one line appended to calls, so a test can compare
 * the list with what it expects. signIn sets the state the getters report, then delivers
 * playerAuthenticated to whatever listener is registered for it.
 */
#include "platform/services/FakeGameServices.h"

#include <sstream>

namespace platform::services {

void FakeGameServices::authenticate() {
    calls.push_back("authenticate");
}

void FakeGameServices::requestAchievements() {
    calls.push_back("requestAchievements");
}

void FakeGameServices::submitScore(int32_t score, const std::string& category, int32_t context) {
    // For example submitScore(120, "main", 0) records: submitScore 120 'main' 0.
    calls.push_back("submitScore " + std::to_string(score) + " '" + category + "' " +
                    std::to_string(context));
}

void FakeGameServices::submitAchievement(const std::string& identifier, double percent) {
    std::ostringstream line;
    line << "submitAchievement " << identifier << " " << percent;
    calls.push_back(line.str());
}

void FakeGameServices::resetAchievements() {
    calls.push_back("resetAchievements");
}

void FakeGameServices::showAchievementsView() {
    calls.push_back("showAchievementsView");
}

void FakeGameServices::showLeaderboardView(const std::string& category) {
    calls.push_back("showLeaderboardView '" + category + "'");
}

void FakeGameServices::signIn(const std::string& playerAlias) {
    signedIn = true;
    alias = playerAlias;
    deliver({"playerAuthenticated", {}});
}

}  // namespace platform::services
