#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/utils/Highscore.h"

namespace kel::utils {

// The local best scores: a fixed number of entries, best first, saved to a
// text file of the storage directory after every change. Among equal scores
// the earlier one ranks higher.
class HighscoreTable {
public:
    explicit HighscoreTable(uint32_t tableSize = 10);

    const std::string& highscoreFile() const { return mHighscoreFile; }
    void setHighscoreFile(std::string file) { mHighscoreFile = std::move(file); }
    // The entries themselves; the list's length never changes.
    const std::vector<std::shared_ptr<Highscore>>& highscores() const { return mHighscores; }
    // 0-based position of the last registered score; -1 when it did not enter.
    int32_t lastScoreIndex() const { return mLastScoreIndex; }

    // Inserts the score if it beats the last entry; answers its 1-based rank
    // or 0. Line feeds, ":" and "|" in the name become spaces.
    int32_t registerScore(int32_t score, const std::string& playerName = "");
    // "rank:name:score" lines, each ended by a line feed.
    std::string toString() const;
    // Answers whether the file was written; the old file stays on failure.
    bool save();
    // Reads the file into the entries; a missing file changes nothing, and a
    // file that is not a highscore file is set aside with a warning.
    void load();
    void clear();

private:
    int32_t mLastScoreIndex = 0;
    std::vector<std::shared_ptr<Highscore>> mHighscores;
    std::string mHighscoreFile = "highscores.txt";
};

}  // namespace kel::utils
