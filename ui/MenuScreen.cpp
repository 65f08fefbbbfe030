/*
 * Builds the main menu's six buttons from a table once the screen reaches the stage, and refreshes
 * two badges and the achievements button on every show. All six buttons share one handler, which
 * tells them apart by the event target and then dispatches MENU_PLAY, changes screen by name, or
 * opens achievements through GameCenter. The badges become children only in show, where the counts
 * from PlayerData and RelicsManager decide whether each is added or removed.
 */
#include "ui/MenuScreen.h"

#include "components/AtlasTextures.h"
#include "components/NumberFlag.h"
#include "components/UIEvents.h"
#include "engine/render/display/Image.h"
#include "engine/scene/events/Event.h"
#include "engine/widgets/Button.h"
#include "foundation/core/Maestro.h"
#include "game/GameCenter.h"
#include "game/PlayerData.h"
#include "game/world/RelicsManager.h"

namespace ui {

namespace {
// Truncates the size toward zero, then halves it with a shift: 201.6 becomes 201, then 100.
int32_t half(double size) {
    return static_cast<int32_t>(size) >> 1;
}
}  // namespace

MenuScreen::MenuScreen(engine::core::Engine& engine, engine::utils::AssetManager& assets,
                       delvaroon::PlayerData& playerData, delvaroon::RelicsManager& relics,
                       delvaroon::GameCenter& gameCenter)
    : UIScreen(engine, assets),
      mPlayerData(playerData),
      mRelics(relics),
      mGameCenter(gameCenter),
      mAssets(assets) {
    mAddedToStage = platform::Function([this] { addedToStage(); });
    mButtonHandler = platform::Function([this](engine::events::Event* e) { buttonHandler(e); });
    addEventListener("addedToStage", mAddedToStage);
}

void MenuScreen::addedToStage() {
    removeEventListener("addedToStage", mAddedToStage);
    // One row per button; field points at the member that receives the created button.
    struct Spec {
        std::shared_ptr<engine::display::Button>* field;
        const char* up;
        const char* down;
        const char* label;
        const char* font;
        int pivot;  // 0: left, 1: half, 2: full width
        int32_t x;
        int32_t y;
    };
    // Rows with pivot 1 at mCenter are centred; COLLECTION has pivot 2 at mRight, so its right
    // edge meets mRight; OPTIONS and the GC button are left-aligned at mLeft.
    const Spec specs[] = {
        {&mButtonPlay, "btn_huge_blue", "btn_huge_down", "PLAY", "cpix16", 1, mCenter, 79},
        {&mButtonHighscores, "btn_huge", "", "HIGHSCORES", "cpix16", 1, mCenter, 157},
        {&mButtonUpgrades, "btn_huge", "", "UPGRADES", "cpix16", 1, mCenter, 235},
        {&mButtonOptions, "btn_large", "", "OPTIONS", "cpix9", 0, mLeft, 313},
        {&mButtonCollection, "btn_large", "", "COLLECTION", "cpix9", 2, mRight, 313},
        {&mButtonGC, "btn_gc", "", "", "cpix9", 0, mLeft, 402},
    };
    for (const Spec& s : specs) {
        auto button = createButton(s.up, s.label, s.font, s.down);
        // Example: a button 200 wide gets pivotX 100, so placing it at mCenter puts its middle
        // there.
        if (s.pivot == 1) button->pivotX(half(button->width()));
        if (s.pivot == 2) button->pivotX(button->width());
        button->x(s.x);
        button->y(s.y);
        // Attached once here; hide is empty, so the listeners stay until the buttons are disposed.
        button->addEventListener("triggered", mButtonHandler);
        *s.field = button;
    }
    showTitle("MENU");
    mUpgradesFlag = std::make_shared<components::NumberFlag>(mAssets, 0, false);
    // The upgrades button's x is its centre because of its pivot, so adding half its width gives
    // the right edge; the badge ends 5 px past it. With centre 160, width 200 and a badge 30 wide,
    // x is 160 + 100 - 30 + 5 = 235.
    mUpgradesFlag->x(mButtonUpgrades->x() + half(mButtonUpgrades->width()) -
                     mUpgradesFlag->width() + 5);
    mUpgradesFlag->y(mButtonUpgrades->y() + 10);
    mRelicsFlag = std::make_shared<engine::display::Image>(
        components::requireTexture(*mUIAtlas, "new_large_right"));
    // The collection button's x is its right edge (full-width pivot), so this badge also ends 5 px
    // past that edge.
    mRelicsFlag->x(mButtonCollection->x() - mRelicsFlag->width() + 5);
    mRelicsFlag->y(mButtonCollection->y() + 10);
    // The badge sits over the button and is not made a touch target itself.
    mRelicsFlag->touchable(false);
    // The badges are left out here; show decides whether they appear.
    for (auto* b : {&mButtonPlay, &mButtonHighscores, &mButtonCollection, &mButtonOptions,
                    &mButtonUpgrades, &mButtonGC})
        addChild(*b);
}

void MenuScreen::show() {
    const uint32_t upgrades = mPlayerData.getAvailableUpgrades();
    const uint32_t relics = mRelics.getNewRelicCount();
    if (upgrades != 0) {
        mUpgradesFlag->number(upgrades);
        addChild(mUpgradesFlag);
    } else {
        removeChild(mUpgradesFlag.get());
    }
    if (relics != 0)
        addChild(mRelicsFlag);
    else
        removeChild(mRelicsFlag.get());
    // The achievements button shows only when GameCenter reports a player alias.
    mButtonGC->visible(mGameCenter.playerAlias().has_value());
}

void MenuScreen::hide() {}

void MenuScreen::buttonHandler(engine::events::Event* event) {
    auto* target = event->target();
    // The sound plays for any target, before the branch picks an action.
    mMaestro.playSound("uisound3", 1, 0, false);
    if (target == mButtonPlay.get())
        dispatchEventWith(UIEvents::MENU_PLAY, true);
    else if (target == mButtonHighscores.get())
        changeScreen("scores");
    else if (target == mButtonCollection.get())
        changeScreen("collection");
    else if (target == mButtonOptions.get())
        changeScreen("options");
    else if (target == mButtonUpgrades.get())
        changeScreen("upgrades");
    else if (target == mButtonGC.get())
        mGameCenter.showAchievements();
}

void MenuScreen::destroy() {
    removeChildren(0, -1, false);
    // Members may still be null if addedToStage never ran, hence the checks.
    for (auto* b : {&mButtonPlay, &mButtonOptions, &mButtonHighscores, &mButtonUpgrades,
                    &mButtonCollection, &mButtonGC})
        if (*b) (*b)->dispose();
    if (mRelicsFlag) mRelicsFlag->dispose();
    if (mUpgradesFlag) mUpgradesFlag->dispose();
    UIScreen::destroy();
}

}  // namespace ui
