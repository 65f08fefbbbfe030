#pragma once

#include <memory>
#include <string>

#include "engine/scene/geom/Rectangle.h"

namespace platform {
class NativeStage;
class NativeBitmap;
}  // namespace platform
namespace engine::core {
class Engine;
}
namespace engine::utils {
class AssetManager;
}
namespace ui::components {
class ProgressBar;
}

namespace delvaroon {

// The application: chooses the content scale for the window, starts the
// engine with the root `Main`, shows the loading image and bar while the
// asset queue, the raw asset registry and the sound director load, and
// starts `Main` once all three are complete.
class Delvaroon {
public:
    struct Options {
        // The platform code ("LNX" here; tests act out "IOS").
        std::string platformCode;
        // Without a display a start-up failure ends the process (exit code 1)
        // once its message has been shown and logged.
        bool quitOnFailure = false;
    };

    Delvaroon(platform::NativeStage& stage, Options options);
    ~Delvaroon();
    Delvaroon(const Delvaroon&) = delete;
    Delvaroon& operator=(const Delvaroon&) = delete;

    // The engine asset queue: every screen and game object takes its atlases
    // and fonts from it. Null until the engine's root exists.
    static engine::utils::AssetManager* assets();
    static const std::shared_ptr<engine::utils::AssetManager>& assetsPtr();

    // Content scale for a screen of w × h pixels.
    static double contentScale(int width, int height);
    // Starts decoding, on worker threads, the images that start-up loads for
    // a window of w × h pixels, so that they decode while the window and the
    // GPU context are made; the loads then collect them.
    static void decodeImagesAhead(int width, int height);
    // The viewport in screen pixels for a stage of that scale; pixel-perfect
    // (whole or 1/n factors) on the "IOS" platform only.
    static engine::geom::Rectangle viewPortFor(int width, int height, double scale, bool iOS);

    engine::core::Engine& engine() const { return *mEngine; }
    bool useHDTextures() const { return mUseHDTextures; }
    const std::string& assetPath() const { return mAssetPath; }
    // Null once the loading screen is gone.
    const std::shared_ptr<platform::NativeBitmap>& loadingScreen() const { return mLoadingScreen; }
    const std::shared_ptr<ui::components::ProgressBar>& progressBar() const { return mProgressBar; }
    // The start-up failure's message, empty while all is well.
    const std::string& failure() const { return mFailure; }

    void loadAssets();
    void assetsLoaded();
    void preloadLoop();
    void removeLoadingScreen();

private:
    void requestRawAssets();
    void setupGameServices();
    void startupFailed(const std::string& message);

    platform::NativeStage& mStage;
    Options mOptions;
    bool mUseHDTextures = false;
    std::string mAssetPath;
    std::unique_ptr<engine::core::Engine> mEngine;
    std::shared_ptr<platform::NativeBitmap> mLoadingScreen;
    std::shared_ptr<ui::components::ProgressBar> mProgressBar;
    int mPreloadToken = 0;
    bool mAssetsLoaded = false;
    std::string mFailure;
    std::shared_ptr<bool> mAlive;

    static std::shared_ptr<engine::utils::AssetManager> sAssets;
};

}  // namespace delvaroon
