#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene/display/Sprite.h"
#include "platform/Function.h"

namespace engine::animation {
class DelayedCall;
class Juggler;
}  // namespace engine::animation
namespace engine::display {
class DisplayObjectContainer;
class Image;
}  // namespace engine::display
namespace engine::text {
class TextField;
}
namespace engine::textures {
class TextureAtlas;
}
namespace engine::utils {
class AssetManager;
}

namespace delvaroon {

// The first-run instructions: a panel below the screen centre with an icon
// and a short text, one message after another. Each appears after a delay
// and leaves when the player has done what it asks or after its time. While
// the option "tutorial" is on the whole sequence plays, and leaving the last
// message switches the option off and saves it; with the option off only
// "TOUCH TO LAUNCH" shows, after 20 seconds on the pad. Delays and timed
// waits run on the session's juggler (they stop while the game is paused),
// the fades on the engine's.
class Tutorial : public engine::display::Sprite {
public:
    static constexpr int32_t ADVANCE_NONE = 0;
    static constexpr int32_t ADVANCE_TIMER = 1;
    static constexpr int32_t ADVANCE_THRUST = 2;
    static constexpr int32_t ADVANCE_REFUEL = 3;
    static constexpr int32_t ADVANCE_CRYSTAL = 4;
    static constexpr int32_t ADVANCE_CHUNK = 5;

    struct Message {
        const char* text;
        const char* icon;  // a region of the atlas "delvaroon_ui"
        double delay;      // seconds before it appears
        double fadeInTime;
        int32_t advance;
        double messageTime;  // seconds: thrust time, or the time a TIMER message stays
    };
    static const std::array<Message, 7> MESSAGES;
    // The first message's delay with the option on and off.
    static constexpr double FIRST_DELAY = 3;
    static constexpr double FIRST_DELAY_OPTION_OFF = 20;

    Tutorial(engine::utils::AssetManager& assets,
             std::shared_ptr<engine::animation::Juggler> sessionJuggler,
             engine::animation::Juggler& engineJuggler,
             engine::display::DisplayObjectContainer& parent, int32_t stageWidth,
             int32_t stageHeight);
    ~Tutorial() override;

    void start();
    void stop();
    void proceed();
    void thrustEvent(int32_t deltaTime);
    void crystalEvent();
    void refuelEvent();
    bool isShowing() const { return mIsShowing; }

    void nextMessage();
    void showMessage();
    void removeMessage(bool fadeOut = false);
    void abortDelay();
    void removeSelf();

    int32_t currentMessageIndex() const { return mCurrentMessageIndex; }
    // The message shown or waiting to be shown; null when silent.
    const Message* currentMessage() const { return mCurrentMessage; }
    const std::shared_ptr<engine::text::TextField>& text() const { return mText; }
    const std::shared_ptr<engine::display::Image>& icon() const { return mIcon; }

private:
    bool tutorialOption() const;
    // The current message, if it is shown and advances by `advance`.
    bool showing(int32_t advance) const;

    int32_t mCurrentMessageIndex = 0;
    bool mIsShowing = false;
    engine::display::DisplayObjectContainer& mParent;
    std::shared_ptr<engine::animation::Juggler> mJuggler;
    engine::animation::Juggler* mEngineJuggler;
    std::shared_ptr<engine::display::Image> mWindowBG;
    std::shared_ptr<engine::text::TextField> mText;
    std::shared_ptr<engine::display::Image> mIcon;
    std::shared_ptr<engine::textures::TextureAtlas> mUIAtlas;
    // The messages of this tutorial: the table with the first delay of the
    // current run.
    std::array<Message, 7> mMessages = MESSAGES;
    const Message* mCurrentMessage = nullptr;
    std::shared_ptr<engine::animation::DelayedCall> mDelayedCall;
    double mMessageTime;
    std::shared_ptr<char> mAlive = std::make_shared<char>();
    platform::Function mShowMessage;
    platform::Function mProceed;
    platform::Function mRemoveSelf;
};

}  // namespace delvaroon
