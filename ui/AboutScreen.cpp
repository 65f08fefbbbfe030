/*
 * Builds the about screen lazily. The constructor only binds two handlers and waits for the
 * addedToStage event. That event lays out a text field of aboutText() inside a scroll window, plus
 * a CLOSE button, both centred on mCenter. show and hide attach and detach the CLOSE listener, so
 * show must only follow that first stage event. destroy unhooks, disposes and detaches before
 * handing over to UIScreen::destroy.
 */
#include "ui/AboutScreen.h"

#include "components/ScrollWindow.h"
#include "engine/assets/text/TextField.h"
#include "engine/render/core/Engine.h"
#include "engine/widgets/Button.h"
#include "foundation/utils/DebugTools.h"
#include "game/GameConfig.h"

namespace ui {

AboutScreen::AboutScreen(engine::core::Engine& engine, engine::utils::AssetManager& assets)
    : UIScreen(engine, assets), mAssets(assets) {
    // Kept as members so the very same function objects can later be given back to
    // removeEventListener.
    mAddedToStage = platform::Function([this] { addedToStage(); });
    mCloseButtonHandler = platform::Function([this] { lastScreen(); });
    addEventListener("addedToStage", mAddedToStage);
}

std::string AboutScreen::aboutText() {
    return "\nDELVAROON\nV " + kel::utils::DebugTools::getAppVersion() + "\n\n" +
           std::string(delvaroon::config::CREDITS) + "\n\n###\n";
}

void AboutScreen::addedToStage() {
    // Unhooked before anything is built, so a later re-add to the stage cannot build a second set
    // of children.
    removeEventListener("addedToStage", mAddedToStage);
    showTitle("ABOUT");
    mAboutText =
        std::make_shared<engine::text::TextField>(274, 800, "", "cpix9_18", -1, 0xFFFFFF, false);
    mAboutText->vAlign("top");
    mAboutText->touchable(false);
    mAboutText->text(aboutText());
    mCreditsScroller = std::make_shared<components::ScrollWindow>(mEngine.juggler(), mAssets, 0,
                                                                  268, mAboutText, true);
    // The pivot sits at half the width, so x(mCenter) centres the window; a width of 120 gives a
    // pivot of 60.
    mCreditsScroller->pivotX(static_cast<int32_t>(mCreditsScroller->width()) >> 1);
    mCreditsScroller->x(mCenter);
    mCreditsScroller->y(79);
    addChild(mCreditsScroller);
    mButtonClose = createButton("btn_small_padding", "CLOSE", "cpix9");
    mButtonClose->pivotX(static_cast<int32_t>(mButtonClose->width()) >> 1);
    mButtonClose->x(mCenter);
    mButtonClose->y(mBottom - mButtonClose->height());
    addChild(mButtonClose);
}

void AboutScreen::show() {
    // Each showing starts the text back at its top.
    mCreditsScroller->scrollTo(0);
    mButtonClose->addEventListener("triggered", mCloseButtonHandler);
}

void AboutScreen::hide() {
    if (mButtonClose) mButtonClose->removeEventListener("triggered", mCloseButtonHandler);
}

void AboutScreen::destroy() {
    hide();
    if (mCreditsScroller) {
        mCreditsScroller->dispose();
        removeChild(mCreditsScroller.get());
    }
    if (mButtonClose) removeChild(mButtonClose.get());
    UIScreen::destroy();
}

}  // namespace ui
