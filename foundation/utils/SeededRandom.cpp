/*
 * Implements the shared Park-Miller generator. Each draw multiplies the state by 16807, keeps the
 * remainder modulo 2^31 - 1 as the new state and scales it into (0, 1). The other helpers draw
 * through random(), so the order of calls fixes the sequence.
 */
#include "foundation/utils/SeededRandom.h"

#include <cmath>

#include "foundation/utils/Numbers.h"

namespace tornhelm::utils {

SeededRandom& SeededRandom::instance() {
    static SeededRandom shared(1);
    return shared;
}

double SeededRandom::random() {
    // The product is done in double so it stays exact: a 32-bit state times 16807 stays below
    // 2^47, well inside a double's 53-bit mantissa.
    const double product = static_cast<double>(mCurrentSeed) * 16807.0;
    const double next = std::fmod(product, 2147483647.0);
    mCurrentSeed = static_cast<uint32_t>(next);
    return next / 2147483647.0 + 2.33e-10;
}

double SeededRandom::floatValue(double min, double max) {
    // NaN marks an omitted max, so floatValue(10) draws from 0 to 10.
    if (std::isnan(max)) {
        max = min;
        min = 0.0;
    }
    return min + (max - min) * random();
}

bool SeededRandom::boolean(double chance) {
    return random() < chance;
}

int32_t SeededRandom::sign(double chance) {
    return random() < chance ? 1 : -1;
}

int32_t SeededRandom::bit(double chance) {
    return random() < chance ? 1 : 0;
}

int32_t SeededRandom::integer(double min, double max) {
    return kel::utils::toInt32(std::floor(floatValue(min, max)));
}

}  // namespace tornhelm::utils
