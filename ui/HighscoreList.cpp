/*
 * Draws a highscore table as three text columns (rank, name and score), each built as one
 * newline-joined string. update picks the source: a vector of backend scores when one is given,
 * even an empty one, and the local HighscoreTable when it is absent. Both paths write
 * MAX_LIST_LENGTH rank numbers and fill names and scores only for entries that exist. Each name
 * passes through rowName to fit the clipped name column.
 */
#include "ui/HighscoreList.h"

#include <algorithm>

#include "backend/Score.h"
#include "engine/assets/text/BitmapFont.h"
#include "engine/assets/text/TextField.h"
#include "engine/scene/geom/Rectangle.h"
#include "foundation/utils/Highscore.h"
#include "foundation/utils/HighscoreTable.h"
#include "platform/Text.h"

namespace ui {

namespace {
constexpr int32_t COLUMN_HEIGHT = 906;
constexpr const char* FONT = "cpix9_18";
// Without the font's glyph widths, names are cut after this many characters.
constexpr std::size_t MAX_NAME_CHARS = 32;

// Covers the C0 controls, DEL and the C1 range, plus the Unicode line and paragraph separators.
bool isLineBreaking(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

}  // namespace

// With the font loaded, names are cut by the sum of glyph advances against NAME_WIDTH, and a glyph
// missing from the font adds nothing. The character that would pass the limit is dropped along
// with all that follow.
std::string HighscoreList::rowName(const std::string& name) {
    const auto font = engine::text::TextField::getBitmapFont(FONT);
    std::u32string shown;
    double width = 0;
    for (char32_t c : platform::decodeUtf8(name)) {
        // A control character would break the line, or stand for nothing.
        if (isLineBreaking(c)) c = U' ';
        if (font) {
            const auto* glyph = font->getChar(static_cast<int32_t>(c));
            width += glyph ? glyph->xAdvance() : 0;
            if (width > NAME_WIDTH) break;
        } else if (shown.size() == MAX_NAME_CHARS) {
            break;
        }
        shown += c;
    }
    return platform::encodeUtf8(shown);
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
    // Clips the names to NAME_WIDTH, so anything wider, such as a name cut only by character
    // count, is hidden at the column edge.
    const engine::geom::Rectangle clip(0, 0, NAME_WIDTH, COLUMN_HEIGHT);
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
        // Rank numbers run on for every row, while names and scores stop at the last entry, so
        // those columns may hold fewer lines.
        if (static_cast<size_t>(i) >= n) continue;
        const auto& entry = *entries[i];
        names += rowName(entry.playerName) + "\n";
        // A slot with no name and a value of 0 shows a blank score instead of 0.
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
        // A score without a player name shows as an empty name.
        names += rowName(scores[i].playerName().value_or("")) + "\n";
        values += std::to_string(scores[i].value()) + "\n";
    }
    mRankText->text(ranks);
    mNamesText->text(names);
    mScoresText->text(values);
}

void HighscoreList::dispose() {
    // Children are detached from both sprites before each field and the container are disposed,
    // and Sprite::dispose runs last.
    removeChildren(0, -1, false);
    mNamesContainer->removeChildren(0, -1, false);
    mRankText->dispose();
    mNamesText->dispose();
    mScoresText->dispose();
    mNamesContainer->dispose();
    Sprite::dispose();
}

}  // namespace ui
