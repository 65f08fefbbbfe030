/*
 * Runs the whole game in this process at each of seven phone and tablet window sizes and checks
 * that every picture it draws fills the window and fits the stage. The harness and the stage clear
 * to magenta, so expectWholeFrame can count any pixel that no drawing covered. expectLaidOut walks
 * a view's display tree for objects off the stage and for buttons that overlap.
 * expectTilesOfTheWorld compares the world's quad batch, cell by cell, with the tiles its map
 * chunks hold. The single test steps through title, flight, pause, game over, name dialog, summary
 * and every menu screen, checks at each stop, and ends on a freshly built world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/Delvaroon.h"
#include "app/Main.h"
#include "backend/Backend.h"
#include "components/InputDialog.h"
#include "components/PauseMenu.h"
#include "components/ScrollWindow.h"
#include "engine/assets/textures/SubTexture.h"
#include "engine/render/core/Engine.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/QuadBatch.h"
#include "engine/scene/display/Stage.h"
#include "engine/widgets/Button.h"
#include "foundation/core/AssetManager.h"
#include "foundation/core/Maestro.h"
#include "foundation/tilemap/Tileset.h"
#include "game/DelvaroonGame.h"
#include "game/MessageWindow.h"
#include "game/StatusDisplay.h"
#include "game/world/MapChunk.h"
#include "game/world/WorldMap.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/NativeStage.h"
#include "platform/Png.h"
#include "platform/Timers.h"
#include "platform/media/SoundMixer.h"
#include "platform/net/HttpLoader.h"
#include "tests/app/InProcessApp.h"
#include "tests/support/TestSupport.h"
#include "ui/GameOver.h"
#include "ui/UIController.h"
#include "ui/UIScreen.h"

namespace {

// A colour the game never draws (pure magenta): whatever still shows it
// was not drawn.
constexpr uint32_t CLEAR_COLOUR = 0xFF00FF;

struct WindowSize {
    int width, height;
};

// Gives names such as "320x480", used both in the parameterised test names and in the screenshot
// files.
std::string sizeName(const WindowSize& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The whole game in this process at one window size of the phones and
// tablets the start-up knows, driven frame by frame on a manual clock.
class WholePicture : public ::testing::TestWithParam<WindowSize> {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.open(dir.path(), GetParam().width, GetParam().height, CLEAR_COLOUR));
        // The stage gets the same colour as the harness, so a gap in either the window or the
        // stage reads back as magenta.
        engine::core::Engine::current()->stage().color(CLEAR_COLOUR);
    }
    void TearDown() override { harness.close(); }

    void frame(bool capture = false, double ms = 1000.0 / 60) { harness.frame(ms, capture); }
    void post(const char* type, double x, double y, double tilt = 0) {
        harness.post(type, x, y, tilt);
    }
    // Lets the interface's tweens run their course in a few long frames
    // (the session is paused or over), then draws and reads back a frame.
    void settle(double seconds) {
        // Runs in steps of 250 ms: settle(1.5) runs six long frames, then one normal frame that is
        // read back.
        for (double t = 0; t < seconds; t += 0.25) frame(false, 250);
        frame(true);
    }
    void click(engine::display::DisplayObject& target) {
        const auto bounds = target.getBounds(target.stage());
        // Bounds are in stage points while the posted events are in window pixels, so both
        // coordinates are multiplied by scale(). Only one frame follows the release.
        const double x = (bounds.x + bounds.width / 2) * scale(),
                     y = (bounds.y + bounds.height / 2) * scale();
        post("mouseMove", x, y);
        post("mouseDown", x, y);
        frame();
        post("mouseUp", x, y);
        frame();
    }
    // Window pixels per stage point.
    double scale() const {
        // For example, this gives 1.5 when a 540-pixel window shows a 360-point stage.
        return GetParam().width /
               static_cast<double>(engine::core::Engine::current()->stage().stageWidth());
    }
    delvaroon::Main* root() {
        auto* engine = engine::core::Engine::current();
        return engine ? dynamic_cast<delvaroon::Main*>(engine->root().get()) : nullptr;
    }

    // Reports every pixel of the frame read back that still holds the clear
    // colour; with `save`, the frame is written for people to look at.
    void expectWholeFrame(const std::string& name, bool save = true) {
        // Reads the frame last drawn with capture set, so callers run frame(true) or settle()
        // first.
        const auto& image = native.capture();
        ASSERT_EQ(image.width, GetParam().width);
        if (save) {
            const auto folder = testsupport::binaryDir() / "screenshots";
            std::filesystem::create_directories(folder);
            EXPECT_TRUE(platform::savePng(
                folder / ("whole_" + sizeName(GetParam()) + "_" + name + ".png"), image));
        }
        const uint8_t* p = image.pixels.data();
        const std::size_t n = image.pixels.size() / 4;
        std::size_t count = 0, first = 0, last = 0;
        // Alpha is ignored, and only the exact RGB of the clear colour counts. The first and last
        // hits become coordinates through the width: at 320 wide, index 650 is (10, 2).
        for (std::size_t i = 0; i < n; ++i, p += 4)
            if (p[0] == 0xFF && p[1] == 0x00 && p[2] == 0xFF) {
                if (count++ == 0) first = i;
                last = i;
            }
        const auto w = static_cast<std::size_t>(image.width);
        EXPECT_EQ(count, 0u) << name << ": undrawn pixels from (" << first % w << ", " << first / w
                             << ") down to row " << last / w;
    }

    // What a view shows lies on the stage and no two of its buttons
    // overlap; of a scroll window only the window counts, as it clips its
    // content.
    void expectLaidOut(engine::display::DisplayObject& view, const std::string& name) {
        auto& stage = engine::core::Engine::current()->stage();
        const double w = stage.stageWidth(), h = stage.stageHeight();
        std::vector<std::pair<std::string, engine::geom::Rectangle>> buttons;
        std::ostringstream off;
        // Checks one object's bounds on the stage with half a point of slack. Empty bounds never
        // count as off stage, and the bounds are returned for the button overlap test.
        const auto inside = [&](engine::display::DisplayObject& object) {
            const auto b = object.getBounds(&stage);
            if (b.width > 0 && b.height > 0 &&
                (b.x < -0.5 || b.y < -0.5 || b.x + b.width > w + 0.5 || b.y + b.height > h + 0.5))
                off << " " << (object.name().empty() ? "?" : object.name()) << " at (" << b.x
                    << ", " << b.y << ", " << b.width << " x " << b.height << ")";
            return b;
        };
        std::function<void(engine::display::DisplayObject&)> walk =
            [&](engine::display::DisplayObject& object) {
                // Hidden or fully transparent subtrees are skipped. Scroll windows, buttons and
                // plain objects are leaves, and a container counts only through its children.
                if (!object.visible() || object.alpha() <= 0) return;
                if (dynamic_cast<ui::components::ScrollWindow*>(&object)) {
                    inside(object);
                    return;
                }
                if (auto* button = dynamic_cast<engine::display::Button*>(&object)) {
                    buttons.emplace_back(button->text(), inside(object));
                    return;
                }
                auto* container = dynamic_cast<engine::display::DisplayObjectContainer*>(&object);
                if (!container) {
                    inside(object);
                    return;
                }
                for (int32_t i = 0; i < container->numChildren(); ++i)
                    walk(*container->getChildAt(i));
            };
        walk(view);
        EXPECT_EQ(off.str(), "") << name << " leaves the " << w << " x " << h << " stage";
        // Every pair of collected buttons is compared; an overlap under half a point in either
        // direction is tolerated.
        for (std::size_t i = 0; i < buttons.size(); ++i)
            for (std::size_t j = i + 1; j < buttons.size(); ++j) {
                const auto overlap = buttons[i].second.intersection(buttons[j].second);
                EXPECT_FALSE(overlap.width > 0.5 && overlap.height > 0.5)
                    << name << ": the buttons \"" << buttons[i].first << "\" and \""
                    << buttons[j].first << "\" overlap";
            }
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
        // Each quad takes 32 values of the raw vertex data. Its first vertex gives the position at
        // 0 and 1, which is rounded to a cell by the tile size, and the texture corner at 6 and 7.
        // With 16-point tiles, x = 48 is column 3; a later quad on the same cell replaces an
        // earlier one.
        for (int32_t q = 0; q < batch.numQuads(); ++q) {
            const auto* v = &raw[static_cast<std::size_t>(q) * 32];
            const auto cell = std::make_pair(static_cast<int32_t>(std::lround(v[0] / t)),
                                             static_cast<int32_t>(std::lround(v[1] / t)));
            stamped[cell] = {v[6], v[7]};
        }
        // The viewport offset is negated to get the world's visible left and top edges. The ranges
        // include cells that show only in part: left −8 with 16-point tiles and a 320-point stage
        // gives columns −1 to 19.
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
                    // Rows below chunk 0 are expected to show the tileset's tile 1 in every cell.
                    expected = tileset->tiles().at(1);
                } else if (chunk) {
                    // The chunk's own rows count from its top, so row −20 is its row 0 and row −1
                    // its row 19. An id below 1 means an empty cell, as does a slot with no chunk.
                    const int32_t id = chunk->tileIdAt(col, row + (slot + 1) * 20);
                    if (id >= 1) expected = chunk->tileTextureForId(id);
                }
                const auto found = stamped.find({col, row});
                if (!expected) {
                    if (found != stamped.end()) wrong << " (" << col << ", " << row << ") extra";
                    continue;
                }
                std::vector<double> corner = {0, 0};
                // adjustTexCoords maps the texture's (0, 0) corner into the atlas, and the batch's
                // first vertex must carry that corner to within 1e-6.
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
    apptest::InProcessApp harness;
    platform::NativeStage& native = harness.native;
};

}  // namespace

TEST_P(WholePicture, TitleFlightPanelsAndMenusShowWholeOnTheStage) {
    for (int i = 0; i < 3000 && !(root() && root()->menuButton()); ++i) frame();
    ASSERT_TRUE(root() && root()->menuButton()) << "the game did not start";
    auto& game = *root()->game();
    // The title fades in over one second while the camera glides up to the
    // ship (at most 12 points a frame).
    for (int i = 0; i < 60; ++i) frame();
    frame(true);
    expectWholeFrame("title");
    expectTilesOfTheWorld("title");
    expectLaidOut(*root()->titleOverlay(), "the title");
    expectLaidOut(*root()->menuButton(), "the title");

    // A second of flight: the touch launches the ship and holds the
    // thruster while the tilt swings from left to right.
    const double x = GetParam().width / 2.0, y = GetParam().height * 0.6;
    post("mouseMove", x, y);
    post("mouseDown", x, y);
    // Tilt is posted at frames 0, 15, 30 and 45, to the left for the first two. Frames 14, 29, 44
    // and 59 are read back and only the last is saved, while the tiles are checked on every frame.
    for (int i = 0; i < 60; ++i) {
        if (i % 15 == 0) post("tilt", x, y, i < 30 ? -0.6 : 0.6);
        if (i == 30) game.showMessage("OUT OF FUEL", 1800);
        const bool check = i % 15 == 14;
        frame(check);
        expectTilesOfTheWorld("flight frame " + std::to_string(i));
        if (check)
            expectWholeFrame(i == 59 ? "flight" : "flight frame " + std::to_string(i), i == 59);
        // Stops at the first failing frame instead of repeating the same report up to sixty times.
        if (HasFailure()) return;
    }
    post("mouseUp", x, y);
    ASSERT_EQ(game.gameState(), delvaroon::DelvaroonGame::GAME_STATE_RUNNING);
    expectLaidOut(game.statusDisplay(), "the HUD");
    expectLaidOut(game.messageWindow(), "the message window");
    expectLaidOut(game.pauseButton(), "the pause button");

    click(game.pauseButton());
    ASSERT_TRUE(game.pauseMenu());
    settle(0.5);
    expectWholeFrame("pause", false);
    expectLaidOut(*game.pauseMenu(), "the pause menu");
    // The pause menu is left through its resume event rather than a button click.
    game.pauseMenu()->dispatchEventWith("UIMenuResume");
    frame();

    game.endGame();
    ASSERT_TRUE(root()->gameOverScreen());
    auto panel = root()->gameOverScreen();
    settle(1.5);
    expectWholeFrame("gameover", false);
    expectLaidOut(*panel, "the game-over panel");
    // A touch skips to the summary, which asks for the new highscore's name.
    post("mouseDown", x, 2);
    frame();
    post("mouseUp", x, 2);
    settle(2.0);
    auto& stage = engine::core::Engine::current()->stage();
    auto dialog = std::dynamic_pointer_cast<ui::components::InputDialog>(
        stage.getChildAt(stage.numChildren() - 1));
    // This fixture writes no save into the data folder, unlike ScriptedSessionTest's SetUp.
    ASSERT_TRUE(dialog) << "a first score asks for a name";
    expectLaidOut(*dialog, "the name dialog");
    click(*dialog->buttonOk());
    settle(1.0);
    expectWholeFrame("summary");
    expectLaidOut(*panel, "the game-over summary");

    click(*panel->buttonMenu());
    // Each screen is shown directly through the controller. Only the menu is checked for undrawn
    // pixels, while every screen is checked for layout.
    for (const char* name : {"menu", "upgrades", "scores", "collection", "options", "about"}) {
        root()->uiController()->showScreen(name);
        settle(0.75);
        if (std::string(name) == "menu") expectWholeFrame("menu");
        expectLaidOut(*root()->uiController()->getScreen(name), std::string("the screen ") + name);
    }

    // A new world shows whole from the frame that builds it, before the
    // session's next step places its view.
    game.initGame(0);
    expectTilesOfTheWorld("a new world");
}

// Seven sizes from 320 × 480 to 1536 × 2048, each named by sizeName, e.g.
// PhonesAndTablets/WholePicture.TitleFlightPanelsAndMenusShowWholeOnTheStage/768x1024.
INSTANTIATE_TEST_SUITE_P(PhonesAndTablets, WholePicture,
                         ::testing::Values(WindowSize{320, 480}, WindowSize{640, 960},
                                           WindowSize{640, 1136}, WindowSize{750, 1334},
                                           WindowSize{1080, 1920}, WindowSize{768, 1024},
                                           WindowSize{1536, 2048}),
                         [](const auto& info) { return sizeName(info.param); });
