#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/Delvaroon.h"
#include "backend/Backend.h"
#include "foundation/core/AssetManager.h"
#include "foundation/core/Maestro.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/NativeStage.h"
#include "platform/Timers.h"
#include "platform/media/SoundMixer.h"
#include "platform/net/HttpLoader.h"
#include "tests/support/TestSupport.h"

namespace apptest {

// The whole application in this process on a hidden window, driven one pass
// of the main loop at a time on a manual clock, with input posted to the
// window's queue as a person would give it.
class InProcessApp {
public:
    // Starts the application on a window of that size whose saved files go
    // to `storage`; false when no window can be had.
    bool open(const std::filesystem::path& storage, int width, int height, uint32_t colour) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        platform::Files::setApplicationDirectory(testsupport::binaryDir());
        platform::Files::setStorageDirectory(storage);
        backend::Backend::resetForRestart();
        platform::clearAllTimers();
        platform::Clock::setManual(true);
        platform::Clock::resetManual(0);
        platform::StageOptions options;
        options.width = width;
        options.height = height;
        options.headless = true;
        if (!native.open(options)) return false;
        native.setColor(colour);
        app = std::make_unique<delvaroon::Delvaroon>(native,
                                                     delvaroon::Delvaroon::Options{"LNX", true});
        return true;
    }
    // Ends the application and forgets what it left in the process.
    void close() {
        app.reset();
        backend::Backend::resetForRestart();
        kel::core::AssetManager::getInstance().clearForTesting();
        kel::core::Maestro::getInstance().clearForTesting();
        platform::clearAllTimers();
        platform::Clock::setManual(false);
        native.close();
    }

    // One pass of the main loop, `ms` long; `capture` reads the frame back.
    void frame(double ms = 1000.0 / 60, bool capture = false) {
        native.pumpEvents();
        platform::runDueTimers();
        platform::SoundMixer::dispatchCompletions();
        platform::pumpHttp();
        platform::Clock::advance(ms);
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

    platform::NativeStage native;
    std::unique_ptr<delvaroon::Delvaroon> app;
};

}  // namespace apptest
