/*
 * Builds a modal one-line text question: a sprite with overlay, panel, text-field frame, info text
 * and DONE/CANCEL buttons, plus a NativeText input placed in native pixels over the frame. create
 * constructs it through the private Key. show then puts the sprite on the stage and the input on
 * the engine's native overlay, with focus and the caret after the preset. Both buttons and the
 * Enter key lead into answer, which dispatches UIEvents::DONE once with the text or an empty
 * std::any and then calls destroy. The stored Function members let each listener be removed with
 * the same object that was added.
 */
#include "components/InputDialog.h"

#include <cmath>

#include "components/AtlasTextures.h"
#include "components/NativeText.h"
#include "components/UIEvents.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/core/Engine.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/Quad.h"
#include "engine/scene/display/Stage.h"
#include "engine/scene/events/Event.h"
#include "engine/widgets/Button.h"
#include "platform/NativeStage.h"
#include "platform/Text.h"
#include "platform/text/StageText.h"

namespace ui::components {

namespace {

// The "textfield" frame's outline, in points on each side, and the room the
// line keeps from it.
constexpr double FRAME_EDGE = 2;
constexpr double LINE_MARGIN = 1;
// The name's font size in points, where the frame has room for it.
constexpr uint32_t FONT_SIZE = 20;

}  // namespace

std::shared_ptr<InputDialog> InputDialog::create(engine::core::Engine& engine,
                                                 engine::utils::AssetManager& assets,
                                                 const std::string& infoText,
                                                 const std::string& presetText) {
    auto dialog = std::make_shared<InputDialog>(Key{}, engine, assets, infoText, presetText);
    // show needs shared_from_this, so it can only run after make_shared has returned.
    dialog->show(presetText);
    return dialog;
}

InputDialog::InputDialog(Key, engine::core::Engine& engine, engine::utils::AssetManager& assets,
                         const std::string& infoText, const std::string& presetText)
    : mEngine(engine) {
    const int32_t w = engine.stage().stageWidth(), h = engine.stage().stageHeight();
    auto atlas = requireAtlas(assets, UI_ATLAS);

    mOverlay = std::make_shared<engine::display::Quad>(w, h, 0x000000);
    mOverlay->alpha(0.5);
    mWindowBG = std::make_shared<engine::display::Image>(requireTexture(*atlas, "confirm_panel"));
    mWindowBG->x(static_cast<int32_t>(w - mWindowBG->width()) >> 1);
    mWindowBG->y(70);
    mTextFieldBG = std::make_shared<engine::display::Image>(requireTexture(*atlas, "textfield"));
    mTextFieldBG->x(static_cast<int32_t>(w - mTextFieldBG->width()) >> 1);
    mTextFieldBG->y(120);
    mInfoText =
        std::make_shared<engine::text::TextField>(196, 100, infoText, "cpix7", -1, 0xFFFFFF);
    mInfoText->hAlign("left");
    mInfoText->vAlign("top");
    mInfoText->x((w - 196) >> 1);
    mInfoText->y(90);

    const auto makeButton = [&](const std::string& label) {
        return createDialogButton(*atlas, label);
    };
    mButtonOk = makeButton("DONE");
    // DONE sits right of centre and CANCEL left of it, 6 points apart, the reverse of
    // ConfirmDialog's first-button-left order.
    mButtonOk->x((w >> 1) + 3);
    mButtonOk->y(166);
    mButtonCancel = makeButton("CANCEL");
    mButtonCancel->x((w >> 1) - mButtonCancel->width() - 3);
    mButtonCancel->y(166);

    mButtonHandler = platform::Function([this](engine::events::Event* e) { buttonHandler(e); });
    mButtonOk->addEventListener("triggered", mButtonHandler);
    mButtonCancel->addEventListener("triggered", mButtonHandler);

    addChild(mOverlay);
    addChild(mWindowBG);
    addChild(mTextFieldBG);
    addChild(mInfoText);
    addChild(mButtonOk);
    addChild(mButtonCancel);

    // The input's position is in pixels of the native stage.
    const double s = engine.contentScaleFactor();
    mNativeText = std::make_shared<NativeText>(engine);
    mNativeText->returnKeyLabel("done");
    mNativeText->autoCorrect(false);
    mNativeText->autoCapitalize("none");
    mNativeText->fontFamily("Arial");
    // The whole line (descenders too) inside the frame's outline, centred
    // in it, whatever the content scale: the largest size up to FONT_SIZE
    // whose line fits.
    const double room = (mTextFieldBG->height() - 2 * (FRAME_EDGE + LINE_MARGIN)) * s;
    // Truncates to whole points, so scale 1.5 gives 30. The loop then steps down one size while
    // the measured line height exceeds room: with a 24-point frame at scale 2, room = (24 - 6) * 2
    // = 36 pixels, so a 40-pixel start shrinks until the line fits. The loop stops at 1 even if
    // the line still does not fit.
    uint32_t size = static_cast<uint32_t>(s * FONT_SIZE);
    mNativeText->fontSize(size);
    while (size > 1 && mNativeText->lineHeight() > room) mNativeText->fontSize(--size);
    mNativeText->maxChars(30);
    mNativeText->color(0x151515);
    mNativeText->width(s * 190);
    // Computed in stage points, then scaled: with w 320, (320-190)>>1 = 65 points, which is 130
    // pixels at scale 2.
    mNativeText->x(((w - 190) >> 1) * s);
    const double frameMiddle = (mTextFieldBG->y() + mTextFieldBG->height() / 2) * s;
    // Centres the viewport on the frame's middle in native pixels, shifts it up by inkDrop and
    // rounds to a whole pixel.
    mNativeText->y(
        std::round(frameMiddle - mNativeText->viewPortHeight() / 2 - mNativeText->inkDrop()));
    mNativeText->text(presetText);
    mKeyHandler = platform::Function([this](platform::text::StageTextEvent* e) { keyHandler(e); });
    mNativeText->addEventListener("keyUp", mKeyHandler);
}

void InputDialog::show(const std::string& presetText) {
    mEngine.stage().addChild(shared_from_this());
    mEngine.nativeOverlay().addChild(mNativeText);
    // The length is taken after decodeUtf8, not from presetText's byte size; an empty preset gives
    // a collapsed range at 0.
    const int32_t length = static_cast<int32_t>(platform::decodeUtf8(presetText).size());
    mNativeText->selectRange(length, length);
    mNativeText->assignFocus();
}

void InputDialog::buttonHandler(engine::events::Event* event) {
    // Any target other than the OK button answers with an empty std::any.
    if (event->target() == mButtonOk.get())
        answer(mNativeText->text());
    else
        answer(std::any());
}

void InputDialog::keyHandler(platform::text::StageTextEvent* event) {
    // Other keys are ignored; the listener is on keyUp, so Enter answers when the key is released.
    if (event->keyCode == platform::Keyboard::ENTER) answer(mNativeText->text());
}

void InputDialog::answer(std::any data) {
    // One answer only: Enter and a button in the same frame, or two buttons.
    if (mAnswered) return;
    mAnswered = true;
    mButtonOk->removeEventListener("triggered", mButtonHandler);
    mButtonCancel->removeEventListener("triggered", mButtonHandler);
    // All three sources are detached before dispatch, so none of them re-enters while DONE's
    // listeners run.
    mNativeText->removeEventListener("keyUp", mKeyHandler);
    // Keep the dialog alive through its own event, whatever the listeners do.
    auto self = shared_from_this();
    dispatchEventWith(UIEvents::DONE, false, std::move(data));
    destroy();
}

void InputDialog::destroy() {
    if (mDestroyed) return;
    mDestroyed = true;
    // A destroy from outside also counts as answered, so no later key or button dispatches DONE.
    mAnswered = true;
    mButtonOk->removeEventListener("triggered", mButtonHandler);
    mButtonCancel->removeEventListener("triggered", mButtonHandler);
    mNativeText->removeEventListener("keyUp", mKeyHandler);
    // The input lives on the native overlay, not among the sprite's children, so removeChildren
    // would not reach it.
    mEngine.nativeOverlay().removeChild(mNativeText.get());
    removeChildren();
    // When reached from answer, the self pointer taken there keeps this object alive through the
    // dispose calls that follow, even if the stage held the last other reference.
    removeFromParent();
    removeEventListeners();
    mOverlay->dispose();
    mWindowBG->dispose();
    mTextFieldBG->dispose();
    mInfoText->dispose();
    mButtonCancel->dispose();
    mButtonOk->dispose();
}

}  // namespace ui::components
