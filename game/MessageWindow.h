#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene/display/Sprite.h"
#include "platform/Function.h"

namespace engine::animation {
class Juggler;
class Tween;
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

// One in-game message at a time: capital text across the upper half of the
// screen, optionally with a picture on a hexagonal plate above it. It fades
// in, stays for its time (counted by `update`) or until it is taken away,
// and fades out. The fades run on the engine's juggler, so they go on while
// the game is paused. The window puts itself into its parent while a
// message shows.
class MessageWindow : public engine::display::Sprite {
public:
    MessageWindow(engine::utils::AssetManager& assets, engine::animation::Juggler& engineJuggler,
                  engine::display::DisplayObjectContainer& parent, int32_t stageWidth);
    ~MessageWindow() override;

    // time: milliseconds (0: until removeMessage); image: a region of the
    // atlas "delvaroon_sprites", or "" for none.
    void showMessage(const std::string& message, int32_t time = 0, const std::string& image = "");
    void removeMessage(bool atOnce = false);
    void update(int32_t deltaTime);
    // The text shown while a message shows (not while it fades out), else "".
    std::string currentMessage() const;
    void dispose() override;

    void fadeInComplete();
    void fadeOutComplete();
    void updateImage(const std::string& image);
    void removeImage();

    bool isShowing() const { return mIsShowing; }
    int32_t displayTimer() const { return mDisplayTimer; }
    const std::shared_ptr<engine::text::TextField>& messageText() const { return mMessage; }
    const std::shared_ptr<engine::display::Image>& image() const { return mImage; }
    const std::shared_ptr<engine::display::Image>& imageBackground() const { return mImageBG; }

private:
    void setText(const std::string& message);
    void fade(double alpha, const platform::Function& onComplete);

    bool mIsShowing = false;
    int32_t mDisplayTimer = 0;
    int32_t mStageWidth = 0;
    engine::animation::Juggler* mJuggler;
    engine::display::DisplayObjectContainer& mParent;
    std::shared_ptr<engine::textures::TextureAtlas> mAtlas;
    std::shared_ptr<engine::text::TextField> mMessage;
    std::shared_ptr<engine::display::Image> mImageBG;
    std::shared_ptr<engine::display::Image> mImage;
    std::shared_ptr<engine::animation::Tween> mFadeTween;
    std::shared_ptr<char> mAlive = std::make_shared<char>();
    platform::Function mFadeInComplete;
    platform::Function mFadeOutComplete;
};

}  // namespace delvaroon
