/*
 * One shop row bound to a named upgrade of the player data. The constructor builds the background,
 * the label, one block per level and the buy button, then calls update. update redraws all of them
 * from the upgrade's level and cost and the player's crystals. Pressing the button opens a
 * confirmation dialog. A confirmed answer buys the upgrade, redraws the row and dispatches a
 * bubbling change event for the screen above.
 */
#include "ui/UpgradeButton.h"

#include "components/AtlasTextures.h"
#include "components/ConfirmDialog.h"
#include "components/UIEvents.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/Quad.h"
#include "engine/scene/events/Event.h"
#include "engine/widgets/Button.h"
#include "game/PlayerData.h"
#include "game/Upgrade.h"
#include "game/world/GameServices.h"
#include "platform/Errors.h"
#include "platform/Trace.h"

namespace ui {

UpgradeButton::UpgradeButton(engine::core::Engine& engine, engine::utils::AssetManager& assets,
                             delvaroon::PlayerData& playerData, delvaroon::GameServices& services,
                             const std::string& label, const std::string& upgradeName)
    : mEngine(engine),
      mAssets(assets),
      mServices(services),
      mUIAtlas(components::requireAtlas(assets, components::UI_ATLAS)),
      mUpgrade(playerData.getUpgradeByName(upgradeName)),
      mLabelText(label),
      mUpgradeName(upgradeName),
      mPlayerData(playerData) {
    // Every method reads the upgrade pointer, so an unknown name stops construction here.
    if (!mUpgrade) throw platform::Error("UpgradeButton(): no upgrade named " + upgradeName);
    mBGQuad = std::make_shared<engine::display::Quad>(WIDTH, HEIGHT, 0x364749, true);
    mBGQuad->touchable(false);
    addChild(mBGQuad);
    mLabel = std::make_shared<engine::text::TextField>(240, 16, mLabelText, "cpix7", -1, 0xE0E0E0,
                                                       false);
    mLabel->hAlign("left");
    mLabel->touchable(false);
    mLabel->x(11);
    mLabel->y(10);
    addChild(mLabel);
    for (uint32_t i = 0; i < mUpgrade->levels(); ++i) {
        auto block = std::make_shared<engine::display::Image>(
            components::requireTexture(*mUIAtlas, "upgrade_off"));
        block->touchable(false);
        // Blocks sit side by side with 3-point gaps, so 20-wide blocks get x 11, 34 and 57.
        block->x(11 + i * (block->width() + 3));
        block->y(29);
        addChild(block);
        mLevelBlocks.push_back(block);
    }
    mButton = std::make_shared<engine::display::Button>(
        components::requireTexture(*mUIAtlas, "btn_upgrade"), "UPGRADE",
        components::requireTexture(*mUIAtlas, "btn_upgrade_down"));
    mButton->fontName("cpix7_9");
    mButton->fontSize(-1);
    mButton->fontColor(0xE0E0E0);
    mButton->alphaWhenDisabled(1);
    // Right-aligned with a 10-point margin: a 70-wide button gets x 276 - 80 = 196.
    mButton->x(WIDTH - (mButton->width() + 10));
    mButton->y(29);
    addChild(mButton);
    // Kept as a member so dispose can pass the same handler to removeEventListener.
    mUpgradeHandler = platform::Function([this](engine::events::Event* e) { upgradeHandler(e); });
    mButton->addEventListener("triggered", mUpgradeHandler);
    update();
}

void UpgradeButton::update() {
    const int32_t cost = mUpgrade->cost();
    mLabel->text(mLabelText);
    // Blocks below currentLevel are lit: at level 2 of 4, blocks 0 and 1 are on and 2 and 3 are
    // off.
    for (uint32_t i = 0; i < mLevelBlocks.size(); ++i)
        mLevelBlocks[i]->texture(components::requireTexture(
            *mUIAtlas, i < mUpgrade->currentLevel() ? "upgrade_on" : "upgrade_off"));
    // A cost of 0 marks the last level, so the button reads "MAX" and, because cost must be
    // positive below, stays disabled.
    mButton->text(cost != 0 ? "UPGRADE   " + std::to_string(cost) : "MAX");
    // Playtest mode skips only the crystal check; a cost of 0 still disables the button.
    const bool possible = (mPlayerData.crystals() >= cost || mServices.playtestMode()) && cost > 0;
    mButton->enabled(possible);
    mButton->upState(
        components::requireTexture(*mUIAtlas, possible ? "btn_upgrade" : "btn_upgrade_disabled"));
    // Three cases: enabled; disabled for lack of crystals with a positive cost; and maxed out at
    // cost 0.
    mButton->fontColor(possible ? 0xE0E0E0 : cost != 0 ? 0x526369 : 0x00BAFF);
}

void UpgradeButton::upgradeHandler(engine::events::Event*) {
    auto dialog = components::ConfirmDialog::create(mEngine, mAssets,
                                                    "PURCHASE " + mLabelText + " UPGRADE FOR " +
                                                        std::to_string(mUpgrade->cost()) +
                                                        " LUMINUM CRYSTALS ?",
                                                    "BUY", "CANCEL");
    // The row may be gone by the time the player answers.
    std::weak_ptr<UpgradeButton> self = std::static_pointer_cast<UpgradeButton>(shared_from_this());
    // shared_from_this above needs the row to be held by a shared_ptr, and the listener captures
    // only the weak copy of it.
    dialog->addEventListener(UIEvents::DONE,
                             platform::Function([self](engine::events::Event* e, bool confirmed) {
                                 if (auto row = self.lock())
                                     row->confirmUpgradeHandler(e, confirmed);
                             }));
}

void UpgradeButton::confirmUpgradeHandler(engine::events::Event*, bool confirmed) {
    platform::trace(std::string("UpgradeButton.confirmUpgradeHandler(): confirmed=") +
                    (confirmed ? "true" : "false"));
    // A cancelled dialog leaves the player data and the row unchanged.
    if (!confirmed) return;
    mPlayerData.purchaseUpgrade(mUpgradeName);
    // Redrawn after the purchase so the price, the lit blocks and the button state follow the new
    // level and crystal count.
    update();
    dispatchEventWith(UIEvents::CHANGED, true);
}

void UpgradeButton::dispose() {
    // Detaches the listener before the button is disposed, using the same Function object it was
    // added with.
    if (mButton) mButton->removeEventListener("triggered", mUpgradeHandler);
    removeChildren(0, -1, false);
    for (auto& block : mLevelBlocks) block->dispose();
    if (mLabel) mLabel->dispose();
    if (mButton) mButton->dispose();
    Sprite::dispose();
}

}  // namespace ui
