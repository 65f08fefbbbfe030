#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "app/Delvaroon.h"
#include "app/Main.h"
#include "backend/Backend.h"
#include "engine/assets/textures/SubTexture.h"
#include "engine/render/core/Engine.h"
#include "engine/render/display/QuadBatch.h"
#include "engine/scene/display/Stage.h"
#include "engine/widgets/Button.h"
#include "foundation/core/AssetManager.h"
#include "foundation/core/Maestro.h"
#include "foundation/tilemap/Tileset.h"
#include "game/DelvaroonGame.h"
#include "game/world/MapChunk.h"
#include "game/world/WorldMap.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/NativeStage.h"
#include "platform/Png.h"
#include "platform/Timers.h"
#include "platform/media/SoundMixer.h"
#include "platform/net/HttpLoader.h"
#include "tests/support/TestSupport.h"

namespace {

// A colour the game never draws: whatever still shows it was not drawn.
constexpr uint32_t CLEAR_COLOUR = 0xFF00FF;

struct WindowSize {
    int width, height;
};

std::string sizeName(const WindowSize& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The whole game in this process at one window size of the phones and
// tablets the start-up knows, driven frame by frame on a manual clock.
class WholePicture : public ::testing::TestWithParam<WindowSize> {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        platform::Files::setApplicationDirectory(testsupport::binaryDir());
        platform::Files::setStorageDirectory(dir.path());
        backend::Backend::resetForRestart();
        platform::clearAllTimers();
        platform::Clock::setManual(true);
        platform::Clock::resetManual(0);
        platform::StageOptions options;
        options.width = GetParam().width;
        options.height = GetParam().height;
        options.headless = true;
        ASSERT_TRUE(native.open(options));
        native.setColor(CLEAR_COLOUR);
        app = std::make_unique<delvaroon::Delvaroon>(native,
                                                     delvaroon::Delvaroon::Options{"LNX", true});
        engine::core::Engine::current()->stage().color(CLEAR_COLOUR);
    }
    void TearDown() override {
        app.reset();
        backend::Backend::resetForRestart();
        kel::core::AssetManager::getInstance().clearForTesting();
        kel::core::Maestro::getInstance().clearForTesting();
        platform::clearAllTimers();
        platform::Clock::setManual(false);
        native.close();
    }

    // One pass of the main loop; `capture` reads the frame back.
    void frame(bool capture = false) {
        native.pumpEvents();
        platform::runDueTimers();
        platform::SoundMixer::dispatchCompletions();
        platform::pumpHttp();
        platform::Clock::advance(1000.0 / 60);
        if (capture) native.requestCapture();
        const uint64_t mark = native.presentCount();
        platform::NativeEvent enterFrame;
        enterFrame.type = platform::NativeEventType::ENTER_FRAME;
        native.dispatch(enterFrame);
        if (!native.presentedSince(mark)) {
            native.clearToColor();
            native.present();
        }
    }
    void post(const char* type, double x, double y, double tilt = 0) {
        platform::NativeEvent event;
        event.type = type;
        event.stageX = x;
        event.stageY = y;
        event.tilt = tilt;
        native.post(event);
    }
    delvaroon::Main* root() {
        auto* engine = engine::core::Engine::current();
        return engine ? dynamic_cast<delvaroon::Main*>(engine->root().get()) : nullptr;
    }

    // Saves the frame for people to look at and reports every pixel that
    // still holds the clear colour.
    void expectWholeFrame(const std::string& name) {
        const auto& image = native.capture();
        ASSERT_EQ(image.width, GetParam().width);
        const auto folder = testsupport::binaryDir() / "screenshots";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(platform::savePng(
            folder / ("whole_" + sizeName(GetParam()) + "_" + name + ".png"), image));
        int count = 0, firstX = -1, firstY = -1, lastY = -1;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if ((image.argbAt(x, y) & 0xFFFFFF) == CLEAR_COLOUR) {
                    if (count++ == 0) firstX = x, firstY = y;
                    lastY = y;
                }
        EXPECT_EQ(count, 0) << name << ": undrawn pixels from (" << firstX << ", " << firstY
                            << ") down to row " << lastY;
    }

    // Every tile cell that shows on the stage is stamped in the world's batch
    // with the tile the world holds there, and an empty cell with none.
    void expectTilesOfTheWorld(const std::string& when) {
        auto& game = *root()->game();
        auto& world = game.worldMap();
        const auto& stage = engine::core::Engine::current()->stage();
        const double t = world.tilesize();
        const auto& batch = *world.quadBatch();
        const auto& raw = batch.vertexData().rawData();
        std::map<std::pair<int32_t, int32_t>, std::pair<double, double>> stamped;
        for (int32_t q = 0; q < batch.numQuads(); ++q) {
            const auto* v = &raw[static_cast<std::size_t>(q) * 32];
            const auto cell = std::make_pair(static_cast<int32_t>(std::lround(v[0] / t)),
                                             static_cast<int32_t>(std::lround(v[1] / t)));
            stamped[cell] = {v[6], v[7]};
        }
        const double left = -game.viewportX(), top = -game.viewportY();
        const auto firstCol = static_cast<int32_t>(std::floor(left / t));
        const auto lastCol = static_cast<int32_t>(std::ceil((left + stage.stageWidth()) / t)) - 1;
        const auto firstRow = static_cast<int32_t>(std::floor(top / t));
        const auto lastRow = static_cast<int32_t>(std::ceil((top + stage.stageHeight()) / t)) - 1;
        const auto tileset =
            kel::core::AssetManager::getInstance().getAssetAs<kel::tilemap::Tileset>("tileset");
        std::ostringstream wrong;
        for (int32_t row = firstRow; row <= lastRow; ++row) {
            // Chunk 0 ends at row -1; chunk slots count upwards by 20 rows.
            const int32_t slot = static_cast<int32_t>(std::floor(-(row + 1) / 20.0));
            const delvaroon::MapChunk* chunk = world.mapChunk(slot);
            for (int32_t col = firstCol; col <= lastCol; ++col) {
                std::shared_ptr<engine::textures::SubTexture> expected;
                if (slot < 0) {
                    expected = tileset->tiles().at(1);
                } else if (chunk) {
                    const int32_t id = chunk->tileIdAt(col, row + (slot + 1) * 20);
                    if (id >= 1) expected = chunk->tileTextureForId(id);
                }
                const auto found = stamped.find({col, row});
                if (!expected) {
                    if (found != stamped.end()) wrong << " (" << col << ", " << row << ") extra";
                    continue;
                }
                std::vector<double> corner = {0, 0};
                expected->adjustTexCoords(corner);
                if (found == stamped.end())
                    wrong << " (" << col << ", " << row << ") missing";
                else if (std::abs(found->second.first - corner[0]) > 1e-6 ||
                         std::abs(found->second.second - corner[1]) > 1e-6)
                    wrong << " (" << col << ", " << row << ") another tile";
            }
        }
        EXPECT_EQ(wrong.str(), "") << when << ": cells " << firstCol << ".." << lastCol << " x "
                                   << firstRow << ".." << lastRow;
    }

    testsupport::TempDir dir;
    platform::NativeStage native;
    std::unique_ptr<delvaroon::Delvaroon> app;
};

}  // namespace

TEST_P(WholePicture, TitleAndFlightCoverTheWholeStageWithTheWorldsTiles) {
    for (int i = 0; i < 3000 && !(root() && root()->menuButton()); ++i) frame();
    ASSERT_TRUE(root() && root()->menuButton()) << "the game did not start";
    engine::core::Engine::current()->stage().color(CLEAR_COLOUR);
    // The title fades in over one second.
    for (int i = 0; i < 60; ++i) frame();
    frame(true);
    expectWholeFrame("title");
    expectTilesOfTheWorld("title");

    // A second of flight: the touch launches the ship and holds the
    // thruster while the tilt swings from left to right.
    const double x = GetParam().width / 2.0, y = GetParam().height * 0.6;
    post("mouseMove", x, y);
    post("mouseDown", x, y);
    for (int i = 0; i < 60; ++i) {
        if (i % 15 == 0) post("tilt", x, y, i < 30 ? -0.6 : 0.6);
        frame(i % 20 == 19);
        expectTilesOfTheWorld("flight frame " + std::to_string(i));
        if (i % 20 == 19) expectWholeFrame("flight_" + std::to_string(i / 20));
        if (HasFailure()) break;
    }
    post("mouseUp", x, y);
    EXPECT_EQ(root()->game()->gameState(), delvaroon::DelvaroonGame::GAME_STATE_RUNNING);

    // A new world shows whole from the frame that builds it, before the
    // session's next step places its view.
    root()->game()->initGame(0);
    expectTilesOfTheWorld("a new world");
}

INSTANTIATE_TEST_SUITE_P(PhonesAndTablets, WholePicture,
                         ::testing::Values(WindowSize{320, 480}, WindowSize{640, 960},
                                           WindowSize{640, 1136}, WindowSize{750, 1334},
                                           WindowSize{1080, 1920}, WindowSize{768, 1024},
                                           WindowSize{1536, 2048}),
                         [](const auto& info) { return sizeName(info.param); });
