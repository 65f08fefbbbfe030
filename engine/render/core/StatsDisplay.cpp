/*
 * Builds the statistics panel from a background quad of colour 0 and a text field, and refreshes
 * the text from frame timings. While the panel is on the stage it listens to enter-frame events,
 * adds up passed time and counts frames. Once more than UPDATE_INTERVAL seconds have passed it
 * calls update, which turns those sums into FPS, reads total memory and writes three lines of
 * text, and then the counters reset. The draw count comes from outside through the drawCount
 * setter.
 */
#include "engine/render/core/StatsDisplay.h"

#include <cstdio>
#include <string>

#include "engine/assets/text/BitmapFont.h"
#include "engine/assets/text/TextField.h"
#include "engine/render/core/RenderSupport.h"
#include "engine/render/display/Quad.h"
#include "engine/scene/events/EnterFrameEvent.h"
#include "engine/scene/events/Event.h"
#include "platform/Capabilities.h"

namespace engine::core {

namespace {

// One decimal below 100, none from there on.
std::string figure(double value) {
    char text[64];
    // Example: 57.69 prints as "57.7", and 123.4 prints as "123".
    std::snprintf(text, sizeof text, value < 100 ? "%.1f" : "%.0f", value);
    return text;
}

}  // namespace

StatsDisplay::StatsDisplay()
    : mOnEnterFrame([this](events::EnterFrameEvent* event) { onEnterFrame(event); }) {
    mBackground = std::make_shared<display::Quad>(50, 25, 0x0, true);
    mTextField = std::make_shared<text::TextField>(48, 25, "", text::BitmapFont::MINI,
                                                   text::BitmapFont::NATIVE_SIZE, 0xFFFFFF, false);
    mTextField->x(2);
    mTextField->hAlign("left");
    mTextField->vAlign("top");
    addChild(mBackground);
    addChild(mTextField);
    // The NONE factors are one and zero, so the panel replaces whatever lies beneath it.
    blendMode("none");
    addEventListener(events::Event::ADDED_TO_STAGE,
                     platform::Function([this] { onAddedToStage(); }));
    addEventListener(events::Event::REMOVED_FROM_STAGE,
                     platform::Function([this] { onRemovedFromStage(); }));
}

void StatsDisplay::onAddedToStage() {
    addEventListener(events::Event::ENTER_FRAME, mOnEnterFrame);
    // The counters reset, so the first interval starts when the panel appears. update then runs
    // with zero time, which gives FPS 0 and the raw draw count.
    mTotalTime = 0.0;
    mFrameCount = 0;
    update();
}

void StatsDisplay::onRemovedFromStage() {
    removeEventListener(events::Event::ENTER_FRAME, mOnEnterFrame);
}

void StatsDisplay::onEnterFrame(events::EnterFrameEvent* event) {
    mTotalTime += event->passedTime();
    ++mFrameCount;
    // Example: at 60 frames per second, 31 frames of about 0.0167 s add up to 0.517 s, which
    // passes 0.5, and FPS becomes 31 / 0.517 ≈ 60.0.
    if (mTotalTime > UPDATE_INTERVAL) {
        update();
        mFrameCount = 0;
        mTotalTime = 0.0;
    }
}

void StatsDisplay::update() {
    // This guard keeps the call from onAddedToStage, made with zero time, from dividing by zero.
    mFps = mTotalTime > 0 ? mFrameCount / mTotalTime : 0.0;
    mMemory = platform::Capabilities::totalMemory() * 0.000000954;
    // The periodic refresh leaves out the panel's own two draw calls.
    const int32_t drawCount = mTotalTime > 0 ? mDrawCount - 2 : mDrawCount;
    mTextField->text("FPS: " + figure(mFps) + "\nMEM: " + figure(mMemory) +
                     "\nDRW: " + std::to_string(drawCount));
}

void StatsDisplay::render(RenderSupport& support, double parentAlpha) {
    support.finishQuadBatch();
    Sprite::render(support, parentAlpha);
}

}  // namespace engine::core
