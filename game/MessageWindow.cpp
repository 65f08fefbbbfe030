/*
 * A sprite that shows one upper-cased message near the top of the stage, with an optional atlas
 * picture on a plate above it. It fades the message in and out with a single reusable tween on the
 * juggler it was given. showMessage attaches the window to the parent passed at construction and
 * starts the fade-in; update counts the display time down and calls removeMessage, whose fade-out
 * completion detaches the window again. mIsShowing turns false as soon as the fade-out starts, so
 * a new message can take over a window that is still fading. A shared token released by the
 * destructor and dispose keeps late tween callbacks from reaching a dead window.
 */
#include "game/MessageWindow.h"

#include "components/AtlasTextures.h"
#include "engine/assets/AssetManager.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/display/Image.h"
#include "engine/scene/animation/Juggler.h"
#include "engine/scene/animation/Transitions.h"
#include "engine/scene/animation/Tween.h"
#include "engine/scene/display/DisplayObjectContainer.h"
#include "engine/scene/events/Event.h"
#include "game/TextCase.h"

namespace delvaroon {

using engine::animation::Transitions;
using engine::display::Image;

MessageWindow::MessageWindow(engine::utils::AssetManager& assets,
                             engine::animation::Juggler& engineJuggler,
                             engine::display::DisplayObjectContainer& parent, int32_t stageWidth)
    : mStageWidth(stageWidth), mJuggler(&engineJuggler), mParent(parent) {
    mAtlas = ui::components::requireAtlas(assets, ui::components::SPRITES_ATLAS);

    mMessage =
        std::make_shared<engine::text::TextField>(280, 70, "MESSAGE", "cpix9_18", -1, 0xFFFFFF);
    // Centres the 280-point-wide field: a 480-point stage gives (480 - 280) >> 1 = 100.
    mMessage->x((mStageWidth - 280) >> 1);
    mMessage->y(0);

    mImageBG = std::make_shared<Image>(ui::components::requireTexture(*mAtlas, "hex"));
    mImageBG->pivotX(static_cast<int32_t>(mImageBG->width()) >> 1);
    mImageBG->pivotY(static_cast<int32_t>(mImageBG->height()) >> 1);
    mImageBG->x(mStageWidth >> 1);
    // The plate's pivot is its centre, so y = -pivotY puts its bottom edge on the window's top
    // line, above the text, while the window itself sits 126 points down. Plate and picture become
    // children only in updateImage.
    mImageBG->y(-mImageBG->pivotY());

    x(0);
    y(126);
    addChild(mMessage);

    // The completion callbacks hold only a weak reference to mAlive. Once the destructor or
    // dispose resets it, a tween that finishes later does nothing instead of calling into a freed
    // window.
    auto alive = std::weak_ptr<char>(mAlive);
    mFadeInComplete = platform::Function([this, alive] {
        if (!alive.expired()) fadeInComplete();
    });
    mFadeOutComplete = platform::Function([this, alive] {
        if (!alive.expired()) fadeOutComplete();
    });
}

MessageWindow::~MessageWindow() {
    // Released before the tween is taken off the juggler, so nothing the tween fires from here on
    // reaches the window.
    mAlive.reset();
    if (mFadeTween) mFadeTween->dispatchEventWith(engine::events::Event::REMOVE_FROM_JUGGLER);
}

void MessageWindow::setText(const std::string& message) {
    // The stored text is upper-cased, and showMessage relies on that when it compares a new
    // message with the shown one.
    mMessage->text(upperCase(message));
    flatten();
}

void MessageWindow::fade(double alpha, const platform::Function& onComplete) {
    // The one fade tween of the window, re-armed for every fade. Its target
    // does not own the window (the window owns the tween, and the destructor
    // takes it off the juggler), so the two never keep each other alive.
    const std::shared_ptr<platform::NamedProperties> self(std::shared_ptr<void>(), this);
    const bool fadeIn = alpha > 0;
    // Any positive alpha counts as a fade-in, which takes half a second; a fade-out takes a full
    // second.
    const double time = fadeIn ? 0.5 : 1.0;
    if (!mFadeTween)
        mFadeTween = std::make_shared<engine::animation::Tween>(self, time, Transitions::EASE_OUT);
    else
        mFadeTween->reset(self, time, Transitions::EASE_OUT);
    mFadeTween->onComplete(onComplete);
    mFadeTween->animate("alpha", alpha);
    mJuggler->add(mFadeTween);
}

void MessageWindow::showMessage(const std::string& message, int32_t time,
                                const std::string& image) {
    updateImage(image);
    // While a message shows, the picture is still replaced. A different text restarts the timer,
    // while the same text, compared after upper-casing, neither resets the timer nor restarts the
    // fade.
    if (mIsShowing) {
        if (upperCase(message) != mMessage->text()) {
            setText(message);
            mDisplayTimer = time;
        }
        return;
    }
    mIsShowing = true;
    setText(message);
    // A window that is still fading out is still in its parent, so it is added only when absent.
    // Its running fade-out is taken off the juggler before the fade-in, so that fade's completion
    // cannot detach the window.
    if (parent() != &mParent) mParent.addChild(shared_from_this());
    alpha(0);
    if (mFadeTween) mJuggler->remove(mFadeTween.get());
    fade(1.0, mFadeInComplete);
    mDisplayTimer = time;
}

void MessageWindow::removeMessage(bool atOnce) {
    if (!mIsShowing) return;
    mIsShowing = false;
    // The tween leaves the juggler first, so a pending fade-in or fade-out completion no longer
    // runs; atOnce detaches the window without any fade.
    if (mFadeTween) mJuggler->remove(mFadeTween.get());
    if (atOnce) {
        removeFromParent();
        return;
    }
    fade(0.0, mFadeOutComplete);
}

void MessageWindow::update(int32_t deltaTime) {
    // A timer of 0 keeps the message until removeMessage. A message shown for 2200 ms with 16 ms
    // frames is removed on the frame where the count drops below 1.
    if (!mIsShowing || mDisplayTimer <= 0) return;
    mDisplayTimer -= deltaTime;
    if (mDisplayTimer < 1) removeMessage(false);
}

std::string MessageWindow::currentMessage() const {
    return mIsShowing ? mMessage->text() : std::string();
}

void MessageWindow::fadeInComplete() {
    if (mJuggler && mFadeTween) mJuggler->remove(mFadeTween.get());
}

void MessageWindow::fadeOutComplete() {
    if (mJuggler && mFadeTween) mJuggler->remove(mFadeTween.get());
    // Reached only at the end of a fade-out that ran to its end, since showMessage and
    // removeMessage take the tween off the juggler before they change the window.
    removeFromParent();
}

void MessageWindow::updateImage(const std::string& image) {
    // Each call drops the old picture, and an empty name leaves both plate and picture off the
    // window.
    removeImage();
    if (!image.empty()) {
        mImage = std::make_shared<Image>(ui::components::requireTexture(*mAtlas, image));
        mImage->pivotX(static_cast<int32_t>(mImage->width()) >> 1);
        mImage->pivotY(static_cast<int32_t>(mImage->height()) >> 1);
        mImage->x(mStageWidth >> 1);
        // The picture shares the plate's centre point.
        mImage->y(mImageBG->y());
        addChild(mImageBG);
        addChild(mImage);
    }
    // The window is drawn flattened: a changed picture needs a new compile
    // even when the text stays.
    flatten();
}

void MessageWindow::removeImage() {
    if (!mImage) return;
    // The plate is detached only together with a picture, because updateImage adds the two
    // together; the plate itself is kept for later pictures.
    mImageBG->removeFromParent();
    mImage->removeFromParent();
    mImage->dispose();
    mImage.reset();
}

void MessageWindow::dispose() {
    if (mFadeTween) {
        // The tween leaves the juggler and the token is released before the children are disposed,
        // so no fade callback can run on disposed children.
        if (mJuggler) mJuggler->remove(mFadeTween.get());
        mFadeTween.reset();
    }
    mAlive.reset();
    removeChildren();
    mMessage->dispose();
    if (mImage) {
        mImage->dispose();
        mImage.reset();
    }
    mImageBG->dispose();
    Sprite::dispose();
}

}  // namespace delvaroon
