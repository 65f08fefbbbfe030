/*
 * Starts the application: picks a content scale and an asset folder from the window size, creates
 * the engine with `Main` as its root, and shows a loading image and progress bar while three
 * loaders run. The raw registry and the sound director are fed in the constructor. The engine
 * asset queue starts once the engine reports its root, and its progress callback calls
 * assetsLoaded at ratio 1. From then on preloadLoop polls every frame until the registry and the
 * director are done, then starts `Main` and removes the loading screen. Any failure goes through
 * startupFailed, whose message in mFailure stops later steps, and callbacks hold a weak copy of
 * mAlive so those firing after destruction do nothing.
 */
#include "app/Delvaroon.h"

#include <cmath>
#include <filesystem>
#include <vector>

#include "app/Main.h"
#include "components/ProgressBar.h"
#include "engine/assets/AssetManager.h"
#include "engine/assets/textures/RenderTexture.h"
#include "engine/render/core/Engine.h"
#include "engine/scene/display/Stage.h"
#include "engine/scene/utils/RectangleUtil.h"
#include "foundation/core/AssetManager.h"
#include "foundation/core/Maestro.h"
#include "foundation/utils/DebugTools.h"
#include "game/DelvaroonGame.h"
#include "game/GameCenter.h"
#include "game/GameConfig.h"
#include "game/PlayerData.h"
#include "platform/Capabilities.h"
#include "platform/Files.h"
#include "platform/NativeStage.h"
#include "platform/Text.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "platform/display/BitmapData.h"
#include "platform/display/NativeDisplayObject.h"
#include "platform/media/ImagePrefetch.h"
#include "platform/services/LocalGameServices.h"

namespace delvaroon {

// Created by loadAssets and reset last in the destructor. The static accessors and the
// game-services lookup read it, so they see null before the engine's root exists and after
// teardown.
std::shared_ptr<engine::utils::AssetManager> Delvaroon::sAssets;

namespace {

// Every effect and music piece, in load order: file base name, sound name.
struct SoundFile {
    const char* base;
    const char* name;
};
// Names given here are what other code looks up, such as thrusterSound and liftoffSound in Main.
// An entry renamed here must also be renamed where it is used.
const SoundFile EFFECTS[] = {
    {"silent", ""},
    {"luminum01", ""},
    {"luminum04", ""},
    {"luminum05", ""},
    {"luminum08", ""},
    {"luminum09", ""},
    {"luminum12", ""},
    {"relic01", ""},
    {"relic07", ""},
    {"crash_spike", ""},
    {"crash_big_1", ""},
    {"crash_big_2", ""},
    {"crash_medium_1", ""},
    {"crash_medium_2", ""},
    {"crash_small", ""},
    {"laser1", ""},
    {"laser2", ""},
    {"laser3", ""},
    {"laser4", ""},
    {"explosion1", "explosionSound"},
    {"engine_ignition", "liftoffSound"},
    {"engine_thrust", "thrusterSound"},
    {"powerdown", ""},
    {"energy_hum", ""},
    {"confirm_blip", ""},
    {"negative", ""},
    {"shield", ""},
    {"shield_up", ""},
    {"shield_down", ""},
    {"magnet", ""},
    {"refuel", ""},
    {"pad_refuel", ""},
    {"repair2", "repair"},
    {"mine_explosion", ""},
    {"engine_touchdown", "pad_touchdown"},
    {"mine_trigger", ""},
    {"alarm", "lowfuelwarning"},
    {"warning_low_hull", ""},
    {"hull_upgrade", ""},
    {"pickup_dead", ""},
    {"pickup_cluster", ""},
    {"uisound1", ""},
    {"uisound2", ""},
    {"uisound3", ""},
    {"door_closing", ""},
    {"door_bang", ""},
    {"door_open", ""},
    {"gate_timer", ""},
    {"tourist_attraction", ""},
};
// Main starts menu_loop and fades out music and end_music by these names.
const SoundFile MUSIC[] = {
    {"cavern_ambience", "music"},
    {"waiting_for_launch", "menu_loop"},
    {"starbound", "end_music"},
};

// A scale of 1.5 or more takes the HD folder. The constructor uses the same threshold for
// mUseHDTextures, which also makes loadAssets load textures at factor 2, so both must change
// together.
std::string assetPathFor(double scale) {
    return scale >= 1.5 ? "assets/hd/" : "assets/";
}

// The images start-up decodes, in the order it wants them: the loading image,
// the tile set, then the asset queue's images in its order.
std::vector<std::string> startupImages(const std::string& assetPath) {
    // Kept in step with the paths that the constructor, requestRawAssets and loadAssets load. A
    // path listed here that no load asks for is decoded for nothing and only freed by
    // ImagePrefetch::clear in preloadLoop.
    return {"assets/loading.png",
            assetPath + "tileset_extruded.png",
            "assets/bg1.png",
            "assets/bg2.png",
            "assets/bg3.png",
            "assets/bg4.png",
            "assets/bg5.png",
            assetPath + "ending.png",
            assetPath + "delvaroon_sprites.png",
            assetPath + "delvaroon_ui.png",
            "assets/fonts/cpix7.png",
            "assets/fonts/cpix9.png",
            "assets/fonts/cpix16.png"};
}

// Formats a rectangle's four fields for the start-up trace lines.
std::string rectText(const engine::geom::Rectangle& r) {
    using platform::numberToText;
    return "(x=" + numberToText(r.x) + ", y=" + numberToText(r.y) + ", w=" + numberToText(r.width) +
           ", h=" + numberToText(r.height) + ")";
}

}  // namespace

// Only the exact 1280×720 case looks at the height; otherwise the width alone picks the band.
// Examples: 1280×720 gives 2, 1280×800 gives 4, 1920 wide gives 1920/360 ≈ 5.33, 1024 gives 3 and
// 250 gives 0.75. Widths between the bands fall through to w/320: 310 gives about 0.97, while 350
// gives 1.
double Delvaroon::contentScale(int w, int h) {
    if (w == 1280 && h == 720) return 2;
    if (w > 1600) return w / 360.0;
    if (w >= 1280) return 4;
    if (w >= 1243) return 3.5;
    if (w >= 960) return 3;
    if (w >= 801) return 2.5;
    if (w >= 640) return 2;
    if (w >= 601) return 1.75;
    if (w >= 480) return 1.5;
    if (w >= 401) return 1.25;
    if (w >= 320 && w <= 400) return 1;
    if (w >= 240 && w <= 300) return 0.75;
    return w / 320.0;
}

// Uses the same scale and folder choice as the constructor. If the guessed size leads to another
// folder than the real window does, the set decoded here is not the one loaded.
void Delvaroon::decodeImagesAhead(int width, int height) {
    std::vector<std::filesystem::path> files;
    for (const auto& image : startupImages(assetPathFor(contentScale(width, height))))
        files.push_back(platform::Files::applicationDirectory() / image);
    platform::ImagePrefetch::start(files);
}

// Example: a 1024×768 screen at scale 3 gives a 341.33×256 stage. Because stage and screen differ
// by one factor, both have the same aspect ratio, and 'showAll' fits one into the other; the iOS
// flag is passed through to the fit.
engine::geom::Rectangle Delvaroon::viewPortFor(int width, int height, double scale, bool iOS) {
    const engine::geom::Rectangle screenSize(0, 0, width, height);
    const engine::geom::Rectangle stageSize(0, 0, width / scale, height / scale);
    return engine::utils::RectangleUtil::fit(stageSize, screenSize, "showAll", iOS);
}

engine::utils::AssetManager* Delvaroon::assets() {
    return sAssets.get();
}
const std::shared_ptr<engine::utils::AssetManager>& Delvaroon::assetsPtr() {
    return sAssets;
}

Delvaroon::Delvaroon(platform::NativeStage& stage, Options options)
    : mStage(stage), mOptions(std::move(options)), mAlive(std::make_shared<bool>(true)) {
    // Only the exact code "IOS" counts. It selects the pixel-perfect viewport and persistent
    // render-texture buffers below.
    const bool iOS = mOptions.platformCode == "IOS";

    const int w = stage.stageWidth();
    const int h = stage.stageHeight();
    const engine::geom::Rectangle screenSize(0, 0, w, h);
    // Example: a 1280×720 window gives scale 2, a 640×360 stage and, as 2 ≥ 1.5, HD textures from
    // assets/hd/.
    const double scale = contentScale(w, h);
    const engine::geom::Rectangle stageSize(0, 0, w / scale, h / scale);
    const engine::geom::Rectangle viewPort = viewPortFor(w, h, scale, iOS);
    mUseHDTextures = scale >= 1.5;
    mAssetPath = assetPathFor(scale);

    platform::trace("Delvaroon(): Application launched\n");
    platform::trace("    Version " + kel::utils::DebugTools::getAppVersion() +
                    " -- Debug info is OFF");
    platform::trace("    Flash version: " + platform::Capabilities::version());
    platform::trace("    OS: " + platform::Capabilities::os());
    platform::trace("    CPU: " + platform::Capabilities::cpuArchitecture());
    platform::trace("    AIR runtime version: " + platform::Capabilities::version());
    platform::trace("    Adaptive resolution is ON");
    platform::trace("    Screen size is " + std::to_string(w) + "x" + std::to_string(h) +
                    (mUseHDTextures ? " (HD)" : " (SD)") + "\n");
    platform::trace("    screenSize: " + rectText(screenSize));
    platform::trace("    stageSize: " + rectText(stageSize));
    platform::trace("    viewPort: " + rectText(viewPort));
    platform::trace("");

    // Engine-wide static settings, set before the engine is constructed below.
    engine::core::Engine::multitouchEnabled(false);
    engine::core::Engine::handleLostContext(true);
    engine::textures::RenderTexture::optimizePersistentBuffers = iOS;

    mEngine =
        std::make_unique<engine::core::Engine>(engine::core::RootClass::of<Main>("Main"), &stage,
                                               viewPort, nullptr, "auto", std::string("auto"));
    // The engine stage is sized in content units, not screen pixels; the viewport maps it onto the
    // window.
    mEngine->stage().stageWidth(static_cast<int32_t>(stageSize.width));
    mEngine->stage().stageHeight(static_cast<int32_t>(stageSize.height));
    mEngine->antiAliasing(0);
    mEngine->simulateMultitouch(false);
    mEngine->enableErrorChecking(platform::Capabilities::isDebugger());
    // The listener keeps only a weak copy of mAlive, so loadAssets is skipped if this object is
    // gone by the time the root is created.
    std::weak_ptr<bool> alive = mAlive;
    mEngine->addEventListener("rootCreated", platform::Function([this, alive] {
                                  if (!alive.expired()) loadAssets();
                              }));
    mEngine->start();

    // The desktop keeps the engine running in the background; a running
    // game pauses itself on "deactivate".

    // The loading image, drawn at half the content scale and centred.
    try {
        // The loading image is read synchronously from the application folder. If it cannot be
        // read, start-up fails and the constructor returns before game services and raw assets are
        // requested, and loadAssets later sees mFailure and returns.
        auto bitmap = platform::BitmapData::fromFile(platform::Files::applicationDirectory() /
                                                     "assets/loading.png");
        mLoadingScreen = std::make_shared<platform::NativeBitmap>(bitmap);
        mLoadingScreen->smoothing = false;
        mLoadingScreen->scaleX = mLoadingScreen->scaleY = scale * 0.5;
        // At scale 4 the image is drawn at 2×. With a 1280-wide window and a 400-pixel scaled
        // width, x = 880 >> 1 = 440.
        mLoadingScreen->x = static_cast<int>(w - mLoadingScreen->width()) >> 1;
        mLoadingScreen->y = static_cast<int>(h - mLoadingScreen->height()) >> 1;
        stage.displayList().addChild(mLoadingScreen);
    } catch (const platform::Error& error) {
        startupFailed(error.message());
        return;
    }
    // The bar spans the window width and is twice the content scale high, truncated to whole
    // pixels: scale 1.75 gives 3.
    mProgressBar =
        std::make_shared<ui::components::ProgressBar>(w, static_cast<int>(scale + scale));
    stage.displayList().addChild(mProgressBar);

    setupGameServices();
    // Registry and director loads start here, before the engine asset queue, which waits for the
    // root. preloadLoop waits for all of them.
    requestRawAssets();
}

// Tears down in this order: game services, the pending frame poll, the loading screen, images
// decoded ahead, the engine, and sAssets after the engine is disposed. mAlive is destroyed with
// the members after this body, so any timer or callback that fires later sees it expired.
Delvaroon::~Delvaroon() {
    // Banners are drawn by this engine: the wrapper forgets it first.
    GameCenter::getInstance().reset();
    // The token is non-zero only while preloadLoop is still polling.
    if (mPreloadToken) mStage.removeEventListener(mPreloadToken);
    removeLoadingScreen();
    platform::ImagePrefetch::clear();
    if (mEngine) mEngine->dispose();
    mEngine.reset();
    sAssets.reset();
}

void Delvaroon::setupGameServices() {
    // On the desktop the local player is the game's player, known once the
    // session has read the player data.
    std::vector<platform::services::Achievement> achievements;
    for (const auto& a : config::ACHIEVEMENTS)
        achievements.push_back(
            {std::string(a.identifier), std::string(a.title), std::string(a.description)});
    // The service keeps its data in gameservices.json under the storage folder.
    auto services = std::make_unique<platform::services::LocalGameServices>(
        platform::Files::storageDirectory() / "gameservices.json",
        [] {
            auto* game = DelvaroonGame::instance();
            return game ? game->playerData().playerName() : std::string();
        },
        std::move(achievements));
    // The assets are passed as a lookup rather than a pointer, because sAssets is still null here
    // and is only created in loadAssets.
    GameCenter::getInstance().setupGameCenter(std::move(services), mEngine.get(),
                                              [] { return sAssets.get(); });
}

void Delvaroon::requestRawAssets() {
    auto& registry = kel::core::AssetManager::getInstance();
    auto& maestro = kel::core::Maestro::getInstance();
    // Both are decoded when first used: the tile set (made extruded by the
    // asset tool) once, when `Main` builds it, and then let go, as the tile
    // texture keeps no copy; the picture that shared results carry only when
    // a result is shared.
    registry.setDeferredDecoding(true);
    // Main builds the tile set from the key tilesetImage and the tile data from tilesetData, and
    // parses maps into its map collection.
    registry.loadBitmap(mAssetPath + "tileset_extruded.png", "tilesetImage");
    // Main's gameOverHandler reads this image as t_end for a completed game.
    registry.loadBitmap("assets/t_end.png");
    // Turning deferral off again makes the texts and sounds below load normally.
    registry.setDeferredDecoding(false);
    registry.loadText("assets/tileset.txt", "tilesetData");
    registry.loadText("assets/maps.txt", "maps");
    const std::string extension = kel::core::Maestro::SOUND_EXTENSION;
    // Effects come from assets/soundfx and music from assets/music, each with the director's sound
    // extension appended, e.g. assets/soundfx/laser1 plus that extension.
    for (const auto& sound : EFFECTS)
        maestro.loadSound(std::string("assets/soundfx/") + sound.base + extension, sound.name);
    for (const auto& sound : MUSIC)
        maestro.loadSound(std::string("assets/music/") + sound.base + extension, sound.name);
}

void Delvaroon::loadAssets() {
    // A start-up failure, such as a missing loading image, leaves the queue unloaded.
    if (!mFailure.empty()) return;
    // HD screens load textures at factor 2 and others at 1, matching the folder chosen in the
    // constructor.
    const double s = mUseHDTextures ? 2 : 1;
    sAssets = std::make_shared<engine::utils::AssetManager>(s, false);
    sAssets->verbose(false);
    sAssets->textureRepeat(true);
    // Settings are switched between enqueue calls, so each group is enqueued under its own. The
    // backgrounds use factor 1 with repeating textures and come from assets/ whatever the scale.
    // The atlases, ending image and particle files use factor s without repeat, and the fonts use
    // factor 1.
    sAssets->scaleFactor(1);
    sAssets->enqueue("assets/bg1.png", "assets/bg2.png", "assets/bg3.png", "assets/bg4.png",
                     "assets/bg5.png");
    sAssets->scaleFactor(s);
    sAssets->textureRepeat(false);
    sAssets->enqueue(mAssetPath + "ending.png", mAssetPath + "delvaroon_sprites.png",
                     mAssetPath + "delvaroon_sprites.xml", mAssetPath + "delvaroon_ui.png",
                     mAssetPath + "delvaroon_ui.xml", std::string("assets/explosion.pex"),
                     std::string("assets/debris2.pex"));
    sAssets->scaleFactor(1);
    // The font XMLs are kept because Main::registerFonts builds its derived fonts from them.
    sAssets->keepFontXmls(true);
    sAssets->enqueue("assets/fonts/cpix7.png", "assets/fonts/cpix7.fnt", "assets/fonts/cpix9.png",
                     "assets/fonts/cpix9.fnt", "assets/fonts/cpix16.png",
                     "assets/fonts/cpix16.fnt");
    std::weak_ptr<bool> alive = mAlive;
    // The callback receives each progress ratio; the bar follows it, and assetsLoaded runs when
    // the ratio is exactly 1.0.
    sAssets->loadQueue([this, alive](double ratio) {
        if (alive.expired()) return;
        if (mProgressBar) mProgressBar->ratio(ratio);
        // (No garbage collector here: the runtime's collection hints are left out.)
        if (ratio == 1.0) assetsLoaded();
    });
}

void Delvaroon::assetsLoaded() {
    // Guards against a second call if a ratio of 1.0 is reported more than once.
    if (mAssetsLoaded) return;
    mAssetsLoaded = true;
    // Any failed queue entry stops start-up, with the names joined by commas, e.g. "a.png, b.xml".
    if (!sAssets->failedAssets().empty()) {
        std::string names;
        for (const auto& name : sAssets->failedAssets())
            names += (names.empty() ? "" : ", ") + name;
        startupFailed("the asset queue could not load " + names);
        return;
    }
    // From here on the registry and the sound director are polled once per frame. mPreloadToken
    // keeps the listener so that preloadLoop and the destructor can remove it.
    mPreloadToken = mStage.addEventListener(
        "enterFrame", [this](const platform::NativeEvent&) { preloadLoop(); });
}

void Delvaroon::preloadLoop() {
    auto& registry = kel::core::AssetManager::getInstance();
    auto& maestro = kel::core::Maestro::getInstance();
    // Each frame returns here until both the registry and the director report complete.
    if (!registry.assetsLoaded() || !maestro.loadComplete()) return;
    // The listener is removed first and its token cleared, so the rest of this method runs only
    // once and the destructor does not remove the listener again.
    mStage.removeEventListener(mPreloadToken);
    mPreloadToken = 0;

    // A file that failed stops start-up with its name rather than letting
    // the game run without it.
    std::vector<std::string> errors = registry.loadErrors();
    for (const auto& error : maestro.loadErrors()) errors.push_back(error);
    if (!errors.empty()) {
        std::string text;
        for (const auto& error : errors) text += (text.empty() ? "" : "; ") + error;
        startupFailed("cannot load " + text);
        return;
    }

    platform::trace("Delvaroon.preloadLoop(): STARTING MAIN");
    // The engine's root was made from RootClass::of<Main>, so it is a Main; its start() needs
    // sAssets, which is fully loaded by now.
    auto root = std::dynamic_pointer_cast<Main>(mEngine->root());
    root->start();
    // Whatever was decoded ahead and not collected (another window size than
    // the one guessed) is let go; not before the root has started, as it
    // builds the tile set from the image decoded ahead.
    platform::ImagePrefetch::clear();
    std::weak_ptr<bool> alive = mAlive;
    // The loading screen stays over the started game for 150 ms. The weak copy of mAlive skips the
    // removal if this object is gone by then.
    platform::setTimeout(
        [this, alive] {
            if (!alive.expired()) removeLoadingScreen();
        },
        150);
}

// Each part is checked before it is removed, so the repeated calls from the timer, startupFailed
// and the destructor never remove anything twice. The bitmap is also disposed; the progress bar is
// only taken off the stage.
void Delvaroon::removeLoadingScreen() {
    if (mLoadingScreen) {
        mStage.displayList().removeChild(mLoadingScreen.get());
        mLoadingScreen->dispose();
        mLoadingScreen.reset();
    }
    if (mProgressBar) {
        mStage.displayList().removeChild(mProgressBar.get());
        mProgressBar.reset();
    }
}

// mFailure is set first, because loadAssets checks it and stops. With quitOnFailure, a capture is
// requested before the engine stops with the fatal error, and the process then asks to quit with
// exit code 1.
void Delvaroon::startupFailed(const std::string& message) {
    mFailure = "Delvaroon could not start: " + message;
    platform::trace("Delvaroon(): " + mFailure);
    removeLoadingScreen();
    // The message is drawn once; keep that picture for a headless run.
    if (mOptions.quitOnFailure) mStage.requestCapture();
    if (mEngine) mEngine->stopWithFatalError(mFailure);
    if (mOptions.quitOnFailure) mStage.requestQuit(1);
}

}  // namespace delvaroon
