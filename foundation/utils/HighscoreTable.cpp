/*
 * A fixed-length ranking of shared score entries, kept best first and persisted as text.
 * registerScore inserts by shifting entry pointers down; toString and save write "rank:name:score"
 * lines; load reads them back by line order; clear empties every entry. A score that enters and
 * clear both save at once.
 */
#include "foundation/utils/HighscoreTable.h"

#include "foundation/utils/FileIO.h"
#include "foundation/utils/Numbers.h"
#include "platform/Trace.h"

namespace kel::utils {

HighscoreTable::HighscoreTable(uint32_t tableSize) {
    mHighscores.reserve(tableSize);
    for (uint32_t i = 0; i < tableSize; ++i) mHighscores.push_back(std::make_shared<Highscore>());
}

int32_t HighscoreTable::registerScore(int32_t score, const std::string& playerName) {
    if (mHighscores.empty()) {
        mLastScoreIndex = -1;
        return 0;
    }
    auto n = static_cast<int32_t>(mHighscores.size()) - 1;
    // Only a score strictly above the last entry enters, so a tie with the lowest score is
    // refused.
    if (mHighscores[n]->value >= score) {
        mLastScoreIndex = -1;
        return 0;
    }
    std::string name = playerName;
    // Line feeds and colons would split the saved line or its fields when the file is loaded.
    for (char& c : name)
        if (c == '\n' || c == ':' || c == '|') c = ' ';

    // The dropped last entry object is reused for the new score, so anyone holding its pointer
    // sees it change; with values 50, 40, 30 and a score of 40, the loop stops at the earlier 40
    // and the score takes index 2, rank 3.
    auto recycled = mHighscores[n];
    while (n >= 1 && mHighscores[n - 1]->value < score) {
        mHighscores[n] = mHighscores[n - 1];
        --n;
    }
    recycled->playerName = name;
    recycled->value = score;
    mHighscores[n] = recycled;
    mLastScoreIndex = n;
    save();
    return n + 1;
}

std::string HighscoreTable::toString() const {
    std::string text;
    for (std::size_t i = 0; i < mHighscores.size(); ++i)
        text += std::to_string(i + 1) + ":" + mHighscores[i]->playerName + ":" +
                std::to_string(mHighscores[i]->value) + "\n";
    return text;
}

bool HighscoreTable::save() {
    return FileIO::saveStringToFile(toString(), mHighscoreFile, false);
}

void HighscoreTable::load() {
    const auto text = FileIO::loadStringFromFile(mHighscoreFile, false);
    if (!text) return;
    const bool isText = FileIO::isText(*text);
    const auto lines = isText ? split(*text, "\n") : std::vector<std::string>{};
    bool anyLine = false;
    bool anyEntry = false;
    for (const auto& line : lines) {
        if (!line.empty()) anyLine = true;
        if (line.find(':') != std::string::npos) anyEntry = true;
    }
    if (!isText || (anyLine && !anyEntry)) {
        const auto aside = FileIO::setAside(mHighscoreFile);
        platform::trace("HighscoreTable.load(): WARNING >> " + mHighscoreFile +
                        " is unreadable, starting with an empty table" +
                        (aside ? " (kept as " + *aside + ")" : std::string()));
        return;
    }
    // Entries fill by line order: the stored rank is ignored, lines past the table's length are
    // dropped, and a score that is not a number reads as 0.
    for (std::size_t i = 0; i < lines.size() && i < mHighscores.size(); ++i) {
        const auto pieces = split(lines[i], ":");
        // The file's trailing line feed leaves an empty last piece, which is skipped here.
        if (pieces.size() < 2) continue;
        mHighscores[i]->playerName = pieces[1];
        mHighscores[i]->value = pieces.size() > 2 ? textToInt32(pieces[2]) : 0;
    }
}

void HighscoreTable::clear() {
    for (auto& entry : mHighscores) entry->reset();
    platform::trace("clear(): " +
                    (mHighscores.empty() ? std::string() : mHighscores[0]->playerName));
    save();
}

}  // namespace kel::utils
