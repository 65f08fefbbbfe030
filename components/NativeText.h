#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/scene/display/Sprite.h"
#include "engine/scene/geom/Rectangle.h"
#include "platform/text/NativeTextField.h"
#include "platform/text/StageText.h"

namespace engine::core {
class Engine;
class RenderSupport;
}  // namespace engine::core
namespace engine::display {
class Image;
}
namespace platform {
class BitmapData;
}

namespace ui::components {

// Places the platform's text input (platform::text::StageText) like a
// display object of the engine's native overlay: its x and y are the pixel
// position of the input's viewport on the native stage, it has a width, it
// works out its own height from the font, it forwards the input's settings
// and events, and it can swap the live input for a still picture of it.
//
// The wrapper belongs directly in the engine's native overlay: being added
// there is its "addedToStage" (the input starts reading the keyboard and
// takes its viewport), being removed its "removedFromStage" (the input is
// disposed for good, so a wrapper serves once). It draws the input's
// picture and its own children in native stage pixels, whatever the
// overlay's scale.
class NativeText : public engine::display::Sprite {
public:
    explicit NativeText(engine::core::Engine& engine, uint32_t numberOfLines = 1);
    ~NativeText() override;

    // --- forwarded settings ---
    void autoCapitalize(const std::string& value) { st->autoCapitalize(value); }
    void autoCorrect(bool value) { st->autoCorrect(value); }
    void color(uint32_t value) { st->color(value); }
    void displayAsPassword(bool value) { st->displayAsPassword(value); }
    void editable(bool value) { st->editable(value); }
    void fontFamily(const std::string& value) { st->fontFamily(value); }
    void fontPosture(const std::string& value) { st->fontPosture(value); }
    void fontWeight(const std::string& value) { st->fontWeight(value); }
    void locale(const std::string& value) { st->locale(value); }
    void maxChars(int32_t value) { st->maxChars(value); }
    void restrict(const std::string& value) { st->restrict(value); }
    void returnKeyLabel(const std::string& value) { st->returnKeyLabel(value); }
    void softKeyboardType(const std::string& value) { st->softKeyboardType(value); }
    void textAlign(const std::string& value) { st->textAlign(value); }
    // Forwarded, then the viewport follows the new size.
    void fontSize(uint32_t value);

    std::string text() const { return st->text(); }
    void text(const std::string& value) { st->text(value); }
    int32_t selectionActiveIndex() const { return st->selectionActiveIndex(); }
    int32_t selectionAnchorIndex() const { return st->selectionAnchorIndex(); }
    bool multiline() const { return st->multiline(); }
    void assignFocus() { st->assignFocus(); }
    void selectRange(int32_t anchorIndex, int32_t activeIndex) {
        st->selectRange(anchorIndex, activeIndex);
    }

    // --- placement ---
    uint32_t width() const { return _width; }
    void width(double value) override;
    uint32_t height() const { return _height; }
    // The height follows from the font and the number of lines.
    void height(double) override {}
    // One line of the font as set now (ascent and descent), in pixels.
    double lineHeight() { return getTotalFontHeight(); }
    // The height of the input's viewport, in pixels: its line is centred in it.
    double viewPortHeight() { return getViewPortRectangle().height; }
    // How far the middle of the font's ink (the capitals' tops to the
    // descenders' ends) lies below the middle of its line, in pixels: the
    // line holds room for accents above the capitals.
    double inkDrop();
    using Sprite::x;
    using Sprite::y;
    void x(double value) override;
    void y(double value) override;
    using Sprite::visible;
    void visible(bool value);

    // The input's own event types ("change", "focusIn", "focusOut",
    // "keyDown", "keyUp", and the soft keyboard's) are registered on the
    // input; every other type on the wrapper.
    void addEventListener(std::string_view type, const Listener& listener) override;
    void removeEventListener(std::string_view type, const Listener& listener) override;
    static bool isEventTypeStageTextSpecific(std::string_view type);

    // Swaps the live input for a still picture of its viewport, and back.
    void freeze();
    void unfreeze();

    // Draws the input's picture and the children in native stage pixels.
    using Sprite::render;
    void render(engine::core::RenderSupport& support, double parentAlpha) override;

    // For the owner and tests.
    platform::text::StageText& stageText() const { return *st; }
    const std::shared_ptr<engine::display::Image>& snapshot() const { return mSnapshot; }
    bool isOnStage() const { return mOnStage; }

private:
    double getTotalFontHeight();
    void calculateHeight();
    engine::geom::Rectangle getViewPortRectangle();
    // Keeps the input's viewport in step with the wrapper (on a stage only).
    void render();
    void addedToStage();
    void removedFromStage();
    void updatePicture();

    engine::core::Engine& mEngine;
    std::unique_ptr<platform::text::StageText> st;
    uint32_t numberOfLines;
    uint32_t _width = 0;
    uint32_t _height = 0;
    std::shared_ptr<engine::display::Image> mSnapshot;
    std::optional<platform::text::TextLineMetrics> lineMetric;
    bool mOnStage = false;

    // The live picture of the input, redrawn when it changes.
    std::shared_ptr<engine::display::Image> mPicture;
    std::shared_ptr<platform::BitmapData> mPictureBitmap;
    uint64_t mPictureRevision = 0;
    bool mPictureCaret = false;

    platform::Function mOnAdded;
    platform::Function mOnRemoved;
};

}  // namespace ui::components
