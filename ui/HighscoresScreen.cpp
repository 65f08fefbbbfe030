/*
 * Builds the highscores screen once it is added to the stage, then on every show attaches the
 * button handlers and loads the current page into a HighscoreList held in a scroll window. The
 * local page fills the list at once. The other three pages call backend::Backend::loadScores with
 * a scope string and show a LOADING... message until scoresLoaded or scoreError runs. Until then
 * mScoresLoading stays set, and every button handler returns without acting, so the player can
 * neither leave nor switch pages mid-request. Late callbacks reach the screen only while their
 * weak_ptr to mAlive has not expired.
 */
#include "ui/HighscoresScreen.h"

#include <nlohmann/json.hpp>

#include "backend/Backend.h"
#include "backend/Score.h"
#include "components/AtlasTextures.h"
#include "components/ScrollWindow.h"
#include "components/UIEvents.h"
#include "engine/assets/text/TextField.h"
#include "engine/render/core/Engine.h"
#include "engine/scene/events/Event.h"
#include "engine/widgets/Button.h"
#include "foundation/core/Maestro.h"
#include "platform/Trace.h"
#include "ui/HighscoreList.h"

namespace ui {

namespace {
// Indexed by page number, so it lines up with SCORES_LOCAL to SCORES_ALLTIME; index 0 is never
// sent, because showScorePage returns before the request for the local page.
const char* const SCOPES[] = {"", "today", "thisWeek", "allTime"};
using Scores = std::optional<std::vector<backend::Score>>;
}  // namespace

// Only the addedToStage listener is registered here; no widget exists until addedToStage runs,
// which is why hide and destroy test mButtonBack first.
HighscoresScreen::HighscoresScreen(engine::core::Engine& engine,
                                   engine::utils::AssetManager& assets,
                                   kel::utils::HighscoreTable& table)
    : UIScreen(engine, assets), mTable(table), mAssets(assets) {
    // Handlers are kept as members so that hide can pass the very same Function objects to
    // removeEventListener.
    mAddedToStage = platform::Function([this] { addedToStage(); });
    mMenuButtonHandler = platform::Function([this] { menuButtonHandler(); });
    mPlayButtonHandler = platform::Function([this] { playButtonHandler(); });
    mPageButtonHandler =
        platform::Function([this](engine::events::Event* e) { pageButtonHandler(e); });
    addEventListener("addedToStage", mAddedToStage);
}

// The callbacks in showScorePage hold only a weak_ptr to mAlive; once the screen and its mAlive
// member are destroyed, expired() turns true and any late answer is dropped.
HighscoresScreen::~HighscoresScreen() {
    *mAlive = false;
}

void HighscoresScreen::addedToStage() {
    // Removes itself first, so the widgets are built only once even if the screen reaches the
    // stage again.
    removeEventListener("addedToStage", mAddedToStage);
    showTitle("HIGHSCORES");
    mButtonBack = createButton("btn_medium", "BACK", "cpix9");
    mButtonBack->x(mLeft);
    mButtonBack->y(mBottom - mButtonBack->height());
    mButtonPlay = createButton("btn_medium_blue", "PLAY", "cpix9", "btn_medium_down");
    mButtonPlay->x(mRight - mButtonPlay->width());
    mButtonPlay->y(mBottom - mButtonPlay->height());
    const char* labels[] = {"LOCAL", "TODAY", "WEEK", "ALL TIME"};
    for (int i = 0; i < 4; ++i) {
        mPageButtons[i] = createButton("btn_page", labels[i], "cpix7_9");
        mPageButtons[i]->y(79);
    }
    // The four tabs sit around mCenter with 2 px gaps, provided they share one width: for width 60
    // and mCenter 160 they start at 37, 99, 161 and 223.
    mPageButtons[0]->x(mCenter - 2 * static_cast<int32_t>(mPageButtons[0]->width()) - 3);
    mPageButtons[1]->x(mCenter - mPageButtons[1]->width() - 1);
    mPageButtons[2]->x(mCenter + 1);
    mPageButtons[3]->x(mCenter + mPageButtons[3]->width() + 3);
    // 300 px wide and placed at mCenter - 150, so it is centred; it is not added here, since
    // showScorePage adds it only for online pages.
    mMessageText = std::make_shared<engine::text::TextField>(300, 100, "LOADING...", "cpix9", -1,
                                                             0xFFFFFF, false);
    mMessageText->x(mCenter - 150);
    mMessageText->y(170);
    mMessageText->touchable(false);
    mHighscoreList = std::make_shared<HighscoreList>(mTable);
    mHighscoreScroller = std::make_shared<components::ScrollWindow>(mEngine.juggler(), mAssets, 274,
                                                                    234, mHighscoreList);
    mHighscoreScroller->x(mCenter - (static_cast<int32_t>(mHighscoreScroller->width()) >> 1));
    mHighscoreScroller->y(113);
    mCurrentPage = SCORES_LOCAL;
    // The starting page is the local one, so its tab gets the active texture to match.
    mPageButtons[0]->upState(components::requireTexture(*mUIAtlas, "btn_page_active"));
    for (auto& tab : mPageButtons) addChild(tab);
    addChild(mButtonBack);
    addChild(mButtonPlay);
    addChild(mHighscoreScroller);
}

// Listeners are added on every show and removed in hide, and the current page is shown again, so
// an online page is requested anew at each showing.
void HighscoresScreen::show() {
    mButtonBack->addEventListener("triggered", mMenuButtonHandler);
    mButtonPlay->addEventListener("triggered", mPlayButtonHandler);
    for (auto& tab : mPageButtons) tab->addEventListener("triggered", mPageButtonHandler);
    showScorePage(mCurrentPage);
}

void HighscoresScreen::hide() {
    // hide is also reached from destroy, which may run before addedToStage has built the buttons.
    if (!mButtonBack) return;
    mButtonBack->removeEventListener("triggered", mMenuButtonHandler);
    mButtonPlay->removeEventListener("triggered", mPlayButtonHandler);
    for (auto& tab : mPageButtons) tab->removeEventListener("triggered", mPageButtonHandler);
}

// Reports the text only while the field is on the display list; once removed it keeps its last
// text, but an empty string is returned.
std::string HighscoresScreen::message() const {
    return mMessageText && mMessageText->parent() ? mMessageText->text() : std::string();
}

void HighscoresScreen::showScorePage(int32_t page) {
    // Clears the old rows and scrolls to the top before anything else, so the previous page does
    // not stay visible while a request runs.
    mHighscoreList->clearTextFields();
    mHighscoreScroller->scrollTo(0);
    removeChild(mMessageText.get());
    mCurrentPage = page;
    if (page == SCORES_LOCAL) {
        mScoresLoading = false;
        mHighscoreList->update();
        return;
    }
    mMessageText->text("LOADING...");
    addChild(mMessageText);
    mScoresLoading = true;
    // A weak_ptr, not a strong reference, so the pending callbacks do not keep mAlive alive.
    std::weak_ptr<bool> alive = mAlive;
    try {
        backend::Backend::loadScores(
            "highscores", backend::Backend::Json(SCOPES[page]),
            platform::Function([this, alive](Scores scores) {
                if (!alive.expired()) scoresLoaded(scores);
            }),
            platform::Function([this, alive](std::string error, Scores cached) {
                if (!alive.expired()) scoreError(error, cached);
            }));
    } catch (const std::exception& e) {
        // No answer will come (a client never initialised): the buttons
        // must not wait for one.
        scoreError(e.what(), std::nullopt);
    }
}

// No list means an empty leaderboard: the message stays on screen with new text, and the list
// stays as showScorePage cleared it.
void HighscoresScreen::scoresLoaded(const Scores& scores) {
    if (scores) {
        mHighscoreList->update(scores);
        removeChild(mMessageText.get());
    } else {
        mMessageText->text("LEADERBOARD IS EMPTY");
    }
    mScoresLoading = false;
}

// A cached list is shown as if it had loaded; without one, the message reports failure. Either way
// the flag is cleared, so the buttons work again.
void HighscoresScreen::scoreError(const std::string& error, const Scores& cached) {
    platform::trace("HighscoresScreen.scoreError(): " + error);
    if (cached) {
        platform::trace("HighscoresScreen.scoreError(): Displaying " +
                        std::to_string(cached->size()) + " scores from cache");
        mHighscoreList->update(cached);
        removeChild(mMessageText.get());
    } else {
        mMessageText->text("UNABLE TO LOAD SCORES");
    }
    mScoresLoading = false;
}

void HighscoresScreen::pageButtonHandler(engine::events::Event* event) {
    if (mScoresLoading) return;
    int32_t page = -1;
    // Finds the tab by comparing the event target; a target that is none of the four leaves page
    // at -1.
    for (int32_t i = 0; i < 4; ++i)
        if (event->target() == mPageButtons[i].get()) page = i;
    // Tapping the active tab neither reloads nor plays a sound.
    if (page < 0 || page == mCurrentPage) return;
    // Every tab is reset to the plain texture before the chosen one is marked, so exactly one
    // looks active.
    for (auto& tab : mPageButtons) tab->upState(components::requireTexture(*mUIAtlas, "btn_page"));
    mPageButtons[page]->upState(components::requireTexture(*mUIAtlas, "btn_page_active"));
    mMaestro.playSound("uisound3", 1, 0, false);
    showScorePage(page);
}

void HighscoresScreen::playButtonHandler() {
    if (mScoresLoading) return;
    mMaestro.playSound("uisound3", 1, 0, false);
    dispatchEventWith(UIEvents::MENU_PLAY, true);
}

void HighscoresScreen::menuButtonHandler() {
    if (mScoresLoading) return;
    mMaestro.playSound("uisound3", 1, 0, false);
    changeScreen("menu");
}

// hide runs first so no handler fires during disposal; a set mButtonBack means addedToStage built
// every widget disposed here.
void HighscoresScreen::destroy() {
    hide();
    if (mButtonBack) {
        mButtonBack->dispose();
        mButtonPlay->dispose();
        for (auto& tab : mPageButtons) tab->dispose();
        mMessageText->dispose();
        mHighscoreScroller->dispose();
        mHighscoreList->dispose();
    }
    UIScreen::destroy();
}

}  // namespace ui
