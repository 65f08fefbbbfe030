/*
 * Shows content in a container inset 3 px on a panel 6 px taller than the window, clipped to the
 * window. Only content taller than the window gets a scrollbar, a touch listener and a Driver in
 * the juggler. touchHandler drags the content's y and records a speed. advanceTime, run each frame
 * through the Driver, applies inertia and springs back past either end. Every move calls
 * updateScrollbar(), which sizes and places the bar and restarts its fade. dispose() and the
 * destructor detach the Driver and the fade from the juggler.
 */
#include "components/ScrollWindow.h"

#include <algorithm>
#include <cmath>

#include "components/Panel.h"
#include "engine/render/display/Quad.h"
#include "engine/scene/animation/Juggler.h"
#include "engine/scene/animation/Tween.h"
#include "engine/scene/events/Event.h"
#include "engine/scene/events/EventDispatcher.h"
#include "engine/scene/events/Touch.h"
#include "engine/scene/events/TouchEvent.h"
#include "engine/scene/events/TouchPhase.h"
#include "platform/Clock.h"

namespace ui::components {

using engine::events::TouchPhase;

// An event dispatcher, so that the window can leave the juggler with
// "removeFromJuggler" without knowing whether the juggler still exists.
struct ScrollWindow::Driver : engine::events::EventDispatcher, engine::animation::IAnimatable {
    ScrollWindow* window;
    explicit Driver(ScrollWindow* w) : window(w) {}
    // Frames are forwarded only while window is set.
    void advanceTime(double time) override {
        if (window) window->advanceTime(time);
    }
    // leave() clears the pointer first, so any frame the juggler still delivers does nothing, then
    // asks the juggler by event to drop the driver.
    void leave() {
        window = nullptr;
        dispatchEventWith(engine::events::Event::REMOVE_FROM_JUGGLER);
    }
};

ScrollWindow::ScrollWindow(engine::animation::Juggler& juggler, engine::utils::AssetManager& assets,
                           int32_t width, int32_t height,
                           std::shared_ptr<engine::display::DisplayObject> content, bool black)
    : mJuggler(&juggler) {
    mBGPanel = std::make_shared<Panel>(assets, height + 6, black);
    addChild(mBGPanel);
    mContentContainer = std::make_shared<engine::display::Sprite>();
    mContentContainer->x(3);
    mContentContainer->y(3);
    addChild(mContentContainer);

    mClipRect = engine::geom::Rectangle(0, 0, width, height);
    // A width of 0 takes the content's width.
    if (width == 0) mClipRect.width = content->width();
    mContent = std::move(content);

    mScrollbar = std::make_shared<engine::display::Quad>(3, 100, black ? 0xA0A0A0 : 0x000000, true);
    mScrollbar->x(mClipRect.width - 5);
    mScrollbar->alpha(0);
    mScrollbar->touchable(false);

    // For example, content 300 high in a 200-high window gives a maxScroll of 100; content that
    // fits makes it zero or negative.
    mMaxScroll = static_cast<int32_t>(mContent->height() - mClipRect.height);
    mContentContainer->clipRect(&mClipRect);
    mContentContainer->addChild(mContent);

    // Content that fits gets no scrollbar, touch listener or driver, so a static window costs no
    // frames.
    if (mContent->height() > mClipRect.height) {
        mContentContainer->addChild(mScrollbar);
        mTouchHandler =
            platform::Function([this](engine::events::TouchEvent* e) { touchHandler(e); });
        addEventListener(engine::events::TouchEvent::TOUCH, mTouchHandler);
        mDriver = std::make_shared<Driver>(this);
        mJuggler->add(mDriver);
    }
}

ScrollWindow::~ScrollWindow() {
    if (mDriver) mDriver->leave();
    if (mScrollbarFade)
        mScrollbarFade->dispatchEventWith(engine::events::Event::REMOVE_FROM_JUGGLER);
}

void ScrollWindow::scrollTo(double y) {
    mSpeed = 0;
    if (mContent->y() != -y) {
        mContent->y(-y);
        updateScrollbar();
    }
}

void ScrollWindow::touchHandler(engine::events::TouchEvent* event) {
    auto touch = event->getTouch(this);
    // Acts only while the event is at the window itself and one of its touches is present.
    if (!touch || event->currentTarget() != this) return;
    const int32_t now = platform::getTimer();
    const std::string& phase = touch->phase();
    if (phase == TouchPhase::BEGAN) {
        mSpeed = 0;
        mIsDragging = true;
    } else if (phase == TouchPhase::MOVED) {
        // The speed is the finger's vertical move since its previous event.
        mSpeed = touch->globalY() - touch->previousGlobalY();
        // For example, with the content pulled 40 px past the top, the finger's move is scaled by
        // 0.6; at 100 px or more the content stops following.
        const double y = mContent->y();
        // Past an end, the finger moves the content less the further out it is.
        if (y > 0)
            mSpeed *= 1 - std::clamp(y / 100, 0.0, 1.0);
        else if (y < -mMaxScroll)
            mSpeed *= 1 - std::clamp((-y - mMaxScroll) / 100, 0.0, 1.0);
        mContent->y(y + mSpeed);
        updateScrollbar();
    } else if (phase == TouchPhase::ENDED) {
        // A finger that rested before lifting releases the content slower.
        const double pause = std::clamp((now - mLastTouchTime - 50) / 100.0, 0.0, 1.0);
        mSpeed *= 1 - pause;
        mSpeed = std::clamp(mSpeed, -MAX_SPEED, MAX_SPEED);
        const double y = mContent->y();
        // A release moving further out past an end gets no glide; advanceTime then pulls the
        // content back.
        if ((y > 0 && mSpeed > 0) || (y < -mMaxScroll && mSpeed < 0)) mSpeed = 0;
        mIsDragging = false;
    }
    mLastTouchTime = now;
}

void ScrollWindow::advanceTime(double) {
    // While a finger is down, the touch handler alone moves the content.
    if (mIsDragging) return;
    double y = mContent->y();
    if (y > 0) {
        // Past the top, an outward speed loses SPRING_FORCE each frame until it stops. After that
        // the overshoot shrinks by SNAP_BACK per frame, for example 10, 8.8, 7.74, and snaps to 0
        // under 0.1.
        if (mSpeed > 0) {
            mSpeed -= SPRING_FORCE;
            if (mSpeed < 0) mSpeed = 0;
        } else {
            mSpeed = 0;
            y *= SNAP_BACK;
            if (y < 0.1) y = 0;
            mContent->y(y);
        }
        updateScrollbar();
    } else if (y < -mMaxScroll) {
        if (mSpeed < 0) {
            mSpeed += SPRING_FORCE;
            if (mSpeed > 0) mSpeed = 0;
        } else {
            mSpeed = 0;
            // The same spring-back, measured from -maxScroll at the bottom end.
            y = (y + mMaxScroll) * SNAP_BACK - mMaxScroll;
            if (y > -mMaxScroll - 0.1) y = -mMaxScroll;
            mContent->y(y);
        }
        updateScrollbar();
    }
    if (mSpeed != 0) {
        // Each frame keeps 94% of the speed, for example 30 then 28.2; a speed under 0.01 stops
        // the glide.
        mSpeed *= INERTIA;
        mContent->y(mContent->y() + mSpeed);
        if (std::abs(mSpeed) < 0.01) mSpeed = 0;
        updateScrollbar();
    }
}

void ScrollWindow::updateScrollbar() {
    const double h = mClipRect.height;
    // The bar's length follows the visible share of the content. For example, a 200 window over
    // 400 content gives 100, never under MIN_SCROLLBAR_LENGTH.
    double barHeight = h * h / mContent->height();
    if (barHeight < MIN_SCROLLBAR_LENGTH) barHeight = MIN_SCROLLBAR_LENGTH;
    mScrollbar->height(barHeight);
    // Content that does not scroll keeps the bar at the top (there is no
    // range to divide by).
    const double position = mMaxScroll > 0 ? -mContent->y() / mMaxScroll : 0.0;
    // For example, with y -50, maxScroll 100 and a bar of 100, the bar is placed at (200 - 100) *
    // 0.5 = 50.
    mScrollbar->y((h - barHeight) * position);
    mScrollbar->alpha(0.3);

    // After dispose() there is no juggler, so the bar just stays at 0.3 alpha.
    if (!mJuggler) return;
    if (!mScrollbarFade)
        mScrollbarFade = std::make_shared<engine::animation::Tween>(mScrollbar, 0.3, "linear");
    // Taking the fade out and resetting it restarts it, so the bar stays visible for one second
    // after the last move and then fades over 0.3 s.
    mJuggler->remove(mScrollbarFade.get());
    mScrollbarFade->reset(mScrollbar, 0.3, "linear");
    mScrollbarFade->fadeTo(0);
    mScrollbarFade->delay(1);
    mJuggler->add(mScrollbarFade);
}

void ScrollWindow::dispose() {
    // The content is taken out of the container before anything is disposed, because it stays the
    // caller's.
    mContentContainer->removeChild(mContent.get());
    removeChildren();
    mBGPanel->dispose();
    mContentContainer->dispose();
    mScrollbar->dispose();
    // The driver and the fade leave the juggler, and clearing mJuggler stops updateScrollbar()
    // from adding the fade again.
    if (mDriver) mDriver->leave();
    if (mScrollbarFade)
        mScrollbarFade->dispatchEventWith(engine::events::Event::REMOVE_FROM_JUGGLER);
    mJuggler = nullptr;
    Sprite::dispose();
}

}  // namespace ui::components
