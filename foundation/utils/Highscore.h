#pragma once

#include <cstdint>
#include <string>

namespace kel::utils {

// One entry of the highscore table; value 0 and no name when empty.
class Highscore {
public:
    Highscore() { reset(); }
    void reset() {
        value = 0;
        playerName.clear();
    }

    int32_t value;
    std::string playerName;
};

}  // namespace kel::utils
