/*
 * Wraps the platform text input in a sprite that takes part in the engine's native overlay. The
 * ADDED and REMOVED listeners set mOnStage, attach the input to the native stage, or dispose it.
 * Size, font and position setters call render(). Only while on stage, render() drops the cached
 * line metrics, recomputes the height and pushes the viewport rectangle to the input. Each engine
 * frame, render(support, ...) redraws a cached bitmap of the live input, but only when its
 * revision, caret or size changed, and draws it at x, y in untransformed stage pixels. freeze()
 * and unfreeze() swap the input for a still snapshot child and back.
 */
#include "components/NativeText.h"

#include <cmath>

#include "engine/assets/textures/ConcreteTexture.h"
#include "engine/assets/textures/Texture.h"
#include "engine/render/core/Engine.h"
#include "engine/render/core/RenderSupport.h"
#include "engine/render/display/Image.h"
#include "engine/scene/events/Event.h"
#include "platform/display/BitmapData.h"
#include "platform/text/TextFormat.h"

namespace ui::components {

NativeText::NativeText(engine::core::Engine& engine, uint32_t numberOfLines)
    : mEngine(engine), numberOfLines(numberOfLines) {
    // ADDED events that bubble up from children are ignored by the target check, and the wrapper
    // counts as on stage only when it sits in the engine's native overlay; being added anywhere
    // else does nothing.
    mOnAdded = platform::Function([this](engine::events::Event* e) {
        if (e->target() == this && mEngine.nativeOverlay().contains(this)) addedToStage();
    });
    // Teardown runs only for the wrapper's own removal while on stage, so a second REMOVED does
    // not dispose the picture again.
    mOnRemoved = platform::Function([this](engine::events::Event* e) {
        if (e->target() == this && mOnStage) removedFromStage();
    });
    Sprite::addEventListener(engine::events::Event::ADDED, mOnAdded);
    Sprite::addEventListener(engine::events::Event::REMOVED, mOnRemoved);
    platform::text::StageTextInitOptions options;
    // Multiline is fixed here: any count above one gives a multiline input, and the line count
    // later only scales the height.
    options.multiline = numberOfLines > 1;
    st = std::make_unique<platform::text::StageText>(options);
}

NativeText::~NativeText() {
    st->dispose();
}

bool NativeText::isEventTypeStageTextSpecific(std::string_view type) {
    return type == "change" || type == "focusIn" || type == "focusOut" || type == "keyDown" ||
           type == "keyUp" || type == "softKeyboardActivate" || type == "softKeyboardActivating" ||
           type == "softKeyboardDeactivate";
}

// Types raised by the input itself are registered on it, because the sprite never dispatches them.
// removeEventListener routes through the same test, so a listener is removed from where it was
// added.
void NativeText::addEventListener(std::string_view type, const Listener& listener) {
    if (isEventTypeStageTextSpecific(type))
        st->addEventListener(std::string(type), listener);
    else
        Sprite::addEventListener(type, listener);
}

void NativeText::removeEventListener(std::string_view type, const Listener& listener) {
    if (isEventTypeStageTextSpecific(type))
        st->removeEventListener(std::string(type), listener);
    else
        Sprite::removeEventListener(type, listener);
}

void NativeText::fontSize(uint32_t value) {
    st->fontSize(static_cast<int32_t>(value));
    // The cached metrics are dropped here as well, because render() does nothing off stage and
    // would otherwise leave the old size's metrics in place.
    lineMetric.reset();
    render();
}

void NativeText::width(double value) {
    // The width is truncated to whole pixels, so 120.7 is stored as 120.
    _width = static_cast<uint32_t>(value);
    render();
}

void NativeText::x(double value) {
    Sprite::x(value);
    render();
}

void NativeText::y(double value) {
    Sprite::y(value);
    render();
}

void NativeText::visible(bool value) {
    Sprite::visible(value);
    // The native input is not drawn by the display list, so its own visibility has to follow the
    // sprite's.
    st->visible(value);
}

// Measures the font by laying out "QQQ" in an offscreen field with the input's family, size,
// weight and posture. The first line's ascent plus descent is cached until fontSize() or render()
// resets it.
double NativeText::getTotalFontHeight() {
    if (!lineMetric) {
        platform::text::NativeTextField field;
        field.defaultTextFormat(platform::text::TextFormat(st->fontFamily(), st->fontSize(), 0,
                                                           st->fontWeight() == "bold",
                                                           st->fontPosture() == "italic"));
        field.text("QQQ");
        lineMetric = field.getLineMetrics(0);
    }
    return lineMetric->ascent + lineMetric->descent;
}

double NativeText::inkDrop() {
    const double line = getTotalFontHeight();
    const double gutter = platform::text::NativeTextField::GUTTER;
    platform::text::NativeTextField field;
    field.defaultTextFormat(platform::text::TextFormat(st->fontFamily(), st->fontSize(), 0,
                                                       st->fontWeight() == "bold",
                                                       st->fontPosture() == "italic"));
    field.text("HQgjy");
    // The field is padded by four gutters across and two down, rounding up, so no ink falls
    // outside the bitmap.
    const int w = static_cast<int>(std::ceil(field.textWidth() + 4 * gutter));
    const int h = static_cast<int>(std::ceil(line + 2 * gutter));
    field.width(w);
    field.height(h);
    // The bitmap is opaque white, so ink shows as pixels whose low byte is under 0x80.
    platform::BitmapData bitmap(w, h, true, 0xFFFFFFFF);
    field.drawTo(bitmap, 0, 0);
    int first = -1, last = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((bitmap.getPixel32(x, y) & 0xFF) < 0x80) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    if (first < 0) return 0.0;
    // The line starts a gutter down in the field.
    return (first + last + 1) / 2.0 - gutter - line / 2;
}

void NativeText::calculateHeight() {
    // For example, a font height of 20 with 2 lines gives 22 + 40 = 62, truncated to an integer.
    _height = static_cast<uint32_t>(22 + getTotalFontHeight() * numberOfLines);
}

engine::geom::Rectangle NativeText::getViewPortRectangle() {
    const double h = getTotalFontHeight();
    // Each line takes the font height plus its excess over the font size, rounded to the nearest
    // pixel. For example, h 20 and size 16 over 2 lines give (20 + 4) * 2 = 48.
    const double height = std::floor((h + (h - st->fontSize())) * numberOfLines + 0.5);
    return engine::geom::Rectangle(x(), y(), _width, height);
}

void NativeText::render() {
    // Off stage, changes stay in the fields and in x and y; addedToStage() applies them through
    // this same call.
    if (!mOnStage) return;
    // Resetting the metrics here picks up family, weight or posture changes made through the
    // forwarded setters.
    lineMetric.reset();
    calculateHeight();
    const engine::geom::Rectangle r = getViewPortRectangle();
    st->viewPort({r.x, r.y, r.width, r.height});
}

void NativeText::addedToStage() {
    // The flag must be set before render(), which returns early while it is false.
    mOnStage = true;
    st->stage(mEngine.nativeStage());
    render();
}

void NativeText::removedFromStage() {
    mOnStage = false;
    // After this the input stays disposed, so the live check in render(support, ...) keeps the
    // picture from being drawn if the wrapper is added again.
    st->dispose();
    if (mPicture) mPicture->texture()->dispose();
    mPicture = nullptr;
    mPictureBitmap = nullptr;
}

void NativeText::freeze() {
    // The snapshot's size comes from the viewport the input holds. r is built from x() and y(), so
    // both offsets below come to 0 and the snapshot sits at the wrapper's origin.
    const engine::geom::Rectangle r = getViewPortRectangle();
    const platform::text::ViewPort& view = st->viewPort();
    // An input of no size shows nothing: there is no picture to take.
    if (view.width < 1 || view.height < 1) return;
    auto bitmap = std::make_shared<platform::BitmapData>(
        static_cast<int>(view.width), static_cast<int>(view.height), true, 0xFFFFFFFF);
    st->drawViewPortToBitmapData(*bitmap);
    // The previous snapshot is taken off and its texture freed, so repeated freezes leave a single
    // snapshot child.
    if (mSnapshot) {
        removeChild(mSnapshot.get());
        mSnapshot->texture()->dispose();
    }
    mSnapshot = std::make_shared<engine::display::Image>(
        engine::textures::Texture::fromBitmapData(bitmap, false, false, 1));
    mSnapshot->smoothing("none");
    mSnapshot->x(r.x - x());
    mSnapshot->y(r.y - y());
    addChild(mSnapshot);
    // Hiding the input also stops the live picture in render(support, ...), which requires a
    // visible input.
    st->visible(false);
}

void NativeText::unfreeze() {
    // Unfreezing does nothing unless a snapshot is currently a child.
    if (!mSnapshot || getChildIndex(mSnapshot.get()) < 0) return;
    removeChild(mSnapshot.get());
    mSnapshot->texture()->dispose();
    mSnapshot = nullptr;
    st->visible(true);
}

// Redraws the input into mPictureBitmap when its size, text revision or caret changed. A same-size
// bitmap is cleared and re-uploaded into the existing texture; a new size gets a new bitmap and
// texture, the old texture is disposed and the image resized.
void NativeText::updatePicture() {
    const platform::text::ViewPort& view = st->viewPort();
    const int w = static_cast<int>(view.width), h = static_cast<int>(view.height);
    if (w <= 0 || h <= 0) return;
    // The caret is part of the cache key, so a blinking caret redraws even when the text revision
    // has not changed.
    const bool caret = st->caretShown();
    const bool sameSize =
        mPictureBitmap && mPictureBitmap->width() == w && mPictureBitmap->height() == h;
    if (sameSize && mPicture && st->revision() == mPictureRevision && caret == mPictureCaret)
        return;
    mPictureRevision = st->revision();
    mPictureCaret = caret;
    if (!sameSize)
        mPictureBitmap = std::make_shared<platform::BitmapData>(w, h, true, 0);
    else
        mPictureBitmap->fillRect(0, 0, w, h, 0);
    st->drawLive(*mPictureBitmap);
    if (sameSize && mPicture) {
        mPicture->texture()->root()->uploadBitmapData(*mPictureBitmap);
        return;
    }
    auto texture = engine::textures::Texture::fromBitmapData(mPictureBitmap, false, false, 1);
    if (mPicture) {
        mPicture->texture()->dispose();
        mPicture->texture(texture);
        mPicture->readjustSize();
    } else {
        mPicture = std::make_shared<engine::display::Image>(texture);
        mPicture->smoothing("none");
    }
}

void NativeText::render(engine::core::RenderSupport& support, double parentAlpha) {
    // The native input ignores the display list's transformations: its
    // viewport is in native stage pixels, and so is everything drawn here.
    support.pushMatrix();
    support.loadIdentity();
    support.translateMatrix(x(), y());
    // A frozen or hidden input draws only the children, which include the snapshot.
    const bool live = mOnStage && st->visible() && !st->disposed();
    if (live) {
        updatePicture();
        if (mPicture) {
            support.pushMatrix();
            support.transformMatrix(*mPicture);
            // The picture's opacity combines the parent's alpha with the wrapper's own.
            mPicture->render(support, parentAlpha * alpha());
            support.popMatrix();
        }
    }
    // The children, including any snapshot, are drawn under the same identity-plus-offset matrix.
    Sprite::render(support, parentAlpha);
    support.popMatrix();
}

}  // namespace ui::components
