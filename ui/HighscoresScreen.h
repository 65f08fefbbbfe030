#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Function.h"
#include "ui/UIScreen.h"

namespace backend {
class Score;
}
namespace kel::utils {
class HighscoreTable;
}
namespace ui::components {
class ScrollWindow;
}

namespace ui {

class HighscoreList;

// Four pages of highscores: the local table, and the online leaderboard
// "highscores" of today, this week and all time, requested at every
// showing. While a request runs every button is ignored; a failed request
// shows the backend client's cached answer when it has one.
class HighscoresScreen : public UIScreen {
public:
    static constexpr int32_t SCORES_LOCAL = 0;
    static constexpr int32_t SCORES_DAILY = 1;
    static constexpr int32_t SCORES_WEEKLY = 2;
    static constexpr int32_t SCORES_ALLTIME = 3;

    HighscoresScreen(engine::core::Engine& engine, engine::utils::AssetManager& assets,
                     kel::utils::HighscoreTable& table);
    ~HighscoresScreen() override;

    void show() override;
    void hide() override;
    void destroy() override;
    void showScorePage(int32_t page);
    void scoresLoaded(const std::optional<std::vector<backend::Score>>& scores);
    void scoreError(const std::string& error,
                    const std::optional<std::vector<backend::Score>>& cached);

    bool scoresLoading() const { return mScoresLoading; }
    int32_t currentPage() const { return mCurrentPage; }
    // The status message, or empty while none is shown.
    std::string message() const;
    const std::shared_ptr<HighscoreList>& highscoreList() const { return mHighscoreList; }
    const std::shared_ptr<engine::display::Button>& buttonBack() const { return mButtonBack; }
    const std::shared_ptr<engine::display::Button>& buttonPlay() const { return mButtonPlay; }
    const std::shared_ptr<engine::display::Button>& pageButton(int32_t page) const {
        return mPageButtons[page];
    }

private:
    void addedToStage();
    void menuButtonHandler();
    void playButtonHandler();
    void pageButtonHandler(engine::events::Event* event);

    kel::utils::HighscoreTable& mTable;
    engine::utils::AssetManager& mAssets;
    bool mScoresLoading = false;
    int32_t mCurrentPage = 0;
    std::shared_ptr<engine::text::TextField> mMessageText;
    std::shared_ptr<HighscoreList> mHighscoreList;
    std::shared_ptr<components::ScrollWindow> mHighscoreScroller;
    std::shared_ptr<engine::display::Button> mButtonBack;
    std::shared_ptr<engine::display::Button> mButtonPlay;
    // LOCAL, TODAY, WEEK, ALL TIME.
    std::shared_ptr<engine::display::Button> mPageButtons[4];
    platform::Function mAddedToStage;
    platform::Function mMenuButtonHandler;
    platform::Function mPlayButtonHandler;
    platform::Function mPageButtonHandler;
    // Answers may come after the screen is gone.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace ui
