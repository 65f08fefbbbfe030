#pragma once

#include <cstdint>
#include <limits>

namespace tornhelm::utils {

// The Park-Miller minimal standard generator (16807, 2^31 - 1). Every value
// of any kind costs exactly one step, so one seed and one order of draws
// reproduce one world. The game draws from the shared generator,
// SeededRandom::instance().
class SeededRandom {
public:
    explicit SeededRandom(uint32_t seed = 1) : mSeed(seed), mCurrentSeed(seed) {}

    static SeededRandom& instance();

    uint32_t seed() const { return mSeed; }
    // Restarts the sequence.
    void setSeed(uint32_t value) {
        mSeed = value;
        mCurrentSeed = value;
    }
    uint32_t currentSeed() const { return mCurrentSeed; }

    // In (0, 1).
    double random();
    // min + (max - min) * random(); with max omitted the range is 0 to min.
    double floatValue(double min, double max = kNoMax);
    bool boolean(double chance = 0.5);
    int32_t sign(double chance = 0.5);
    int32_t bit(double chance = 0.5);
    // floor(floatValue(min, max)) as a 32-bit integer: min to max - 1.
    int32_t integer(double min, double max = kNoMax);
    // The current state becomes the seed; the sequence goes on unchanged.
    void reset() { mSeed = mCurrentSeed; }

private:
    static constexpr double kNoMax = std::numeric_limits<double>::quiet_NaN();

    uint32_t mSeed;
    uint32_t mCurrentSeed;
};

}  // namespace tornhelm::utils
