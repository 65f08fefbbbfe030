/*
 * The upgrade shop screen. Its children are built once, when the screen is first added to the
 * stage. show attaches them and registers the back-button and row-change listeners, and hide
 * reverses both. Each row's bubbling change event calls updateText, which refreshes the crystal
 * count and every row, since spending on one upgrade can leave the others unaffordable. BACK saves
 * the player data and returns to the "menu" screen.
 */
#include "ui/UpgradeScreen.h"

#include "components/AtlasTextures.h"
#include "components/ScrollWindow.h"
#include "components/UIEvents.h"
#include "engine/assets/text/TextField.h"
#include "engine/render/core/Engine.h"
#include "engine/render/display/Image.h"
#include "engine/widgets/Button.h"
#include "foundation/core/Maestro.h"
#include "game/PlayerData.h"
#include "ui/UpgradeButton.h"

namespace ui {

UpgradeScreen::UpgradeScreen(engine::core::Engine& engine, engine::utils::AssetManager& assets,
                             delvaroon::PlayerData& playerData, delvaroon::GameServices& services)
    : UIScreen(engine, assets), mAssets(assets), mPlayerData(playerData), mServices(services) {
    // The handlers are stored as members so hide and destroy can remove the very objects that were
    // added.
    mAddedToStage = platform::Function([this] { addedToStage(); });
    mBackButtonHandler = platform::Function([this] { backButtonHandler(); });
    mUpgradesChangedHandler = platform::Function([this] { updateText(); });
    addEventListener("addedToStage", mAddedToStage);
}

void UpgradeScreen::addedToStage() {
    // Unhooked first so the children are built only on the first addition to the stage.
    removeEventListener("addedToStage", mAddedToStage);
    showTitle("UPGRADES");
    mCrystalsPanel = std::make_shared<engine::display::Image>(
        components::requireTexture(*mUIAtlas, "crystalspanel"));
    // The crystals panel sits in the column's bottom-right corner, and the BACK button below goes
    // in its bottom-left.
    mCrystalsPanel->x(mRight - mCrystalsPanel->width());
    mCrystalsPanel->y(mBottom - mCrystalsPanel->height());
    mCrystalsText = std::make_shared<engine::text::TextField>(
        static_cast<int32_t>(mCrystalsPanel->width()), 35, "", "cpix9", -1, 0xFFFFFF, false);
    mCrystalsText->x(mCrystalsPanel->x());
    mCrystalsText->y(mCrystalsPanel->y());
    mButtonBack = createButton("btn_medium", "BACK", "cpix9");
    mButtonBack->x(mLeft);
    mButtonBack->y(mBottom - mButtonBack->height());
    // Each pair holds a row's label and the PlayerData name its UpgradeButton looks up; an unknown
    // name makes that constructor throw.
    const std::pair<const char*, const char*> rows[] = {
        {"FUEL CAPACITY", delvaroon::PlayerData::FUEL_CAPACITY},
        {"HULL ARMOR", delvaroon::PlayerData::HULL_ARMOR},
        {"SHIELD CHARGES", delvaroon::PlayerData::SHIELD_CAPACITY},
        {"TRACTOR BEAM RANGE", delvaroon::PlayerData::TRACTOR_RANGE},
        {"MORE LARGE CRYSTALS", delvaroon::PlayerData::LARGE_CRYSTALS},
    };
    for (const auto& [label, name] : rows)
        mUpgradeComponents.push_back(
            std::make_shared<UpgradeButton>(mEngine, mAssets, mPlayerData, mServices, label, name));
    mComponentsContainer = std::make_shared<engine::display::Sprite>();
    // All rows take the first row's height: 60-high rows with 3-point gaps sit at 0, 63, 126, 189
    // and 252.
    const double rowHeight = mUpgradeComponents.front()->height();
    for (size_t i = 0; i < mUpgradeComponents.size(); ++i) {
        mUpgradeComponents[i]->y(i * (rowHeight + 3));
        mComponentsContainer->addChild(mUpgradeComponents[i]);
    }
    mComponentsScroller = std::make_shared<components::ScrollWindow>(
        mEngine.juggler(), mAssets, 0, 266, mComponentsContainer, false);
    // With the pivot at half the width, x = mCenter centres the scroller on the stage.
    mComponentsScroller->pivotX(static_cast<int32_t>(mComponentsScroller->width()) >> 1);
    mComponentsScroller->x(mCenter);
    mComponentsScroller->y(79);
}

void UpgradeScreen::show() {
    addChild(mCrystalsPanel);
    addChild(mCrystalsText);
    addChild(mButtonBack);
    addChild(mComponentsScroller);
    // Each visit starts scrolled back to the top.
    mComponentsScroller->scrollTo(0);
    for (auto& row : mUpgradeComponents)
        row->addEventListener(UIEvents::CHANGED, mUpgradesChangedHandler);
    mButtonBack->addEventListener("triggered", mBackButtonHandler);
    updateText();
}

void UpgradeScreen::hide() {
    // A screen never added to the stage has no children yet, so there is nothing to unhook or
    // remove.
    if (!mButtonBack) return;
    mButtonBack->removeEventListener("triggered", mBackButtonHandler);
    for (auto& row : mUpgradeComponents)
        row->removeEventListener(UIEvents::CHANGED, mUpgradesChangedHandler);
    removeChild(mCrystalsPanel.get());
    removeChild(mCrystalsText.get());
    removeChild(mButtonBack.get());
    removeChild(mComponentsScroller.get());
}

void UpgradeScreen::updateText() {
    mCrystalsText->text("$ " + std::to_string(mPlayerData.crystals()));
    for (auto& row : mUpgradeComponents) row->update();
}

void UpgradeScreen::backButtonHandler() {
    mMaestro.playSound("uisound3", 1, 0, false);
    // dataChanged is read before the save, and the event bubbles so an ancestor can react to the
    // purchases.
    if (mPlayerData.dataChanged()) dispatchEventWith(UIEvents::UPGRADES_CHANGED, true);
    mPlayerData.save();
    changeScreen("menu");
}

void UpgradeScreen::destroy() {
    // Unhooks the listeners and detaches the children before anything is disposed.
    hide();
    if (mComponentsScroller) mComponentsScroller->dispose();
    if (mComponentsContainer) {
        // Rows are detached without disposal, then each goes through its own dispose, which also
        // drops its button listener.
        mComponentsContainer->removeChildren(0, -1, false);
        for (auto& row : mUpgradeComponents) row->dispose();
        mComponentsContainer->dispose();
    }
    if (mButtonBack) mButtonBack->dispose();
    if (mCrystalsText) mCrystalsText->dispose();
    if (mCrystalsPanel) mCrystalsPanel->dispose();
    // The base call comes last and removes and disposes the title.
    UIScreen::destroy();
}

}  // namespace ui
