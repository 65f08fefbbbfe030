/*
 * Parses the game's command line into RunnerOptions and drives the main loop. run() applies the
 * options to process-wide services (drivers, random seed, data and asset folders, fixed-step
 * clock), opens the stage and hands it to the start callback. It then calls frame() once per
 * interval until the window closes or the frame limit is reached. Each step inside frame() is
 * guarded, so an uncaught error ends only that step. Between frames, waitForFrame() sleeps and
 * runs timers as they come due.
 */
#include "platform/Runner.h"

#include "platform/media/SoundMixer.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Random.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "platform/UncaughtErrors.h"
#include "platform/net/HttpLoader.h"

namespace platform {

namespace {

// An error that nobody caught stops the step it came from, is reported, and
// the program goes on with the next step.
template <class Step>
void guarded(const Step& step) {
    // reportCurrent is called inside the handler, while the caught exception is still the current
    // one.
    try {
        step();
    } catch (...) {
        UncaughtErrorEvents::reportCurrent();
    }
}

// Accepts only text that is entirely a decimal int: "12" passes, while "12px", "", "+5", " 5" and
// values too large for int fail, because from_chars takes no plus sign or white space and here
// must reach the end.
bool parseInt(const std::string& text, int& out) {
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

}  // namespace

std::string RunnerOptions::usage() {
    return "Usage: delvaroon [options]\n"
           "  --headless          no visible window (offscreen video, dummy audio)\n"
           "  --frames N          stop after N frames\n"
           "  --screenshot FILE   write the last frame to FILE (PNG)\n"
           "  --fixed-step        advance the clock by exactly one frame per frame\n"
           "  --size WxH          window size in pixels (default 640x960)\n"
           "  --data-dir DIR      where saved files live (default $XDG_DATA_HOME/delvaroon)\n"
           "  --assets-dir DIR    the installation directory holding assets/\n"
           "  --input-script FILE play the input written in FILE (see the README)\n"
           "  --seed N            seed the random numbers (with --fixed-step: a replayable run)\n"
           "  --frame-hashes FILE write each frame's number and pixel hash to FILE\n"
           "  --frame-sleep MS    sleep a random 0..MS ms at the start and after each frame "
           "(tests)\n"
           "  --help              this text\n";
}

std::optional<RunnerOptions> RunnerOptions::parse(const std::vector<std::string>& args,
                                                  std::string& error) {
    RunnerOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as this option's value and moves i past it, so the outer loop
        // skips it; at the end of the list it sets the error and fails.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--headless") {
            options.stage.headless = true;
        } else if (arg == "--fixed-step") {
            options.fixedStep = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--frames") {
            if (!value(v)) return std::nullopt;
            // Negative counts are refused, so -1 (run until closed) can only come from the
            // default.
            if (!parseInt(v, options.frames) || options.frames < 0) {
                error = "--frames needs a whole number >= 0, not " + v;
                return std::nullopt;
            }
        } else if (arg == "--screenshot") {
            if (!value(v)) return std::nullopt;
            options.screenshot = v;
        } else if (arg == "--size") {
            if (!value(v)) return std::nullopt;
            // Splits at the first lower-case 'x': "640x960" gives 640 and 960, while "640X960" and
            // "640x" fail.
            const auto x = v.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !parseInt(v.substr(0, x), w) ||
                !parseInt(v.substr(x + 1), h) || w <= 0 || h <= 0) {
                error = "--size needs WIDTHxHEIGHT, not " + v;
                return std::nullopt;
            }
            options.stage.width = w;
            options.stage.height = h;
        } else if (arg == "--data-dir") {
            if (!value(v)) return std::nullopt;
            options.dataDir = v;
        } else if (arg == "--input-script") {
            if (!value(v)) return std::nullopt;
            options.inputScript = v;
        } else if (arg == "--seed") {
            if (!value(v)) return std::nullopt;
            uint64_t seed = 0;
            const auto* end = v.data() + v.size();
            // An unsigned parse has no place for a leading '-', so "-1" fails here instead of
            // wrapping.
            auto [ptr, ec] = std::from_chars(v.data(), end, seed);
            if (ec != std::errc() || ptr != end) {
                error = "--seed needs a whole number >= 0, not " + v;
                return std::nullopt;
            }
            options.seed = seed;
        } else if (arg == "--frame-hashes") {
            if (!value(v)) return std::nullopt;
            options.frameHashes = v;
        } else if (arg == "--frame-sleep") {
            if (!value(v)) return std::nullopt;
            if (!parseInt(v, options.frameSleep) || options.frameSleep < 0) {
                error = "--frame-sleep needs a whole number >= 0, not " + v;
                return std::nullopt;
            }
        } else if (arg == "--assets-dir") {
            if (!value(v)) return std::nullopt;
            options.assetsDir = v;
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    return options;
}

Runner::Runner(RunnerOptions options) : mOptions(std::move(options)) {}

int Runner::run(const std::function<void(NativeStage&)>& start) {
    if (mOptions.stage.headless) {
        // Only where the caller has not chosen a driver of its own.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    if (mOptions.inputScript) {
        std::string error;
        // A script that cannot be loaded ends the run with code 2 before any window opens or any
        // global setting changes.
        mInputScript = InputScript::load(*mOptions.inputScript, error);
        if (!mInputScript) {
            trace("Runner: " + error);
            return 2;
        }
    }
    if (!mOptions.frameHashes.empty()) {
        mFrameHashes.open(mOptions.frameHashes, std::ios::binary | std::ios::trunc);
        if (!mFrameHashes) {
            trace("Runner: cannot write " + mOptions.frameHashes.string());
            return 2;
        }
    }
    // A slow machine, for tests: a random sleep before the run starts and
    // after each frame. The lengths are the machine's business and never
    // draw from the game's random numbers.
    std::minstd_rand sleepRandom{std::random_device{}()};
    // With frameSleep 0 the range is [0, 0] and slowDown does nothing; with 20, each call sleeps 0
    // to 20 ms inclusive.
    std::uniform_int_distribution<int> sleepLength(0, mOptions.frameSleep);
    const auto slowDown = [&] {
        if (mOptions.frameSleep > 0) SDL_Delay(static_cast<Uint32>(sleepLength(sleepRandom)));
    };
    slowDown();

    // Seeding happens before start() runs, so the game's first mathRandom call already draws from
    // the seeded sequence.
    if (mOptions.seed) seedMathRandom(*mOptions.seed);
    if (mOptions.dataDir) Files::setStorageDirectory(*mOptions.dataDir);
    if (const auto unusable = Files::checkStorageDirectory())
        trace("Data folder " + Files::storageDirectory().string() + " cannot be used (" +
              *unusable + "): the game plays on without saving");
    if (mOptions.assetsDir) Files::setApplicationDirectory(*mOptions.assetsDir);
    if (mOptions.fixedStep) Clock::setFixedStep(true);
    // Fixed for this run only (tests run several in one process).
    struct FixedStepEnd {
        bool on;
        // Runs on every return from here on, including the one when the stage fails to open, and
        // switches the clock back out of fixed-step mode.
        ~FixedStepEnd() {
            if (on) Clock::setFixedStep(false);
        }
    } fixedStepEnd{mOptions.fixedStep};

    // Exit code 1 when the stage cannot be opened; start is then never called.
    if (!mStage.open(mOptions.stage)) return 1;
    mStage.setFrameHashing(mFrameHashes.is_open());
    if (start) start(mStage);

    int frameCount = 0;
    double nextFrame = Clock::now();
    while (!mStage.quitRequested() && (mOptions.frames < 0 || frameCount < mOptions.frames)) {
        // With frames = 3 the loop runs frames 0, 1 and 2, and marks frame 2 as last, which is the
        // frame a screenshot captures.
        const bool last = mOptions.frames >= 0 && frameCount + 1 == mOptions.frames;
        frame(frameCount, last);
        ++frameCount;
        slowDown();

        // Read after each frame, so a frame-rate change takes effect at the next wait; 60 fps
        // gives 16.67 ms.
        const double interval = 1000.0 / mStage.frameRate();
        if (mOptions.fixedStep) {
            // In fixed-step mode the clock moves by exactly one interval per frame and the loop
            // never sleeps, so a run's timing depends only on its frame count.
            Clock::advance(interval);
        } else {
            // Deadlines build on one another rather than on when the sleep ended, so sleeps of
            // whole milliseconds don't drift: at 60 fps they fall 16.67, 33.33 and 50 ms after the
            // start.
            nextFrame += interval;
            if (nextFrame - Clock::now() > 0)
                waitForFrame(nextFrame);
            else
                nextFrame = Clock::now();  // fell behind: don't try to catch up
        }
    }

    // A run that was ended early still leaves its last picture: one more
    // frame, captured.
    if (!mOptions.screenshot.empty() && !mStage.hasCapture() && mStage.isOpen())
        frame(frameCount, true);

    if (mFrameHashes.is_open()) mFrameHashes.close();
    // The stage's exit code is the default; a screenshot that was asked for but not written turns
    // it into 1.
    int code = mStage.exitCode();
    if (!mOptions.screenshot.empty()) {
        if (!mStage.hasCapture()) {
            trace("Runner: no frame was drawn, no screenshot written");
            code = 1;
        } else if (savePng(mOptions.screenshot, mStage.capture())) {
            trace("Runner: screenshot written to " + mOptions.screenshot.string());
        } else {
            code = 1;
        }
    }
    // The stage closes only after the capture has been saved, because the capture is read from it.
    mStage.close();
    return code;
}

void Runner::waitForFrame(double frameTime) {
    // Timers fire as they come due between frames too, as the runtime's do:
    // a chain of short timers (the steps of a loading queue) then takes
    // milliseconds rather than a frame a step. Frames keep their pace.
    for (;;) {
        const double wait = frameTime - Clock::now();
        // SDL_Delay takes whole milliseconds, so less than one left is not slept: with 0.6 ms to
        // go the function returns and the frame starts slightly early.
        if (wait < 1.0) return;
        double sleep = wait;
        if (pendingTimerCount() > 0) {
            const double untilTimer = millisecondsToNextTimer();
            // Overdue timers run at once, and the loop then reads the clock again, since they may
            // have taken time or added timers.
            if (untilTimer <= 0) {
                guarded([] { runDueTimers(); });
                continue;
            }
            // Rounded up so the sleep never ends before the timer is due: with 2.3 ms to a timer
            // and 10 ms to the frame, it sleeps 3 ms.
            sleep = std::min(sleep, std::ceil(untilTimer));
        }
        // The cast truncates, so a wait of 7.8 ms sleeps 7 ms and the loop goes round again for
        // the rest.
        SDL_Delay(static_cast<Uint32>(sleep));
    }
}

void Runner::frame(int frameNumber, bool last) {
    if (mInputScript) mInputScript->postDue(frameNumber, mStage);
    guarded([this] { mStage.pumpEvents(); });
    guarded([] { runDueTimers(); });
    guarded([] { SoundMixer::dispatchCompletions(); });
    guarded([] { pumpHttp(); });
    // Capture happens only on the last frame of a frame-limited run, or on the extra frame after
    // an early end, and only when a screenshot file was asked for.
    const bool capture = last && !mOptions.screenshot.empty();
    if (capture) mStage.requestCapture();
    // Comparing the present count from before enterFrame tells whether any listener drew; if none
    // did, the stage is cleared and shown so the window still updates each frame.
    const uint64_t mark = mStage.presentCount();
    guarded([this] {
        NativeEvent enterFrame;
        enterFrame.type = NativeEventType::ENTER_FRAME;
        mStage.dispatch(enterFrame);
    });
    if (!mStage.presentedSince(mark)) {
        mStage.clearToColor();
        mStage.present();
    }
    if (mFrameHashes.is_open()) {
        // 40 bytes hold the longest line: up to 11 characters of int, a space, 16 hex digits, a
        // newline and the terminator.
        char line[40];
        std::snprintf(line, sizeof line, "%d %016llx\n", frameNumber,
                      static_cast<unsigned long long>(mStage.frameHash()));
        mFrameHashes << line;
    }
}

}  // namespace platform
