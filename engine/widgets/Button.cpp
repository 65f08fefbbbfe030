/*
 * A push button assembled from a content sprite that holds the body image, an optional label and
 * an optional overlay. Touch events go through onTouch, which decides the next state and passes it
 * to state(). state() first resets the sprite's transform and then applies that state's texture,
 * scale and alpha. A state with no texture of its own shows the up texture instead. The label is
 * made only when something first needs it: any text or font setter goes through createTextField,
 * which sizes and places the label from mTextBounds.
 */
#include "engine/widgets/Button.h"

#include <cmath>
#include <cstdint>

#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/Texture.h"
#include "engine/render/display/Image.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/display/Stage.h"
#include "engine/scene/events/Event.h"
#include "engine/scene/events/TouchEvent.h"
#include "engine/scene/events/TouchPhase.h"
#include "engine/widgets/ButtonState.h"
#include "platform/Errors.h"
#include "platform/Mouse.h"

namespace engine::display {

namespace {

void requireUpState(const std::shared_ptr<textures::Texture>& texture) {
    if (!texture) throw platform::ArgumentError("Texture 'upState' cannot be null");
}

}  // namespace

Button::Button(std::shared_ptr<textures::Texture> upState, std::string_view text,
               std::shared_ptr<textures::Texture> downState,
               std::shared_ptr<textures::Texture> overState,
               std::shared_ptr<textures::Texture> disabledState)
    : mUpState((requireUpState(upState), std::move(upState))),
      mDownState(std::move(downState)),
      mOverState(std::move(overState)),
      mDisabledState(std::move(disabledState)),
      mScaleWhenDown(mDownState ? 1.0 : 0.9),
      mAlphaWhenDisabled(mDisabledState ? 1.0 : 0.5),
      mState(ButtonState::UP),
      mOnTouch([this](events::TouchEvent* event) { onTouch(event); }) {
    mBody = std::make_shared<Image>(mUpState);
    // The label area starts as the whole body, at the size of the up texture.
    mTextBounds.setTo(0, 0, mBody->width(), mBody->height());
    mContents = std::make_shared<Sprite>();
    mContents->addChild(mBody);
    addChild(mContents);
    addEventListener(events::TouchEvent::TOUCH, mOnTouch);
    touchGroup(true);
    // `this->` is needed because the parameter hides the member function; an empty text creates no
    // label.
    this->text(text);
}

Button::~Button() = default;

void Button::dispose() {
    // The label may be detached; it is disposed here and not again below.
    if (mTextField) {
        mTextField->removeFromParent();
        mTextField->dispose();
    }
    DisplayObjectContainer::dispose();
}

// Text bounds are reset only when a label exists, because textBounds() would otherwise create one.
void Button::readjustSize(bool resetTextBounds) {
    mBody->readjustSize();
    if (resetTextBounds && mTextField)
        textBounds(geom::Rectangle(0, 0, mBody->width(), mBody->height()));
}

// The label is made once, but every call reapplies mTextBounds, so callers run this before
// changing the label.
void Button::createTextField() {
    if (!mTextField) {
        mTextField = std::make_shared<text::TextField>(
            static_cast<int32_t>(mTextBounds.width), static_cast<int32_t>(mTextBounds.height), "");
        mTextField->vAlign("center");
        mTextField->hAlign("center");
        mTextField->touchable(false);
        mTextField->autoScale(true);
        mTextField->batchable(true);
    }
    mTextField->width(mTextBounds.width);
    mTextField->height(mTextBounds.height);
    mTextField->x(mTextBounds.x);
    mTextField->y(mTextBounds.y);
}

void Button::onTouch(events::TouchEvent* event) {
    // The cursor is set before the enabled check, so a disabled button still switches the cursor
    // back to "auto".
    platform::Mouse::cursor(mUseHandCursor && mEnabled && event->interactsWith(this) ? "button"
                                                                                     : "auto");
    if (!mEnabled) return;

    const std::shared_ptr<events::Touch> touch = event->getTouch(this);
    // No touch on this button means the pointer has left it, so it returns to up.
    if (!touch) {
        state(ButtonState::UP);
    } else if (touch->phase() == events::TouchPhase::HOVER) {
        state(ButtonState::OVER);
    } else if (touch->phase() == events::TouchPhase::BEGAN && mState != ButtonState::DOWN) {
        // The trigger area is fixed in stage space when the press begins; e.g. a 100 × 40 button
        // at (10, 10) accepts moves from (-40, -40) to (160, 100).
        getBounds(stage(), &mTriggerBounds);
        mTriggerBounds.inflate(MAX_DRAG_DIST, MAX_DRAG_DIST);
        state(ButtonState::DOWN);
    } else if (touch->phase() == events::TouchPhase::MOVED) {
        // A move that leaves the area releases the press without triggering; a move back in
        // presses again. A move while the button is over does nothing.
        const bool isWithinBounds = mTriggerBounds.contains(touch->globalX(), touch->globalY());
        if (mState == ButtonState::DOWN && !isWithinBounds)
            state(ButtonState::UP);
        else if (mState == ButtonState::UP && isWithinBounds)
            state(ButtonState::DOWN);
    } else if (touch->phase() == events::TouchPhase::ENDED && mState == ButtonState::DOWN) {
        // The button is back to up before dispatching, so listeners see it released; a release
        // after dragging out finds it up and does not trigger.
        state(ButtonState::UP);
        if (!touch->cancelled()) dispatchEventWith(events::Event::TRIGGERED, true);
    }
}

void Button::state(std::string_view value) {
    // The name is stored before validation, so an unknown name stays stored when the throw comes.
    mState.assign(value);
    // The transform is reset first, so leaving down or over leaves no scale or offset behind.
    mContents->x(0);
    mContents->y(0);
    mContents->scaleX(1.0);
    mContents->scaleY(1.0);
    mContents->alpha(1.0);

    if (mState == ButtonState::DOWN) {
        setStateTexture(mDownState);
        mContents->alpha(mAlphaWhenDown);
        mContents->scaleX(mScaleWhenDown);
        mContents->scaleY(mScaleWhenDown);
        // The offset keeps the scaled contents centred; e.g. at scale 0.9 on a 200-wide body, x =
        // 0.05 × 200 = 10.
        mContents->x((1.0 - mScaleWhenDown) / 2.0 * mBody->width());
        mContents->y((1.0 - mScaleWhenDown) / 2.0 * mBody->height());
    } else if (mState == ButtonState::UP) {
        setStateTexture(mUpState);
    } else if (mState == ButtonState::OVER) {
        setStateTexture(mOverState);
        mContents->scaleX(mScaleWhenOver);
        mContents->scaleY(mScaleWhenOver);
        mContents->x((1.0 - mScaleWhenOver) / 2.0 * mBody->width());
        mContents->y((1.0 - mScaleWhenOver) / 2.0 * mBody->height());
    } else if (mState == ButtonState::DISABLED) {
        setStateTexture(mDisabledState);
        mContents->alpha(mAlphaWhenDisabled);
    } else {
        throw platform::ArgumentError("Invalid button state: " + mState);
    }
}

void Button::setStateTexture(const std::shared_ptr<textures::Texture>& texture) {
    // A missing state texture falls back to the up texture, which the constructor guarantees is
    // not null.
    mBody->texture(texture ? texture : mUpState);
}

void Button::enabled(bool value) {
    // Setting the current value again returns early, so the present state (such as down) is not
    // reset.
    if (mEnabled == value) return;
    mEnabled = value;
    state(value ? ButtonState::UP : ButtonState::DISABLED);
}

std::string Button::text() const {
    return mTextField ? std::string(mTextField->text()) : std::string();
}

void Button::text(std::string_view value) {
    // An empty text hides the label but keeps the field, so its font settings survive a later
    // text.
    if (value.empty()) {
        if (mTextField) {
            mTextField->text("");
            mTextField->removeFromParent();
        }
        return;
    }
    createTextField();
    mTextField->text(std::string(value));
    if (!mTextField->parent()) mContents->addChild(mTextField);
}

std::string Button::fontName() const {
    // Without a label the getters answer the defaults a new label would have, and create nothing.
    return mTextField ? std::string(mTextField->fontName()) : std::string("Verdana");
}

void Button::fontName(std::string_view value) {
    createTextField();
    mTextField->fontName(std::string(value));
}

double Button::fontSize() const {
    return mTextField ? mTextField->fontSize() : 12.0;
}

void Button::fontSize(double value) {
    createTextField();
    mTextField->fontSize(value);
}

uint32_t Button::fontColor() const {
    return mTextField ? mTextField->color() : 0u;
}

void Button::fontColor(uint32_t value) {
    createTextField();
    mTextField->color(value);
}

bool Button::fontBold() const {
    return mTextField ? mTextField->bold() : false;
}

void Button::fontBold(bool value) {
    createTextField();
    mTextField->bold(value);
}

std::string Button::textVAlign() const {
    return mTextField ? std::string(mTextField->vAlign()) : std::string("center");
}

void Button::textVAlign(std::string_view value) {
    createTextField();
    mTextField->vAlign(std::string(value));
}

std::string Button::textHAlign() const {
    return mTextField ? std::string(mTextField->hAlign()) : std::string("center");
}

void Button::textHAlign(std::string_view value) {
    createTextField();
    mTextField->hAlign(std::string(value));
}

void Button::textBounds(const geom::Rectangle& value) {
    mTextBounds = value;
    // This creates the label even when there is no text, but only text() attaches it to the
    // contents.
    createTextField();
}

void Button::upState(std::shared_ptr<textures::Texture> value) {
    requireUpState(value);
    if (mUpState == value) return;
    mUpState = std::move(value);
    // The new up texture is shown in the up state and in every state that is currently falling
    // back to it.
    if (mState == ButtonState::UP || (mState == ButtonState::DISABLED && !mDisabledState) ||
        (mState == ButtonState::DOWN && !mDownState) ||
        (mState == ButtonState::OVER && !mOverState))
        setStateTexture(mUpState);
}

void Button::downState(std::shared_ptr<textures::Texture> value) {
    if (mDownState == value) return;
    mDownState = std::move(value);
    if (mState == ButtonState::DOWN) setStateTexture(mDownState);
}

void Button::overState(std::shared_ptr<textures::Texture> value) {
    if (mOverState == value) return;
    mOverState = std::move(value);
    if (mState == ButtonState::OVER) setStateTexture(mOverState);
}

void Button::disabledState(std::shared_ptr<textures::Texture> value) {
    if (mDisabledState == value) return;
    mDisabledState = std::move(value);
    if (mState == ButtonState::DISABLED) setStateTexture(mDisabledState);
}

uint32_t Button::color() const {
    return mBody->color();
}

void Button::color(uint32_t value) {
    mBody->color(value);
}

const std::shared_ptr<Sprite>& Button::overlay() {
    if (!mOverlay) mOverlay = std::make_shared<Sprite>();
    // Adding a child that is already present moves it to the top again.
    mContents->addChild(mOverlay);  // moves it to the top
    return mOverlay;
}

}  // namespace engine::display
