/*
 * Builds the options screen once it reaches the stage: a background panel, BACK and ABOUT, three
 * toggles bound to boolean keys of the ConfigOptions singleton, and buttons for progress reset and
 * the player name. A toggle writes its key at once, but the options file is written only by
 * closeButtonHandler, and only when a toggle or a confirmed reset has set mOptionsChanged. Reset
 * and renaming go through dialogs whose DONE callbacks hold a weak_ptr to mAlive and reach the
 * screen only while it is not expired.
 */
#include "ui/OptionsScreen.h"

#include "components/ConfirmDialog.h"
#include "components/InputDialog.h"
#include "components/Panel.h"
#include "components/ToggleButton.h"
#include "components/UIEvents.h"
#include "engine/scene/events/Event.h"
#include "engine/widgets/Button.h"
#include "foundation/core/Maestro.h"
#include "foundation/utils/ConfigOptions.h"
#include "foundation/utils/HighscoreTable.h"
#include "game/GameCenter.h"
#include "game/PlayerData.h"

namespace ui {

OptionsScreen::OptionsScreen(engine::core::Engine& engine, engine::utils::AssetManager& assets,
                             delvaroon::PlayerData& playerData,
                             kel::utils::HighscoreTable& highscores,
                             delvaroon::GameCenter& gameCenter)
    : UIScreen(engine, assets),
      mAssets(assets),
      mPlayerData(playerData),
      mHighscores(highscores),
      mGameCenter(gameCenter) {
    mAddedToStage = platform::Function([this] { addedToStage(); });
    addEventListener("addedToStage", mAddedToStage);
}

void OptionsScreen::addedToStage() {
    removeEventListener("addedToStage", mAddedToStage);
    auto& options = kel::utils::ConfigOptions::instance();
    showTitle("OPTIONS");
    mBGPanel = std::make_shared<components::Panel>(mAssets, 274, false);
    // Pivot at half the panel's width, so x = mCenter centres it.
    mBGPanel->pivotX(static_cast<int32_t>(mBGPanel->width()) >> 1);
    mBGPanel->x(mCenter);
    mBGPanel->y(79);
    addChild(mBGPanel);

    mButtonBack = createButton("btn_medium", "BACK", "cpix9");
    mButtonBack->x(mLeft);
    mButtonBack->y(mBottom - mButtonBack->height());
    // Passed as a temporary, unlike mAddedToStage, so no member keeps it for a later
    // removeEventListener.
    mButtonBack->addEventListener("triggered",
                                  platform::Function([this] { closeButtonHandler(); }));
    addChild(mButtonBack);
    mButtonAbout = createButton("btn_medium", "ABOUT", "cpix9");
    mButtonAbout->x(mRight - mButtonAbout->width());
    mButtonAbout->y(mBottom - mButtonAbout->height());
    mButtonAbout->addEventListener("triggered",
                                   platform::Function([this] { changeScreen("about"); }));
    addChild(mButtonAbout);

    // One Function serves all three toggles; toggleHandler tells them apart by the event target.
    const platform::Function toggled(
        [this](engine::events::Event* e, std::any data) { toggleHandler(e, data); });
    // Captures options and toggled by reference, which is valid because it is called only within
    // this method; each toggle starts in its key's stored state.
    auto toggle = [&](const char* label, const char* key, double y) {
        auto t = std::make_shared<components::ToggleButton>(
            mAssets, label, options.getOptionBoolean(key), 0xE0E0E0);
        t->x(mLeft);
        t->y(y);
        t->addEventListener(UIEvents::TOGGLED, toggled);
        addChild(t);
        return t;
    };
    mToggleMusic = toggle("MUSIC", "music", 96);
    mToggleControls = toggle("INVERT CONTROLS", "invertcontrols", 136);
    mToggleTutorial = toggle("SHOW TUTORIAL", "tutorial", 176);

    mButtonReset = createButton("btn_option", "RESET PROGRESS", "cpix7_9");
    mButtonReset->x(mCenter - (static_cast<int32_t>(mButtonReset->width()) >> 1));
    mButtonReset->y(235);
    mButtonReset->addEventListener("triggered",
                                   platform::Function([this] { resetButtonHandler(); }));
    addChild(mButtonReset);
    mButtonName = createButton("btn_option", "CHANGE PLAYER NAME", "cpix7_9");
    mButtonName->x(mCenter - (static_cast<int32_t>(mButtonName->width()) >> 1));
    mButtonName->y(287);
    mButtonName->addEventListener("triggered", platform::Function([this] { nameButtonHandler(); }));
    addChild(mButtonName);
    // The widgets are fresh, so no change is pending yet.
    mOptionsChanged = false;
}

void OptionsScreen::show() {
    // Only the tutorial toggle is re-read from the options on each show; the music and controls
    // toggles keep the state they already had.
    mToggleTutorial->setState(kel::utils::ConfigOptions::instance().getOptionBoolean("tutorial"));
}

void OptionsScreen::hide() {}

void OptionsScreen::toggleHandler(engine::events::Event* event, std::any data) {
    // Data that is not a bool counts as off.
    const bool* flag = std::any_cast<bool>(&data);
    const bool state = flag && *flag;
    auto& options = kel::utils::ConfigOptions::instance();
    auto* target = event->target();
    if (target == mToggleMusic.get()) {
        options.setOptionBoolean("music", state);
        // The volume changes immediately, to full or silent, not only when BACK is pressed.
        mMaestro.setMusicVolume(state ? 1 : 0);
    } else if (target == mToggleControls.get()) {
        options.setOptionBoolean("invertcontrols", state);
    } else if (target == mToggleTutorial.get()) {
        options.setOptionBoolean("tutorial", state);
    } else {
        // An unknown target changes nothing and leaves mOptionsChanged as it was.
        return;
    }
    mOptionsChanged = true;
}

void OptionsScreen::resetButtonHandler() {
    auto dialog = components::ConfirmDialog::create(
        mEngine, mAssets,
        "LOSE ALL YOUR LUMINUM CRYSTALS, UPGRADES, LOCAL HIGHSCORES, AND ACHIEVEMENTS AND START "
        "OVER? REALLY?",
        "RESET", "CANCEL");
    // The callback holds only a weak_ptr, so an answer that arrives after the screen is gone does
    // nothing.
    std::weak_ptr<bool> alive = mAlive;
    dialog->addEventListener(UIEvents::DONE,
                             platform::Function([this, alive](engine::events::Event* e, bool yes) {
                                 if (!alive.expired()) confirmResetHandler(e, yes);
                             }));
}

void OptionsScreen::confirmResetHandler(engine::events::Event*, bool confirmed) {
    // CANCEL leaves everything as it was; a confirmed reset clears the local highscores and player
    // data, and marks the options changed so BACK writes and announces them.
    if (!confirmed) return;
    mHighscores.clear();
    mPlayerData.reset();
    mOptionsChanged = true;
}

void OptionsScreen::nameButtonHandler() {
    std::string preset = mPlayerData.playerName();
    // Preset order: the stored name; if that is empty, the GameCenter alias; if there is none,
    // "Player".
    if (preset.empty()) preset = mGameCenter.playerAlias().value_or("Player");
    auto dialog = components::InputDialog::create(mEngine, mAssets, "ENTER YOUR NAME", preset);
    std::weak_ptr<bool> alive = mAlive;
    dialog->addEventListener(
        UIEvents::DONE, platform::Function([this, alive](engine::events::Event* e, std::any d) {
            if (!alive.expired()) nameInputDoneHandler(e, d);
        }));
}

void OptionsScreen::nameInputDoneHandler(engine::events::Event*, std::any data) {
    // Anything but a string is ignored; a new name is saved at once and does not set
    // mOptionsChanged.
    const std::string* text = std::any_cast<std::string>(&data);
    if (!text) return;
    mPlayerData.playerName(*text);
    mPlayerData.save();
}

void OptionsScreen::closeButtonHandler() {
    // Nothing is written or dispatched when no toggle changed and no reset was confirmed.
    if (mOptionsChanged) {
        kel::utils::ConfigOptions::instance().writeToFile();
        dispatchEventWith(UIEvents::OPTIONS_CHANGED, true);
    }
    changeScreen("menu");
}

void OptionsScreen::destroy() {
    *mAlive = false;
    removeChildren(0, -1, false);
    // A set mBGPanel means addedToStage ran and built every widget disposed here.
    if (mBGPanel) {
        mBGPanel->dispose();
        for (const auto& t : {mToggleMusic, mToggleControls, mToggleTutorial}) t->dispose();
        for (const auto& b : {mButtonReset, mButtonBack, mButtonAbout, mButtonName}) b->dispose();
    }
    UIScreen::destroy();
}

}  // namespace ui
