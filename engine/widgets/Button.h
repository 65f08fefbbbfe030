#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/display/DisplayObjectContainer.h"
#include "engine/scene/geom/Rectangle.h"
#include "platform/Function.h"

namespace engine::textures {
class Texture;
}
namespace engine::text {
class TextField;
}
namespace engine::events {
class TouchEvent;
}

namespace engine::display {

class Image;
class Sprite;

// The engine's push button: an image per state ("up", and optionally
// "down", "over", "disabled"), an optional label and an optional overlay.
// It follows its own touches and dispatches the bubbling "triggered" when a
// touch that pressed it ends while it is still pressed. A finger may wander
// MAX_DRAG_DIST points outside the button before the press is abandoned;
// coming back within that margin presses it again.
//
// Without a "down" image a pressed button shrinks to 0.9 about its centre;
// without a "disabled" image a disabled button is drawn at half opacity.
class Button : public DisplayObjectContainer {
public:
    static constexpr double MAX_DRAG_DIST = 50;

    explicit Button(std::shared_ptr<textures::Texture> upState, std::string_view text = "",
                    std::shared_ptr<textures::Texture> downState = nullptr,
                    std::shared_ptr<textures::Texture> overState = nullptr,
                    std::shared_ptr<textures::Texture> disabledState = nullptr);
    ~Button() override;

    // Disposes the label (attached or not) once, then the container.
    void dispose() override;

    // The button's own flag; the button sets the cursor itself.
    using DisplayObject::useHandCursor;
    bool useHandCursor() const { return mUseHandCursor; }
    void useHandCursor(bool value) override { mUseHandCursor = value; }

    // Lets the body take the size of its current texture.
    void readjustSize(bool resetTextBounds = true);

    const std::string& state() const { return mState; }
    // Throws ArgumentError for a name that is not a state (after storing it).
    void state(std::string_view value);

    double scaleWhenDown() const { return mScaleWhenDown; }
    void scaleWhenDown(double value) { mScaleWhenDown = value; }
    double scaleWhenOver() const { return mScaleWhenOver; }
    void scaleWhenOver(double value) { mScaleWhenOver = value; }
    double alphaWhenDown() const { return mAlphaWhenDown; }
    void alphaWhenDown(double value) { mAlphaWhenDown = value; }
    double alphaWhenDisabled() const { return mAlphaWhenDisabled; }
    void alphaWhenDisabled(double value) { mAlphaWhenDisabled = value; }
    bool enabled() const { return mEnabled; }
    void enabled(bool value);

    std::string text() const;
    void text(std::string_view value);
    std::string fontName() const;
    void fontName(std::string_view value);
    double fontSize() const;
    void fontSize(double value);
    uint32_t fontColor() const;
    void fontColor(uint32_t value);
    bool fontBold() const;
    void fontBold(bool value);
    std::string textVAlign() const;
    void textVAlign(std::string_view value);
    std::string textHAlign() const;
    void textHAlign(std::string_view value);
    geom::Rectangle textBounds() const { return mTextBounds; }
    void textBounds(const geom::Rectangle& value);

    const std::shared_ptr<textures::Texture>& upState() const { return mUpState; }
    void upState(std::shared_ptr<textures::Texture> value);
    const std::shared_ptr<textures::Texture>& downState() const { return mDownState; }
    void downState(std::shared_ptr<textures::Texture> value);
    const std::shared_ptr<textures::Texture>& overState() const { return mOverState; }
    void overState(std::shared_ptr<textures::Texture> value);
    const std::shared_ptr<textures::Texture>& disabledState() const { return mDisabledState; }
    void disabledState(std::shared_ptr<textures::Texture> value);

    // Tints the state images.
    uint32_t color() const;
    void color(uint32_t value);

    // Made on first access; every access moves it to the top of the contents.
    const std::shared_ptr<Sprite>& overlay();

private:
    void createTextField();
    void onTouch(events::TouchEvent* event);
    void setStateTexture(const std::shared_ptr<textures::Texture>& texture);

    std::shared_ptr<textures::Texture> mUpState;
    std::shared_ptr<textures::Texture> mDownState;
    std::shared_ptr<textures::Texture> mOverState;
    std::shared_ptr<textures::Texture> mDisabledState;

    std::shared_ptr<Sprite> mContents;
    std::shared_ptr<Image> mBody;
    std::shared_ptr<text::TextField> mTextField;
    geom::Rectangle mTextBounds;
    std::shared_ptr<Sprite> mOverlay;

    double mScaleWhenDown;
    double mScaleWhenOver = 1.0;
    double mAlphaWhenDown = 1.0;
    double mAlphaWhenDisabled;
    bool mUseHandCursor = true;
    bool mEnabled = true;
    std::string mState;
    geom::Rectangle mTriggerBounds;
    platform::Function mOnTouch;
};

}  // namespace engine::display
