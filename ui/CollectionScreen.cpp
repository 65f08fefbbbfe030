/*
 * Shows the relic collection. The first addedToStage event builds a RelicsList inside a scroll
 * window, plus the BACK and PLAY buttons, but only show puts them on screen and hooks both buttons
 * to one handler; hide takes them off again. That handler first writes any newly found relics back
 * to the player data and saves. It then goes back or raises MENU_PLAY, depending on which button
 * is the event's target.
 */
#include "ui/CollectionScreen.h"

#include "components/ScrollWindow.h"
#include "components/UIEvents.h"
#include "engine/render/core/Engine.h"
#include "engine/scene/events/Event.h"
#include "engine/widgets/Button.h"
#include "game/PlayerData.h"
#include "game/world/RelicsManager.h"
#include "ui/RelicsList.h"

namespace ui {

CollectionScreen::CollectionScreen(engine::core::Engine& engine,
                                   engine::utils::AssetManager& assets,
                                   delvaroon::RelicsManager& relics,
                                   delvaroon::PlayerData& playerData)
    : UIScreen(engine, assets), mAssets(assets), mRelics(relics), mPlayerData(playerData) {
    mAddedToStage = platform::Function([this] { addedToStage(); });
    mButtonHandler = platform::Function([this](engine::events::Event* e) { buttonHandler(e); });
    addEventListener("addedToStage", mAddedToStage);
}

void CollectionScreen::addedToStage() {
    // Runs once: the listener is removed before anything is built.
    removeEventListener("addedToStage", mAddedToStage);
    showTitle("COLLECTION");
    mRelicsList = std::make_shared<RelicsList>(mAssets, mRelics);
    mRelicsScroller =
        std::make_shared<components::ScrollWindow>(mEngine.juggler(), mAssets, 0, 268, mRelicsList);
    mRelicsScroller->pivotX(static_cast<int32_t>(mRelicsScroller->width()) >> 1);
    mRelicsScroller->x(mCenter);
    mRelicsScroller->y(79);
    mButtonBack = createButton("btn_medium", "BACK", "cpix9");
    mButtonBack->x(mLeft);
    mButtonBack->y(mBottom - mButtonBack->height());
    mButtonPlay = createButton("btn_medium_blue", "PLAY", "cpix9", "btn_medium_down");
    mButtonPlay->x(mRight - mButtonPlay->width());
    mButtonPlay->y(mBottom - mButtonPlay->height());
}

void CollectionScreen::show() {
    mButtonBack->addEventListener("triggered", mButtonHandler);
    mButtonPlay->addEventListener("triggered", mButtonHandler);
    // The list is refreshed on each showing, not only when it is built.
    mRelicsList->update();
    addChild(mRelicsScroller);
    addChild(mButtonBack);
    addChild(mButtonPlay);
}

void CollectionScreen::hide() {
    // Before the first stage event there is nothing to take down, and the buttons below would be
    // null.
    if (!mButtonBack) return;
    mButtonBack->removeEventListener("triggered", mButtonHandler);
    mButtonPlay->removeEventListener("triggered", mButtonHandler);
    removeChild(mRelicsScroller.get());
    removeChild(mButtonBack.get());
    removeChild(mButtonPlay.get());
}

void CollectionScreen::buttonHandler(engine::events::Event* event) {
    // Saving only when some relic is still marked new avoids writing unchanged data on every
    // press.
    if (mRelics.getNewRelicCount() != 0) {
        mRelics.clearNewFlags();
        mPlayerData.relics(mRelics.foundCountList());
        mPlayerData.save();
    }
    if (event->target() == mButtonBack.get())
        lastScreen();
    else if (event->target() == mButtonPlay.get())
        dispatchEventWith(UIEvents::MENU_PLAY, true);
}

void CollectionScreen::destroy() {
    // Children are detached first. The pieces are then disposed one by one below, and only when
    // addedToStage created them.
    removeChildren(0, -1, false);
    if (mRelicsScroller) {
        mRelicsScroller->dispose();
        mRelicsList->dispose();
        mButtonBack->dispose();
        mButtonPlay->dispose();
    }
    UIScreen::destroy();
}

}  // namespace ui
