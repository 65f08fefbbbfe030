/*
 * Runs the game's screens once start-up is done. Delvaroon calls start() after every asset has
 * loaded. start() wires the backend, error logging, the tile set and maps, sounds, fonts and
 * options, then builds one DelvaroonGame session as the bottom child, with the title overlay and
 * menu button above it. Events from the session, the UI controller and the game-over screen go to
 * handlers that move between the menu, play and the game-over screen. mNeedsRestart is set when
 * options or upgrades change and is read on the next play from the menu, while the title overlay
 * and menu button are added and removed again rather than rebuilt.
 */
#include "app/Main.h"

#include <any>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/Delvaroon.h"
#include "backend/Backend.h"
#include "components/UIEvents.h"
#include "engine/assets/AssetManager.h"
#include "engine/assets/text/BitmapFont.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/core/Engine.h"
#include "engine/render/display/Image.h"
#include "engine/scene/animation/Juggler.h"
#include "engine/scene/animation/Tween.h"
#include "engine/scene/display/Stage.h"
#include "engine/scene/events/Event.h"
#include "engine/scene/events/ResizeEvent.h"
#include "engine/widgets/Button.h"
#include "foundation/core/AssetManager.h"
#include "foundation/core/Maestro.h"
#include "foundation/core/SoundObject.h"
#include "foundation/tilemap/MapCollection.h"
#include "foundation/tilemap/Tileset.h"
#include "foundation/utils/ConfigOptions.h"
#include "foundation/utils/CustomTransitions.h"
#include "foundation/utils/DebugTools.h"
#include "foundation/utils/Numbers.h"
#include "game/DelvaroonGame.h"
#include "game/GameCenter.h"
#include "game/PlayerData.h"
#include "game/Tutorial.h"
#include "game/world/RelicsManager.h"
#include "platform/Files.h"
#include "platform/NativeApplication.h"
#include "platform/NativeStage.h"
#include "platform/Text.h"
#include "platform/Trace.h"
#include "platform/UncaughtErrors.h"
#include "platform/display/BitmapData.h"
#include "platform/services/LocalSharing.h"
#include "ui/AboutScreen.h"
#include "ui/CollectionScreen.h"
#include "ui/GameOver.h"
#include "ui/HighscoresScreen.h"
#include "ui/MenuScreen.h"
#include "ui/OptionsScreen.h"
#include "ui/RateReminder.h"
#include "ui/UIController.h"
#include "ui/UpgradeScreen.h"

namespace delvaroon {

Main::Main() = default;

// The tokens are only set by start(), so a Main whose start never ran has nothing to remove.
Main::~Main() {
    if (mUncaughtErrorToken) platform::UncaughtErrorEvents::removeListener(mUncaughtErrorToken);
    if (mActivateListener)
        platform::NativeApplication::nativeApplication().removeEventListener("activate",
                                                                             mActivateListener);
}

void Main::start() {
    // Needs Delvaroon::assets() to be non-null; Delvaroon calls start only after its asset queue
    // has finished.
    auto* engine = engine::core::Engine::current();
    auto& assets = *Delvaroon::assets();
    platform::trace("\nMain.start(): contentScaleFactor = " +
                    platform::numberToText(engine->contentScaleFactor()) + "\n");

    // Resize events are only traced.
    stage()->addEventListener("resize", platform::Function([this](engine::events::Event* event) {
                                  auto* resize = dynamic_cast<engine::events::ResizeEvent*>(event);
                                  if (resize) resizeHandler(resize->width(), resize->height());
                              }));

    // The service's address and key are settings of the installation.
    backend::Backend::init("tarnquistell-delvaroon", backend::BackendSettings::gameKey(),
                           kel::utils::DebugTools::getAppVersion());
    platform::trace("    backend initialized - Version 1.3");

    // Every uncaught error is logged to the backend with its message.
    mUncaughtErrorToken = platform::UncaughtErrorEvents::addListener([](const platform::Error& e) {
        backend::Backend::logError(e, "Uncaught Error: " + e.message());
    });

    mAssetManager = &kel::core::AssetManager::getInstance();
    // Uses the tilesetImage and tilesetData entries that Delvaroon::requestRawAssets registered,
    // and adds the result as tileset.
    auto tileset =
        std::make_shared<kel::tilemap::Tileset>("tilesetImage", "tilesetData", TILESIZE, true);
    mAssetManager->addAsset(tileset, "tileset");
    // The maps text is parsed into a collection registered as mapCollection; without a maps entry
    // an empty text is passed.
    auto maps = std::make_shared<kel::tilemap::MapCollection>(
        mAssetManager->getString("maps").value_or(""));
    mAssetManager->addAsset(maps, "mapCollection");

    mMaestro = &kel::core::Maestro::getInstance();
    // The same silent sound is played again on every "activate" by activateAppHandler.
    mMaestro->playSound("silent", 1.0, 0, false);
    // These two sounds are set not to overlap themselves; a name the director does not know is
    // skipped.
    for (const char* name : {"thrusterSound", "liftoffSound"})
        if (auto sound = mMaestro->getSound(name)) sound->setAllowMultiple(false);
    mMaestro->setSfxVolume(0.9);

    kel::utils::CustomTransitions::registerTransitions();
    // Fonts are registered only now, because the bitmap fonts and their kept XML come from the
    // loaded asset queue.
    registerFonts();
    // readOptions must run before the rate reminder, which gets mLaunchCount, and before the music
    // option is read below.
    readOptions();

    ui::RateReminder::popup(*engine, assets, mLaunchCount);

    // ordered_json keeps the keys in insertion order in the logged event. The screen size is in
    // native window pixels, or 0x0 without a native stage.
    nlohmann::ordered_json launch;
    launch["system"] = kel::utils::DebugTools::systemID();
    auto* native = engine->nativeStage();
    launch["screenSize"] = std::to_string(native ? native->stageWidth() : 0) + "x" +
                           std::to_string(native ? native->stageHeight() : 0);
    launch["launchCount"] = mLaunchCount;
    backend::Backend::logEvent("Launch", launch);

    auto& options = kel::utils::ConfigOptions::instance();
    if (!options.getOptionBoolean("music")) mMaestro->setMusicVolume(0);

    // The session, built once, waits with a fresh world on its start pad.
    mDelvaroonGame = std::make_shared<DelvaroonGame>(Delvaroon::assetsPtr());
    mDelvaroonGame->addEventListener(DelvaroonGame::GAME_OVER,
                                     platform::Function([this] { gameOverHandler(); }));
    mDelvaroonGame->addEventListener(DelvaroonGame::GAME_ABORT,
                                     platform::Function([this] { gameAbortHandler(); }));
    mDelvaroonGame->addEventListener(DelvaroonGame::FIRST_LAUNCH,
                                     platform::Function([this] { firstLaunchHandler(); }));
    addChildAt(mDelvaroonGame, 0);
    mDelvaroonGame->initGame(0);

    // The title image fades in over the waiting world.
    auto ui = assets.getTextureAtlas("delvaroon_ui");
    // Sits at the top, centred horizontally, and stays fully transparent until fadeInTitle tweens
    // its alpha to 1 over one second.
    mTitleOverlay = std::make_shared<engine::display::Image>(ui->getTexture("title_overlay"));
    const int32_t stageWidth = stage()->stageWidth();
    const int32_t stageHeight = stage()->stageHeight();
    mTitleOverlay->x(static_cast<int32_t>(stageWidth - mTitleOverlay->width()) >> 1);
    mTitleOverlay->y(0);
    mTitleOverlay->touchable(false);
    mTitleOverlay->alpha(0);
    fadeInTitle(1.0);

    mMenuButton = std::make_shared<engine::display::Button>(
        ui->getTexture("btn_small_padding"), "MENU", ui->getTexture("btn_small_padding_down"));
    mMenuButton->fontName("cpix9");
    mMenuButton->fontSize(-1);
    mMenuButton->fontColor(0xFFFFFF);
    // Centred horizontally and placed 60 content units above the bottom of the stage.
    mMenuButton->x(static_cast<int32_t>(stageWidth - mMenuButton->width()) >> 1);
    mMenuButton->y(stageHeight - 60);
    mMenuButton->addEventListener("triggered", platform::Function([this] { menuButtonHandler(); }));
    addChild(mMenuButton);

    // createScreens needs the session, so it comes after mDelvaroonGame is built.
    createScreens();

    mNeedsRestart = false;
    mMaestro->playMusic("menu_loop", 1.0);
    // Kept as a member so the destructor can remove the same listener.
    mActivateListener = platform::Function([this] { activateAppHandler(); });
    platform::NativeApplication::nativeApplication().addEventListener("activate",
                                                                      mActivateListener);
}

// Each screen is registered under the name that showScreen is later given. "menu" is the default
// in showMenuScreen, and gameOverQuitHandler passes whatever name the game-over screen sends.
void Main::createScreens() {
    auto& engine = *engine::core::Engine::current();
    auto& assets = *Delvaroon::assets();
    auto& game = *mDelvaroonGame;
    auto& gameCenter = GameCenter::getInstance();
    mUIController = std::make_shared<ui::UIController>(engine, *this);
    mUIController->registerScreen(
        std::make_shared<ui::MenuScreen>(engine, assets, game.playerData(), game.relicsManager(),
                                         gameCenter),
        "menu");
    mUIController->registerScreen(
        std::make_shared<ui::OptionsScreen>(engine, assets, game.playerData(),
                                            game.highscoreTable(), gameCenter),
        "options");
    mUIController->registerScreen(
        std::make_shared<ui::HighscoresScreen>(engine, assets, game.highscoreTable()), "scores");
    mUIController->registerScreen(
        std::make_shared<ui::UpgradeScreen>(engine, assets, game.playerData(), game), "upgrades");
    mUIController->registerScreen(std::make_shared<ui::CollectionScreen>(
                                      engine, assets, game.relicsManager(), game.playerData()),
                                  "collection");
    mUIController->registerScreen(std::make_shared<ui::AboutScreen>(engine, assets), "about");
    mUIController->addEventListener(
        ui::UIEvents::MENU_PLAY, platform::Function([this](engine::events::Event*, std::any data) {
            // The event's data says whether to replay the same game; data that is missing or not a
            // bool counts as false.
            const bool* same = std::any_cast<bool>(&data);
            mainMenuPlayHandler(same && *same);
        }));
    mUIController->addEventListener(ui::UIEvents::OPTIONS_CHANGED,
                                    platform::Function([this] { optionsChangedHandler(); }));
    mUIController->addEventListener(ui::UIEvents::UPGRADES_CHANGED,
                                    platform::Function([this] { upgradesChangedHandler(); }));
    // Shares are written under the storage folder's shares directory; the game-over screen
    // receives this object.
    mSharing = std::make_unique<platform::services::LocalSharing>(
        platform::Files::storageDirectory() / "shares");
}

// An empty name shows the menu, and menu_loop is played on each call.
void Main::showMenuScreen(const std::string& screenName) {
    mUIController->showScreen(screenName.empty() ? "menu" : screenName);
    mMaestro->playMusic("menu_loop", 1.0);
}

// Leaves the waiting world for the menu: the button and title are taken off, and a running
// tutorial is stopped.
void Main::menuButtonHandler() {
    mMaestro->playSound("uisound3", 1.0, 0, false);
    mMenuButton->removeFromParent();
    mTitleOverlay->visible(false);
    mDelvaroonGame->tutorial().stop();
    showMenuScreen("menu");
}

// There are three cases. After a game has ended, a new game starts and keeps its seed only if
// sameGame is set. Otherwise, if no options or upgrades changed since, the waiting world is kept
// and the tutorial starts. If they changed, the game is rebuilt with its current seed, so the
// changes apply to the same world. The flag is cleared in every case.
void Main::mainMenuPlayHandler(bool sameGame) {
    platform::trace(std::string("Main.mainMenuPlayHandler(): sameGame=") +
                    (sameGame ? "true" : "false"));
    mTitleOverlay->visible(true);
    addChild(mMenuButton);
    mUIController->hide();
    if (mDelvaroonGame->gameState() == DelvaroonGame::GAME_STATE_ENDED)
        mDelvaroonGame->initGame(sameGame ? mDelvaroonGame->randomSeed() : 0);
    else if (!mNeedsRestart)
        mDelvaroonGame->tutorial().start();
    else
        mDelvaroonGame->initGame(mDelvaroonGame->randomSeed());
    mNeedsRestart = false;
}

void Main::removeGameOverScreen() {
    // Returns when no screen is shown, so both game-over handlers can call it; listeners are
    // removed before the screen is dropped.
    if (!mGameOverScreen) return;
    mGameOverScreen->removeEventListeners();
    mGameOverScreen->removeFromParent();
    mGameOverScreen = nullptr;
}

// Fades both in-game tracks over 2.5 seconds while the menu loop starts, brings back the title
// over half a second and the menu button, and starts a new session, replaying the seed if sameGame
// is set.
void Main::gameOverPlayHandler(bool sameGame) {
    platform::trace(std::string("Main.gameOverPlayHandler(): sameGame=") +
                    (sameGame ? "true" : "false"));
    mMaestro->fadeOut("music", 2.5);
    mMaestro->fadeOut("end_music", 2.5);
    mMaestro->playMusic("menu_loop", 1.0);
    removeGameOverScreen();
    fadeInTitle(0.5);
    addChild(mMenuButton);
    mDelvaroonGame->initGame(sameGame ? mDelvaroonGame->randomSeed() : 0);
    mNeedsRestart = false;
}

// Unlike replay, this goes to the menu screen named by the game-over screen and removes the
// session's overlay instead of starting a new game.
void Main::gameOverQuitHandler(const std::string& screenName) {
    mMaestro->fadeOut("music", 2.5);
    mMaestro->fadeOut("end_music", 2.5);
    removeGameOverScreen();
    showMenuScreen(screenName);
    mDelvaroonGame->removeOverlay();
}

// A fractional content scale such as 2.5 or 1.75 switches every font to bilinear smoothing and
// re-registers the three base fonts. A whole scale such as 2 or 3 leaves the base fonts as loaded
// and gives the derived fonts "none".
void Main::registerFonts() {
    auto* engine = engine::core::Engine::current();
    auto& assets = *Delvaroon::assets();
    const double scale = engine->contentScaleFactor();
    std::string smoothing = "none";
    if (std::floor(scale) != scale) {
        smoothing = "bilinear";
        for (const char* name : {"cpix7", "cpix9", "cpix16"}) {
            auto font = engine::text::TextField::getBitmapFont(name);
            if (!font) continue;
            font->smoothing(smoothing);
            engine::text::TextField::registerBitmapFont(font, std::string(name));
        }
    }
    struct Derived {
        const char* name;
        const char* from;
        double lineHeight;
    };
    for (const Derived& d : {Derived{"cpix7_9", "cpix7", 9}, Derived{"cpix7_12", "cpix7", 12},
                             Derived{"cpix9_18", "cpix9", 18}}) {
        auto base = engine::text::TextField::getBitmapFont(d.from);
        auto xml = assets.getXml(d.from);
        // The XML exists only because Delvaroon::loadAssets keeps font XMLs. A missing base font
        // or XML is traced, and that derived font is skipped.
        if (!base || !xml) {
            platform::trace(std::string("Main.start(): font ") + d.from + " is missing");
            continue;
        }
        auto font =
            std::make_shared<engine::text::BitmapFont>(base->texture(), xml->document_element());
        font->lineHeight(d.lineHeight);
        font->smoothing(smoothing);
        engine::text::TextField::registerBitmapFont(font, std::string(d.name));
    }
}

void Main::readOptions() {
    auto& options = kel::utils::ConfigOptions::instance();
    // Defaults are set before the file is read, so stored values replace them and missing keys
    // keep them.
    options.setOption("version", "0");
    options.setOption("launches", "0");
    options.setOption("music", "1");
    options.setOption("indestructible", "0");
    options.setOption("unlimitedfuel", "0");
    options.setOption("invertcontrols", "0");
    options.setOption("playtestmode", "0");
    options.setOption("tutorial", "1");
    options.readFromFile();

    const std::string version = kel::utils::DebugTools::getAppVersion();
    int32_t launches = kel::utils::textToInt32(options.getOption("launches"));
    // Launches are counted per app version. A matching stored version with launches 4 gives 5; any
    // other stored version resets the count to 1 and records the current version.
    if (options.getOption("version") == version) {
        ++launches;
    } else {
        launches = 1;
        options.setOption("version", version);
    }
    mLaunchCount = launches;
    options.setOption("launches", std::to_string(launches));
    // The updated count is written back at once, on every start.
    options.writeToFile();
}

void Main::fadeInTitle(double time) {
    addChild(mTitleOverlay);
    auto& juggler = engine::core::Engine::current()->juggler();
    // Removing pending tweens first stops a fade-out that is still running from removing the
    // overlay through its onComplete after it has been re-added.
    juggler.removeTweens(mTitleOverlay.get());
    juggler.tween(mTitleOverlay, time, {{"alpha", 1.0}, {"transition", std::string("linear")}});
}

void Main::fadeOutTitle(double time) {
    auto& juggler = engine::core::Engine::current()->juggler();
    juggler.removeTweens(mTitleOverlay.get());
    // The completion callback holds its own shared copy, which keeps the overlay alive until the
    // tween completes.
    auto overlay = mTitleOverlay;
    juggler.tween(mTitleOverlay, time,
                  {{"alpha", 0.0},
                   {"transition", std::string("linear")},
                   {"onComplete", platform::Function([overlay] { overlay->removeFromParent(); })}});
}

// Runs when the session reports its first launch: the button goes at once, the title fades over
// 0.6 s and the menu loop over 0.5 s.
void Main::firstLaunchHandler() {
    mMenuButton->removeFromParent();
    fadeOutTitle(0.6);
    mMaestro->fadeOut("menu_loop", 0.5);
}

void Main::gameAbortHandler() {
    mMaestro->fadeOut("music", 0.5);
    // The overlay is put back at full alpha but hidden, so mainMenuPlayHandler later shows it
    // without a fade.
    mTitleOverlay->alpha(1);
    mTitleOverlay->visible(false);
    addChild(mTitleOverlay);
    showMenuScreen("menu");
}

void Main::gameOverHandler() {
    auto& engine = *engine::core::Engine::current();
    auto& game = *mDelvaroonGame;
    // Copies the run's results from the session, then builds the screen with the shared assets,
    // player data, scores, game services, sharing, and a callback that posts scores to the
    // backend.
    ui::GameOver::Run run;
    run.deathDescription = game.getDeathDescription();
    run.baseScore = game.baseScore();
    run.altitudeBonus = game.altitudeBonus();
    run.crystals = game.crystals();
    run.gameCompleted = game.gameCompleted();
    run.snapshot = game.snapshot();
    // The ending image is only fetched for a completed game. If fetching it throws a
    // platform::Error, the message is traced and endImage stays empty.
    if (run.gameCompleted) {
        try {
            run.endImage = std::make_shared<platform::BitmapData>(
                kel::core::AssetManager::getInstance().getBitmapData("t_end"));
        } catch (const platform::Error& error) {
            platform::trace("Main.gameOverHandler(): " + error.message());
        }
    }
    mGameOverScreen = std::make_shared<ui::GameOver>(
        engine, *Delvaroon::assets(), std::move(run), game.playerData(), game.highscoreTable(),
        GameCenter::getInstance(), mSharing.get(),
        [](const std::string& leaderboard, int32_t score, const std::string& name) {
            backend::Backend::postScore(leaderboard, score, name);
        });
    mGameOverScreen->addEventListener(
        ui::UIEvents::MENU_PLAY, platform::Function([this](engine::events::Event*, std::any data) {
            const bool* same = std::any_cast<bool>(&data);
            gameOverPlayHandler(same && *same);
        }));
    mGameOverScreen->addEventListener(
        ui::UIEvents::MENU_QUIT, platform::Function([this](engine::events::Event*, std::any data) {
            // The quit event's data names the menu screen to show; any other data falls back to
            // menu.
            const std::string* name = std::any_cast<std::string>(&data);
            gameOverQuitHandler(name ? *name : std::string("menu"));
        }));
    addChild(mGameOverScreen);
}

void Main::optionsChangedHandler() {
    // The options take effect on the session at once, and the flag makes the next play from the
    // menu rebuild the game.
    mDelvaroonGame->setGameOptions();
    mNeedsRestart = true;
}

void Main::upgradesChangedHandler() {
    platform::trace("Main.upgradesChangedHandler()");
    // Only marks the game for rebuilding on the next play from the menu.
    mNeedsRestart = true;
}

void Main::activateAppHandler() {
    platform::trace("Main.activateAppHandler(): activated");
    // Repeats the silent sound that start() plays.
    mMaestro->playSound("silent", 1.0, 0, false);
}

void Main::resizeHandler(int32_t width, int32_t height) {
    platform::trace("Main.resizeHandler(): width=" + std::to_string(width) +
                    "  height=" + std::to_string(height));
}

}  // namespace delvaroon
