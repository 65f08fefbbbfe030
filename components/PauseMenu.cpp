/*
 * Builds the pause overlay on its first ADDED_TO_STAGE, sized to the stage. A touch that ends on
 * the dimming quad dispatches MENU_RESUME, and the quit button's "triggered" event dispatches
 * MENU_QUIT. destroy() takes the children off, unhooks both listeners and disposes the parts; if
 * the menu never reached a stage, it stops after removing the children.
 */
#include "components/PauseMenu.h"

#include "components/AtlasTextures.h"
#include "components/UIEvents.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/display/Quad.h"
#include "engine/scene/display/Stage.h"
#include "engine/scene/events/Event.h"
#include "engine/scene/events/Touch.h"
#include "engine/scene/events/TouchEvent.h"
#include "engine/scene/events/TouchPhase.h"
#include "engine/widgets/Button.h"
#include "platform/Trace.h"

namespace ui::components {

PauseMenu::PauseMenu(engine::utils::AssetManager& assets) : mAssets(assets) {
    mAddedToStage = platform::Function([this] { addedToStage(); });
    // Building waits for the stage because every size and position below comes from the stage's
    // dimensions.
    addEventListener(engine::events::Event::ADDED_TO_STAGE, mAddedToStage);
}

void PauseMenu::addedToStage() {
    // Built once: the menu serves one pause.
    removeEventListener(engine::events::Event::ADDED_TO_STAGE, mAddedToStage);
    // stage() is set here, which is why the layout is done in this handler rather than the
    // constructor.
    const int32_t w = stage()->stageWidth(), h = stage()->stageHeight();

    mOverlayQuad = std::make_shared<engine::display::Quad>(w, h, 0x000511, true);
    mOverlayQuad->alpha(0.7);
    mOverlayTouchHandler =
        platform::Function([this](engine::events::TouchEvent* e) { overlayTouchHandler(e); });
    mOverlayQuad->addEventListener(engine::events::TouchEvent::TOUCH, mOverlayTouchHandler);

    mTitleTextField =
        std::make_shared<engine::text::TextField>(w, 30, "PAUSED", "cpix16", -1, 0xFFFFFF, false);
    // The title sits 40 px above the middle and the resume text at the middle. For example, a
    // height of 480 gives 200 and 240, and the button goes at 400.
    mTitleTextField->y((h >> 1) - 40);
    // Both texts let touches through, so a tap on them still reaches the overlay quad beneath.
    mTitleTextField->touchable(false);

    mResumeTextField = std::make_shared<engine::text::TextField>(w, 20, "Touch to resume", "cpix7",
                                                                 -1, 0xFFFFFF, false);
    mResumeTextField->y(h >> 1);
    mResumeTextField->touchable(false);

    auto atlas = requireAtlas(mAssets, SPRITES_ATLAS);
    mButtonQuit = std::make_shared<engine::display::Button>(
        requireTexture(*atlas, "button_large"), "QUIT GAME",
        requireTexture(*atlas, "button_large_hi"));
    mButtonQuit->fontName("cpix9");
    mButtonQuit->fontSize(-1);
    mButtonQuit->fontColor(0xFFFFFF);
    // Centres the button: a stage 320 wide and a button 200 wide give x 60.
    mButtonQuit->x(static_cast<int32_t>(w - mButtonQuit->width()) >> 1);
    mButtonQuit->y(h - 80);
    mButtonHandler = platform::Function([this](engine::events::Event* e) { buttonHandler(e); });
    mButtonQuit->addEventListener("triggered", mButtonHandler);

    addChild(mOverlayQuad);
    addChild(mTitleTextField);
    addChild(mResumeTextField);
    addChild(mButtonQuit);
}

void PauseMenu::overlayTouchHandler(engine::events::TouchEvent* event) {
    auto touch = event->getTouch(mOverlayQuad.get(), engine::events::TouchPhase::ENDED);
    // Only a lifting finger resumes, and only while the event is at the overlay itself.
    if (touch && event->currentTarget() == mOverlayQuad.get()) {
        platform::trace("  -> Resume");
        dispatchEventWith(UIEvents::MENU_RESUME);
    }
}

void PauseMenu::buttonHandler(engine::events::Event* event) {
    platform::trace("PauseMenu.buttonHandler()");
    // Only the quit button's trigger dispatches MENU_QUIT.
    if (event->target() == mButtonQuit.get()) {
        platform::trace("  -> Quit");
        dispatchEventWith(UIEvents::MENU_QUIT);
    }
}

void PauseMenu::destroy() {
    removeChildren();
    if (!mOverlayQuad) return;  // never on a stage: nothing was built
    // Listeners are removed before the parts are disposed.
    mOverlayQuad->removeEventListener(engine::events::TouchEvent::TOUCH, mOverlayTouchHandler);
    mButtonQuit->removeEventListener("triggered", mButtonHandler);
    mOverlayQuad->dispose();
    mTitleTextField->dispose();
    mResumeTextField->dispose();
    mButtonQuit->dispose();
}

}  // namespace ui::components
