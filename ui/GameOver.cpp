/*
 * Runs the end-of-run panel as a short timeline on the engine's juggler. The constructor reads the
 * Run and builds the panel, the text fields (the score lines at alpha zero) and a hidden button
 * row. It then listens for stage touches and queues delayed steps: the score at 0.5 s, the bonus
 * at 2 s and the counting at 3 s. Counting moves the bonus into the score through advanceTime;
 * endOfCount then queues the crystal lines, and showCrystalsTotal reveals the buttons and asks for
 * a name. A touch jumps straight to that end state. postScore sends the total once, and destroy or
 * the destructor cancels the pending steps and tweens.
 */
#include "ui/GameOver.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "components/AtlasTextures.h"
#include "components/InputDialog.h"
#include "components/NumberFlag.h"
#include "components/Panel.h"
#include "components/UIEvents.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/core/Engine.h"
#include "engine/scene/animation/DelayedCall.h"
#include "engine/scene/animation/Juggler.h"
#include "engine/scene/display/Stage.h"
#include "engine/scene/events/Event.h"
#include "engine/scene/events/TouchEvent.h"
#include "engine/scene/events/TouchPhase.h"
#include "engine/widgets/Button.h"
#include "foundation/utils/HighscoreTable.h"
#include "game/GameCenter.h"
#include "game/GameConfig.h"
#include "game/PlayerData.h"
#include "platform/Trace.h"
#include "platform/display/BitmapData.h"
#include "platform/services/Sharing.h"

namespace ui {

namespace {

// Truncates before halving, so 353.6 becomes 353 and then 176.
int32_t half(double value) {
    return static_cast<int32_t>(value) >> 1;
}

std::string upperCase(std::string text) {
    // Each byte goes through unsigned char because std::toupper is undefined for negative char
    // values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The middle square of a picture, as wide as the picture, on black.
platform::BitmapData centreSquare(const platform::BitmapData& source) {
    const auto& image = source.image();
    const int side = image.width;
    platform::BitmapData square(side, side, false, 0xFF000000);
    // For a 480x640 picture the offset is 80, so rows 80 to 559 fill the square. For a 640x480 one
    // it is -80, so the first and last 80 rows of the square are skipped and stay black.
    const int offset = (image.height - side) / 2;
    for (int y = 0; y < side; ++y) {
        const int sy = y + offset;
        if (sy < 0 || sy >= image.height) continue;
        // Rows are copied as side * 4 bytes, which relies on four bytes per pixel and on source
        // rows exactly as wide as the square.
        std::copy_n(image.pixels.begin() + static_cast<size_t>(sy) * side * 4, side * 4,
                    square.image().pixels.begin() + static_cast<size_t>(y) * side * 4);
    }
    return square;
}

}  // namespace

GameOver::GameOver(engine::core::Engine& engine, engine::utils::AssetManager& assets, Run run,
                   delvaroon::PlayerData& playerData, kel::utils::HighscoreTable& highscores,
                   delvaroon::GameCenter& gameCenter, platform::services::Sharing* sharing,
                   ScorePoster poster)
    : mEngine(engine),
      mAssets(assets),
      mRun(std::move(run)),
      mPlayerData(playerData),
      mHighscores(highscores),
      mGameCenter(gameCenter),
      mSharing(sharing),
      mPoster(std::move(poster)) {
    platform::trace("GameOver(): Constructor");
    auto atlas = components::requireAtlas(assets, components::UI_ATLAS);
    const int32_t W = engine.stage().stageWidth();
    const int32_t H = engine.stage().stageHeight();

    // mTotalScore is fixed here; the counting later changes only mBaseScore and mBonusScore, for
    // display.
    mBaseScore = mRun.baseScore;
    mBonusScore = mRun.altitudeBonus;
    mTotalScore = mBaseScore + mBonusScore;
    mCrystalsFound = mRun.crystals;

    mBGPanel = std::make_shared<components::Panel>(assets, 353, true);
    mBGPanel->pivotX(half(mBGPanel->width()));
    mBGPanel->x(half(W));
    // Puts the panel's top at half of what the stage height leaves beyond 404, so a 480-high stage
    // gives 38. The buttons below sit against y + 400.
    mBGPanel->y(half(H - 404));
    addChild(mBGPanel);
    mTextContainer = std::make_shared<engine::display::Sprite>();
    mTextContainer->y(mBGPanel->y());
    addChild(mTextContainer);

    auto field = [&](int32_t w, int32_t h, const std::string& text, const char* font,
                     uint32_t colour, double y, double alpha) {
        auto f = std::make_shared<engine::text::TextField>(w, h, text, font, -1, colour, false);
        f->vAlign("top");
        // Centres each field on the stage: a 260-wide field on a 320-wide stage gets x 30.
        f->x(half(W - w));
        f->y(y);
        f->alpha(alpha);
        mTextContainer->addChild(f);
        return f;
    };
    mDeathTypeText = field(260, 36, upperCase(mRun.deathDescription), "cpix9_18", 0x00BAFF, 26, 1);
    mGameOverText = field(260, 24, "GAME OVER", "cpix16", 0x00BAFF, 100, 1);
    // The score and bonus lines start invisible and are faded in by showScore and showBonus.
    mScoreCaptionText = field(260, 16, "SCORE", "cpix9", 0xFFFFFF, 166, 0);
    mScoreText = field(260, 24, zeroPaddedScore(mBaseScore), "cpix16", 0xFFFFFF, 186, 0);
    mBonusCaptionText = field(260, 16, "ALTITUDE BONUS", "cpix9", 0xFFFFFF, 232, 0);
    mBonusText = field(260, 24, zeroPaddedScore(mBonusScore), "cpix16", 0xFFFFFF, 252, 0);
    // Shares y 232 with the bonus caption, which is faded out or hidden by the time this line is
    // shown.
    mCrystalsText = field(200, 40, "", "cpix9", 0xFFFFFF, 232, 0);

    mButtonContainer = std::make_shared<engine::display::Sprite>();
    // Kept transparent and off the panel until showCrystalsTotal or a touch adds it and fades it
    // in.
    mButtonContainer->alpha(0);
    auto button = [&](const char* up, const char* down, const char* label) {
        auto b =
            std::make_shared<engine::display::Button>(components::requireTexture(*atlas, up), label,
                                                      components::requireTexture(*atlas, down));
        b->fontName("cpix9");
        b->fontSize(-1);
        b->fontColor(0xFFFFFF);
        return b;
    };
    mButtonHandler = platform::Function([this](engine::events::Event* e) { buttonHandler(e); });
    mButtonPlay = button("btn_medium_blue", "btn_medium_down", "PLAY");
    // x plus pivotX is the panel's right edge, so PLAY ends flush with it; MENU below starts at
    // the left edge, x minus pivotX.
    mButtonPlay->x(mBGPanel->x() + mBGPanel->pivotX() - mButtonPlay->width());
    mButtonPlay->y(mBGPanel->y() + 400 - mButtonPlay->height());
    mButtonPlay->addEventListener("triggered", mButtonHandler);
    mButtonMenu = button("btn_medium", "btn_medium_down", "MENU");
    mButtonMenu->x(mBGPanel->x() - mBGPanel->pivotX());
    mButtonMenu->y(mBGPanel->y() + 400 - mButtonMenu->height());
    mButtonMenu->addEventListener("triggered", mButtonHandler);
    mButtonContainer->addChild(mButtonPlay);
    mButtonContainer->addChild(mButtonMenu);
    if (mSharing && mSharing->isSupported()) {
        // Up and down are the other way round for this one.
        mButtonTweet = button("btn_twitter_down", "btn_twitter", "");
        mButtonTweet->pivotX(half(mButtonTweet->width()));
        mButtonTweet->pivotY(half(mButtonTweet->height()));
        mButtonTweet->x(half(W));
        mButtonTweet->y(mBGPanel->y() + 310);
        mTweetHandler = platform::Function([this] { tweetHandler(); });
        mButtonTweet->addEventListener("triggered", mTweetHandler);
        mButtonContainer->addChild(mButtonTweet);
    }
    const uint32_t upgrades = mPlayerData.getAvailableUpgrades();
    if (upgrades > 0) {
        // Created only when upgrades are available, so mUpgradesFlag may stay null.
        mUpgradesFlag = std::make_shared<components::NumberFlag>(assets, upgrades, true);
        mUpgradesFlag->x(mButtonMenu->x() - 5);
        mUpgradesFlag->y(mButtonMenu->y() + 5);
        mButtonContainer->addChild(mUpgradesFlag);
    }

    mTouchHandler = platform::Function([this](engine::events::Event* e) { touchHandler(e); });
    // A touch anywhere on the stage skips the animation; see touchHandler.
    mEngine.stage().addEventListener("touch", mTouchHandler);
    delay(&GameOver::showScore, 0.5);
    delay(&GameOver::showBonus, 2.0);
    delay(&GameOver::countBonus, 3.0);

    // Posts at once when there is a game-services alias or a stored name. With neither, posting
    // waits for nameInput's dialog.
    if (!(!mGameCenter.playerAlias() && mPlayerData.playerName().empty())) postScore();
}

GameOver::~GameOver() {
    // Nothing scheduled may reach a panel that is gone. A panel that goes
    // with the engine's stage has nothing left to cancel.
    if (!mDestroyed && !mEngine.disposed()) {
        mEngine.stage().removeEventListener("touch", mTouchHandler);
        removeTweens();
        mEngine.juggler().removeTweens(mButtonContainer.get());
    }
}

// Each call is remembered so removeTweens can cancel it. The lambda holds a raw this, which is why
// every pending call must be removed before the panel goes.
void GameOver::delay(void (GameOver::*step)(), double seconds) {
    mDelayedCalls.push_back(mEngine.juggler().delayCall(
        platform::Function([this, step] { (this->*step)(); }), seconds));
}

void GameOver::fadeIn(const std::shared_ptr<engine::text::TextField>& field, double time) {
    mEngine.juggler().tween(field, time,
                            {{"alpha", 1.0}, {"transition", std::string("easeInOut")}});
}

void GameOver::showScore() {
    fadeIn(mScoreText, 0.1);
    fadeIn(mScoreCaptionText, 0.1);
}

void GameOver::showBonus() {
    fadeIn(mBonusText, 0.1);
    fadeIn(mBonusCaptionText, 0.1);
}

// Adds the panel itself as an animatable so the juggler calls advanceTime each frame.
// shared_from_this means the panel must already be owned by a shared_ptr.
void GameOver::countBonus() {
    mCounting = true;
    mEngine.juggler().add(std::dynamic_pointer_cast<engine::animation::IAnimatable>(
        std::static_pointer_cast<GameOver>(shared_from_this())));
}

void GameOver::advanceTime(double deltaTime) {
    if (!mCounting) return;
    mAccumulatedTime += deltaTime;
    // Work is done in fixed TIME_STEP slices, so a long frame runs several steps and a short one
    // may run none.
    while (mAccumulatedTime > TIME_STEP) {
        mAccumulatedTime -= TIME_STEP;
        // The amount moved grows by one each step. A bonus of 10 moves as 1, 2, 3 and then 4,
        // ending after four steps; a bonus of 0 ends on the first step.
        const int32_t step = std::min(mBonusScore, mScoreInterval);
        mBonusScore -= step;
        mBaseScore += step;
        ++mScoreInterval;
        mScoreText->text(zeroPaddedScore(mBaseScore));
        mBonusText->text(zeroPaddedScore(mBonusScore));
        if (mBonusScore == 0) {
            endOfCount();
            return;
        }
    }
}

void GameOver::endOfCount() {
    mCounting = false;
    delay(&GameOver::showCrystals, 1.0);
    delay(&GameOver::showCrystalsTotal, 1.7);
    for (const auto& field : {mBonusText, mBonusCaptionText})
        mEngine.juggler().tween(
            field, 0.5, {{"alpha", 0.0}, {"delay", 0.3}, {"transition", std::string("easeInOut")}});
    // Called from inside advanceTime, which returns straight afterwards, so nothing more runs on
    // the removed animatable.
    mEngine.juggler().remove(this);
}

// The total is read from the player data at call time, so it shows whatever balance is held then.
std::string GameOver::crystalsSummary() const {
    return "$ COLLECTED: " + std::to_string(mCrystalsFound) +
           "\n\n$ TOTAL: " + std::to_string(mPlayerData.crystals());
}

void GameOver::showCrystals() {
    mCrystalsText->text("$ COLLECTED: " + std::to_string(mCrystalsFound));
    mCrystalsText->alpha(1);
}

void GameOver::showCrystalsTotal() {
    mCrystalsText->text(crystalsSummary());
    mCrystalsText->alpha(1);
    // Nothing is left to skip, so the touch listener is dropped before the buttons appear.
    mEngine.stage().removeEventListener("touch", mTouchHandler);
    addChild(mButtonContainer);
    mEngine.juggler().tween(
        mButtonContainer, 0.5,
        {{"alpha", 1.0}, {"delay", 0.5}, {"transition", std::string("easeInOut")}});
    nameInput();
}

void GameOver::touchHandler(engine::events::Event* event) {
    auto* touchEvent = dynamic_cast<engine::events::TouchEvent*>(event);
    // Only the start of a touch counts; moves and releases are ignored.
    if (!touchEvent || !touchEvent->getTouch(&mEngine.stage(), engine::events::TouchPhase::BEGAN))
        return;
    std::ostringstream line;
    line << "GameOver.touchHandler(): target=" << touchEvent->target() << ", this=" << this;
    platform::trace(line.str());
    // The listener goes first so a second touch cannot run this again. removeTweens then cancels
    // all queued steps, so showCrystals and the later steps never run.
    mEngine.stage().removeEventListener("touch", mTouchHandler);
    removeTweens();
    mCounting = false;
    mEngine.juggler().remove(this);
    mScoreText->text(zeroPaddedScore(mTotalScore));
    mCrystalsText->alpha(1);
    mScoreCaptionText->alpha(1);
    mScoreText->alpha(1);
    mCrystalsText->text(crystalsSummary());
    mBonusCaptionText->alpha(0);
    mBonusText->alpha(0);
    mBonusText->text("0000000");
    addChild(mButtonContainer);
    mEngine.juggler().tween(mButtonContainer, 0.5,
                            {{"alpha", 1.0}, {"transition", std::string("easeInOut")}});
    nameInput();
}

void GameOver::removeTweens() {
    auto& juggler = mEngine.juggler();
    // The button row's tween is not touched here; destroy and the destructor remove it separately.
    for (const auto& field : {mScoreText, mBonusText, mScoreCaptionText, mBonusCaptionText})
        juggler.removeTweens(field.get());
    for (const auto& call : mDelayedCalls) juggler.remove(call.get());
    mDelayedCalls.clear();
}

void GameOver::buttonHandler(engine::events::Event* event) {
    platform::trace("ScoreDisplay.buttonHandler()");
    // Both listeners go on the first press, so only one of PLAY and MENU ever acts.
    mButtonPlay->removeEventListener("triggered", mButtonHandler);
    mButtonMenu->removeEventListener("triggered", mButtonHandler);
    if (event->target() == mButtonPlay.get()) {
        platform::trace("  -> Play Again");
        dispatchEventWith(UIEvents::MENU_PLAY, true);
    } else if (event->target() == mButtonMenu.get()) {
        platform::trace("  -> Menu");
        dispatchEventWith(UIEvents::MENU_QUIT, true, std::string("menu"));
    }
}

void GameOver::tweetHandler() {
    if (!mSharing) return;
    const std::string web(delvaroon::config::WEB_ADDRESS);
    // A finished game shares the ending picture; any other run shares its snapshot cut to a centre
    // square. Without the needed picture, the press only writes a trace.
    if (mRun.gameCompleted) {
        if (!mRun.endImage) {
            platform::trace("GameOver.tweetHandler(): the ending's picture is missing");
            return;
        }
        mSharing->share("Twitter", "Awesome! I just completed #Delvaroon!\n" + web, *mRun.endImage);
        return;
    }
    if (!mRun.snapshot) {
        platform::trace("GameOver.tweetHandler(): no snapshot of the run");
        return;
    }
    mSharing->share(
        "Twitter",
        "I just scored " + std::to_string(mTotalScore) + " points in #Delvaroon!\n" + web,
        centreSquare(*mRun.snapshot));
}

void GameOver::nameInput() {
    // Nothing is asked once the score has gone out, which covers the case where the constructor
    // posted it.
    if (mScorePosted) return;
    auto dialog = components::InputDialog::create(
        mEngine, mAssets, "YOU HAVE A NEW HIGHSCORE! ENTER YOUR NAME:", "Player");
    // The dialog's callback holds only a weak pointer, so it does not keep the panel alive and
    // does nothing once the panel is gone.
    std::weak_ptr<GameOver> self = std::static_pointer_cast<GameOver>(shared_from_this());
    dialog->addEventListener(UIEvents::DONE,
                             platform::Function([self](engine::events::Event* e, std::any data) {
                                 if (auto panel = self.lock()) panel->nameInputDoneHandler(e, data);
                             }));
}

void GameOver::nameInputDoneHandler(engine::events::Event*, std::any data) {
    const std::string* text = std::any_cast<std::string>(&data);
    platform::trace("GameOver.nameInputDoneHandler(): data=" +
                    (text ? *text : std::string("null")));
    // A missing, non-string or empty answer stores "Player".
    mPlayerData.playerName(text && !text->empty() ? *text : std::string("Player"));
    mPlayerData.save();
    postScore();
}

void GameOver::postScore() {
    if (mScorePosted) return;
    std::string name = mPlayerData.playerName();
    // A game-services alias wins over the stored name for posting, and becomes that name when none
    // is stored yet.
    if (const auto alias = mGameCenter.playerAlias()) {
        name = *alias;
        if (mPlayerData.playerName().empty()) {
            mPlayerData.playerName(*alias);
            mPlayerData.save();
        }
    }
    if (name.empty()) name = "(Unknown)";
    platform::trace("GameOver.postScore(): score=" + std::to_string(mTotalScore) + " name=" + name);
    // A total of zero or less is not posted anywhere. The local table gets the stored player name
    // rather than name.
    if (mTotalScore > 0) {
        mGameCenter.postScore(mTotalScore);
        if (mPoster) mPoster("highscores", mTotalScore, name);
        mHighscores.registerScore(mTotalScore, mPlayerData.playerName());
    }
    const uint32_t total = mPlayerData.totalCrystals();
    // Progress is reported as a percentage of 50000 crystals, so 12500 gives 25; from 50000 on,
    // nothing is submitted.
    if (total <= 49999)
        mGameCenter.submitAchievement("delvaroon_luminumminer", total / 50000.0 * 100);
    mScorePosted = true;
}

void GameOver::destroy() {
    // A second call returns at once; the flag also tells the destructor there is nothing left to
    // cancel.
    if (mDestroyed) return;
    mDestroyed = true;
    mEngine.stage().removeEventListener("touch", mTouchHandler);
    removeTweens();
    mCounting = false;
    mEngine.juggler().remove(this);
    mEngine.juggler().removeTweens(mButtonContainer.get());
    mButtonContainer->removeChildren(0, -1, false);
    mTextContainer->removeChildren(0, -1, false);
    // Everything is detached first and then disposed explicitly; the tweet button and the upgrades
    // flag may be null.
    removeChildren(0, -1, false);
    for (const auto& b : {mButtonPlay, mButtonMenu, mButtonTweet})
        if (b) b->dispose();
    for (const auto& f : {mDeathTypeText, mGameOverText, mScoreCaptionText, mScoreText,
                          mBonusCaptionText, mBonusText, mCrystalsText})
        f->dispose();
    mTextContainer->dispose();
    mButtonContainer->dispose();
    mBGPanel->dispose();
    if (mUpgradesFlag) mUpgradesFlag->dispose();
    platform::trace("GameOver.destroy()");
}

std::string GameOver::zeroPaddedScore(int32_t score) {
    // Ten zeros in front leave at least seven characters: 42 gives "0000042", and a score with
    // more than seven digits keeps only its last seven.
    const std::string text = "0000000000" + std::to_string(score);
    return text.substr(text.size() - 7);
}

}  // namespace ui
