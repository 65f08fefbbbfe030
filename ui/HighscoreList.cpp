#include "ui/HighscoreList.h"

#include <algorithm>

#include "backend/Score.h"
#include "engine/assets/text/TextField.h"
#include "engine/scene/geom/Rectangle.h"
#include "foundation/utils/Highscore.h"
#include "foundation/utils/HighscoreTable.h"

namespace ui {

namespace {
constexpr int32_t COLUMN_HEIGHT = 906;
}

HighscoreList::HighscoreList(kel::utils::HighscoreTable& table) : mTable(table) {
    auto column = [](int32_t width, const char* align) {
        auto field = std::make_shared<engine::text::TextField>(width, COLUMN_HEIGHT, "", "cpix9_18",
                                                               -1, 0xE0E0E0, false);
        field->hAlign(align);
        field->vAlign("top");
        field->touchable(false);
        return field;
    };
    mRankText = column(30, "right");
    mRankText->x(10);
    mRankText->y(6);
    mNamesText = column(500, "left");
    mNamesContainer = std::make_shared<engine::display::Sprite>();
    mNamesContainer->x(60);
    mNamesContainer->y(6);
    const engine::geom::Rectangle clip(0, 0, 150, COLUMN_HEIGHT);
    mNamesContainer->clipRect(&clip);
    mNamesContainer->addChild(mNamesText);
    mScoresText = column(60, "right");
    mScoresText->x(200);
    mScoresText->y(6);
    addChild(mRankText);
    addChild(mNamesContainer);
    addChild(mScoresText);
    touchable(false);
}

void HighscoreList::update(const std::optional<std::vector<backend::Score>>& scores) {
    if (scores)
        showBackendScores(*scores);
    else
        showLocalScores();
}

void HighscoreList::clearTextFields() {
    mRankText->text("");
    mNamesText->text("");
    mScoresText->text("");
}

void HighscoreList::showLocalScores() {
    const auto& entries = mTable.highscores();
    const size_t n = std::min<size_t>(entries.size(), MAX_LIST_LENGTH);
    std::string ranks, names, values;
    for (int32_t i = 0; i < MAX_LIST_LENGTH; ++i) {
        ranks += std::to_string(i + 1) + ".\n";
        if (static_cast<size_t>(i) >= n) continue;
        const auto& entry = *entries[i];
        names += entry.playerName + "\n";
        const bool emptySlot = entry.playerName.empty() && entry.value == 0;
        values += (emptySlot ? std::string() : std::to_string(entry.value)) + "\n";
    }
    mRankText->text(ranks);
    mNamesText->text(names);
    mScoresText->text(values);
}

void HighscoreList::showBackendScores(const std::vector<backend::Score>& scores) {
    const size_t n = std::min<size_t>(scores.size(), MAX_LIST_LENGTH);
    std::string ranks, names, values;
    for (int32_t i = 0; i < MAX_LIST_LENGTH; ++i) {
        ranks += std::to_string(i + 1) + ".\n";
        if (static_cast<size_t>(i) >= n) continue;
        names += scores[i].playerName().value_or("") + "\n";
        values += std::to_string(scores[i].value()) + "\n";
    }
    mRankText->text(ranks);
    mNamesText->text(names);
    mScoresText->text(values);
}

void HighscoreList::dispose() {
    removeChildren(0, -1, false);
    mNamesContainer->removeChildren(0, -1, false);
    mRankText->dispose();
    mNamesText->dispose();
    mScoresText->dispose();
    mNamesContainer->dispose();
    Sprite::dispose();
}

}  // namespace ui
