/*
 * Connects the game to the device's game services through one instance. setupGameCenter stores the
 * engine and asset provider; when the controller is supported it registers listeners that mostly
 * only trace, one that fills the achievement map and one that calls authHandler. authHandler
 * enables reporting, asks once for the achievements and sends the reports kept so far. postScore
 * and submitAchievement send when available(), and otherwise keep the report in a bounded queue.
 * An achievement reported at 100 percent also shows a banner when its texts, the engine and assets
 * are known. reset returns everything to the state before set-up.
 */
#include "game/GameCenter.h"

#include <sstream>

#include "components/Banner.h"
#include "platform/Errors.h"
#include "platform/Trace.h"
#include "platform/services/GameServicesController.h"

namespace delvaroon {

// Holds the live instance, so a second construction throws.
GameCenter* GameCenter::sInstance = nullptr;

GameCenter& GameCenter::getInstance() {
    // The first call constructs this static object, which registers itself in sInstance.
    static GameCenter instance;
    return instance;
}

GameCenter::GameCenter() {
    if (sInstance)
        throw platform::Error(
            "GameCenter is a Singleton and can only be accessed through "
            "GameCenter.getInstance()");
    sInstance = this;
}

GameCenter::~GameCenter() {
    // Clears the record only when it points to this object.
    if (sInstance == this) sInstance = nullptr;
}

void GameCenter::setupGameCenter(
    std::unique_ptr<platform::services::GameServicesController> controller,
    engine::core::Engine* engine, AssetsProvider assets) {
    // These are stored even when the service is unsupported, so a later reset clears them the same
    // way.
    mEngine = engine;
    mAssets = std::move(assets);
    // Without a supported controller mGCController stays null, so available() is false and keep()
    // drops every report.
    if (!controller || !controller->isSupported()) {
        platform::trace("GameCenter.setupGameCenter(): GameCenter not supported.");
        return;
    }
    platform::trace("GameCenter.setupGameCenter(): Initializing...");
    mGCController = std::move(controller);
    using Event = platform::services::GameServicesEvent;
    // Each listener only writes a fixed line; the string literals live for the whole program, so
    // holding the pointer is enough.
    auto traceOnly = [this](const char* type, const char* line) {
        mGCController->addEventListener(type, [line](const Event&) { platform::trace(line); });
    };
    traceOnly("playerNotAuthenticated", "GameCenter.authFailed(): Player not authenticated.");
    traceOnly("playerAuthenticationChanged", "GameCenter.authChanged(): Authentication changed.");
    traceOnly("leaderboardViewFinished", "GameCenter.leaderboardViewFinished(): View closed.");
    traceOnly("submitScoreSucceeded", "GameCenter.submitScoreSucceeded(): Score posted.");
    traceOnly("submitScoreFailed", "GameCenter.submitScoreFailed(): Could not post score.");
    traceOnly("submitAchievementSucceeded",
              "GameCenter.submitAchievementSucceeded(): Achievement submitted.");
    traceOnly("submitAchievementFailed",
              "GameCenter.submitAchievementFailed(): Could not submit achievement.");
    traceOnly("resetAchievementsSucceeded", "GameCenter.resetAchievementsSucceeded()");
    traceOnly("resetAchievementsFailed", "GameCenter.resetAchievementsFailed()");
    mGCController->addEventListener("achievementsLoaded",
                                    [this](const Event& event) { achievementsLoaded(event); });
    traceOnly("achievementImageLoaded", "GameCenter.achievementImageLoaded()");
    // A later sign-in (or a change of player) still goes through authHandler.
    mGCController->addEventListener("playerAuthenticated", [this](const Event&) { authHandler(); });
    // A player already signed in is handled at once; otherwise the playerAuthenticated listener
    // calls authHandler later.
    if (mGCController->authenticated()) {
        // Signed in before the game started: that player counts as ours.
        authHandler();
    } else {
        mGCController->authenticate();
    }
}

void GameCenter::reset() {
    mEnabled = false;
    mGCController.reset();
    mAchievements.reset();
    mPending.clear();
    mEngine = nullptr;
    mAssets = {};
}

bool GameCenter::available() const {
    // All four conditions must hold before anything is sent or shown.
    return mGCController && mGCController->isSupported() && mEnabled &&
           mGCController->authenticated();
}

void GameCenter::authHandler() {
    const auto alias = mGCController->localPlayerAlias();
    // With no alias the service stays disabled and kept reports wait for the next sign-in.
    if (!alias) {
        platform::trace("GameCenter.authHandler(): No player authenticated");
        return;
    }
    platform::trace("GameCenter.authHandler(): Authenticated player " + *alias);
    mEnabled = true;
    // The achievements are requested only while no map has been loaded, so a second sign-in does
    // not load them again.
    if (!mAchievements) mGCController->requestAchievements();
    sendPending();
}

void GameCenter::achievementsLoaded(const platform::services::GameServicesEvent& event) {
    platform::trace("GameCenter.achievementsLoaded()");
    // Each load replaces the previous map; an identifier that appears twice keeps the last title
    // and description.
    mAchievements.emplace();
    for (const auto& a : event.achievements) {
        platform::trace("    > " + a.title + "   " + a.achievedDescription + "   " + a.identifier);
        (*mAchievements)[a.identifier] = Info{a.title, a.achievedDescription};
    }
}

void GameCenter::keep(Report report) {
    // Only a service that may still sign the player in gets the report later.
    if (!mGCController || mEnabled) return;
    // With 32 reports kept, a 33rd drops the oldest.
    if (mPending.size() >= MAX_PENDING) mPending.erase(mPending.begin());
    mPending.push_back(std::move(report));
}

void GameCenter::sendPending() {
    std::vector<Report> pending;
    // The queue is swapped out first: a report that cannot be sent goes back through keep into the
    // new, empty mPending and not into the list being walked.
    pending.swap(mPending);
    for (const Report& report : pending) {
        // An empty achievement marks a score, whose value is cast back to an integer.
        if (report.achievement.empty())
            postScore(static_cast<int32_t>(report.value));
        else
            submitAchievement(report.achievement, report.value);
    }
}

void GameCenter::postScore(int32_t score) {
    if (!available()) {
        keep({"", static_cast<double>(score)});
        return;
    }
    mGCController->submitScore(score, "", 0);
}

void GameCenter::submitAchievement(const std::string& achievement, double percent) {
    if (!available()) {
        keep({achievement, percent});
        return;
    }
    std::ostringstream line;
    line << "GameCenter.submitAchievement(): " << achievement << "  " << percent << "%";
    platform::trace(line.str());
    mGCController->submitAchievement(achievement, percent);
    // Only a report of exactly 100 percent can show a banner.
    if (percent != 100) return;
    const Info* info = nullptr;
    if (mAchievements) {
        const auto it = mAchievements->find(achievement);
        if (it != mAchievements->end()) info = &it->second;
    }
    // The banner needs both texts; without them the service's own notice is all.
    auto* assets = mAssets ? mAssets() : nullptr;
    if (!info || !mEngine || !assets) return;
    ui::components::Banner::create(*mEngine, *assets, info->title, info->description);
}

void GameCenter::showAchievements() {
    if (available()) mGCController->showAchievementsView();
}

void GameCenter::showLeaderboard() {
    if (available()) mGCController->showLeaderboardView("");
}

void GameCenter::resetAchievements() {
    if (available()) mGCController->resetAchievements();
}

std::optional<std::string> GameCenter::playerAlias() const {
    if (!mGCController || !mGCController->isSupported() || !mEnabled) return std::nullopt;
    return mGCController->localPlayerAlias();
}

}  // namespace delvaroon
