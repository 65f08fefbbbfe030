#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/widgets/Button.h"
#include "foundation/core/Maestro.h"
#include "game/GameCenter.h"
#include "game/PlayerData.h"
#include "game/world/RelicsManager.h"
#include "platform/Files.h"
#include "platform/media/SoundMixer.h"
#include "platform/services/FakeGameServices.h"
#include "tests/components/UiFixture.h"
#include "tests/game/ShipFakes.h"
#include "tests/support/TestSupport.h"

namespace screentest {

// What the screens ask of the session, with a playtest switch.
class Services : public shiptest::FakeServices {
public:
    bool playtest = false;
    bool playtestMode() const override { return playtest; }
};

// The interface stage with the session's data the screens take: player
// data and relics on a fresh storage folder, the click sound loaded, the
// game-services wrapper on a fake.
class ScreenTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        if (HasFatalFailure()) return;
        platform::Files::setStorageDirectory(dir.path());
        // The root registers these with other line heights; the glyphs are the same.
        engine::text::TextField::registerBitmapFont(engine::text::TextField::getBitmapFont("cpix9"),
                                                    "cpix9_18");
        engine::text::TextField::registerBitmapFont(engine::text::TextField::getBitmapFont("cpix7"),
                                                    "cpix7_12");
        ASSERT_TRUE(platform::SoundMixer::open());
        auto& maestro = kel::core::Maestro::getInstance();
        maestro.loadSound("assets/soundfx/uisound3" +
                          std::string(kel::core::Maestro::SOUND_EXTENSION));
        platform::runDueTimers();
        playerData = std::make_unique<delvaroon::PlayerData>(services);
        relics = std::make_unique<delvaroon::RelicsManager>(services);
        auto fake = std::make_unique<platform::services::FakeGameServices>();
        gameServices = fake.get();
        gameCenter().setupGameCenter(std::move(fake), mEngine.get(), [this] { return &assets(); });
    }
    void TearDown() override {
        gameCenter().reset();
        kel::core::Maestro::getInstance().clearForTesting();
        UiTest::TearDown();
    }
    static delvaroon::GameCenter& gameCenter() { return delvaroon::GameCenter::getInstance(); }

    static double centerX(engine::display::DisplayObject& o) {
        auto b = o.getBounds(o.stage());
        return b.x + b.width / 2;
    }
    static double centerY(engine::display::DisplayObject& o) {
        auto b = o.getBounds(o.stage());
        return b.y + b.height / 2;
    }
    void tapOn(engine::display::DisplayObject& o) { tap(centerX(o), centerY(o)); }

    testsupport::TempDir dir;
    Services services;
    std::unique_ptr<delvaroon::PlayerData> playerData;
    std::unique_ptr<delvaroon::RelicsManager> relics;
    platform::services::FakeGameServices* gameServices = nullptr;
};

}  // namespace screentest
