#pragma once

#include <cstdint>
#include <memory>

#include "engine/scene/display/Sprite.h"
#include "platform/Function.h"

namespace engine::display {
class Quad;
}
namespace engine::events {
class EnterFrameEvent;
}
namespace engine::text {
class TextField;
}

namespace engine::core {

// The small statistics panel: frames per second, memory in use and the draw
// calls of the last frame, refreshed twice a second while it is on the
// stage. The engine hands it each frame's draw count.
class StatsDisplay : public display::Sprite {
public:
    static constexpr double UPDATE_INTERVAL = 0.5;

    StatsDisplay();

    // Recomputes the figures and the text at once.
    virtual void update();
    // The scene drawn before the panel goes out in its own draw call.
    void render(RenderSupport& support, double parentAlpha) override;

    int32_t drawCount() const { return mDrawCount; }
    void drawCount(int32_t value) { mDrawCount = value; }
    double fps() const { return mFps; }
    void fps(double value) { mFps = value; }
    // Megabytes.
    double memory() const { return mMemory; }
    void memory(double value) { mMemory = value; }

protected:
    virtual void onAddedToStage();
    virtual void onRemovedFromStage();
    virtual void onEnterFrame(events::EnterFrameEvent* event);

private:
    std::shared_ptr<display::Quad> mBackground;
    std::shared_ptr<text::TextField> mTextField;
    int32_t mFrameCount = 0;
    double mTotalTime = 0.0;
    double mFps = 0.0;
    double mMemory = 0.0;
    int32_t mDrawCount = 0;
    platform::Function mOnEnterFrame;
};

}  // namespace engine::core
