#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/AssetManager.h"
#include "engine/scene/animation/Juggler.h"
#include "foundation/core/Camera.h"
#include "game/world/GameServices.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "tests/support/TestSupport.h"

namespace worldtest {

// The running game as the world and its entities see it, with every call
// recorded. World objects and the relic collection are plugged in by the
// test; asking for one that is not there fails the call loudly.
class FakeGameServices : public delvaroon::GameServices {
public:
    engine::utils::AssetManager& assets() override {
        if (sharedAssets) return *sharedAssets;
        if (!mAssets) mAssets = std::make_unique<engine::utils::AssetManager>(1.0, false);
        return *mAssets;
    }
    const std::shared_ptr<engine::animation::Juggler>& juggler() override { return mJuggler; }
    engine::animation::Juggler& engineJuggler() override { return *mEngineJuggler; }
    kel::core::Camera& camera() override { return mCamera; }
    delvaroon::WorldMap& worldMap() override { return *require(world, "worldMap"); }
    delvaroon::EntityManager& entityManager() override {
        return *require(entities, "entityManager");
    }
    delvaroon::RelicsManager& relicsManager() override {
        return *require(relics_, "relicsManager");
    }

    int32_t startLevel() const override { return level; }
    double getValueForUpgrade(const std::string& name) override {
        const auto it = upgrades.find(name);
        if (it != upgrades.end()) return it->second;
        platform::trace("PlayerData.getValueForUpgrade(): no upgrade named " + name);
        return 0;
    }
    std::string relics() const override { return relicText; }
    void relics(const std::string& value) override {
        relicText = value;
        progressChanged = true;
    }
    void savePlayerData() override {
        if (progressChanged) ++saves;
        progressChanged = false;
    }
    std::string resetRelicCollection() override {
        ++relicResets;
        relics(std::string());
        return relicText;
    }

    void showMessage(const std::string& message, int32_t timeMs,
                     const std::string& image) override {
        messages.push_back({message, timeMs, image});
    }
    void showNotice(const std::string& text) override { notices.push_back(text); }

    bool playtestMode() const override { return playtest; }
    int32_t openGates() const override { return gates; }
    void openGates(int32_t value) override { gates = value; }

    void submitAchievement(const std::string& achievement, double percent) override {
        achievements.emplace_back(achievement, percent);
    }
    void resetAchievements() override { ++achievementResets; }
    int achievementResets = 0;

    // Loads the generated atlas "delvaroon_sprites" (1 pixel per point) from
    // the build tree into the asset queue; needs an engine with a context.
    // Answers whether it loaded.
    bool loadSpriteAtlas() {
        platform::Files::setApplicationDirectory(testsupport::binaryDir());
        auto& queue = assets();
        queue.verbose(false);
        queue.enqueue("assets/delvaroon_sprites.png", "assets/delvaroon_sprites.xml");
        double progress = 0;
        queue.loadQueue([&](double p) { progress = p; });
        for (int i = 0; i < 500 && progress < 1.0; ++i) {
            platform::Clock::advance(1.0);  // a manual clock: the queue's 1 ms timers
            platform::runDueTimers();
        }
        return queue.getTextureAtlas("delvaroon_sprites") != nullptr;
    }

    struct Message {
        std::string text;
        int32_t timeMs;
        std::string image;
    };

    // An asset queue loaded once and shared by many tests, used instead of
    // the fake's own queue when set.
    engine::utils::AssetManager* sharedAssets = nullptr;
    delvaroon::WorldMap* world = nullptr;
    delvaroon::EntityManager* entities = nullptr;
    delvaroon::RelicsManager* relics_ = nullptr;
    int32_t level = 1;
    std::map<std::string, double> upgrades{{"largeCrystals", 0.0}};
    std::string relicText;
    bool progressChanged = false;
    int saves = 0;
    int relicResets = 0;
    std::vector<Message> messages;
    std::vector<std::string> notices;
    bool playtest = false;
    int32_t gates = 0;
    std::vector<std::pair<std::string, double>> achievements;

private:
    template <class T>
    static T* require(T* object, const char* what) {
        if (!object) throw std::logic_error(std::string("FakeGameServices: no ") + what);
        return object;
    }

    std::unique_ptr<engine::utils::AssetManager> mAssets;
    std::shared_ptr<engine::animation::Juggler> mJuggler =
        std::make_shared<engine::animation::Juggler>();
    std::shared_ptr<engine::animation::Juggler> mEngineJuggler =
        std::make_shared<engine::animation::Juggler>();
    kel::core::Camera mCamera;
};

}  // namespace worldtest
