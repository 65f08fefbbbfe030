/*
 * Runs the tutorial panel as a chain of scheduled steps over its own copy of the message table.
 * start() resets the index to 0, sets the first delay from the option and calls nextMessage().
 * nextMessage() arms the one shared DelayedCall on the session juggler to call showMessage(), or
 * calls it at once when the delay is 0. showMessage() fills the panel, attaches it to the parent,
 * fades it in on the engine juggler and, for TIMER messages, arms the same DelayedCall for
 * proceed(). The event hooks call proceed() when the message on show waits for that action, and
 * proceed() fades out and moves on only while the option is on.
 */
#include "game/Tutorial.h"

#include <limits>

#include "components/AtlasTextures.h"
#include "engine/assets/AssetManager.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/display/Image.h"
#include "engine/scene/animation/DelayedCall.h"
#include "engine/scene/animation/Juggler.h"
#include "engine/scene/animation/Transitions.h"
#include "engine/scene/display/DisplayObjectContainer.h"
#include "engine/scene/events/Event.h"
#include "foundation/utils/ConfigOptions.h"
#include "platform/Errors.h"

namespace delvaroon {

using engine::display::Image;

// messageTime means seconds of held thrust for the THRUST message (3) and seconds on screen for
// TIMER messages (7); 0 starts no timer. The first message is ADVANCE_NONE, so none of the event
// hooks here advances it. Its FIRST_DELAY is only a default, because start() overwrites that entry
// in the copy mMessages.
const std::array<Tutorial::Message, 7> Tutorial::MESSAGES = {{
    {"TOUCH TO LAUNCH", "icon_touch", FIRST_DELAY, 1, ADVANCE_NONE, 0},
    {"TOUCH AND HOLD\nTO THRUST", "icon_touch", 1, 0.5, ADVANCE_THRUST, 3},
    {"TILT TO STEER (YOU CAN INVERT THE DIRECTION IN THE OPTIONS MENU)", "icon_tilt", 1, 0.5,
     ADVANCE_TIMER, 7},
    {"COLLECT LUMINUM CRYSTALS TO TRADE FOR UPGRADES", "icon_crystals", 1, 0.5, ADVANCE_CRYSTAL, 0},
    {"DON'T CRASH INTO THINGS, AND WATCH YOUR FUEL SUPPLY", "icon_fuel", 4, 0.5, ADVANCE_TIMER, 7},
    {"LAND ON A FUEL PAD TO REFUEL", "icon_pad", 3, 0.5, ADVANCE_REFUEL, 0},
    {"IT'S 18 KILOMETERS TO THE SURFACE.\nCAN YOU MAKE IT?", "icon_uparrow", 3, 1, ADVANCE_TIMER,
     7},
}};

Tutorial::Tutorial(engine::utils::AssetManager& assets,
                   std::shared_ptr<engine::animation::Juggler> sessionJuggler,
                   engine::animation::Juggler& engineJuggler,
                   engine::display::DisplayObjectContainer& parent, int32_t stageWidth,
                   int32_t stageHeight)
    : mParent(parent),
      mJuggler(std::move(sessionJuggler)),
      mEngineJuggler(&engineJuggler),
      mMessageTime(std::numeric_limits<double>::quiet_NaN()) {
    mUIAtlas = ui::components::requireAtlas(assets, ui::components::UI_ATLAS);

    mWindowBG = std::make_shared<Image>(ui::components::requireTexture(*mUIAtlas, "infopanel"));
    // The panel height is used to centre both the icon and the text field vertically in the panel.
    const auto panelHeight = static_cast<int32_t>(mWindowBG->height());

    mIcon = std::make_shared<Image>(ui::components::requireTexture(*mUIAtlas, "icon_touch"));
    // With the pivot at the icon's centre, x 29 and y placed at half the panel height place its
    // centre. For example, a 40x30 icon gets the pivot (20, 15).
    mIcon->pivotX(static_cast<int32_t>(mIcon->width()) >> 1);
    mIcon->pivotY(static_cast<int32_t>(mIcon->height()) >> 1);
    mIcon->x(29);
    mIcon->y((panelHeight >> 1) + 1);

    mText = std::make_shared<engine::text::TextField>(128, 70, "", "cpix7", -1, 0xFFFFFF);
    mText->x(57);
    // This centres the 70-point-high field in the panel. For example, a panel 90 high gives (20 >>
    // 1) + 2 = 12.
    mText->y(((panelHeight - 70) >> 1) + 2);
    mText->hAlign("left");
    mText->vAlign("center");

    addChild(mWindowBG);
    addChild(mIcon);
    addChild(mText);
    touchable(false);
    // The panel starts invisible; each showMessage() fades it in from 0.
    alpha(0);
    x(static_cast<int32_t>(stageWidth - mWindowBG->width()) >> 1);
    // The panel is centred horizontally and placed 64 points below the stage centre.
    y((stageHeight >> 1) + 64);

    // Each callback checks a weak pointer to mAlive, and the destructor resets mAlive first. Any
    // call the juggler still holds then does nothing instead of reaching a destroyed tutorial.
    auto alive = std::weak_ptr<char>(mAlive);
    mShowMessage = platform::Function([this, alive] {
        if (!alive.expired()) showMessage();
    });
    mProceed = platform::Function([this, alive] {
        if (!alive.expired()) proceed();
    });
    mRemoveSelf = platform::Function([this, alive] {
        if (!alive.expired()) removeSelf();
    });
    // A single DelayedCall serves both the delay before a message and the timed wait before
    // proceed(); reset() rebinds it each time. The 1.0 seconds given here is replaced before the
    // call is ever added to a juggler.
    mDelayedCall = std::make_shared<engine::animation::DelayedCall>(mShowMessage, 1.0);
}

Tutorial::~Tutorial() {
    // The session's juggler may outlive the tutorial.
    mAlive.reset();
    // The event asks the juggler holding the pending call to drop it.
    if (mDelayedCall) mDelayedCall->dispatchEventWith(engine::events::Event::REMOVE_FROM_JUGGLER);
}

bool Tutorial::tutorialOption() const {
    try {
        return kel::utils::ConfigOptions::instance().getOptionBoolean("tutorial");
    } catch (const platform::Error&) {
        return false;  // never set: start-up sets every default first
    }
}

// mIsShowing is set only once showMessage() runs, so an action done during a message's delay does
// not count for it.
bool Tutorial::showing(int32_t advance) const {
    return mIsShowing && mCurrentMessage && mCurrentMessage->advance == advance;
}

// The pending delay is cancelled and any shown panel is removed without a fade, so a restart
// begins clean. The first delay is written into the copy, leaving MESSAGES unchanged: 3 seconds
// with the option on, 20 with it off.
void Tutorial::start() {
    abortDelay();
    removeMessage(false);
    mCurrentMessageIndex = 0;
    mMessages[0].delay = tutorialOption() ? FIRST_DELAY : FIRST_DELAY_OPTION_OFF;
    mCurrentMessage = &mMessages[0];
    nextMessage();
}

void Tutorial::stop() {
    abortDelay();
    // The index and mCurrentMessage are left as they are.
    removeMessage(false);
}

void Tutorial::proceed() {
    abortDelay();
    removeMessage(true);
    auto& options = kel::utils::ConfigOptions::instance();
    // Only leaving the last message (index 6) with the option on switches the option off and saves
    // it.
    if (mCurrentMessageIndex == static_cast<int32_t>(mMessages.size()) - 1 && tutorialOption()) {
        options.setOptionBoolean("tutorial", false);
        options.writeToFile();
    }
    ++mCurrentMessageIndex;
    mCurrentMessage =
        mCurrentMessageIndex >= 0 && mCurrentMessageIndex < static_cast<int32_t>(mMessages.size())
            ? &mMessages[mCurrentMessageIndex]
            : nullptr;
    // With the option off the chain ends here. For example, after "TOUCH TO LAUNCH" shows in an
    // option-off run, the index goes 0 to 1, but mCurrentMessage becomes null and nothing more
    // shows. Past the last message the index is 7, which also gives null.
    if (tutorialOption() && mCurrentMessage)
        nextMessage();
    else
        mCurrentMessage = nullptr;
}

void Tutorial::thrustEvent(int32_t deltaTime) {
    if (!showing(ADVANCE_THRUST)) return;
    // deltaTime is in milliseconds and mMessageTime holds the remaining seconds of thrust. For
    // example, 3 seconds at 16 ms per thrust event needs 188 events, since 3000 / 16 = 187.5.
    // Thrust counts only while this message shows.
    mMessageTime -= deltaTime / 1000.0;
    if (mMessageTime <= 0) proceed();
}

void Tutorial::crystalEvent() {
    if (showing(ADVANCE_CRYSTAL)) proceed();
}

void Tutorial::refuelEvent() {
    if (showing(ADVANCE_REFUEL)) proceed();
}

void Tutorial::nextMessage() {
    if (!mCurrentMessage) return;
    if (mCurrentMessage->delay == 0) {
        showMessage();
        return;
    }
    // reset() rebinds the shared call to showMessage(), which replaces a timed proceed() that
    // might still be bound.
    mDelayedCall->reset(mShowMessage, mCurrentMessage->delay);
    mJuggler->add(mDelayedCall);
}

void Tutorial::showMessage() {
    if (!mCurrentMessage) return;
    const Message& message = *mCurrentMessage;
    mIcon->texture(ui::components::requireTexture(*mUIAtlas, message.icon));
    // Icons of another size keep their centre.
    mIcon->readjustSize();
    mIcon->pivotX(static_cast<int32_t>(mIcon->width()) >> 1);
    mIcon->pivotY(static_cast<int32_t>(mIcon->height()) >> 1);
    mText->text(message.text);
    mMessageTime = message.messageTime;

    alpha(0);
    // The panel joins the parent on the first shown message; the constructor only builds it.
    if (parent() != &mParent) mParent.addChild(shared_from_this());
    // Dropping any running fade-out keeps its onComplete from removing the panel that is being
    // shown again.
    mEngineJuggler->removeTweens(this);
    mEngineJuggler->tween(
        shared_from_this(), message.fadeInTime,
        {{"alpha", 1.0}, {"transition", std::string(engine::animation::Transitions::EASE_IN_OUT)}});
    mIsShowing = true;

    // THRUST messages use messageTime as a countdown in thrustEvent(), so only TIMER messages
    // schedule proceed() here.
    if (mMessageTime > 0 && message.advance == ADVANCE_TIMER) {
        mDelayedCall->reset(mProceed, mMessageTime);
        mJuggler->add(mDelayedCall);
    }
}

void Tutorial::removeMessage(bool fadeOut) {
    // This does nothing while no message is shown.
    if (!mIsShowing) return;
    mEngineJuggler->removeTweens(this);
    if (fadeOut)
        mEngineJuggler->tween(shared_from_this(), 0.1,
                              {{"alpha", 0.0}, {"onComplete", mRemoveSelf}});
    else
        removeSelf();
    // The flag is cleared at once rather than after the 0.1-second fade, so events during the fade
    // cannot advance the tutorial a second time.
    mIsShowing = false;
}

void Tutorial::abortDelay() {
    // This cancels whichever step the shared call holds: a pending showMessage() or a timed
    // proceed().
    mJuggler->remove(mDelayedCall.get());
}

void Tutorial::removeSelf() {
    removeFromParent();
}

}  // namespace delvaroon
