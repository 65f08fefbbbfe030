#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/Score.h"
#include "engine/scene/display/Sprite.h"

namespace backend {
class Score;
}
namespace engine::text {
class TextField;
}
namespace kel::utils {
class HighscoreTable;
}

namespace ui {

// Fifty highscores in three columns (rank, name, score), from the local
// table or from a list of the online service. Each column is one text
// field, a line per rank: a name is shown on one line (control characters
// become spaces) and cut to the 150 points its row holds.
class HighscoreList : public engine::display::Sprite {
public:
    static constexpr int32_t MAX_LIST_LENGTH = 50;
    static constexpr int32_t NAME_WIDTH = 150;

    // A player name as its row shows it.
    static std::string rowName(const std::string& name);

    explicit HighscoreList(kel::utils::HighscoreTable& table);

    // No list: the local table.
    void update(const std::optional<std::vector<backend::Score>>& scores = std::nullopt);
    void clearTextFields();
    void dispose() override;

    const std::shared_ptr<engine::text::TextField>& rankText() const { return mRankText; }
    const std::shared_ptr<engine::text::TextField>& namesText() const { return mNamesText; }
    const std::shared_ptr<engine::text::TextField>& scoresText() const { return mScoresText; }

private:
    void showLocalScores();
    void showBackendScores(const std::vector<backend::Score>& scores);

    kel::utils::HighscoreTable& mTable;
    std::shared_ptr<engine::text::TextField> mRankText;
    std::shared_ptr<engine::text::TextField> mNamesText;
    std::shared_ptr<engine::text::TextField> mScoresText;
    std::shared_ptr<engine::display::Sprite> mNamesContainer;
};

}  // namespace ui
