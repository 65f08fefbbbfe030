#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/animation/IAnimatable.h"
#include "engine/scene/display/Sprite.h"
#include "platform/Function.h"

namespace delvaroon {
class GameCenter;
class PlayerData;
}  // namespace delvaroon
namespace engine::animation {
class DelayedCall;
}
namespace engine::core {
class Engine;
}
namespace engine::display {
class Button;
}
namespace engine::events {
class Event;
}
namespace engine::text {
class TextField;
}
namespace engine::utils {
class AssetManager;
}
namespace kel::utils {
class HighscoreTable;
}
namespace platform {
class BitmapData;
}
namespace platform::services {
class Sharing;
}
namespace ui::components {
class NumberFlag;
class Panel;
}  // namespace ui::components

namespace ui {

// The panel shown over the ended run: the cause, the score, the altitude
// bonus counted into it, the crystals and the new balance, then PLAY and
// MENU. It posts the total once (game services, the backend's "highscores",
// the local table), asking for a name first when the player has neither a
// name nor a game-services alias. A touch on the stage skips to the end.
class GameOver : public engine::display::Sprite, public engine::animation::IAnimatable {
public:
    static constexpr double TIME_STEP = 1.0 / 30;

    // What the panel shows and posts, taken from the session when the run
    // ended.
    struct Run {
        std::string deathDescription;
        int32_t baseScore = 0;
        int32_t altitudeBonus = 0;
        int32_t crystals = 0;
        bool gameCompleted = false;
        // The stage when the ship was lost, and the ending's picture.
        std::shared_ptr<platform::BitmapData> snapshot;
        std::shared_ptr<platform::BitmapData> endImage;
    };
    // The backend's leaderboard post: leaderboard, score, name.
    using ScorePoster = std::function<void(const std::string&, int32_t, const std::string&)>;

    // sharing may be null: no share button then.
    GameOver(engine::core::Engine& engine, engine::utils::AssetManager& assets, Run run,
             delvaroon::PlayerData& playerData, kel::utils::HighscoreTable& highscores,
             delvaroon::GameCenter& gameCenter, platform::services::Sharing* sharing,
             ScorePoster poster);
    ~GameOver() override;

    void advanceTime(double deltaTime) override;
    void destroy();

    // "0000000" + the digits, last seven characters.
    static std::string zeroPaddedScore(int32_t score);

    bool scorePosted() const { return mScorePosted; }
    int32_t totalScore() const { return mTotalScore; }
    const std::shared_ptr<engine::text::TextField>& scoreText() const { return mScoreText; }
    const std::shared_ptr<engine::text::TextField>& bonusText() const { return mBonusText; }
    const std::shared_ptr<engine::text::TextField>& scoreCaptionText() const {
        return mScoreCaptionText;
    }
    const std::shared_ptr<engine::text::TextField>& bonusCaptionText() const {
        return mBonusCaptionText;
    }
    const std::shared_ptr<engine::text::TextField>& crystalsText() const { return mCrystalsText; }
    const std::shared_ptr<engine::text::TextField>& deathTypeText() const { return mDeathTypeText; }
    const std::shared_ptr<engine::display::Sprite>& buttonContainer() const {
        return mButtonContainer;
    }
    const std::shared_ptr<engine::display::Button>& buttonPlay() const { return mButtonPlay; }
    const std::shared_ptr<engine::display::Button>& buttonMenu() const { return mButtonMenu; }
    const std::shared_ptr<engine::display::Button>& buttonTweet() const { return mButtonTweet; }
    const std::shared_ptr<components::NumberFlag>& upgradesFlag() const { return mUpgradesFlag; }

private:
    void start();
    void showScore();
    void showBonus();
    void countBonus();
    void endOfCount();
    void showCrystals();
    void showCrystalsTotal();
    void touchHandler(engine::events::Event* event);
    void removeTweens();
    void buttonHandler(engine::events::Event* event);
    void tweetHandler();
    void nameInput();
    void postScore();
    void nameInputDoneHandler(engine::events::Event* event, std::any data);
    void fadeIn(const std::shared_ptr<engine::text::TextField>& field, double time);
    void delay(void (GameOver::*step)(), double seconds);
    std::string crystalsSummary() const;

    engine::core::Engine& mEngine;
    engine::utils::AssetManager& mAssets;
    Run mRun;
    delvaroon::PlayerData& mPlayerData;
    kel::utils::HighscoreTable& mHighscores;
    delvaroon::GameCenter& mGameCenter;
    platform::services::Sharing* mSharing;
    ScorePoster mPoster;

    std::shared_ptr<components::Panel> mBGPanel;
    std::shared_ptr<engine::display::Sprite> mTextContainer;
    std::shared_ptr<engine::display::Sprite> mButtonContainer;
    std::shared_ptr<engine::text::TextField> mDeathTypeText;
    std::shared_ptr<engine::text::TextField> mGameOverText;
    std::shared_ptr<engine::text::TextField> mScoreCaptionText;
    std::shared_ptr<engine::text::TextField> mScoreText;
    std::shared_ptr<engine::text::TextField> mBonusCaptionText;
    std::shared_ptr<engine::text::TextField> mBonusText;
    std::shared_ptr<engine::text::TextField> mCrystalsText;
    std::shared_ptr<engine::display::Button> mButtonPlay;
    std::shared_ptr<engine::display::Button> mButtonMenu;
    std::shared_ptr<engine::display::Button> mButtonTweet;
    std::shared_ptr<components::NumberFlag> mUpgradesFlag;

    double mAccumulatedTime = 0;
    int32_t mScoreInterval = 1;
    int32_t mBaseScore = 0;
    int32_t mBonusScore = 0;
    int32_t mTotalScore = 0;
    int32_t mCrystalsFound = 0;
    bool mScorePosted = false;
    bool mCounting = false;
    bool mDestroyed = false;
    std::vector<std::shared_ptr<engine::animation::DelayedCall>> mDelayedCalls;
    platform::Function mTouchHandler;
    platform::Function mButtonHandler;
    platform::Function mTweetHandler;
};

}  // namespace ui
