/*
 * Builds a modal yes/no window as children of the dialog: a half-transparent black quad over the
 * whole stage, the panel image, the question text and two buttons from createDialogButton. Both
 * buttons share one stored handler. buttonHandler turns the first trigger into a UIEvents::DONE
 * event and then calls destroy, which frees the parts and takes the dialog off the stage. The
 * mAnswered and mDestroyed flags make each of these steps happen at most once.
 */
#include "components/ConfirmDialog.h"

#include "components/AtlasTextures.h"
#include "components/UIEvents.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/core/Engine.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/Quad.h"
#include "engine/scene/display/Stage.h"
#include "engine/scene/events/Event.h"
#include "engine/widgets/Button.h"

namespace ui::components {

std::shared_ptr<ConfirmDialog> ConfirmDialog::create(engine::core::Engine& engine,
                                                     engine::utils::AssetManager& assets,
                                                     const std::string& text,
                                                     const std::string& buttonOkText,
                                                     const std::string& buttonCancelText) {
    auto dialog = std::make_shared<ConfirmDialog>(Key{}, engine, assets, text, buttonOkText,
                                                  buttonCancelText);
    // Added here rather than in the constructor, because the stage needs the shared_ptr that only
    // exists after make_shared returns.
    engine.stage().addChild(dialog);
    return dialog;
}

ConfirmDialog::ConfirmDialog(Key, engine::core::Engine& engine, engine::utils::AssetManager& assets,
                             const std::string& text, const std::string& buttonOkText,
                             const std::string& buttonCancelText)
    : mEngine(engine) {
    const int32_t w = engine.stage().stageWidth(), h = engine.stage().stageHeight();
    auto atlas = requireAtlas(assets, UI_ATLAS);

    mOverlay = std::make_shared<engine::display::Quad>(w, h, 0x000000);
    mOverlay->alpha(0.5);
    mWindowBG = std::make_shared<engine::display::Image>(requireTexture(*atlas, "confirm_panel"));
    mWindowBG->x(static_cast<int32_t>(w - mWindowBG->width()) >> 1);
    mWindowBG->y(150);
    mText = std::make_shared<engine::text::TextField>(196, 100, text, "cpix7", -1, 0xFFFFFF);
    mText->hAlign("left");
    mText->vAlign("top");
    mText->x((w - 196) >> 1);
    mText->y(174);

    const auto makeButton = [&](const std::string& label) {
        return createDialogButton(*atlas, label);
    };
    mButtonOk = makeButton(buttonOkText);
    // OK sits left of centre and Cancel right of it, 6 points apart: with w 320 and 100-wide
    // buttons, OK is at 57 and Cancel at 163.
    mButtonOk->x((w >> 1) - mButtonOk->width() - 3);
    mButtonOk->y(246);
    mButtonCancel = makeButton(buttonCancelText);
    mButtonCancel->x((w >> 1) + 3);
    mButtonCancel->y(246);

    // Kept as a member so the later removeEventListener calls pass the same object that was added.
    mButtonHandler = platform::Function([this](engine::events::Event* e) { buttonHandler(e); });
    mButtonOk->addEventListener("triggered", mButtonHandler);
    mButtonCancel->addEventListener("triggered", mButtonHandler);

    addChild(mOverlay);
    addChild(mWindowBG);
    addChild(mText);
    addChild(mButtonOk);
    addChild(mButtonCancel);
}

void ConfirmDialog::buttonHandler(engine::events::Event* event) {
    // One answer only, even when both buttons fire in the same frame.
    if (mAnswered) return;
    mAnswered = true;
    // Detaching here means no further trigger reaches the handler while DONE's listeners run.
    mButtonOk->removeEventListener("triggered", mButtonHandler);
    mButtonCancel->removeEventListener("triggered", mButtonHandler);
    // Keep the dialog alive through its own event, whatever the listeners do.
    auto self = shared_from_this();
    // The data is true only when the event's target is the OK button; any other target gives
    // false.
    dispatchEventWith(UIEvents::DONE, false, event->target() == mButtonOk.get());
    destroy();
}

void ConfirmDialog::destroy() {
    if (mDestroyed) return;
    mDestroyed = true;
    // Also marks the dialog answered, so after a destroy from outside, answered() is true and no
    // later trigger dispatches DONE.
    mAnswered = true;
    mButtonOk->removeEventListener("triggered", mButtonHandler);
    mButtonCancel->removeEventListener("triggered", mButtonHandler);
    removeEventListeners();
    removeChildren();
    mOverlay->dispose();
    mWindowBG->dispose();
    mText->dispose();
    mButtonOk->dispose();
    mButtonCancel->dispose();
    // Comes last so the parts are already disposed. When reached from buttonHandler, the self
    // pointer taken there keeps this object alive even if the stage dropped the last other
    // reference.
    removeFromParent(true);
}

}  // namespace ui::components
