#pragma once

#include <cstddef>
#include <vector>

#include "platform/sensors/Accelerometer.h"

namespace platform {

// A scripted tilt for tests and reproducible runs: the sideways tilts given,
// one per sample, then the last one for ever (level when none is given).
// It counts the samples it has given.
class TiltScript {
public:
    explicit TiltScript(std::vector<double> tilts) : mTilts(std::move(tilts)) {}

    double next();
    std::size_t samplesGiven() const { return mGiven; }
    // A source for Accelerometer::setSource; the script must outlive it.
    Accelerometer::Source source() {
        return [this] { return next(); };
    }

private:
    std::vector<double> mTilts;
    std::size_t mGiven = 0;
};

}  // namespace platform
