#pragma once

#include <cstdint>
#include <memory>

#include "engine/scene/animation/IAnimatable.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/geom/Rectangle.h"
#include "platform/Function.h"

namespace engine::animation {
class Juggler;
class Tween;
}  // namespace engine::animation
namespace engine::display {
class Quad;
}
namespace engine::events {
class TouchEvent;
}
namespace engine::utils {
class AssetManager;
}

namespace ui::components {

class Panel;

// A tall display object seen through a fixed clipping window on a panel,
// dragged up and down with one finger. Released content glides with
// inertia, can be pulled past either end against a rubber-band resistance
// and springs back; a thin scrollbar shows while it moves and fades out a
// second after it stops. All motion is per frame of the juggler.
//
// The scroll position is the content's y: 0 at the top, down to -maxScroll.
// Content that fits the window gives a static window (no scrollbar, no
// touches, no frames). The window joins the given juggler (the engine's
// default one) from construction until dispose() or its destruction; the
// content stays the caller's.
class ScrollWindow : public engine::display::Sprite, public engine::animation::IAnimatable {
public:
    static constexpr double MAX_SPEED = 30;
    static constexpr double MIN_SCROLLBAR_LENGTH = 20;
    static constexpr double INERTIA = 0.94;
    static constexpr double SNAP_BACK = 0.88;
    static constexpr double SPRING_FORCE = 2;

    // A width of 0 takes the content's width.
    ScrollWindow(engine::animation::Juggler& juggler, engine::utils::AssetManager& assets,
                 int32_t width, int32_t height,
                 std::shared_ptr<engine::display::DisplayObject> content, bool black = false);
    ~ScrollWindow() override;

    // Stops any glide and shows the content from that distance below its top.
    void scrollTo(double y);
    // One frame of glide or spring-back (the passed time is not used).
    void advanceTime(double deltaTime) override;
    // Releases the window and leaves the juggler; the content survives.
    void dispose() override;

    int32_t maxScroll() const { return mMaxScroll; }
    double speed() const { return mSpeed; }
    bool isDragging() const { return mIsDragging; }
    const engine::geom::Rectangle& clipRect() const { return mClipRect; }
    const std::shared_ptr<engine::display::Quad>& scrollbar() const { return mScrollbar; }
    const std::shared_ptr<engine::display::Sprite>& contentContainer() const {
        return mContentContainer;
    }
    const std::shared_ptr<Panel>& panel() const { return mBGPanel; }

private:
    // What the juggler holds: forwards the frames while the window lives.
    struct Driver;

    void touchHandler(engine::events::TouchEvent* event);
    void updateScrollbar();

    std::shared_ptr<Panel> mBGPanel;
    std::shared_ptr<engine::display::Sprite> mContentContainer;
    std::shared_ptr<engine::display::DisplayObject> mContent;
    std::shared_ptr<engine::display::Quad> mScrollbar;
    std::shared_ptr<engine::animation::Tween> mScrollbarFade;
    engine::geom::Rectangle mClipRect;
    int32_t mMaxScroll = 0;
    double mSpeed = 0;
    bool mIsDragging = false;
    int32_t mLastTouchTime = 0;

    engine::animation::Juggler* mJuggler;
    std::shared_ptr<Driver> mDriver;
    platform::Function mTouchHandler;
};

}  // namespace ui::components
