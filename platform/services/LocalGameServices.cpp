/*
 * Keeps game-services state on this machine: achievement progress and the latest scores, loaded
 * from a JSON file at construction and rewritten after each change, with results reported as
 * events through dispatch. Signing in depends on the game's player name: authenticate succeeds at
 * once when a name exists, otherwise reports playerNotAuthenticated and retries every RETRY_MS
 * until one appears. The two views write to the trace output instead of showing anything.
 */
#include "platform/services/LocalGameServices.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/Files.h"
#include "platform/Timers.h"
#include "platform/Trace.h"

namespace platform::services {

namespace fs = std::filesystem;

LocalGameServices::LocalGameServices(std::filesystem::path file,
                                     std::function<std::string()> playerName,
                                     std::vector<Achievement> achievements)
    : mFile(std::move(file)),
      mPlayerName(std::move(playerName)),
      mAchievements(std::move(achievements)) {
    load();
}

LocalGameServices::~LocalGameServices() {
    if (mRetryTimer) clearInterval(mRetryTimer);
}

std::optional<std::string> LocalGameServices::localPlayerAlias() const {
    if (!mAuthenticated) return std::nullopt;
    return currentAlias();
}

std::string LocalGameServices::currentAlias() const {
    // The local player is the game's player: a renamed player is known by
    // the new name at once (a name cleared by a reset keeps the last one).
    const std::string name = mPlayerName ? mPlayerName() : std::string();
    if (!name.empty()) mAlias = name;
    return mAlias;
}

void LocalGameServices::authenticate() {
    // A second call while signed in or while retrying does nothing, so at most one retry timer
    // exists.
    if (mAuthenticated || mRetryTimer) return;
    if (signIn()) return;
    dispatch({"playerNotAuthenticated", {}});
    mRetryTimer = setInterval(
        [this] {
            if (!signIn()) return;
            clearInterval(mRetryTimer);
            mRetryTimer = 0;
        },
        RETRY_MS);
}

bool LocalGameServices::signIn() {
    const std::string name = mPlayerName ? mPlayerName() : std::string();
    if (name.empty()) return false;
    mAlias = name;
    mAuthenticated = true;
    // Listeners run synchronously here, before signIn returns true.
    dispatch({"playerAuthenticated", {}});
    return true;
}

void LocalGameServices::requestAchievements() {
    dispatch({"achievementsLoaded", mAchievements});
}

void LocalGameServices::submitScore(int32_t score, const std::string&, int32_t) {
    mScores.push_back(score);
    // With MAX_SCORES already held, the new score pushes out the one submitted longest ago.
    if (mScores.size() > MAX_SCORES) mScores.erase(mScores.begin());
    dispatch({save() ? "submitScoreSucceeded" : "submitScoreFailed", {}});
}

void LocalGameServices::submitAchievement(const std::string& identifier, double percent) {
    // NaN or infinity is refused before it can reach the stored progress or the file.
    if (!std::isfinite(percent)) {
        dispatch({"submitAchievementFailed", {}});
        return;
    }
    // Progress never goes back, as on a device.
    double& stored = mProgress[identifier];
    // E.g. stored 60 and a call with 40 keeps 60; a call with 150 is clamped to 100 and stored.
    stored = std::max(stored, std::clamp(percent, 0.0, 100.0));
    dispatch({save() ? "submitAchievementSucceeded" : "submitAchievementFailed", {}});
}

void LocalGameServices::resetAchievements() {
    mProgress.clear();
    dispatch({save() ? "resetAchievementsSucceeded" : "resetAchievementsFailed", {}});
}

void LocalGameServices::showAchievementsView() {
    trace("Achievements of " + currentAlias() + ":");
    for (const Achievement& a : mAchievements) {
        const auto it = mProgress.find(a.identifier);
        const double percent = it == mProgress.end() ? 0.0 : it->second;
        std::ostringstream line;
        line << "    " << a.title << "  " << percent << "%";
        trace(line.str());
    }
}

void LocalGameServices::showLeaderboardView(const std::string&) {
    std::vector<int32_t> best = mScores;
    // Sorting through reverse iterators orders scores from highest to lowest, so best[0] is the
    // top one; only the first ten are traced.
    std::sort(best.rbegin(), best.rend());
    trace("Leaderboard of " + currentAlias() + ":");
    for (size_t i = 0; i < best.size() && i < 10; ++i)
        trace("    " + std::to_string(i + 1) + ". " + std::to_string(best[i]));
    dispatch({"leaderboardViewFinished", {}});
}

void LocalGameServices::load() {
    std::string error;
    const auto text = Files::readText(mFile, MAX_FILE_BYTES, &error);
    std::error_code ec;
    // A file over MAX_FILE_BYTES is treated as damaged rather than absent; the final !ec keeps a
    // failed size query from counting as too large.
    const bool tooLarge =
        !text && fs::is_regular_file(mFile, ec) && fs::file_size(mFile, ec) > MAX_FILE_BYTES && !ec;
    if (!text && !tooLarge) return;  // none yet
    // Parsing with exceptions off yields a discarded value for bad text instead of throwing.
    const auto json = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (tooLarge || json.is_discarded() || !json.is_object()) {
        // Kept for the player rather than replaced by the next save.
        const auto aside = Files::setAside(mFile);
        trace(
            "LocalGameServices: " + mFile.string() +
            (tooLarge ? " is larger than any game-services file" : " is not a game-services file") +
            ", kept as " + aside.value_or("(could not be renamed)"));
        return;
    }
    // Entries of the wrong type are skipped one by one, so a partly damaged file still loads what
    // it can.
    if (const auto it = json.find("achievements"); it != json.end() && it->is_object())
        for (const auto& [id, value] : it->items())
            if (value.is_number()) mProgress[id] = std::clamp(value.get<double>(), 0.0, 100.0);
    // Only the first MAX_SCORES integers are read; each is clamped into int32 range, e.g.
    // 5000000000 becomes 2147483647.
    if (const auto it = json.find("scores"); it != json.end() && it->is_array())
        for (const auto& value : *it)
            if (value.is_number_integer() && mScores.size() < MAX_SCORES)
                mScores.push_back(static_cast<int32_t>(
                    std::clamp<int64_t>(value.get<int64_t>(), INT32_MIN, INT32_MAX)));
}

bool LocalGameServices::save() const {
    nlohmann::ordered_json json;
    json["achievements"] = nlohmann::ordered_json::object();
    for (const auto& [id, percent] : mProgress) json["achievements"][id] = percent;
    json["scores"] = mScores;
    // Written indented by one space per level.
    if (Files::writeAtomic(mFile, json.dump(1))) return true;
    // Without a data folder (said once at start-up) the progress is kept
    // for this run only, as the rest of the game's is.
    if (Files::inUnusableStorage(mFile)) return true;
    trace("LocalGameServices: could not write " + mFile.string());
    return false;
}

}  // namespace platform::services
