#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/animation/Juggler.h"
#include "foundation/core/Camera.h"
#include "game/world/GameServices.h"
#include "platform/Errors.h"

namespace worldtest {

// The running game as the world sees it, recording what the world asks of
// it. The asset queue and the world objects are handed in by each test; a
// world object a test did not hand in fails the call clearly.
class FakeGameServices : public delvaroon::GameServices {
public:
    struct Message {
        std::string text;
        int32_t timeMs;
        std::string image;
        bool operator==(const Message&) const = default;
    };
    struct Achievement {
        std::string id;
        double percent;
        bool operator==(const Achievement&) const = default;
    };

    explicit FakeGameServices(engine::utils::AssetManager* assets = nullptr) : mAssets(assets) {}

    engine::utils::AssetManager& assets() override {
        if (!mAssets) throw platform::Error("FakeGameServices: no asset queue");
        return *mAssets;
    }
    const std::shared_ptr<engine::animation::Juggler>& juggler() override { return mJuggler; }
    engine::animation::Juggler& engineJuggler() override { return *mEngineJuggler; }
    kel::core::Camera& camera() override { return mCamera; }
    delvaroon::WorldMap& worldMap() override {
        if (!mWorldMap) throw platform::Error("FakeGameServices: no world map");
        return *mWorldMap;
    }
    delvaroon::EntityManager& entityManager() override {
        if (!mEntityManager) throw platform::Error("FakeGameServices: no entity pool");
        return *mEntityManager;
    }
    delvaroon::RelicsManager& relicsManager() override {
        if (!mRelicsManager) throw platform::Error("FakeGameServices: no relics manager");
        return *mRelicsManager;
    }

    int32_t startLevel() const override { return mStartLevel; }
    double getValueForUpgrade(const std::string& name) override {
        return name == "largeCrystals" ? mLargeCrystals : 0.0;
    }
    std::string relics() const override { return mRelics; }
    void relics(const std::string& value) override { mRelics = value; }
    void savePlayerData() override { ++mSaves; }

    void showMessage(const std::string& message, int32_t timeMs,
                     const std::string& image) override {
        mMessages.push_back({message, timeMs, image});
    }
    void showNotice(const std::string& text) override { mNotices.push_back(text); }

    bool playtestMode() const override { return mPlaytestMode; }
    int32_t openGates() const override { return mOpenGates; }
    void openGates(int32_t value) override { mOpenGates = value; }

    void submitAchievement(const std::string& achievement, double percent) override {
        mAchievements.push_back({achievement, percent});
    }

    engine::utils::AssetManager* mAssets;
    std::shared_ptr<engine::animation::Juggler> mJuggler =
        std::make_shared<engine::animation::Juggler>();
    std::shared_ptr<engine::animation::Juggler> mEngineJuggler =
        std::make_shared<engine::animation::Juggler>();
    kel::core::Camera mCamera;
    delvaroon::WorldMap* mWorldMap = nullptr;
    delvaroon::EntityManager* mEntityManager = nullptr;
    delvaroon::RelicsManager* mRelicsManager = nullptr;

    int32_t mStartLevel = 1;
    double mLargeCrystals = 0.0;
    std::string mRelics;
    int mSaves = 0;
    std::vector<Message> mMessages;
    std::vector<std::string> mNotices;
    bool mPlaytestMode = false;
    int32_t mOpenGates = 0;
    std::vector<Achievement> mAchievements;
};

}  // namespace worldtest
